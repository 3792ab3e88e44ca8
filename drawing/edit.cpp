#include "drawing/edit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "drawing/create.h"
#include "drawing/drawing_context.h"
#include "drawing/entity.h"
#include "drawing/exploded_piece.h"
#include "drawing/selection.h"
#include "drawing/undo.h"
#include "state/sysvars.h"

namespace vk {

namespace {

constexpr uint8_t kSelectedAndMarked = kEntitySelected | kEntityMarked;
constexpr int kDimAngular = 3;
constexpr int kDimTextPoint = 4;  // the text position is the fifth control point

// ---- control points ----

// The byte offsets of one control point's two coordinates.
struct Coord {
  size_t x, y;
};
// At most a polyline's vertices, or an insert's point and its attribute points: no allocation per entity.
class Coords {
 public:
  static constexpr size_t kCapacity = 256;
  // Points past the capacity are ignored, which keeps the array in bounds. A polyline just fits:
  // its count byte reaches 255, which is 256 vertices.
  void push_back(Coord c) {
    if (n_ < kCapacity) items_[n_++] = c;
  }
  size_t size() const { return n_; }
  const Coord& operator[](size_t i) const { return items_[i]; }
  const Coord* begin() const { return items_.data(); }
  const Coord* end() const { return items_.data() + n_; }

