/*
 * Reorders, thins out, counts and renumbers the records of a drawing's main list. The reordering
 * operations first settle a pending undo that depends on list positions, then collect the ids in a
 * vector and relink the list from it. Removing duplicates also settles the undo, then unlinks
 * records one at a time through walkPrevious. The counting and index functions make a single pass
 * that skips erased records, while reordering carries erased records along. Counts that look
 * inside blocks go through one memoizing counter, and statistics end up in system variables.
 */
#include "drawing/store_ops.h"

#include <algorithm>
#include <array>
#include <limits>
#include <cstring>
#include <string>
#include <vector>

#include "drawing/create.h"
#include "drawing/drawing_context.h"
#include "drawing/entity.h"
#include "drawing/undo.h"
#include "state/sysvars.h"
#include "support/view_geometry.h"

namespace vk {

namespace {

uint8_t typeOf(const Drawing& d, EntityId e) { return d.arena.type(e); }
// The high four bits of the type byte are the class; the low four hold flags such as selected and
// erased.
int classOf(const Drawing& d, EntityId e) { return typeOf(d, e) >> 4; }
bool isSelected(const Drawing& d, EntityId e) { return (typeOf(d, e) & kEntitySelected) != 0; }

void markModified(SysVars& sv) { sv.setDrawingModified(true); }

// Operations that reorder the list end the undo of the last creation or explode first, because undo
// by boundary would otherwise remove the wrong records.
void commitReorder(const DrawingContext& ctx) {
  const int kind = ctx.drawing.operation.kind;
  const bool byBoundary = kind >= 3 && kind <= 24;
  if (byBoundary || kind == 27) commitPendingUndo(ctx.drawing, ctx.sv, ctx.undo);
}

// Relinks the main list in the given order.
void relink(Drawing& d, const std::vector<EntityId>& order) {
  // The order must name every record that is to stay: one left out can no longer be reached from
  // the head.
  d.head = order.empty() ? kNoEntity : order.front();
  for (size_t i = 0; i < order.size(); ++i) d.arena.setNext(order[i], i + 1 < order.size() ? order[i + 1] : kNoEntity);
}

// Class 0 matches everything, so toplist then reverses the whole list; a negative code matches the
// selected records of any class.
bool matchesTopClass(const Drawing& d, EntityId e, int classCode) {
  if (classCode == 0) return true;
  if (classCode < 0) return isSelected(d, e);
  return classOf(d, e) == classCode;
}

// A record B after A is a duplicate of A: same class and selection, the compared header fields and
// all bytes from offset 12 (16 for a bitmap reference, whose run-time image handle may differ).
struct DuplicateRule {
  bool ignoreIndex, ignoreLayer, ignoreColour, compareWidth;

  bool same(std::span<const uint8_t> a, std::span<const uint8_t> b) const {
    if (a.size() != b.size() || a.size() < kEntityHeaderSize) return false;
    const ConstEntityView va(a), vb(b);
    // 0xF1 keeps the class and bit 0, so a difference in another flag bit does not keep two
    // records apart.
    if ((va.type() & 0xF1) != (vb.type() & 0xF1)) return false;
    if (!ignoreLayer && va.layer() != vb.layer()) return false;
    if (!ignoreColour && va.colour() != vb.colour()) return false;
    if (compareWidth && va.width() != vb.width()) return false;
    // An index that is not a number equals nothing, itself included, so such records are never
    // duplicates unless the index is ignored.
    if (!ignoreIndex && !(va.index() == vb.index())) return false;
    const size_t from = va.is(EntityClass::Bmref) ? 16 : kEntityHeaderSize;
    if (a.size() < from) return true;
    // The comparison has no tolerance: values that differ in their last bit make the records
    // distinct.
    return std::memcmp(a.data() + from, b.data() + from, a.size() - from) == 0;
  }
};

// Removes the duplicates of a among the records after it; returns how many.
int removeDuplicatesOf(Drawing& d, EntityId a, const DuplicateRule& rule) {
  int removed = 0;
  // prev is the last record kept. In a, b1, b2, c with both b's duplicates, it stays at a for both
  // removals and moves on to c, so unlinkEntity always gets the true predecessor.
  EntityId prev = a;
  for (EntityId b = d.next(a); b != kNoEntity;) {
    // Read before the removal, because freeing b resets its link.
    const EntityId after = d.next(b);
    if (!d.isErased(b) && rule.same(d.bytes(a), d.bytes(b))) {
      d.walkPrevious = prev;
      unlinkEntity(d, b);
      ++removed;
    } else {
      prev = b;
    }
    b = after;
  }
  d.walkPrevious = kNoEntity;
  return removed;
}

void showProgress(EntityDisplay& display, int processed, int removed) {
  display.progress(std::to_string(processed) + "/" + std::to_string(removed));
}

// The mean depth of a 3D polyline's vertices in the current view.
float meanDepth(const DerivedView& view, std::span<const uint8_t> record) {
  const ConstPolylineView p(record);
  double sum = 0;
  for (int i = 0; i < p.vertexCount(); ++i) {
    const Vertex3 v = p.vertex(i);
    sum += project3D(view, v.x, v.y, v.z).depth;
  }
  // A record without vertices gives 0/0, which is not a number; hiddenOrder sorts it as the
  // smallest depth.
  return static_cast<float>(sum / p.vertexCount());
}

struct BlockCounter {
  const Drawing& d;
  // Each block is walked once and its total kept, so many inserts of one block cost a single walk.
  // The sizes are fixed at construction, so the block list must not grow while a counter is in
  // use.
  std::vector<double> memo;
  std::vector<char> state;  // 0 not counted, 1 counting, 2 counted

