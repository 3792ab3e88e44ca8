/*
 * Decides which entities a pick, window, crossing, fence, property or object snap run hits, and
 * applies the result to the selection or the snap point. Each run fills a Walk and hands it to
 * runWalk, which passes entities to visit: skipped drops ineligible ones, modeTest does the
 * geometric or property test, and the optional filters follow. Geometric tests go through pickAny,
 * which calls itself for the members of an insert. In snap mode the same tests must also yield a
 * point or candidates before they count as a hit. Selection state lives in the entity type bits
 * and in shared counters, which finishWalk brings up to date.
 */
#include "drawing/selection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "drawing/arc_polyline.h"
#include "drawing/drawing_context.h"
#include "drawing/edit.h"
#include "drawing/snap.h"
#include "state/sysvars.h"
#include "support/view_geometry.h"

namespace vk {

namespace {

constexpr int kSnapMarkers = 12;
constexpr size_t kStatusLimit = 22;
// Block nesting deeper than this can only be a cycle or damage; such members are not tested.
constexpr int kMaxInsertDepth = 32;

struct Segment {
  Point2 a, b;
};

// One run of the engine: the view it picks in, the mode, where it looks, and in snap mode what it found.
struct Walk {
  // The view is held by reference, so it must outlive the walk. The window and fence are plain
  // members that walkOf or snapPick fills in before the walk runs.
  explicit Walk(const DerivedView& v) : view(v) {}
  const DerivedView& view;
  int mode = kSelectAll;
  bool snap = false;
  PickWindow window;
  Point2 fence1, fence2;
  std::vector<Segment> segments;  // reused for every record
  std::vector<uint8_t> arcPolyline;  // the chords of an arc, sized at the first arc
  // Index into segments of the one that hit. It stays -1 when nothing hit and also after a
  // successful mode 36 test, where no single segment decides.
  int hitSegment = -1;

