#include "drawing/undo.h"

#include <array>
#include <vector>

#include "session/session.h"
#include "drawing/blocks.h"
#include "drawing/create.h"
#include "drawing/edit.h"
#include "drawing/entity.h"
#include "render/entity_draw.h"
#include "render/view.h"

namespace vk {

namespace {

constexpr std::array<std::string_view, 30> kNames = {
    "atrdef", "bmref", "circle", "arc",    "dim",    "hatch",  "3Dhatch", "insert", "line",   "3Dline",
    "vkdref", "pline", "3Dpline", "point", "3Dpoint", "sketch", "text",    "copy",   "dxfin",  "hpglin",
    "load",   "lslide", "erase",  "ud",    "explode", "block",  "move",    "rotate", "scale",  "stretch",
};

bool undoesByBoundary(int kind) { return kind >= 3 && kind <= 24; }

// Soft-erases one record: drawn in the background colour, erased bit set, pointers to it dropped.
void softErase(Session& s, EntityId e) {
  Drawing& d = s.drawing;
  drawEntity(s.renderer(), e, true);
  uint8_t t = d.arena.type(e);
  if (t & kEntitySelected) d.selectionCount -= 1;
  d.arena.setType(e, static_cast<uint8_t>(t | kEntityErased));
  if (d.highlighted == e) d.highlighted = kNoEntity;
  if (d.snapEntity == e) d.snapEntity = kNoEntity;
}

void restoreErased(Session& s) {
  Drawing& d = s.drawing;
  for (EntityId e = d.head; e != kNoEntity; e = d.next(e)) {
    uint8_t t = d.arena.type(e);
    if (!(t & kEntityErased)) continue;
    d.arena.setType(e, static_cast<uint8_t>(t & ~kEntityErased));
    if (t & kEntitySelected) d.selectionCount += 1;
    drawEntity(s.renderer(), e, false);
  }
}

void eraseCreated(Session& s) {
  Drawing& d = s.drawing;
  for (EntityId e = d.head; e != kNoEntity && e != d.boundary; e = d.next(e)) {
    if (!d.isErased(e)) softErase(s, e);
  }
}

// The pieces of an explode are freed; the sources it erased come back.
void undoExplode(Session& s) {
  Drawing& d = s.drawing;
  while (d.head != kNoEntity && d.head != d.boundary) {
    if (!d.isErased(d.head)) drawEntity(s.renderer(), d.head, true);
    removeHead(d);
  }
  restoreErased(s);
}

// The removed definition of a new block goes back behind the others, so the definitions and every
// insert's link stand as before the block was made at the head of the list.
void moveToEnd(Session& s, size_t block) {
  std::vector<size_t> order;
  for (size_t i = 0; i < s.drawing.blocks.size(); ++i)
    if (i != block) order.push_back(i);
  order.push_back(block);
  renumberBlocks(s, order);
}

void undoBlock(Session& s) {
  Drawing& d = s.drawing;
  BlockUndo& u = s.undo.block;
  if (u.block < 0 || static_cast<size_t>(u.block) >= d.blocks.size()) return;
  BlockDefinition& b = d.blocks[static_cast<size_t>(u.block)];
  // The members go back in front of the old head, keeping their block order.
  EntityId first = b.head, last = kNoEntity;
  for (EntityId e = first; e != kNoEntity; e = d.next(e)) last = e;
  if (last != kNoEntity) {
    d.arena.setNext(last, d.head);
    d.head = first;
  }
  b.head = kNoEntity;
  const size_t made = static_cast<size_t>(u.block);
  if (u.redefined) {
    b.base = u.previousBase;
    b.head = u.previousHead;
  } else {
    b.erased = true;
    b.name.clear();
  }
  u = BlockUndo{};
  if (d.blocks[made].erased) moveToEnd(s, made);
  s.render.redraw.viewChanged = true;
  redraw(s.renderer());
}

bool qualifiesForUd(const Session& s, EntityId e) {
  const Drawing& d = s.drawing;
  if (d.isErased(e)) return false;
  ConstEntityView v(d.bytes(e));
  if (layerWord(s.sv, v.layer()) & (kLayerOff | kLayerLocked | kLayerZoomHidden)) return false;
  if (v.is(EntityClass::Bmref) && (ConstBmrefView(d.bytes(e)).imageMode() & 0x0400)) return false;
  return true;
}

}  // namespace

std::string_view operationName(int kind) {
  return kind >= 3 && kind <= 32 ? kNames[static_cast<size_t>(kind - 3)] : std::string_view();
}

void purgeErased(Session& s) {
  Drawing& d = s.drawing;
  EntityId prev = kNoEntity;
  for (EntityId e = d.head; e != kNoEntity;) {
    EntityId n = d.next(e);
    if (d.isErased(e)) {
      if (prev == kNoEntity) {
        d.head = n;
      } else {
        d.arena.setNext(prev, n);
      }
      if (d.boundary == e) d.boundary = n;
      freeEntity(d, e);
    } else {
      prev = e;
    }
    e = n;
  }
  d.walkPrevious = kNoEntity;
}

void commitPendingUndo(Session& s) {
  Drawing& d = s.drawing;
  const int kind = d.operation.kind;
  if (kind == kOpErase || kind == kOpUndoNewest || kind == kOpExplode) {
    purgeErased(s);
  } else if (kind == kOpBlock && s.undo.block.redefined) {
    freeList(d, s.undo.block.previousHead);
  }
  s.undo.block = BlockUndo{};
  recordOperation(s, kOpNone);
}

void undoLast(Session& s) {
  const int kind = s.drawing.operation.kind;
  if (undoesByBoundary(kind)) {
    eraseCreated(s);
    recordOperation(s, kOpErase);
  } else if (kind == kOpErase || kind == kOpUndoNewest) {
    restoreErased(s);
    recordOperation(s, kOpNone);
  } else if (kind == kOpExplode) {
    undoExplode(s);
    recordOperation(s, kOpNone);
  } else if (kind == kOpBlock) {
    recordOperation(s, kOpNone);
    undoBlock(s);
  } else if (kind >= kOpMove && kind <= kOpStretch) {
    reverseTransform(s, kind);
  }
}

void undoNewest(Session& s, bool report) {
  commitPendingUndo(s);
  Drawing& d = s.drawing;
  for (EntityId e = d.head; e != kNoEntity; e = d.next(e)) {
    if (!qualifiesForUd(s, e)) continue;
    softErase(s, e);
    if (report && e != d.head) s.prompter->info(102);
    recordOperation(s, kOpUndoNewest);
    return;
  }
  if (report) s.prompter->info(103);
}

}  // namespace vk