  explicit BlockCounter(const Drawing& drawing)
      : d(drawing), memo(drawing.blocks.size(), 0), state(drawing.blocks.size(), 0) {}

  // An insert counts as the content of its block; one that leads back into a block being counted
  // (a damaged drawing) counts as itself.
  double entityCount(EntityId e) {
    if (classOf(d, e) != static_cast<int>(EntityClass::Insert)) return 1;
    const int b = insertBlockIndex(d, e);
    // An insert whose block is erased or out of range also counts as itself.
    if (b < 0 || state[static_cast<size_t>(b)] == 1) return 1;
    return count(b);
  }
  double count(int b) {
    const size_t i = static_cast<size_t>(b);
    if (state[i] == 2) return memo[i];
    // Set before the walk, so that an insert leading back here ends the recursion. A block with 3
    // lines and 2 inserts of a 4-entity block counts 3 + 2 * 4 = 11; an insert of an empty block
    // adds 0.
    state[i] = 1;
    double n = 0;
    for (EntityId e = d.blocks[i].head; e != kNoEntity; e = d.next(e))
      if (!d.isErased(e)) n += entityCount(e);
    memo[i] = n;
    state[i] = 2;
    return n;
  }
};

// The statistics cell of one record, counted from Real::StatisticsFirst; -1 for a class that has none.
int statisticsSlot(std::span<const uint8_t> record) {
  // The numbers returned are offsets into consecutive system variables, so they must keep step
  // with the order of the Real statistics cells.
  const ConstEntityView v(record);
  const ConstPolylineView p(record);
  switch (static_cast<EntityClass>(v.classCode())) {
    case EntityClass::Polyline: {
      // Lines, plines and hatches have two neighbouring cells each, plain then styled: a hatch
      // with a nonzero sline goes to 5 + 1 = 6.
      const int styled = p.sline() != 0 ? 1 : 0;
      switch (p.kind()) {
        case PolylineKind::Point: return 0;
        case PolylineKind::Line: return 1 + styled;
        case PolylineKind::Pline: return 3 + styled;
        case PolylineKind::Hatch: return 5 + styled;
      }
      return -1;
    }
    case EntityClass::Arc: return ConstArcView(record).isCircle() ? 7 : 8;
    case EntityClass::Text: return 9;
    case EntityClass::Dim: return 10;
    case EntityClass::Atrdef: return 11;
    case EntityClass::Polyline3D: return 12;
    case EntityClass::Insert: return 13;
    case EntityClass::Vkdref: return 14;
    case EntityClass::Bmref: return 15;
  }
  return -1;
}

void addToSlot(SysVars& sv, Real n, double v) { sv.setR(n, sv.r(n) + v); }

}  // namespace

// Turns the stored link into an index into blocks, or -1 when it is out of range or the block is
// erased. Callers must test for -1 before indexing.
int insertBlockIndex(const Drawing& d, EntityId insert) {
  const uint32_t link = ConstInsertView(d.bytes(insert)).blockLink();
  return link < d.blocks.size() && !d.blocks[link].erased ? static_cast<int>(link) : -1;
}

void toplist(const DrawingContext& ctx, int classCode) {
  commitReorder(ctx);
  Drawing& d = ctx.drawing;
  std::vector<EntityId> moved, kept;
  // Both vectors keep list order. For L1 T1 L2 T2 with the T's matching, moved is T1 T2 and kept
  // is L1 L2; the result is T2 T1 L1 L2.
  for (EntityId e = d.head; e != kNoEntity; e = d.next(e)) (matchesTopClass(d, e, classCode) ? moved : kept).push_back(e);
  if (moved.empty()) return;
  // Each match moved to the head in turn: the matches end up in reverse order before the others.
  std::reverse(moved.begin(), moved.end());
  moved.insert(moved.end(), kept.begin(), kept.end());
  relink(d, moved);
  markModified(ctx.sv);
}

// Each selected record in turn is compared with all records after it, so the time grows with the
// selection times the list length. The earliest copy from the head is the one that survives.
void killDuplicates(const DrawingContext& ctx, bool ignoreIndex, bool ignoreLayer, bool ignoreColour,
                    int progressInterval) {
  commitPendingUndo(ctx.drawing, ctx.sv, ctx.undo);
  Drawing& d = ctx.drawing;
  const DuplicateRule rule{ignoreIndex, ignoreLayer, ignoreColour, ctx.sv.on(Sw::EntityWidths)};
  int processed = 0, removed = 0;
  // Only records after a are removed, so a and its link are still valid when the loop steps on.
  for (EntityId a = d.head; a != kNoEntity && !ctx.display.stopRequested(); a = d.next(a)) {
    if (d.isErased(a) || !isSelected(d, a)) continue;
    removed += removeDuplicatesOf(d, a, rule);
    // A finished record swaps its selection for the mark, so after a stop the records still
    // selected are those not yet handled.
    d.arena.setType(a, static_cast<uint8_t>((typeOf(d, a) & ~kEntitySelected) | kEntityMarked));
    ctx.display.draw(a, false);
    ++processed;
    // An interval of 0 or less turns the display off, and is tested first because the remainder by
    // 0 is undefined.
    if (progressInterval > 0 && processed % progressInterval == 0) showProgress(ctx.display, processed, removed);
    ctx.display.processEvents();
  }
  // Counted afresh, since both removals and finished records reduce the selection and a stop may
  // leave part of it.
  d.selectionCount = 0;
  for (EntityId e = d.head; e != kNoEntity; e = d.next(e))
    if (!d.isErased(e) && isSelected(d, e)) d.selectionCount += 1;
  d.firstSelected = kNoEntity;
  if (removed > 0) markModified(ctx.sv);
}

void hiddenOrder(const DrawingContext& ctx, const DerivedView& view) {
  Drawing& d = ctx.drawing;
  // Gathers the 3D polylines at the head, which is why the loop below can stop at the first record
  // of another class.
  toplist(ctx, static_cast<int>(EntityClass::Polyline3D));
  std::vector<EntityId> run;
  EntityId rest = d.head;
  for (; rest != kNoEntity && classOf(d, rest) == static_cast<int>(EntityClass::Polyline3D); rest = d.next(rest)) {
    // The depth is stored in the record's index field and replaces the index it had.
    EntityView(d.bytes(rest)).setIndex(meanDepth(view, d.bytes(rest)));
    run.push_back(rest);
  }
  if (run.empty()) return;
  // Picking the greatest value (the first on ties) to the head again and again leaves the run in
  // ascending order from the head, equal values in reverse run order. A value that is not a number
  // sorts as the smallest.
  auto key = [&](EntityId e) {
    const float v = ConstEntityView(d.bytes(e)).index();
    // Without this a value that is not a number would compare inconsistently and break the
    // ordering stable_sort requires.
    return v == v ? v : -std::numeric_limits<float>::infinity();
  };
  // Depths 3, 1, 3', 2 sort to 3, 3', 2, 1 and reverse to 1, 2, 3', 3.
  std::stable_sort(run.begin(), run.end(), [&](EntityId a, EntityId b) { return key(a) > key(b); });
  std::reverse(run.begin(), run.end());
  std::vector<EntityId> order = std::move(run);
  // The links after the run are still intact here; relink rewrites them only once the full order
  // is known.
  for (EntityId e = rest; e != kNoEntity; e = d.next(e)) order.push_back(e);
  relink(d, order);
  markModified(ctx.sv);
}

void layerStatistics(const Drawing& d, SysVars& sv) {
  std::array<double, 256> counts{};
  for (EntityId e = d.head; e != kNoEntity; e = d.next(e))
    if (!d.isErased(e)) counts[ConstEntityView(d.bytes(e)).layer()] += 1;
  // All 256 cells are written, so layers without entities are reset to 0.
  for (int l = 0; l < 256; ++l) sv.setR(Real::LayerCounts + l, counts[static_cast<size_t>(l)]);
}

void drawingStatistics(const Drawing& d, SysVars& sv) {
  // The counting below adds to what the cells hold, so results of an earlier call have to go
  // first.
  for (int k = 0; k <= number(Real::StatisticsLastKind) - number(Real::StatisticsFirst); ++k)
    sv.setR(Real::StatisticsFirst + k, 0);
  BlockCounter blocks(d);
  for (EntityId e = d.head; e != kNoEntity; e = d.next(e)) {
    if (d.isErased(e)) continue;
    const int slot = statisticsSlot(d.bytes(e));
    if (slot < 0) continue;
    const Real cell = Real::StatisticsFirst + slot;
    addToSlot(sv, cell, 1);
    addToSlot(sv, Real::StatisticsEntities, 1);
    if (cell == Real::StatisticsInserts) addToSlot(sv, Real::StatisticsInsertedMembers, blocks.entityCount(e));
  }
  for (const BlockDefinition& b : d.blocks) {
    if (b.erased) continue;
    addToSlot(sv, Real::StatisticsBlocks, 1);
    // Direct members only: an insert inside a block counts as one here.
    for (EntityId e = b.head; e != kNoEntity; e = d.next(e))
      if (!d.isErased(e)) addToSlot(sv, Real::StatisticsBlockMembers, 1);
  }
  // Replaces each insert by what it contains: 10 entities, 2 of them inserts of a 5-entity block,
  // give 10 - 2 + 10 = 18.
  sv.setR(Real::StatisticsFlattened,
           sv.r(Real::StatisticsEntities) - sv.r(Real::StatisticsInserts) + sv.r(Real::StatisticsInsertedMembers));
  sv.setR(Real::StatisticsPointsDelivered, d.pointsDelivered);
}

// Frees the main list only; the block definitions and their members stay.
void killAll(Drawing& d, SysVars& sv) {
  freeList(d, d.head);
  d.boundary = kNoEntity;
  d.walkPrevious = kNoEntity;
  d.selectionCount = 0;
  d.drawOnlyHead = kNoEntity;
  recordOperation(d, sv, kOpNone);
}

int countIndex(const Drawing& d, float v, bool selectedOnly) {
  int n = 0;
  for (EntityId e = d.head; e != kNoEntity; e = d.next(e)) {
    if (d.isErased(e) || (selectedOnly && !isSelected(d, e))) continue;
    if (ConstEntityView(d.bytes(e)).index() == v) ++n;
  }
  return n;
}

void indexMinMax(const Drawing& d, bool selectedOnly, double& lo, double& hi) {
  // When no record qualifies, the caller gets these two start values back. An index that is not a
  // number fails both tests below and is passed over.
  lo = kNoIndexLow;
  hi = kNoIndexHigh;
  for (EntityId e = d.head; e != kNoEntity; e = d.next(e)) {
    if (d.isErased(e) || (selectedOnly && !isSelected(d, e))) continue;
    const double v = ConstEntityView(d.bytes(e)).index();
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
}

void renumberIndex(Drawing& d, SysVars& sv, double start, double step, bool selectedOnly) {
  double k = 0;
  for (EntityId e = d.head; e != kNoEntity; e = d.next(e)) {
    if (d.isErased(e) || (selectedOnly && !isSelected(d, e))) continue;
    // Computed from the count rather than by repeated adding, so rounding does not build up. Start
    // 10 and step 5 give 10, 15, 20 from the head on; skipped records use up no number.
    EntityView(d.bytes(e)).setIndex(static_cast<float>(start + k * step));
    k += 1;
  }
  markModified(sv);
}

void negateIndex(Drawing& d, SysVars& sv, bool selectedOnly) {
  for (EntityId e = d.head; e != kNoEntity; e = d.next(e)) {
    if (d.isErased(e) || (selectedOnly && !isSelected(d, e))) continue;
    const EntityView v(d.bytes(e));
    v.setIndex(-v.index());
  }
  markModified(sv);
}

// An index out of range gives 0. An erased block named directly is still counted, unlike one
// reached through an insert.
double blockEntityCount(const Drawing& d, int block) {
  if (block < 0 || static_cast<size_t>(block) >= d.blocks.size()) return 0;
  BlockCounter counter(d);
  return counter.count(block);
}

}  // namespace vk