 private:
  // Left uninitialised, so building a Coords costs next to nothing. Only the first n_ entries hold
  // values, and an index must stay below size().
  std::array<Coord, kCapacity> items_;
  size_t n_ = 0;
};

void addPoint(Coords& c, size_t off) { c.push_back({off + kCoordX, off + kCoordY}); }

void addVertices(Coords& c, std::span<const uint8_t> rec, bool is3D, int plane) {
  const size_t stride = is3D ? kVertexStride3D : kVertexStride2D;
  if (is3D && plane >= kPlaneNone) return;
  // The two coordinates of the working plane: x/y, x/z or y/z.
  constexpr std::array<Coord, 3> kPlaneOffsets{
      Coord{kCoordX, kCoordY}, Coord{kCoordX, kCoordZ}, Coord{kCoordY, kCoordZ}};
  const Coord o = is3D ? kPlaneOffsets[static_cast<size_t>(std::max(plane, 0))] : Coord{kCoordX, kCoordY};
  const int n = fittingCount(rec, stride);
  for (int i = 0; i <= n; ++i) {
    const size_t v = polylineVertexOffset(static_cast<size_t>(i), stride);
    c.push_back({v + o.x, v + o.y});
  }
}

// Every class: the points a transform moves, in record order.
Coords controlPoints(std::span<const uint8_t> rec, int plane) {
  Coords c;
  if (rec.size() < kEntityHeaderSize) return c;
  switch (ConstEntityView(rec).classCode()) {
    case kClassPolyline: addVertices(c, rec, false, plane); break;
    case kClassPolyline3D: addVertices(c, rec, true, plane); break;
    case kClassArc:
      for (size_t off : ConstArcView::kPointOffsets) addPoint(c, off);
      break;
    case kClassText:
    case kClassAtrdef: addPoint(c, ConstTextView::kAlignmentPointOffset); break;
    case kClassDim:
      for (size_t off : ConstDimView::kPointOffsets) addPoint(c, off);
      break;
    case kClassInsert: {
      addPoint(c, ConstInsertView::kInsertionPointOffset);
      const int n = ConstInsertView(rec).attributeCount();
      for (int k = 0; k < n; ++k) addPoint(c, ConstInsertView::attributePositionOffset(static_cast<size_t>(k)));
      break;
    }
    case kClassVkdref: addPoint(c, ConstVkdrefView::kInsertionPointOffset); break;
    case kClassBmref: addPoint(c, ConstBmrefView::kTopLeftPixelOffset); break;
    default: break;
  }
  return c;
}

Point2 readPoint(const EntityView& e, const Coord& k) { return {e.f64(k.x), e.f64(k.y)}; }
void writePoint(const EntityView& e, const Coord& k, Point2 p) {
  e.setF64(k.x, p.x);
  e.setF64(k.y, p.y);
}

// Both coordinates are read before either is written, so f can mix them as a rotation does. The
// offsets must come from the same record.
template <class F>
void mapPoints(std::span<uint8_t> rec, const Coords& coords, F f) {
  const EntityView e(rec);
  for (const Coord& k : coords) writePoint(e, k, f(readPoint(e, k)));
}

int classOf(std::span<const uint8_t> rec) { return rec.size() < kEntityHeaderSize ? 0 : ConstEntityView(rec).classCode(); }

// ---- class rules of rotate and scale ----

int swappedHAlign(int a) { return a == 0 ? 2 : a == 2 ? 0 : a; }
int swappedVAlign(int a) { return a == 0 ? 3 : a == 3 ? 0 : a; }

double distance(Point2 a, Point2 b) { return std::hypot(b.x - a.x, b.y - a.y); }

// An angular dimension has no length to take, and a value changed by hand is kept. Otherwise ends
// at (0, 0) and (3, 4) give 5.
void remeasure(const DimView& v) {
  if (v.kind() != kDimAngular && !(v.flags() & kDimChangedByHand)) {
    v.setMeasuredValue(distance(v.dimLineEnd1(), v.dimLineEnd2()));
  }
}

void scaleDimension(const SysVars& sv, const DimView& v) {
  if (sv.on(Sw::Remeasure)) {
    remeasure(v);
  } else {
    v.setFlags(static_cast<uint8_t>(v.flags() | kDimChangedByHand));
  }
  dimensionTextPosition(sv, v);
}

void scaleReferenceFields(const SysVars& sv, const PlacementView& e, double sx, double sy) {
  if (!sv.on(Sw::ScaleInserts)) return;
  e.setXScale(e.xScale() * sx);
  e.setYScale(e.yScale() * sy);
  if (sx * sy < 0) e.setRotation(reduceAngle(kTwoPi - e.rotation()));
}

void scaleClassFields(const SysVars& sv, std::span<uint8_t> rec, double sx, double sy) {
  switch (classOf(rec)) {
    case kClassArc:
      if (sx * sy < 0) {
        // A mirror image runs clockwise; swapping the ends keeps it counter-clockwise.
        const ArcView a(rec);
        const Point2 st = a.start();
        a.setStart(a.end());
        a.setEnd(st);
      }
      break;
    case kClassText:
    case kClassAtrdef: scaleTextFields(sv, TextView(rec), sx, sy); break;
    case kClassDim: scaleDimension(sv, DimView(rec)); break;
    case kClassInsert:
    case kClassVkdref: scaleReferenceFields(sv, PlacementView(rec), sx, sy); break;
    case kClassBmref: {
      const BmrefView b(rec);
      b.setPixelSizeX(b.pixelSizeX() * sx);
      b.setPixelSizeY(b.pixelSizeY() * sy);
      break;
    }
    default: break;
  }
}

void rotateClassFields(const SysVars& sv, std::span<uint8_t> rec, double a) {
  switch (classOf(rec)) {
    case kClassText:
    case kClassAtrdef: TextView(rec).setAngle(reduceAngle(TextView(rec).angle() + a)); break;
    case kClassInsert:
    case kClassVkdref:
      if (sv.on(Sw::RotateInserts)) {
        const PlacementView p(rec);
        p.setRotation(reduceAngle(p.rotation() + a));
      }
      break;
    case kClassDim: dimensionTextPosition(sv, DimView(rec)); break;
    default: break;
  }
}

// ---- stretch ----

bool heldBackLayer(const SysVars& sv, int layer) {
  return (layerWord(sv, layer) & (kLayerOff | kLayerLocked | kLayerZoomHidden)) != 0;
}

// held[k]: attribute point k lies with an attribute definition (the k-th leading one of the block) on a
// layer that is off, locked or zoom-hidden; layer 0 there stands for the insert's layer.
std::vector<bool> heldBackAttributes(const Drawing& d, const SysVars& sv, const ConstInsertView& ins) {
  std::vector<bool> held(static_cast<size_t>(ins.attributeCount()), false);
  if (ins.blockLink() >= d.blocks.size() || d.blocks[ins.blockLink()].erased) return held;
  size_t k = 0;
  for (EntityId e = d.blocks[ins.blockLink()].head; e != kNoEntity && k < held.size(); e = d.next(e), ++k) {
    const ConstEntityView m(d.bytes(e));
    if (!m.is(EntityClass::Atrdef)) break;
    held[k] = heldBackLayer(sv, m.layer() != 0 ? m.layer() : ins.layer());
  }
  return held;
}

// Point 0 is the insertion point, point k + 1 attribute point k.
void stretchInsert(const Drawing& dr, const SysVars& sv, std::span<uint8_t> rec, const Coords& c, const std::vector<bool>& inside,
                   Point2 d) {
  const std::vector<bool> held = heldBackAttributes(dr, sv, ConstInsertView(rec));
  bool whole = true;
  for (size_t i = 0; i < c.size(); ++i) whole = whole && inside[i] && !(i > 0 && held[i - 1]);
  const EntityView e(rec);
  for (size_t i = 0; i < c.size(); ++i) {
    if (whole || (i > 0 && inside[i] && !held[i - 1])) {
      const Point2 p = readPoint(e, c[i]);
      writePoint(e, c[i], {p.x + d.x, p.y + d.y});
    }
  }
}

void stretchDimension(const SysVars& sv, std::span<uint8_t> rec, const std::vector<bool>& inside) {
  const DimView v(rec);
  remeasure(v);
  // With the text position as the only point inside, the text itself was moved. The flag must be
  // set before the call below, which then returns early and keeps the new place.
  if (std::count(inside.begin(), inside.end(), true) == 1 && inside[kDimTextPoint]) {
    v.setFlags(static_cast<uint8_t>(v.flags() | kDimUserTextPosition));
  }
  dimensionTextPosition(sv, v);
}

// ---- the selection walk ----

bool isProtectedBitmap(std::span<const uint8_t> rec) {
  const ConstEntityView e(rec);
  return e.is(EntityClass::Bmref) && (ConstBmrefView(rec).imageMode() & 0x0400) != 0;
}

// The session forms commit the pending undo before the operation starts.
void startEdit(const DrawingContext& ctx) { ctx.display.hideDrawingCursor(); }

void setPlane(const DrawingContext& ctx, std::optional<int> plane) {
  if (plane) ctx.undo.transform.plane = *plane >= kPlaneXY && *plane < kPlaneNone ? *plane : kPlaneNone;
}

void selectionCleared(const DrawingContext& ctx) {
  ctx.drawing.selectionCount = 0;
  ctx.drawing.firstSelected = kNoEntity;
}

// Runs fn on every selected record that is not a protected bitmap; the records it ran on end deselected,
// marked and redrawn, every other record loses bits 0 and 1 (a protected bitmap is redrawn). Records
// kind unless it is 0.
// The walk may start further down the list when the records before `from` are known to have bits 0 and 1
// clear.
template <class F>
void editSelected(const DrawingContext& ctx, int kind, bool eraseFirst, F fn, EntityId from = kNoEntity) {
  Drawing& d = ctx.drawing;
  const BulkDrawing bulk(ctx.display, d.selectionCount * (eraseFirst ? 2 : 1));
  for (EntityId e = from != kNoEntity ? from : d.head; e != kNoEntity; e = d.next(e)) {
    d.arena.prefetch(d.next(e));
    if (d.isErased(e)) continue;
    const uint8_t t = d.arena.type(e);
    const uint8_t cleared = static_cast<uint8_t>(t & ~kSelectedAndMarked);
    if (!(t & kEntitySelected)) {
      d.arena.setType(e, cleared);
      continue;
    }
    const bool edited = !isProtectedBitmap(d.bytes(e));
    if (edited) {
      if (eraseFirst) ctx.display.draw(e, true);
      fn(d.bytes(e));
    }
    d.arena.setType(e, static_cast<uint8_t>(cleared | (edited ? kEntityMarked : 0)));
    ctx.display.draw(e, false);
  }
  selectionCleared(ctx);
  if (kind != kOpNone) recordOperation(ctx.drawing, ctx.sv, kind);
}

// The soft erase of erase and explode; the selected bit stays so that undo selects the entity again.
void softErase(const DrawingContext& ctx, EntityId e) {
  Drawing& d = ctx.drawing;
  ctx.display.draw(e, true);
  const uint8_t t = d.arena.type(e);
  d.arena.setType(e, static_cast<uint8_t>((t & ~kEntityMarked) | kEntityErased));
  if (d.highlighted == e) d.highlighted = kNoEntity;
  if (d.snapEntity == e) d.snapEntity = kNoEntity;
}

// ---- copy and explode: creation with remembered attributes ----

// What copy and explode change of the drawing's index state while they create, to put back afterwards.
struct SavedIndex {
  float runningIndex = 0;
  bool autoAdvance = true;
};

SavedIndex saveIndex(const Drawing& d) { return {d.runningIndex, d.autoAdvance}; }

// Puts the records created since oldHead into creation order and, when the index settings ask for
// automatic advance (bits 8 and 9), numbers them afresh.
void finishCreated(const DrawingContext& ctx, EntityId oldHead, const SavedIndex& a) {
  Drawing& d = ctx.drawing;
  d.runningIndex = a.runningIndex;
  d.autoAdvance = a.autoAdvance;
  EntityId prev = oldHead;
  for (EntityId e = d.head; e != oldHead && e != kNoEntity;) {
    const EntityId n = d.next(e);
    d.arena.setNext(e, prev);
    prev = e;
    e = n;
  }
  d.head = prev;
  if ((static_cast<uint32_t>(ctx.sv.i(Int::IndexSettings)) & 0x300) != 0x300) return;
  const bool advance = d.autoAdvance;
  d.autoAdvance = true;
  for (EntityId e = d.head; e != oldHead && e != kNoEntity; e = d.next(e)) {
    EntityView(d.bytes(e)).setIndex(nextIndex(d, ctx.sv));
  }
  d.autoAdvance = advance;
}

// The header attributes a copy takes: the source's where the keep switches say so.
void takeHeaderAttributes(const DrawingContext& ctx, const ConstEntityView& src, CurrentAttributes& a) {
  const auto& keep = ctx.selection.keepAttributes;
  if (keep[0]) a.layer = src.layer();
  if (keep[1]) a.colour = src.colour();
  if (keep[2]) a.width = src.width();
}

void copyPolyline(const DrawingContext& ctx, std::span<const uint8_t> moved, CurrentAttributes a) {
  const ConstPolylineView p(moved);
  const auto& keep = ctx.selection.keepAttributes;
  a.pointSize = p.size();
  a.hatchSpacing = p.size();
  if (keep[3]) a.sline = p.sline();
  if (keep[4]) a.lineType = p.lineType();
  a.pointStyle = p.tline();
  a.hatchPattern = p.hatchPattern();
  const bool hatch = p.tline() >= 8;
  const int n = fittingCount(moved, p.vertexStride());
  if (n < 0) return;
  if (p.is3D()) {
    std::vector<Vertex3> v;
    for (int i = 0; i <= n; ++i) v.push_back(p.vertex(i));
    addPolyline3D(ctx, a, v, hatch);
    return;
  }
  std::vector<Point2>& v = ctx.drawing.pointBuffer;
  v.clear();
  for (int i = 0; i <= n; ++i) {
    const Vertex3 x = p.vertex(i);
    v.push_back({x.x, x.y});
  }
  addPolyline(ctx, a, v, hatch, true);
}

// The copy takes the source's tag, default value and prompt as they are.
void copyAtrdef(const DrawingContext& ctx, std::span<const uint8_t> moved, const CurrentAttributes& a) {
  const ConstAtrdefView v(moved);
  const AtrdefStrings str = v.strings();
  const Point2 p = v.alignmentPoint();
  addAttributeDefinition(ctx, a, str.tag, str.defaultValue, str.prompt, v.flags(), str.flags, p.x, p.y, v.height(),
                         v.charWidth(), v.angle());
}

void copyDimension(const DrawingContext& ctx, std::span<const uint8_t> moved, const CurrentAttributes& a) {
  const ConstDimView v(moved);
  addDimension(ctx, a, v.values(), v.flags(), v.text());
}

// An insert is duplicated byte for byte: it keeps its block and its attribute values.
void copyInsert(const DrawingContext& ctx, std::vector<uint8_t>& moved, const CurrentAttributes& a) {
  const EntityView e(moved);
  e.setIndex(nextIndex(ctx.drawing, ctx.sv));
  e.setStatus(static_cast<uint8_t>(e.status() & ~kSelectedAndMarked));
  const EntityHeaderFields h = headerFields(a);
  e.setLayer(h.layer);
  e.setColour(h.colour);
  e.setWidth(h.width);
  const EntityId id = allocateEntity(ctx.drawing, ctx.sv, moved);
  if (id == kNoEntity) return;
  pushHead(ctx.drawing, id);
  ctx.display.draw(id, false);
}

// A 2D polyline whose bytes hold exactly its vertices is copied by its bytes, moved and given the
// attributes that copyPolyline would pass to the creation routine: the record it builds, without the
// trip through the fields (a copy of a whole drawing is mostly such records).
bool copyPlainPolyline(const DrawingContext& ctx, std::span<const uint8_t> src, Point2 d, const CurrentAttributes& a) {
  if (classOf(src) != kClassPolyline) return false;
  if (src.size() != polylineVertexOffset(size_t{ConstPolylineView(src).count()} + 1, kVertexStride2D)) return false;
  Drawing& dr = ctx.drawing;
  std::vector<uint8_t>& rec = dr.recordBuffer;
  rec.assign(src.begin(), src.end());
  const EntityView e(rec);
  const ConstPolylineView p(src);
  const auto& keep = ctx.selection.keepAttributes;
  const auto byte = [](int32_t v) { return static_cast<uint8_t>(v & 0xFF); };
  e.setNext(0);
  e.setType(static_cast<uint8_t>(kClassPolyline << 4));
  e.setLayer(keep[0] ? p.layer() : byte(a.layer));
  e.setColour(keep[1] ? p.colour() : byte(a.colour));
  e.setWidth(keep[2] ? p.width() : byte(a.width));
  const int count = p.count();
  const uint8_t tline = keep[4] ? static_cast<uint8_t>(p.lineType()) : byte(a.lineType);
  const bool hatch = p.tline() >= 8 && count >= 2;
  const PolylineView v(rec);
  v.setSize(count == 0 || hatch ? static_cast<float>(static_cast<double>(p.size())) : 0.0f);
  v.clearUnused();
  v.setSline(keep[3] ? p.sline() : byte(a.sline));
  v.setTline(count == 0 ? p.tline() : hatch ? static_cast<uint8_t>(tline + 8 * p.hatchPattern()) : tline);
  for (int i = 0; i <= count; ++i) {
    const Point2 at = p.vertex2D(i);
    v.setVertex2D(i, {at.x + d.x, at.y + d.y});
  }
  dr.runningIndex = p.index();
  const EntityId id = allocateEntity(dr, ctx.sv, rec);
  if (id == kNoEntity) return true;
  EntityView(dr.bytes(id)).setIndex(nextIndex(dr, ctx.sv));
  pushHead(dr, id);
  ctx.display.draw(id, false);
  return true;
}

// `moved` holds a copy of the source, which is moved in place.
// The copy takes the current attributes, with the source's where the keep switches say so.
void copyRecord(const DrawingContext& ctx, std::vector<uint8_t>& moved, Point2 d, const CurrentAttributes& current) {
  const int plane = ctx.undo.transform.plane;
  const int cls = classOf(moved);
  if (cls == kClassPolyline3D && plane >= kPlaneNone) return;
  moveRecord(moved, d, plane);
  CurrentAttributes a = current;
  takeHeaderAttributes(ctx, ConstEntityView(moved), a);
  switch (cls) {
    case kClassPolyline:
    case kClassPolyline3D: copyPolyline(ctx, moved, a); break;
    case kClassArc: {
      const ConstArcView arc(moved);
      if (ctx.selection.keepAttributes[4]) a.lineType = arc.lineType();
      addArc(ctx, a, arc.centre(), arc.start(), arc.end());
      break;
    }
    case kClassText: {
      const ConstTextView t(moved);
      const Point2 p = t.alignmentPoint();
      addText(ctx, a, t.text(), t.flags(), p.x, p.y, t.height(), t.charWidth(), t.angle());
      break;
    }
    case kClassAtrdef: copyAtrdef(ctx, moved, a); break;
    case kClassDim: copyDimension(ctx, moved, a); break;
    case kClassInsert: copyInsert(ctx, moved, a); break;
    case kClassVkdref: {
      const ConstVkdrefView v(moved);
      const Point2 p = v.insertionPoint();
      addDrawingReference(ctx, a, v.fileName(), v.xScale(), v.yScale(), v.rotation(), p.x, p.y);
      break;
    }
    case kClassBmref: {
      const ConstBmrefView b(moved);
      const Point2 p = b.topLeftPixel();
      addBitmapReference(ctx, a, (b.imageMode() >> 8) & 0xFF, b.fileName(), p.x, p.y, b.pixelSizeX(), b.pixelSizeY());
      break;
    }
    default: break;
  }
}

// ---- explode ----

// Styled lines (3), hatches (4) and dimensions (7) have no drawing of their own yet, so nothing of
// theirs explodes.
bool explodes(std::span<const uint8_t> rec, int kind) {
  const int cls = classOf(rec);
  switch (kind) {
    case kExplodePoints: return cls == kClassPolyline && ConstPolylineView(rec).count() == 0;
    case kExplodePlines: {
      const ConstPolylineView p(rec);
      // The class is tested first, so the polyline fields are read only from a polyline. A single
      // segment, count 1, has nothing to take apart.
      return cls == kClassPolyline && p.count() >= 2 && p.sline() == 0 && p.hatchPattern() == 0;
    }
    case kExplodeArcs: return cls == kClassArc;
    case kExplodeTexts: return cls == kClassText;
    case kExplode3D: return cls == kClassPolyline3D;
    case kExplodeInserts: return cls == kClassInsert;
    default: return false;
  }
}

// The pieces take the source's index, layer, colour and width, sline 0 and tline 1 unless the kind
// says otherwise; the rest of the current attributes as they are.
CurrentAttributes takeSourceAttributes(const DrawingContext& ctx, const ConstEntityView& e, CurrentAttributes a) {
  ctx.drawing.runningIndex = e.index();
  a.layer = e.layer();
  a.colour = e.colour();
  a.width = e.width();
  a.sline = 0;
  a.lineType = 1;
  return a;
}

// ---- change ----

// With resolve-by-layer on, a value becomes the layer's when the current or the entity's value is 0 (the
// layer's), and stays the entity's otherwise.
int changedValue(const DrawingContext& ctx, int current, int own, int layerValue) {
  if (!ctx.sv.on(Sw::ResolveByLayer)) return current;
  return current == 0 || own == 0 ? layerValue : own;
}

void changePolyline(const DrawingContext& ctx, const PolylineView& p, int mask, uint32_t layer) {
  const SysVars& sv = ctx.sv;
  const int count = p.count();
  if ((mask & 0x08) && count > 0) p.setSline(static_cast<uint8_t>(sv.i(Int::CurrentSline)));
  if ((mask & 0x10) && count > 0) {
    p.setLineType(changedValue(ctx, sv.i(Int::CurrentLineType), p.lineType(), layerLineType(layer)));
  }
  if ((mask & 0x20) && count == 0) p.setTline(static_cast<uint8_t>(sv.i(Int::CurrentPointStyle)));
  if ((mask & 0x40) && count >= 2) p.setHatchPattern(sv.i(Int::CurrentHatchPattern));
}

void changeRecord(const DrawingContext& ctx, std::span<uint8_t> rec, int mask) {
  const SysVars& sv = ctx.sv;
  const EntityView e(rec);
  const uint32_t layer = layerWord(sv, e.layer());
  if (mask & 0x01) e.setLayer(static_cast<uint8_t>(sv.i(Int::CurrentLayer)));
  if (mask & 0x02) {
    e.setColour(static_cast<uint8_t>(changedValue(ctx, sv.i(Int::CurrentColour), e.colour(), layerColour(layer))));
  }
  if (mask & 0x04) {
    e.setWidth(static_cast<uint8_t>(changedValue(ctx, sv.i(Int::CurrentWidth), e.width(), layerWidth(layer))));
  }
  switch (classOf(rec)) {
    case kClassPolyline:
    case kClassPolyline3D: changePolyline(ctx, PolylineView(rec), mask, layer); break;
    case kClassArc:
      if (mask & 0x10) {
        const ArcView a(rec);
        a.setLineType(changedValue(ctx, sv.i(Int::CurrentLineType), a.lineType(), layerLineType(layer)));
      }
      break;
    case kClassText:
    case kClassAtrdef:
      if (mask & 0x80) TextView(rec).setFont(sv.i(Int::CurrentFont));
      break;
    default: break;
  }
}

// ---- block members placed by an insert ----

void placePoint(const EntityView& e, size_t off, const InsertPlacement& t) { e.setPoint(off, t(e.point(off))); }

void placeVertices(std::span<uint8_t> rec, size_t stride, const InsertPlacement& t) {
  const EntityView e(rec);
  const int n = fittingCount(rec, stride);
  for (int i = 0; i <= n; ++i) placePoint(e, polylineVertexOffset(static_cast<size_t>(i), stride), t);
}

void placeArc(std::span<uint8_t> rec, const InsertPlacement& t) {
  const ArcView a(rec);
  // All three are worked out before anything is written back; otherwise a swap would read an end
  // already replaced.
  const Point2 c = t(a.centre()), st = t(a.start()), en = t(a.end());
  a.setCentre(c);
  // A mirror image runs clockwise; swapping the ends keeps it counter-clockwise.
  a.setStart(t.mirrors() ? en : st);
  a.setEnd(t.mirrors() ? st : en);
}

void placeText(const SysVars& sv, std::span<uint8_t> rec, const InsertPlacement& t) {
  const TextView v(rec);
  v.setAlignmentPoint(t(v.alignmentPoint()));
  scaleTextFields(sv, v, t.sx, t.sy);
  if (t.angle != 0) v.setAngle(reduceAngle(v.angle() + t.angle));
}

// The scale and angle fields of a nested insert or drawing reference.
void placeReferenceFields(const SysVars& sv, const PlacementView& e, const InsertPlacement& t) {
  if (sv.on(Sw::ScaleInserts)) {
    e.setXScale(e.xScale() * t.sx);
    e.setYScale(e.yScale() * t.sy);
    if (t.mirrors()) e.setRotation(reduceAngle(kTwoPi - e.rotation()));
  }
  if (t.angle != 0 && sv.on(Sw::RotateInserts)) e.setRotation(reduceAngle(e.rotation() + t.angle));
}

void placeInsert(const SysVars& sv, std::span<uint8_t> rec, const InsertPlacement& t) {
  const InsertView v(rec);
  v.setInsertionPoint(t(v.insertionPoint()));
  for (int i = 0; i < v.attributeCount(); ++i) v.setAttributePosition(i, t(v.attributePosition(i)));
  placeReferenceFields(sv, v, t);
}

void placeBitmap(std::span<uint8_t> rec, const InsertPlacement& t) {
  const BmrefView v(rec);
  v.setTopLeftPixel(t(v.topLeftPixel()));
  v.setPixelSizeX(v.pixelSizeX() * t.sx);
  v.setPixelSizeY(v.pixelSizeY() * t.sy);
}

}  // namespace

// ---- the transforms of one record ----

// A mirroring or negative scale leaves a text readable unless mirrored texts are kept: it is turned and
// its alignment swapped instead of being drawn backwards or upside down.
void scaleTextFields(const SysVars& sv, const TextView& v, double sx, double sy) {
  const bool mirrors = sx * sy < 0;
  v.setHeight(v.height() * sy);
  v.setCharWidth(v.charWidth() * sx);
  if (sv.on(Sw::KeepMirroredTexts)) {
    if (mirrors) v.setAngle(reduceAngle(kTwoPi - v.angle()));
    return;
  }
  if (sx >= 0 && sy >= 0) return;
  v.setHeight(std::fabs(v.height()));
  v.setCharWidth(std::fabs(v.charWidth()));
  if (!mirrors) {
    v.setHAlign(swappedHAlign(v.hAlign()));
    v.setVAlign(swappedVAlign(v.vAlign()));
    return;
  }
  const double a = v.angle();
  const bool flat = std::fabs(std::cos(a)) >= std::fabs(std::sin(a));
  v.setAngle(reduceAngle(flat ? kTwoPi - a : kPi - a));
  if ((flat ? sx : sy) < 0) {
    v.setHAlign(swappedHAlign(v.hAlign()));
  } else {
    v.setVAlign(swappedVAlign(v.vAlign()));
  }
}

void moveRecord(std::span<uint8_t> rec, Point2 d, int plane) {
  mapPoints(rec, controlPoints(rec, plane), [d](Point2 p) { return Point2{p.x + d.x, p.y + d.y}; });
}

void mapRecord(std::span<uint8_t> rec, const FourPointMapping& m, int plane) {
  mapPoints(rec, controlPoints(rec, plane), [&m](Point2 p) { return m.map(p); });
}

void rotateRecord(const SysVars& sv, std::span<uint8_t> rec, Point2 c, double angle, int plane) {
  if (angle == 0) return;
  const double cosA = std::cos(angle), sinA = std::sin(angle);
  mapPoints(rec, controlPoints(rec, plane), [&](Point2 p) {
    const double u = p.x - c.x, v = p.y - c.y;
    return Point2{c.x + u * cosA - v * sinA, c.y + u * sinA + v * cosA};
  });
  rotateClassFields(sv, rec, angle);
}

void scaleRecord(const SysVars& sv, std::span<uint8_t> rec, Point2 c, double sx, double sy, int plane) {
  if (sx * sy == 0) sx = sy = 1;
  mapPoints(rec, controlPoints(rec, plane),
            [&](Point2 p) { return Point2{c.x + sx * (p.x - c.x), c.y + sy * (p.y - c.y)}; });
  scaleClassFields(sv, rec, sx, sy);
}

bool stretchRecord(const Drawing& dr, const SysVars& sv, std::span<uint8_t> rec, const EditWindow& w, Point2 d, int plane) {
  const Coords c = controlPoints(rec, plane);
  const EntityView e(rec);
  std::vector<bool> inside(c.size());
  for (size_t i = 0; i < c.size(); ++i) inside[i] = w.contains(readPoint(e, c[i]));
  if (std::find(inside.begin(), inside.end(), true) == inside.end()) return false;
  const int cls = classOf(rec);
  if (cls == kClassArc && std::find(inside.begin(), inside.end(), false) != inside.end()) return false;
  if (cls == kClassInsert) {
    stretchInsert(dr, sv, rec, c, inside, d);
    return true;
  }
  for (size_t i = 0; i < c.size(); ++i) {
    if (!inside[i]) continue;
    const Point2 p = readPoint(e, c[i]);
    writePoint(e, c[i], {p.x + d.x, p.y + d.y});
  }
  if (cls == kClassDim) stretchDimension(sv, rec, inside);
  return true;
}

// ---- the operations ----

std::optional<FourPointMapping> referenceMapping(const SysVars& sv) {
  Point2 source[4], target[4];
  for (int k = 0; k < 4; ++k) {
    source[k] = {sv.r(Real::MappingSource + 2 * k), sv.r(Real::MappingSource + 2 * k + 1)};
    target[k] = {sv.r(Real::MappingTarget + 2 * k), sv.r(Real::MappingTarget + 2 * k + 1)};
  }
  FourPointMapping m;
  if (!m.setUp(source, target, sv.r(Real::MappingTolerance))) return std::nullopt;
  return m;
}

void eraseSelection(const DrawingContext& ctx) {
  startEdit(ctx);
  Drawing& d = ctx.drawing;
  const BulkDrawing bulk(ctx.display, d.selectionCount);
  for (EntityId e = d.head; e != kNoEntity; e = d.next(e)) {
    if (d.isErased(e)) continue;
    const uint8_t t = d.arena.type(e);
    if ((t & kEntitySelected) && !isProtectedBitmap(d.bytes(e))) {
      softErase(ctx, e);
      continue;
    }
    d.arena.setType(e, static_cast<uint8_t>(t & ~kSelectedAndMarked));
    if (t & kEntitySelected) ctx.display.draw(e, false);
  }
  selectionCleared(ctx);
  recordOperation(ctx.drawing, ctx.sv, kOpErase);
}

void moveSelection(const DrawingContext& ctx, Point2 d, std::optional<int> plane) {
  startEdit(ctx);
  setPlane(ctx, plane);
  TransformUndo& u = ctx.undo.transform;
  u.displacement = d;
  editSelected(ctx, kOpMove, true, [&](std::span<uint8_t> rec) { moveRecord(rec, d, u.plane); });
}

bool moveSelectionByReferencePoints(const DrawingContext& ctx) {
  const std::optional<FourPointMapping> mapping = referenceMapping(ctx.sv);
  if (!mapping) return false;
  const FourPointMapping& m = *mapping;
  startEdit(ctx);
  TransformUndo& u = ctx.undo.transform;
  u.displacement = {0, 0};
  editSelected(ctx, kOpMove, true, [&](std::span<uint8_t> rec) { mapRecord(rec, m, u.plane); });
  return true;
}

void copySelection(const DrawingContext& ctx, Point2 d, std::optional<int> plane) {
  beginOperation(ctx);
  ctx.display.hideDrawingCursor();
  setPlane(ctx, plane);
  Drawing& dr = ctx.drawing;
  // Each copy is drawn, and each source again without its highlight.
  const BulkDrawing bulk(ctx.display, 2 * dr.selectionCount);
  const SavedIndex saved = saveIndex(dr);
  const CurrentAttributes current = currentAttributes(ctx.sv);
  dr.autoAdvance = false;
  const EntityId oldHead = dr.head;
  // Drawing in bulk, the sources draw nothing one by one: each settles (deselected, marked when copied) as
  // the walk passes it, and the walk of editSelected is left for the records after an out-of-memory stop.
  const bool settleInWalk = bulk.active();
  if (dr.arena.recordCount() > 0) {
    // Room for copies the size of the drawing's average record, whether or not anything is drawn: fresh
    // chunks touched one fault at a time cost more than the drawing saves.
    const double average = static_cast<double>(dr.arena.recordBytes()) / static_cast<double>(dr.arena.recordCount());
    const double copies = std::min(dr.selectionCount, static_cast<double>(dr.arena.recordCount()));
    dr.arena.prepare(static_cast<size_t>(copies * (average + 8)));
  }
  std::vector<uint8_t> moved;
  EntityId e = oldHead;
  for (; e != kNoEntity; e = dr.next(e)) {
    dr.arena.prefetch(dr.next(e));
    if (dr.isErased(e)) continue;
    const uint8_t type = dr.arena.type(e);
    const uint8_t cleared = static_cast<uint8_t>(type & ~kSelectedAndMarked);
    if (!(type & kEntitySelected) || isProtectedBitmap(dr.bytes(e))) {
      if (settleInWalk) dr.arena.setType(e, cleared);
      continue;
    }
    if (!copyPlainPolyline(ctx, dr.bytes(e), d, current)) {
      dr.runningIndex = ConstEntityView(dr.bytes(e)).index();
      moved.assign(dr.bytes(e).begin(), dr.bytes(e).end());
      copyRecord(ctx, moved, d, current);
    }
    if (ctx.sv.on(Sw::OutOfMemory)) break;
    if (settleInWalk) dr.arena.setType(e, static_cast<uint8_t>(cleared | kEntityMarked));
  }
  finishCreated(ctx, oldHead, saved);
  recordOperation(ctx.drawing, ctx.sv, kOpCopy);
  // The copies, ahead of oldHead, were made with bits 0 and 1 clear.
  if (!settleInWalk || e != kNoEntity) {
    editSelected(ctx, kOpNone, false, [](std::span<uint8_t>) {}, settleInWalk ? e : oldHead);
  } else {
    selectionCleared(ctx);
  }
}

void rotateSelection(const DrawingContext& ctx, Point2 centre, double angle, std::optional<int> plane) {
  startEdit(ctx);
  setPlane(ctx, plane);
  const double a = reduceAngle(angle);
  TransformUndo& u = ctx.undo.transform;
  u.centre = centre;
  u.angle = a;
  editSelected(ctx, kOpRotate, true, [&](std::span<uint8_t> rec) { rotateRecord(ctx.sv, rec, centre, a, u.plane); });
}

void scaleSelection(const DrawingContext& ctx, Point2 centre, double sx, double sy, bool keepImage, std::optional<int> plane) {
  startEdit(ctx);
  setPlane(ctx, plane);
  if (sx * sy == 0 || !std::isfinite(sx * sy)) sx = sy = 1;
  TransformUndo& u = ctx.undo.transform;
  u.centre = centre;
  u.sx = sx;
  u.sy = sy;
  editSelected(ctx, kOpScale, !keepImage,
               [&](std::span<uint8_t> rec) { scaleRecord(ctx.sv, rec, centre, sx, sy, u.plane); });
}

void stretchSelection(const DrawingContext& ctx, Point2 d, std::optional<int> plane) {
  const SysVars& sv = ctx.sv;
  const double x1 = sv.r(Real::NormalWindow), y1 = sv.r(Real::NormalWindow + 1);
  const double x2 = sv.r(Real::NormalWindow + 2), y2 = sv.r(Real::NormalWindow + 3);
  stretchSelectionIn(ctx, {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)}, d, plane);
}

