/*
 * Undoes the last operation by its recorded kind. Records that an operation added stand at the
 * head of the list, up to the boundary, so undoing a creation erases that stretch; records that it
 * removed keep their place with the erased bit set, so undoing an erase clears the bits.
 * commitPendingUndo purges the erased records and has to run before another operation marks its
 * own, or a later undo would bring back both sets. Block operations keep their data in UndoState,
 * and transforms go to reverseTransform.
 */
#include "drawing/undo.h"

#include <array>
#include <vector>

#include "drawing/blocks.h"
#include "drawing/create.h"
#include "drawing/drawing_context.h"
#include "drawing/edit.h"
#include "drawing/entity.h"
#include "state/messages.h"
#include "state/prompter.h"
#include "state/sysvars.h"

namespace vk {

namespace {

// Indexed by kind minus 3, so the order must follow the kind numbers: kind 25 (kOpErase) reads
// entry 22, "erase".
constexpr std::array<std::string_view, 30> kNames = {
    "atrdef", "bmref", "circle", "arc",    "dim",    "hatch",  "3Dhatch", "insert", "line",   "3Dline",
    "vkdref", "pline", "3Dpline", "point", "3Dpoint", "sketch", "text",    "copy",   "dxfin",  "hpglin",
    "load",   "lslide", "erase",  "ud",    "explode", "block",  "move",    "rotate", "scale",  "stretch",
};

bool undoesByBoundary(int kind) { return kind >= 3 && kind <= 24; }

// Soft-erases one record: drawn in the background colour, erased bit set, pointers to it dropped.
void softErase(const DrawingContext& ctx, EntityId e) {
  Drawing& d = ctx.drawing;
  ctx.display.draw(e, true);
  uint8_t t = d.arena.type(e);
  // The selected bit stays set while the count drops, so restoreErased knows to count the record
  // again. A record already erased must not come here, or it would leave the count twice.
  if (t & kEntitySelected) d.selectionCount -= 1;
  d.arena.setType(e, static_cast<uint8_t>(t | kEntityErased));
  if (d.highlighted == e) d.highlighted = kNoEntity;
  if (d.snapEntity == e) d.snapEntity = kNoEntity;
}

void restoreErased(const DrawingContext& ctx) {
  Drawing& d = ctx.drawing;
  for (EntityId e = d.head; e != kNoEntity; e = d.next(e)) {
    uint8_t t = d.arena.type(e);
    if (!(t & kEntityErased)) continue;
    d.arena.setType(e, static_cast<uint8_t>(t & ~kEntityErased));
    if (t & kEntitySelected) d.selectionCount += 1;
    ctx.display.draw(e, false);
  }
}

void eraseCreated(const DrawingContext& ctx) {
  Drawing& d = ctx.drawing;
  for (EntityId e = d.head; e != kNoEntity && e != d.boundary; e = d.next(e)) {
    if (!d.isErased(e)) softErase(ctx, e);
  }
}

// The pieces of an explode are freed; the sources it erased come back.
void undoExplode(const DrawingContext& ctx) {
  Drawing& d = ctx.drawing;
  // The pieces go first, since restoreErased clears the erased bit throughout the list and would
  // revive a piece that carries it.
  while (d.head != kNoEntity && d.head != d.boundary) {
    if (!d.isErased(d.head)) ctx.display.draw(d.head, true);
    removeHead(d);
  }
  restoreErased(ctx);
}

// The removed definition of a new block goes back behind the others, so the definitions and every
// insert's link stand as before the block was made at the head of the list.
void moveToEnd(const DrawingContext& ctx, size_t block) {
  // Old indexes in their new order: with four blocks and block 0 moved, 1, 2, 3, 0.
  std::vector<size_t> order;
  for (size_t i = 0; i < ctx.drawing.blocks.size(); ++i)
    if (i != block) order.push_back(i);
  order.push_back(block);
  renumberBlocks(ctx.drawing, ctx.undo, order);
}

void undoBlock(const DrawingContext& ctx) {
  Drawing& d = ctx.drawing;
  BlockUndo& u = ctx.undo.block;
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
    // Hands the replaced members back to the definition; the reset of u below drops the undo
    // record's hold on them, so a later commit does not free them.
    b.head = u.previousHead;
  } else {
    b.erased = true;
    b.name.clear();
  }
  u = BlockUndo{};
  if (d.blocks[made].erased) moveToEnd(ctx, made);
  ctx.display.redrawView();
}

bool qualifiesForUd(const Drawing& d, const SysVars& sv, EntityId e) {
  if (d.isErased(e)) return false;
  ConstEntityView v(d.bytes(e));
  if (layerWord(sv, v.layer()) & (kLayerOff | kLayerLocked | kLayerZoomHidden)) return false;
  if (v.is(EntityClass::Bmref) && (ConstBmrefView(d.bytes(e)).imageMode() & 0x0400)) return false;
  return true;
}

}  // namespace