  // Snap mode.
  SnapInput in;
  bool hitOnly = false;  // members of an insert snapped by its insertion point
  bool found = false;
  Point2 point;
  // Two references are kept because an entity can lie under the aperture and still give no point.
  // The first records the earliest line or circle hit at all, the passed one the geometry that
  // really gave a point or candidates.
  bool referenceHit = false, passedReferenceHit = false;
  SnapReference firstReference, passedReference;
};

// Relies on the numeric order of the modes: whatever lies from window to fence counts as
// geometric, so a mode inserted between them would be treated as one too.
bool isGeometric(int mode) { return mode >= kSelectWindow && mode <= kSelectFence; }

Point2 vertexAt(const ConstPolylineView& p, int i) {
  const Vertex3 v = p.vertex(i);
  return {v.x, v.y};
}

// ---- segment classification ----

enum class SegmentClass { Outside, Inside, Crosses };

// Whether the segment meets the vertical line x = at between y0 and y1 (or, with swapped, the horizontal
// line y = at between x0 and x1). Computed directly so that an edge of zero extent is met exactly.
bool meetsEdge(Point2 a, Point2 b, double at, double lo, double hi, bool horizontal) {
  // The axes are renamed so that one formula serves both edge directions: u runs across the edge
  // line, v along it. For a = (0,0), b = (4,2) and the vertical line x = 2, v = 0 + 2 * 2 / 4 = 1,
  // which is then compared with lo and hi.
  const double ua = horizontal ? a.y : a.x, ub = horizontal ? b.y : b.x;
  const double va = horizontal ? a.x : a.y, vb = horizontal ? b.x : b.y;
  // Equal u values would divide by zero below, so a segment parallel to the edge is rejected here.
  // classify settles such axis-parallel segments before it calls this.
  if (ua == ub || (ua - at) * (ub - at) > 0) return false;
  const double v = va + (at - ua) * (vb - va) / (ub - ua);
  return v >= lo && v <= hi;
}

// Runs from cheap tests to costly ones, and the later steps rely on the earlier ones. Points on
// the window's border are not outside, since the first test uses strict comparisons.
SegmentClass classify(const PickWindow& w, Point2 a, Point2 b) {
  if ((a.x < w.xmin && b.x < w.xmin) || (a.x > w.xmax && b.x > w.xmax) || (a.y < w.ymin && b.y < w.ymin) ||
      (a.y > w.ymax && b.y > w.ymax)) {
    return SegmentClass::Outside;
  }
  if (w.contains(a) && w.contains(b)) return SegmentClass::Inside;
  // By now the segment is not wholly beyond one side and not wholly inside. A horizontal or
  // vertical one must therefore touch the window, so no edge needs to be computed.
  if (a.x == b.x || a.y == b.y) return SegmentClass::Crosses;
  if (meetsEdge(a, b, w.xmin, w.ymin, w.ymax, false) || meetsEdge(a, b, w.xmax, w.ymin, w.ymax, false) ||
      meetsEdge(a, b, w.ymin, w.xmin, w.xmax, true) || meetsEdge(a, b, w.ymax, w.xmin, w.xmax, true)) {
    return SegmentClass::Crosses;
  }
  // Reached by slanted segments that pass a corner: their bounding box overlaps the window but
  // they meet none of its four edges.
  return SegmentClass::Outside;
}

// Twice the signed area of the triangle o, p, q. The sign tells on which side of the line o-p the
// point q lies, and zero means it is on that line.
double cross(Point2 o, Point2 p, Point2 q) { return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x); }

// Segments a-b and p-q meet (ends included); parallel segments never do.
bool segmentsMeet(Point2 a, Point2 b, Point2 p, Point2 q) {
  const double d1 = cross(a, b, p), d2 = cross(a, b, q);
  const double d3 = cross(p, q, a), d4 = cross(p, q, b);
  if (d1 == d2 || d3 == d4) return false;  // parallel (or degenerate)
  // Each segment's ends must lie on opposite sides of the other's line. A product of zero means an
  // end is exactly on the line, which counts as meeting.
  return d1 * d2 <= 0 && d3 * d4 <= 0;
}

bool segmentHits(const Walk& w, const Segment& s) {
  if (w.mode == kSelectFence) return segmentsMeet(s.a, s.b, w.fence1, w.fence2);
  return classify(w.window, s.a, s.b) != SegmentClass::Outside;
}

// Mode 36: every segment inside (and at least one); the other modes: the first segment that hits, whose
// number is kept for object snap.
bool testSegments(Walk& w) {
  w.hitSegment = -1;
  if (w.segments.empty()) return false;
  if (w.mode == kSelectWindow) {
    for (const Segment& s : w.segments) {
      if (classify(w.window, s.a, s.b) != SegmentClass::Inside) return false;
    }
    return true;
  }
  for (size_t i = 0; i < w.segments.size(); ++i) {
    if (segmentHits(w, w.segments[i])) {
      w.hitSegment = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

// ---- snapping on a hit ----

void noteReference(Walk& w, const SnapReference& r) {
  // Only the first call has an effect, so later members or entities of the same walk do not
  // replace the reference.
  if (!w.referenceHit) {
    w.referenceHit = true;
    w.firstReference = r;
  }
}

// Outside snap mode every hit passes; in snap mode a hit passes when it gives a point (or, in the marker
// mode, candidates).
bool acceptPoint(Walk& w, bool ok, Point2 p) {
  if (!ok) return false;
  w.found = true;
  w.point = p;
  return true;
}

// The marker mode offers the candidates, and the line or circle they lie on, to the session.
bool addCandidates(const DrawingContext& ctx, const std::vector<SnapCandidate>& points,
                   const SnapReference* geometry = nullptr) {
  // Candidates are appended, so those of several entities can pile up within one walk; snapPick
  // clears the offer beforehand. The geometry is offered even when there are no points, but the
  // result is then false and the walk goes on to the next entity.
  SnapOffer& offer = ctx.selection.offered;
  offer.points.insert(offer.points.end(), points.begin(), points.end());
  if (geometry != nullptr) offer.geometry.push_back(*geometry);
  return !points.empty();
}

bool snapSegment(const DrawingContext& ctx, Walk& w, Point2 a, Point2 b) {
  // Outside snap mode, or when only a hit on an insert's member is wanted, the geometric hit is
  // enough. No reference or point is recorded then.
  if (!w.snap || w.hitOnly) return true;
  SnapReference r;
  r.kind = SnapReference::Kind::Line;
  r.a = a;
  r.b = b;
  noteReference(w, r);
  bool pass = false;
  if (w.in.mode == kSnapMarkers) {
    std::vector<SnapCandidate> c;
    segmentCandidates(a, b, c);
    pass = addCandidates(ctx, c, &r);
  } else {
    Point2 p;
    pass = acceptPoint(w, snapOnSegment(w.in, a, b, p), p);
  }
  if (pass) {
    w.passedReference = r;
    w.passedReferenceHit = true;
  }
  return pass;
}

bool snapArc(const DrawingContext& ctx, Walk& w, const SnapArc& arc) {
  if (!w.snap || w.hitOnly) return true;
  SnapReference r;
  r.kind = SnapReference::Kind::Circle;
  r.centre = arc.centre;
  // The radius is taken as the distance from centre to start point, as the SnapArc passed in
  // carries no radius of its own here.
  r.radius = std::hypot(arc.start.x - arc.centre.x, arc.start.y - arc.centre.y);
  noteReference(w, r);
  bool pass = false;
  if (w.in.mode == kSnapMarkers) {
    std::vector<SnapCandidate> c;
    arcCandidates(arc, c);
    pass = addCandidates(ctx, c, &r);
  } else {
    Point2 p;
    pass = acceptPoint(w, snapOnArc(w.in, arc, p), p);
  }
  if (pass) {
    w.passedReference = r;
    w.passedReferenceHit = true;
  }
  return pass;
}

bool snapPosition(const DrawingContext& ctx, Walk& w, Point2 at) {
  if (!w.snap || w.hitOnly) return true;
  if (w.in.mode == kSnapMarkers) return addCandidates(ctx, {{at, kLabelInsertion}});
  Point2 p;
  return acceptPoint(w, snapOnPosition(w.in, at, p), p);
}

// A position-only entity (text, reference, point): in the window, never in fence mode.
bool pickPosition(const DrawingContext& ctx, Walk& w, Point2 at, bool isPoint) {
  if (w.mode == kSelectFence || !w.window.contains(at)) return false;
  // Snap mode 3 takes a bare point entity at its own position without asking snapOnPosition. Text
  // and references pass isPoint as false and go the general way.
  if (isPoint && w.snap && !w.hitOnly && w.in.mode == 3) return acceptPoint(w, true, at);
  return snapPosition(ctx, w, at);
}

bool pickSegments(const DrawingContext& ctx, Walk& w) {
  if (!testSegments(w)) return false;
  if (!w.snap) return true;
  // Snap walks run in pick mode, so testSegments has set hitSegment whenever this is reached. The
  // clamp keeps the index from becoming -1 for a mode that leaves it unset.
  const Segment seg = w.segments[static_cast<size_t>(std::max(w.hitSegment, 0))];
  return snapSegment(ctx, w, seg.a, seg.b);
}

// ---- pick routines per class ----

bool pickPolyline(const DrawingContext& ctx, Walk& w, std::span<const uint8_t> rec) {
  const ConstPolylineView p(rec);
  const int n = fittingCount(rec, kVertexStride2D);
  if (n < 0) return false;
  // A polyline without segments is a single point and is picked by position, as there is nothing
  // for a segment test to work on.
  if (n == 0 || p.count() == 0) return pickPosition(ctx, w, vertexAt(p, 0), true);
  w.segments.clear();
  for (int i = 0; i < n; ++i) w.segments.push_back({vertexAt(p, i), vertexAt(p, i + 1)});
  const Point2 first = vertexAt(p, 0), last = vertexAt(p, n);
  // A hatched polyline bounds an area, so an open one gets the closing segment as well. With
  // vertices 0, 1, 2 and n = 2 this adds 2-0; if the last vertex equals the first, the outline is
  // closed already.
  if (p.hatchPattern() != 0 && n >= 2 && (first.x != last.x || first.y != last.y)) {
    w.segments.push_back({last, first});
  }
  return pickSegments(ctx, w);
}

bool pickPolyline3D(const DrawingContext& ctx, Walk& w, std::span<const uint8_t> rec) {
  const ConstPolylineView p(rec);
  const int n = fittingCount(rec, kVertexStride3D);
  if (n < 0) return false;
  std::vector<Projected> v;
  // There is one vertex more than there are segments, hence the inclusive bound. Every vertex is
  // projected first, so the index in v matches the vertex number.
  for (int i = 0; i <= n; ++i) {
    const Vertex3 x = p.vertex(i);
    v.push_back(project3D(w.view, x.x, x.y, x.z));
  }
  if (n == 0) return v[0].visible && pickPosition(ctx, w, {v[0].x, v[0].y}, true);
  w.segments.clear();
  auto add = [&](const Projected& a, const Projected& b) {
    // A segment with an end that does not project visibly is dropped whole, not clipped. If none
    // remain, testSegments reports no hit.
    if (a.visible && b.visible) w.segments.push_back({{a.x, a.y}, {b.x, b.y}});
  };
  if (p.hatchPattern() != 0 && n >= 2) {
    // A hatched 3D polyline is tested as a strip of triangles, each made of three consecutive
    // vertices. With n = 3 these are 0-1-2 and 1-2-3; the shared edge 1-2 is tested twice, which
    // does not change the result.
    for (int k = 2; k <= n; ++k) {
      add(v[size_t(k - 2)], v[size_t(k - 1)]);
      add(v[size_t(k - 1)], v[size_t(k)]);
      add(v[size_t(k)], v[size_t(k - 2)]);
    }
  } else {
    for (int i = 0; i < n; ++i) add(v[size_t(i)], v[size_t(i + 1)]);
  }
  return pickSegments(ctx, w);
}

// The box of the fence segment stands in for the window where only a rough test is needed.
PickWindow roughWindow(const Walk& w) {
  if (w.mode != kSelectFence) return w.window;
  return {std::min(w.fence1.x, w.fence2.x), std::min(w.fence1.y, w.fence2.y), std::max(w.fence1.x, w.fence2.x),
          std::max(w.fence1.y, w.fence2.y)};
}

bool pickArc(const DrawingContext& ctx, Walk& w, std::span<const uint8_t> rec) {
  if (rec.size() < 64) return false;
  const ConstArcView a(rec);
  const SnapArc arc{a.centre(), a.start(), a.end(), a.isCircle()};
  const double r = a.radius();
  if (!std::isfinite(r)) return false;
  const PickWindow box = roughWindow(w);
  const Point2 c = arc.centre;
  // Rejects by the box of the full circle, even for a partial arc, before any chords are built.
  // The box can only be too large, so no arc that could hit is lost.
  if (c.x + r < box.xmin || c.x - r > box.xmax || c.y + r < box.ymin || c.y - r > box.ymax) return false;
  if (!w.snap && w.mode != kSelectFence && box.contains({c.x - r, c.y - r}) && box.contains({c.x + r, c.y + r})) {
    return true;
  }
  // The chords the screen shows for the arc at this view's pixel size.
  if (w.arcPolyline.empty()) w.arcPolyline.resize(kArcPolylineLimit);
  const std::span<const uint8_t> pl = arcPolyline(rec, w.view.scale, ctx.sv.i(Int::FixedArcSegments), w.arcPolyline);
  const ConstPolylineView p(pl);
  w.segments.clear();
  for (int i = 0; i < p.count(); ++i) w.segments.push_back({vertexAt(p, i), vertexAt(p, i + 1)});
  // The chords only decide whether the arc is hit; the snap below works on the exact arc, so the
  // point does not depend on the chord count.
  if (!testSegments(w)) return false;
  return snapArc(ctx, w, arc);
}

bool pickDimension(const DrawingContext& ctx, Walk& w, std::span<const uint8_t> rec) {
  const ConstDimView d(rec);
  // In pick and crossing mode a dimension reacts at its text position only. Snap walks use pick
  // mode and so get that position too, while window and fence test the three lines through the
  // four points below.
  if (w.mode == kSelectPick || w.mode == kSelectCrossing) {
    return w.window.contains(d.textPosition()) && snapPosition(ctx, w, d.textPosition());
  }
  const Point2 p[4] = {d.definitionPoint1(), d.dimLineEnd1(), d.dimLineEnd2(), d.definitionPoint2()};
  w.segments.clear();
  for (int i = 0; i < 3; ++i) w.segments.push_back({p[i], p[i + 1]});
  return pickSegments(ctx, w);
}

// The rectangle of the pixel centres: x to x + (width - 1) steps right, y down to y - (height - 1) steps.
bool pickBitmap(const DrawingContext& ctx, Walk& w, std::span<const uint8_t> rec) {
  if (!ctx.selection.bitmaps || w.mode == kSelectFence) return false;
  const ConstBmrefView b(rec);
  const Point2 tl = b.topLeftPixel();
  // The extent runs between pixel centres, so 101 pixels of size 0.5 span 100 * 0.5 = 50 units.
  // The min and max below keep the rectangle ordered if a size is negative.
  const double x2 = tl.x + b.pixelWidthMinus1() * b.pixelSizeX();
  const double y2 = tl.y - b.pixelHeightMinus1() * b.pixelSizeY();
  const PickWindow r{std::min(tl.x, x2), std::min(tl.y, y2), std::max(tl.x, x2), std::max(tl.y, y2)};
  const PickWindow& win = w.window;
  if (w.mode == kSelectWindow) return win.contains({r.xmin, r.ymin}) && win.contains({r.xmax, r.ymax});
  // Two boxes overlap unless one lies wholly beyond a side of the other; touching borders count as
  // a hit.
  return !(r.xmax < win.xmin || r.xmin > win.xmax || r.ymax < win.ymin || r.ymin > win.ymax);
}

bool pickAny(const DrawingContext& ctx, Walk& w, std::span<const uint8_t> rec, int depth);

// ---- inserts ----

// Places the member copy as the drawing does; the k-th attribute definition (from 1) goes to the insert's
// k-th attribute point.
void placeInsertMember(const DrawingContext& ctx, std::span<uint8_t> rec, const InsertPlacement& t,
                       const ConstInsertView& ins, int atrdef) {
  // Placement comes first, so that the insert's own attribute point replaces the position it
  // gives. A definition numbered beyond the insert's attribute count keeps the placed position.
  placeMember(ctx.sv, rec, t);
  const EntityView e(rec);
  if (e.classCode() == kClassAtrdef && atrdef <= ins.attributeCount()) {
    TextView(e).setAlignmentPoint(ins.attributePosition(atrdef - 1));
  }
}

// Whether a member takes part: its layer (0 = the insert's) visible, and outside snap mode not locked.
bool memberTested(const DrawingContext& ctx, const Walk& w, const EntityView& m, const ConstInsertView& ins) {
  // Writes to the member's copy, so the block definition is untouched. A nested insert on layer 0
  // takes the outer layer this way and hands it on to its own members.
  if (m.layer() == 0) m.setLayer(ins.layer());
  const uint32_t lw = layerWord(ctx.sv, m.layer());
  if (layerInvisible(lw)) return false;
  return w.snap || (lw & kLayerLocked) == 0;
}

// Mode 36: every tested member passes and one was tested; other modes: the first member that passes.
bool pickMembers(const DrawingContext& ctx, Walk& w, std::span<const uint8_t> rec, int depth) {
  if (rec.size() < 60 || depth > kMaxInsertDepth) return false;
  const ConstInsertView ins(rec);
  const Drawing& d = ctx.drawing;
  // The link must be in range and the block not erased before its definition is read. An insert
  // that fails this is never hit, in any mode.
  if (ins.blockLink() >= d.blocks.size() || d.blocks[ins.blockLink()].erased) return false;
  const BlockDefinition& block = d.blocks[ins.blockLink()];
  const InsertPlacement t = insertPlacement(ins, block.base);
  std::vector<uint8_t> copy;
  int tested = 0, atrdefs = 0;
  for (EntityId m = block.head; m != kNoEntity; m = d.next(m)) {
    const std::span<const uint8_t> src = d.bytes(m);
    if (src.size() < kEntityHeaderSize || d.isErased(m)) continue;
    copy.assign(src.begin(), src.end());
    const EntityView v(copy);
    // Counted before the layer test so that a hidden definition still uses up its number. If the
    // second of three is hidden, the third still gets attributePosition(2).
    if (v.is(EntityClass::Atrdef)) ++atrdefs;
    if (!memberTested(ctx, w, v, ins)) continue;
    placeInsertMember(ctx, copy, t, ins, atrdefs);
    ++tested;
    const bool hit = pickAny(ctx, w, copy, depth + 1);
    // One failing member settles mode 36 as a miss, and one passing member settles the other modes
    // as a hit. Members left out by the layer test above count neither way.
    if (w.mode == kSelectWindow && !hit) return false;
    if (w.mode != kSelectWindow && hit) return true;
  }
  return w.mode == kSelectWindow && tested > 0;
}

// The insertion-point snap of an insert hit anywhere on its members.
bool pickInsert(const DrawingContext& ctx, Walk& w, std::span<const uint8_t> rec, int depth) {
  // With hitOnly already set this is an insert nested in one being snapped, so it only reports a
  // hit. The snap point then comes from the outermost insert.
  if (!w.snap || w.hitOnly || w.in.mode != 1) return pickMembers(ctx, w, rec, depth);
  // While set, the snap helpers accept a geometric hit without recording a point or reference. It
  // must be cleared before snapPosition below, which would otherwise return true without giving a
  // point.
  w.hitOnly = true;
  const bool hit = pickMembers(ctx, w, rec, depth);
  w.hitOnly = false;
  return hit && snapPosition(ctx, w, ConstInsertView(rec).insertionPoint());
}

bool pickAny(const DrawingContext& ctx, Walk& w, std::span<const uint8_t> rec, int depth) {
  if (rec.size() < kEntityHeaderSize) return false;
  const ConstEntityView e(rec);
  switch (e.classCode()) {
    case kClassPolyline: return pickPolyline(ctx, w, rec);
    case kClassPolyline3D: return pickPolyline3D(ctx, w, rec);
    case kClassArc: return pickArc(ctx, w, rec);
    case kClassText:
    case kClassAtrdef: return pickPosition(ctx, w, ConstTextView(rec).alignmentPoint(), false);
    case kClassDim: return pickDimension(ctx, w, rec);
    case kClassInsert: return pickInsert(ctx, w, rec, depth);
    case kClassVkdref: return pickPosition(ctx, w, ConstVkdrefView(rec).insertionPoint(), false);
    case kClassBmref: return pickBitmap(ctx, w, rec);
    default: return false;
  }
}

// ---- mode tests and filters ----

bool inIndexRange(const SelectionState& sel, std::span<const uint8_t> rec) {
  const float i = ConstEntityView(rec).index();
  return i >= sel.indexLow && i <= sel.indexHigh;
}

bool onCurrentLayer(const DrawingContext& ctx, std::span<const uint8_t> rec) {
  return ConstEntityView(rec).layer() == ctx.sv.i(Int::CurrentLayer);
}

bool modeTest(const DrawingContext& ctx, Walk& w, std::span<const uint8_t> rec) {
  const SelectionState& sel = ctx.selection;
  const ConstEntityView e(rec);
  switch (w.mode) {
    case kSelectWindow:
    case kSelectPick:
    case kSelectCrossing:
    case kSelectFence:
      // In a 3D view only the 3D entities are shown, so only they can be hit.
      if (w.view.viewType != 0 && !e.is(EntityClass::Polyline3D)) return false;
      return pickAny(ctx, w, rec, 0);
    case kSelectIndex: return inIndexRange(sel, rec);
    case kSelectClass: return passesClassFilter(rec, sel.filterClass, sel.filterSubtype);
    case kSelectLayer: return onCurrentLayer(ctx, rec);
    case kSelectColour: return passesColourTest(ctx.sv, rec);
    case kSelectLayerColour: return onCurrentLayer(ctx, rec) && passesColourTest(ctx.sv, rec);
    case kSelectMarked: return e.isMarked();
    // Modes without a test of their own accept every entity that was not skipped; for some of them
    // visit then decides when to stop.
    default: return true;
  }
}

// Active filters are combined, so an entity must pass every one of them. The layer-colour filter
// asks for both the layer and the colour test.
bool passesFilters(const DrawingContext& ctx, std::span<const uint8_t> rec) {
  const SelectionState& sel = ctx.selection;
  const auto on = [&](int k) { return sel.filters[static_cast<size_t>(k)]; };
  if (on(kFilterIndex) && !inIndexRange(sel, rec)) return false;
  if (on(kFilterClass) && !passesClassFilter(rec, sel.filterClass, sel.filterSubtype)) return false;
  if ((on(kFilterLayer) || on(kFilterLayerColour)) && !onCurrentLayer(ctx, rec)) return false;
  if ((on(kFilterColour) || on(kFilterLayerColour)) && !passesColourTest(ctx.sv, rec)) return false;
  return !on(kFilterMarked) || ConstEntityView(rec).isMarked();
}

// ---- the walk ----

// Whether the entity is skipped before the mode test.
bool skipped(const DrawingContext& ctx, const Walk& w, EntityId e) {
  const ConstEntityView v(ctx.drawing.bytes(e));
  if (v.bytes().size() < kEntityHeaderSize || v.isErased()) return true;
  const uint32_t lw = layerWord(ctx.sv, v.layer());
  // Snapping changes no entity, so locked layers and the selected state do not matter here; only
  // invisible layers are left out.
  if (w.snap) return layerInvisible(lw);
  // When adding, entities already selected are passed over, and when removing, those not selected.
  // The toggle in visit relies on this to change the bit in the wanted direction.
  if (v.isSelected() == ctx.selection.add) return true;
  return (layerInvisible(lw) || (lw & kLayerLocked) != 0) && !ctx.selection.forced;
}

// In highlight mode the entity that passed takes over the highlight from the previous one, which is
// toggled back; returns the change of the count that toggling back makes.
int moveHighlight(const DrawingContext& ctx, EntityId e) {
  // Runs after visit has toggled and counted the new entity. When adding with the previous one
  // still selected, visit counts +1 and this returns -1, so the total is unchanged as the
  // highlight moves.
  Drawing& d = ctx.drawing;
  const EntityId previous = d.highlighted;
  d.highlighted = e;
  if (previous == kNoEntity || previous == e || d.isErased(previous)) return 0;
  const uint8_t t = static_cast<uint8_t>(d.arena.type(previous) ^ kEntitySelected);
  d.arena.setType(previous, t);
  ctx.display.draw(previous, false);
  return (t & kEntitySelected) != 0 ? 1 : -1;
}

// Visits one entity; true when the walk stops after it.
bool visit(const DrawingContext& ctx, Walk& w, EntityId e, bool filters, int& n) {
  if (skipped(ctx, w, e)) return false;
  Drawing& d = ctx.drawing;
  SelectionState& sel = ctx.selection;
  const std::span<const uint8_t> rec = d.bytes(e);
  if (!modeTest(ctx, w, rec)) return false;
  if (w.snap) {
    // The hit is remembered so that the next snap walk tries this entity first. A snap leaves
    // selection bits, counts and filters alone.
    d.snapEntity = e;
    sel.snapWindow = w.window;
    return true;
  }
  if (filters && !passesFilters(ctx, rec)) return false;
  // The bit is changed before the redraw, so that the entity is drawn in its new state.
  d.arena.setType(e, static_cast<uint8_t>(d.arena.type(e) ^ kEntitySelected));
  n += sel.add ? 1 : -1;
  ctx.display.draw(e, false);
  if (sel.highlightMode) n += moveHighlight(ctx, e);
  // Tested after the toggle, so a limit of 5 stops the walk with the fifth entity. The absolute
  // value makes it work for removal, where n is negative.
  if (w.mode == kSelectLimit && std::abs(n) >= sel.countLimit) return true;
  if (w.mode == kSelectPick || w.mode == kSelectNewest) {
    d.lastPicked = e;
    return true;
  }
  return false;
}

std::string formatCount(double v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

void finishWalk(const DrawingContext& ctx, int n) {
  Drawing& d = ctx.drawing;
  SelectionState& sel = ctx.selection;
  // The change n is signed, while the text takes its sign from the add switch. Adding 3 to a count
  // of 4 shows "+3=7", and removing 2 after that shows "-2=5".
  d.selectionCount += n;
  std::string text = (sel.add ? "+" : "-") + std::to_string(std::abs(n)) + "=" + formatCount(d.selectionCount);
  if (text.size() > kStatusLimit) text.resize(kStatusLimit);
  sel.statusText = text;
  ctx.display.progress(text);
  sel.keepAttributes.fill(true);
  // The list is searched again only when the remembered entity is missing, erased or no longer
  // selected.
  if (d.firstSelected == kNoEntity || d.isErased(d.firstSelected) ||
      (d.arena.type(d.firstSelected) & kEntitySelected) == 0) {
    firstSelected(d);
  }
}

int runWalk(const DrawingContext& ctx, Walk& w) {
  Drawing& d = ctx.drawing;
  SelectionState& sel = ctx.selection;
  // Cleared up front, so that after a single pick that hits nothing no earlier entity is left as
  // the last picked.
  if (!w.snap && (w.mode == kSelectPick || w.mode == kSelectNewest)) d.lastPicked = kNoEntity;
  const bool filters = !w.snap && anySelectionFilter(sel);
  // The snapped (or highlighted) entity is tried first, then the list from its head.
  const EntityId first = w.snap ? d.snapEntity : sel.highlightMode ? d.highlighted : kNoEntity;
  int n = 0;
  bool stopped = first != kNoEntity && visit(ctx, w, first, filters, n);
  for (EntityId e = d.head; e != kNoEntity && !stopped; e = d.next(e)) {
    if (e != first) stopped = visit(ctx, w, e, filters, n);
  }
  if (!w.snap) finishWalk(ctx, n);
  return n;
}

Walk walkOf(const DerivedView& view, const SelectionState& sel, int mode) {
  Walk w(view);
  w.mode = mode;
  w.window = sel.window;
  w.fence1 = sel.fence1;
  w.fence2 = sel.fence2;
  return w;
}

}  // namespace

// Keeps the combined filter in step with its two parts. With layer and colour both on, the
// combined one is on; switching layer off clears it but leaves colour on, and switching the
// combined one off clears both. A number out of range is ignored.
void setSelectionFilter(SelectionState& sel, int k, bool on) {
  if (k < 0 || k >= kFilterCount) return;
  auto& f = sel.filters;
  f[static_cast<size_t>(k)] = on;
  if (k == kFilterLayer || k == kFilterColour) f[kFilterLayerColour] = f[kFilterLayer] && f[kFilterColour];
  if (k == kFilterLayerColour) f[kFilterLayer] = f[kFilterColour] = on;
}

bool anySelectionFilter(const SelectionState& sel) {
  return std::any_of(sel.filters.begin(), sel.filters.end(), [](bool b) { return b; });
}

// For polylines a non-zero sline() adds 1 to an even base: 2 for one segment, 4 for several, 6
// when hatched. One segment with it set gives 3. A polyline without segments gives 1, arcs give 1
// for a circle and 2 otherwise, and other classes give 0.
int classSubtype(std::span<const uint8_t> record) {
  const ConstEntityView e(record);
  if (e.is(EntityClass::Arc)) return ConstArcView(record).isCircle() ? 1 : 2;
  if (!e.is(EntityClass::Polyline)) return 0;
  const ConstPolylineView p(record);
  if (p.count() == 0) return 1;
  const int styled = p.sline() != 0 ? 1 : 0;
  if (p.hatchPattern() != 0) return 6 + styled;
  return (p.count() == 1 ? 2 : 4) + styled;
}

bool passesClassFilter(std::span<const uint8_t> record, int cls, int subtype) {
  if (record.size() < kEntityHeaderSize || ConstEntityView(record).classCode() != cls) return false;
  // Subtype 0 accepts the whole class.
  return subtype == 0 || classSubtype(record) == subtype;
}

bool passesColourTest(const SysVars& sv, std::span<const uint8_t> record) {
  const ConstEntityView e(record);
  const int current = sv.i(Int::CurrentColour);
  int colour = e.colour();
  // Colour 0 is replaced by the layer's colour before the comparison. This is not done when the
  // current colour is 0, so that entities carrying 0 themselves can be found, nor for inserts,
  // which are compared by their own colour.
  if (colour == 0 && current != 0 && !e.isInsert()) colour = layerColour(layerWord(sv, e.layer()));
  return colour == current;
}

// Tests one record against the window or fence stored in the selection. Layer visibility, filters
// and the 3D view rule are not applied to the record itself, and nothing is selected.
bool pickRecord(const DrawingContext& ctx, const DerivedView& view, std::span<const uint8_t> record, int mode) {
  if (!isGeometric(mode)) return false;
  Walk w = walkOf(view, ctx.selection, mode);
  return pickAny(ctx, w, record, 0);
}

int selectWalk(const DrawingContext& ctx, const DerivedView& view, int mode) {
  Walk w = walkOf(view, ctx.selection, mode);
  return runWalk(ctx, w);
}

void deselect(const DrawingContext& ctx, bool mark) {
  Drawing& d = ctx.drawing;
  for (EntityId e = d.head; e != kNoEntity; e = d.next(e)) {
    if (d.isErased(e)) continue;
    const uint8_t t = d.arena.type(e);
    if (t & kEntitySelected) {
      // With mark set, the marks end up on exactly the entities that were selected: these get the
      // bit here, and the branch below removes it from the rest. Without it, existing marks stay
      // as they are.
      d.arena.setType(e, static_cast<uint8_t>((t & ~kEntitySelected) | (mark ? kEntityMarked : 0)));
      ctx.display.draw(e, false);
    } else if (mark) {
      d.arena.setType(e, static_cast<uint8_t>(t & ~kEntityMarked));
    }
  }
  d.selectionCount = 0;
  d.firstSelected = kNoEntity;
}

void firstSelected(Drawing& d) {
  d.firstSelected = kNoEntity;
  for (EntityId e = d.head; e != kNoEntity; e = d.next(e)) {
    if (!d.isErased(e) && (d.arena.type(e) & kEntitySelected) != 0) {
      d.firstSelected = e;
      return;
    }
  }
}

bool snapPick(const DrawingContext& ctx, const DerivedView& view, const SnapRequest& request, Point2& out) {
  SelectionState& sel = ctx.selection;
  const int mode = sel.snapMode;
  // Mode 0 and numbers outside the table mean no snap; the earlier offer, reference and snap point
  // are then left as they were.
  if (mode <= 0 || mode >= kSnapModes) return false;
  // The aperture setting is scaled by the view into drawing units, so it keeps its size on screen.
  // A setting of 8 at scale 0.5 gives a = 4, a window 8 units wide around the click.
  const double a = ctx.sv.i(mode == kSnapMarkers ? Int::MarkerAperture : Int::SnapAperture) * view.scale;
  sel.offered = {};
  Walk w(view);
  w.mode = kSelectPick;
  w.snap = true;
  const Point2 c = request.click;
  w.window = {c.x - a, c.y - a, c.x + a, c.y + a};
  w.in.mode = mode;
  w.in.pick = c;
  // The previous snap point is read before the walk, as it is overwritten below once a new one is
  // found.
  w.in.last = {ctx.sv.r(Real::SnapX), ctx.sv.r(Real::SnapY)};
  w.in.hasBase = request.hasBase;
  w.in.base = request.base;
  w.in.reference = sel.reference;
  runWalk(ctx, w);
  // Geometry that gave a point is preferred over geometry that was merely hit. The reference is
  // updated even if no point was found, so the next snap can use it through w.in.reference.
  if (w.passedReferenceHit) {
    sel.reference = w.passedReference;
  } else if (w.referenceHit) {
    sel.reference = w.firstReference;
  }
  // In the marker mode found is never set, so the function returns false there and the caller
  // finds the result in sel.offered. The stored snap point changes only when a point was found.
  if (!w.found) return false;
  ctx.sv.setR(Real::SnapX, w.point.x);
  ctx.sv.setR(Real::SnapY, w.point.y);
  out = w.point;
  return true;
}

}  // namespace vk