void stretchSelectionIn(const DrawingContext& ctx, const EditWindow& w, Point2 d, std::optional<int> plane) {
  startEdit(ctx);
  setPlane(ctx, plane);
  TransformUndo& u = ctx.undo.transform;
  u.displacement = d;
  u.windowMin = {w.xmin, w.ymin};
  u.windowMax = {w.xmax, w.ymax};
  editSelected(ctx, kOpStretch, true, [&](std::span<uint8_t> rec) { stretchRecord(ctx.drawing, ctx.sv, rec, w, d, u.plane); });
}

void changeSelection(const DrawingContext& ctx, int mask) {
  startEdit(ctx);
  editSelected(ctx, kOpNone, true, [&](std::span<uint8_t> rec) { changeRecord(ctx, rec, mask); });
}

void explodeSelection(const DrawingContext& ctx, const ExplodeRecord& explodeRecord) {
  Drawing& d = ctx.drawing;
  const int kind = ctx.sv.i(Int::ExplodeKind);
  const SavedIndex saved = saveIndex(d);
  const CurrentAttributes current = currentAttributes(ctx.sv);
  d.autoAdvance = false;
  const EntityId oldHead = d.head;
  for (EntityId e = oldHead; e != kNoEntity; e = d.next(e)) {
    const uint8_t t = d.arena.type(e);
    if (d.isErased(e) || !(t & kEntitySelected) || !explodes(d.bytes(e), kind)) continue;
    softErase(ctx, e);
    const CurrentAttributes pieces = takeSourceAttributes(ctx, ConstEntityView(d.bytes(e)), current);
    // The explosion reads the record while it adds pieces in front of it.
    const std::vector<uint8_t> own(d.bytes(e).begin(), d.bytes(e).end());
    explodeRecord(own, kind, pieces);
    if (ctx.sv.on(Sw::OutOfMemory)) break;
  }
  finishCreated(ctx, oldHead, saved);
  // What is left selected is not of the kind: deselected and marked like a transform's results.
  editSelected(ctx, kOpExplode, false, [](std::span<uint8_t>) {});
}