std::string_view operationName(int kind) {
  return kind >= 3 && kind <= 32 ? kNames[static_cast<size_t>(kind - 3)] : std::string_view();
}

void purgeErased(Drawing& d) {
  EntityId prev = kNoEntity;
  for (EntityId e = d.head; e != kNoEntity;) {
    EntityId n = d.next(e);
    if (d.isErased(e)) {
      if (prev == kNoEntity) {
        d.head = n;
      } else {
        d.arena.setNext(prev, n);
      }
      // The boundary must not name a freed record, so it slides to the next one, and again if that
      // is erased too.
      if (d.boundary == e) d.boundary = n;
      freeEntity(d, e);
    } else {
      prev = e;
    }
    e = n;
  }
  d.walkPrevious = kNoEntity;
}

void commitPendingUndo(Drawing& d, SysVars& sv, UndoState& undo) {
  const int kind = d.operation.kind;
  if (kind == kOpErase || kind == kOpUndoNewest || kind == kOpExplode) {
    purgeErased(d);
  } else if (kind == kOpBlock && undo.block.redefined) {
    freeList(d, undo.block.previousHead);
  }
  undo.block = BlockUndo{};
  recordOperation(d, sv, kOpNone);
}

void undoLast(const DrawingContext& ctx) {
  Drawing& d = ctx.drawing;
  const int kind = d.operation.kind;
  if (undoesByBoundary(kind)) {
    eraseCreated(ctx);
    // Recorded as an erase, so a second undo brings the records back: a line has kind 11, becomes
    // 25 here and 0 after the next undo.
    recordOperation(d, ctx.sv, kOpErase);
  } else if (kind == kOpErase || kind == kOpUndoNewest) {
    restoreErased(ctx);
    recordOperation(d, ctx.sv, kOpNone);
  } else if (kind == kOpExplode) {
    undoExplode(ctx);
    recordOperation(d, ctx.sv, kOpNone);
  } else if (kind == kOpBlock) {
    recordOperation(d, ctx.sv, kOpNone);
    undoBlock(ctx);
  } else if (kind >= kOpMove && kind <= kOpStretch) {
    reverseTransform(ctx, kind);
  }
}

void undoNewest(const DrawingContext& ctx, bool report) {
  Drawing& d = ctx.drawing;
  // Purges older erased records, so a following undo restores just the one hidden here. This ends
  // the previous operation's undo even when no entity qualifies.
  commitPendingUndo(d, ctx.sv, ctx.undo);
  for (EntityId e = d.head; e != kNoEntity; e = d.next(e)) {
    if (!qualifiesForUd(d, ctx.sv, e)) continue;
    softErase(ctx, e);
    // A hit behind the head means newer records were passed over.
    if (report && e != d.head) ctx.prompter.info(kMsgNewestHidden);
    recordOperation(d, ctx.sv, kOpUndoNewest);
    return;
  }
  if (report) ctx.prompter.info(kMsgNothingToErase);
}

}  // namespace vk