void storeExplodedPieces(const DrawingContext& ctx, std::vector<ExplodedPiece>& pieces, const DrawStoredPiece& drawPiece) {
  for (ExplodedPiece& p : pieces) {
    if (p.kind == ExplodedPiece::Kind::Created) {
      if (addCreatedRecord(ctx, p.bytes, p.operation) == kNoEntity) return;
      continue;
    }
    const EntityId id = allocateEntity(ctx.drawing, ctx.sv, p.bytes);
    if (id == kNoEntity) return;
    pushHead(ctx.drawing, id);
    drawPiece(p, ctx.drawing.bytes(id));
  }
}

void reverseTransform(const DrawingContext& ctx, int kind) {
  Drawing& d = ctx.drawing;
  double marked = 0;
  for (EntityId e = d.head; e != kNoEntity; e = d.next(e)) {
    const uint8_t t = d.arena.type(e);
    const uint8_t sel = (t & kEntityMarked) ? kEntitySelected : 0;
    d.arena.setType(e, static_cast<uint8_t>((t & ~kSelectedAndMarked) | sel));
    marked += sel != 0;
  }
  // Erased, drawn moved back, and drawn again as the selection.
  const BulkDrawing bulk(ctx.display, 3 * marked);
  const TransformUndo u = ctx.undo.transform;
  // Each inverse transform commits the pending undo first, as an edit of its own.
  const auto commit = [&] { commitPendingUndo(ctx.drawing, ctx.sv, ctx.undo); };
  switch (kind) {
    case kOpMove:
      commit();
      moveSelection(ctx, {-u.displacement.x, -u.displacement.y});
      break;
    case kOpRotate:
      commit();
      rotateSelection(ctx, u.centre, -u.angle);
      break;
    case kOpScale:
      commit();
      scaleSelection(ctx, u.centre, 1 / u.sx, 1 / u.sy, false);
      break;
    case kOpStretch: {
      const EditWindow w{u.windowMin.x + u.displacement.x, u.windowMin.y + u.displacement.y,
                         u.windowMax.x + u.displacement.x, u.windowMax.y + u.displacement.y};
      commit();
      stretchSelectionIn(ctx, w, {-u.displacement.x, -u.displacement.y});
      break;
    }
    default: break;
  }
  // The entities the undo moved back are the selection again (and stay marked for the next undo).
  for (EntityId e = d.head; e != kNoEntity; e = d.next(e)) {
    const uint8_t t = d.arena.type(e);
    if ((t & kEntityErased) || !(t & kEntityMarked)) continue;
    d.arena.setType(e, static_cast<uint8_t>(t | kEntitySelected));
    d.selectionCount += 1;
    ctx.display.draw(e, false);
  }
  firstSelected(d);
}

InsertPlacement insertPlacement(const ConstInsertView& ins, Point2 base) {
  InsertPlacement t;
  t.ip = ins.insertionPoint();
  // The shift that carries the block's base point onto the insertion point: base (2, 1) and
  // insertion point (10, 5) give (8, 4).
  t.d = {t.ip.x - base.x, t.ip.y - base.y};
  t.sx = ins.xScale();
  t.sy = ins.yScale();
  t.angle = ins.rotation();
  // Worked out once here, as the placement is applied to point after point.
  t.cosA = std::cos(t.angle);
  t.sinA = std::sin(t.angle);
  return t;
}

// The scale and rotate transforms of editing, applied to a member copy.
void placeMember(const SysVars& sv, std::span<uint8_t> rec, const InsertPlacement& t) {
  const EntityView e(rec);
  switch (e.type() >> 4) {
    case kClassPolyline: placeVertices(rec, kVertexStride2D, t); break;
    case kClassPolyline3D: placeVertices(rec, kVertexStride3D, t); break;
    case kClassArc: placeArc(rec, t); break;
    case kClassText:
    case kClassAtrdef: placeText(sv, rec, t); break;
    case static_cast<int>(EntityClass::Dim):
      for (size_t off : ConstDimView::kPointOffsets) placePoint(e, off, t);
      break;
    case kClassInsert: placeInsert(sv, rec, t); break;
    case kClassVkdref:
      placePoint(e, ConstVkdrefView::kInsertionPointOffset, t);
      placeReferenceFields(sv, PlacementView(e), t);
      break;
    case static_cast<int>(EntityClass::Bmref): placeBitmap(rec, t); break;
    default: break;
  }
}

}  // namespace vk
