/*
 * Keeps a counted list of marker points and construction items and mirrors the markers on the
 * canvas as inverted squares. addConstructionItem updates the item list and sends the item's
 * intersections and base-point points through addMarker, which counts an existing marker or
 * inserts and shows a new one. The sign of a count separates lasting markers (positive) from
 * temporary ones (negative), and removalMode turns the same calls into subtraction. A marker's
 * stored pixel records what is on the screen, so drawing goes through show and erase, which keep
 * the two in step.
 */
#include "render/markers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "render/line.h"
#include "render/render_state.h"
#include "render/renderer.h"
#include "state/sysvars.h"
#include "support/view_geometry.h"

namespace vk {

namespace {

// Zero falls on the positive side.
bool sameSign(int a, int b) { return (a < 0) == (b < 0); }
// Exact comparison without tolerance: points that differ only by rounding become separate markers.
bool samePoint(Point2 a, Point2 b) { return a.x == b.x && a.y == b.y; }

// Temporary markers have counts below 1. The resolved colour is stored with the pixel, so the
// erase inverts with the colour used for drawing even if the setting has changed since.
PlatformColour markerColour(const Renderer& r, int count) {
  return resolveColour(static_cast<uint32_t>(r.sv.i(count < 1 ? Int::RubberBandColour : Int::SnapMarkerColour)));
}

// The filled square, a row at a time, each pixel exactly once: a second call restores the pixels.
void invertSquare(Renderer& r, MarkerPixel at) {
  Canvas& c = *r.context.canvas;
  const Pen saved = c.pen();
  c.setPen(Pen{at.colour, 1, PenStyle::Solid, RasterOp::NotXorPen});
  const int h = std::max(0, r.sv.i(Int::MarkerAperture));
  // The line leaves out its end pixel, hence the + 1: with at.x = 10 and h = 3 a row covers
  // columns 7 to 13, and seven rows make a 7 by 7 square.
  for (int y = at.y - h; y <= at.y + h; ++y) c.line(at.x - h, y, at.x + h + 1, y);
  Pen after = saved;
  after.mode = RasterOp::CopyPen;
  after.style = PenStyle::Solid;
  c.setPen(after);
}

bool inView(const DerivedView& v, Point2 p) {
  return p.x >= v.originX && p.x <= v.xmax && p.y >= v.originY && p.y <= v.ymax;
}

void show(Renderer& r, MarkerStore& m, SnapMarker& mk) {
  // A shown marker must not be drawn again, because the second inversion would take it off the
  // screen.
  if (mk.shown || m.hidden || r.context.canvas == nullptr) return;
  const DerivedView& v = r.context.view;
  if (!inView(v, mk.at)) return;
  MarkerPixel at{worldToScreenX(v, mk.at.x), worldToScreenY(v, mk.at.y), markerColour(r, mk.count)};
  for (const SnapMarker& o : m.markers) {
    // Two equal squares on one pixel would cancel out. The second marker stays listed with no
    // stored pixel, so erasing it later draws nothing.
    if (&o != &mk && o.shown && o.shown->x == at.x && o.shown->y == at.y && o.count == mk.count) return;
  }
  invertSquare(r, at);
  mk.shown = at;
}

void erase(Renderer& r, SnapMarker& mk) {
  if (!mk.shown) return;
  // Without a canvas there is nothing to invert, but the stored position is dropped all the same.
  if (r.context.canvas != nullptr) invertSquare(r, *mk.shown);
  mk.shown.reset();
}

// Takes the marker at index i off the screen and out of the list.
void unlink(Renderer& r, MarkerStore& m, size_t i) {
  // Comes before the list erase, which destroys the stored pixel and the count that the next two
  // steps read.
  erase(r, m.markers[i]);
  if (m.markers[i].count < 0) --m.temporaryCount;
  m.markers.erase(m.markers.begin() + static_cast<std::ptrdiff_t>(i));
}

double radiusDistance(Point2 a, Point2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The intersections of two items, added as markers with count 1.
void addIntersections(Renderer& r, MarkerStore& m, const ConstructionItem& a, const ConstructionItem& b) {
  using Kind = ConstructionItem::Kind;
  const bool infinite = r.sv.on(Sw::InfiniteConstruction);
  Point2 p1, p2;
  if (a.kind == Kind::Line && b.kind == Kind::Line) {
    if (lineIntersection(a.a, a.b, b.a, b.b, infinite ? 0 : 3, p1)) addMarker(r, m, kLabelLineLine, 1, p1);
    return;
  }
  if (a.kind == Kind::Circle && b.kind == Kind::Circle) {
    const int n = circleIntersection(a.centre, a.radius, b.centre, b.radius, p1, p2);
    if (n >= 1) addMarker(r, m, kLabelCircleCircle, 1, p1);
    if (n >= 2) addMarker(r, m, kLabelCircleCircle, 1, p2);
    return;
  }
  // Only the mixed pair is left here, in either order.
  const ConstructionItem& line = a.kind == Kind::Line ? a : b;
  const ConstructionItem& circle = a.kind == Kind::Line ? b : a;
  const int n = lineCircleIntersection(line.a, line.b, circle.centre, circle.radius, infinite ? 0 : 1, p1, p2);
  if (n >= 1) addMarker(r, m, kLabelLineCircle, 1, p1);
  if (n >= 2) addMarker(r, m, kLabelLineCircle, 1, p2);
}

void addBasePointMarkersOf(Renderer& r, MarkerStore& m, const ConstructionItem& item, Point2 base) {
  for (const BasePointMarker& b : basePointMarkers(item, base, r.sv.on(Sw::InfiniteConstruction))) {
    // A point exactly on the base point itself gives no marker.
    if (!samePoint(b.at, base)) addMarker(r, m, b.label, -1, b.at);
  }
}

}  // namespace

void addMarker(Renderer& r, MarkerStore& m, int label, int k, Point2 p) {
  if (k == 0) return;
  for (size_t i = 0; i < m.markers.size(); ++i) {
    SnapMarker& mk = m.markers[i];
    if (!samePoint(mk.at, p) || !sameSign(mk.count, k)) continue;
    // The square on the screen is left alone when only the count changes; the label of the latest
    // call wins.
    if (!m.removalMode) {
      mk.count += k;
      mk.label = label;
    } else if (std::abs(mk.count) == 1) {
      // Invalidates mk and shifts the later indices, so the function must return without touching
      // the list again.
      unlink(r, m, i);
    } else {
      mk.count -= k;
    }
    return;
  }
  if (m.removalMode) return;
  m.markers.insert(m.markers.begin(), SnapMarker{p, k, label, std::nullopt});
  // Counts markers, not references: raising an existing temporary marker from -1 to -2 leaves it
  // as it is.
  if (k < 0) ++m.temporaryCount;
  show(r, m, m.markers.front());
}

void removeTemporaryMarkers(Renderer& r, MarkerStore& m) {
  if (m.temporaryCount == 0) return;
  // Runs backwards because unlink closes the gap: the indices still to be visited keep their
  // meaning.
  for (size_t i = m.markers.size(); i-- > 0;) {
    if (m.markers[i].count < 0) unlink(r, m, i);
  }
  m.temporaryCount = 0;
}

void removeAllMarkers(Renderer& r, MarkerStore& m) {
  for (SnapMarker& mk : m.markers) erase(r, mk);
  m.markers.clear();
  m.items.clear();
  m.temporaryCount = 0;
}

// Resets without drawing: inverting over a freshly painted area would put squares there instead of
// removing them. A later showMarkers can then draw them anew.
void forgetMarkerPositions(MarkerStore& m) {
  for (SnapMarker& mk : m.markers) mk.shown.reset();
}

void hideMarkers(Renderer& r, MarkerStore& m) {
  for (SnapMarker& mk : m.markers) erase(r, mk);
  m.hidden = true;
}

// From the tail, so that of two markers on one pixel the older one is drawn, as when they were added.
void showMarkers(Renderer& r, MarkerStore& m) {
  // Must be cleared first, since show returns at once while the flag is set.
  m.hidden = false;
  for (size_t i = m.markers.size(); i-- > 0;) show(r, m, m.markers[i]);
}

void addConstructionItem(Renderer& r, MarkerStore& m, ConstructionItem item, std::optional<Point2> base) {
  // The sign of an item's count tells its kind: lines count upwards from 1, circles downwards from
  // -1.
  const int a = item.kind == ConstructionItem::Kind::Line ? 1 : -1;
  auto found = std::find_if(m.items.begin(), m.items.end(), [&](const ConstructionItem& o) {
    return o.sameGeometry(item) && sameSign(o.count, a);
  });
  if (found != m.items.end()) {
    if (!m.removalMode) {
      found->count += a;
    } else if (std::abs(found->count) == 1) {
      m.items.erase(found);
    } else {
      found->count -= a;
    }
  } else if (!m.removalMode) {
    item.count = a;
    m.items.insert(m.items.begin(), item);
    if (base) addBasePointMarkersOf(r, m, item, *base);
  } else {
    return;  // nothing to take away: its intersections were never counted
  }
  // A copy: adding markers never changes the items, but the loop should not depend on that.
  const std::vector<ConstructionItem> items = m.items;
  // Runs for repeated items too, so counts rise and fall together: with one line present, adding a
  // crossing line twice gives the crossing count 2, and taking it away twice brings the marker off
  // the screen.
  for (const ConstructionItem& other : items) {
    if (!other.sameGeometry(item)) addIntersections(r, m, other, item);
  }
}

void recomputeBasePointMarkers(Renderer& r, MarkerStore& m, Point2 base) {
  removeTemporaryMarkers(r, m);
  const bool removal = m.removalMode;
  // In removal mode addMarker would only subtract, and with the temporary markers just gone it
  // would create none; the caller's mode is put back at the end.
  m.removalMode = false;
  const std::vector<ConstructionItem> items = m.items;
  for (const ConstructionItem& item : items) addBasePointMarkersOf(r, m, item, base);
  m.removalMode = removal;
}

std::vector<BasePointMarker> basePointMarkers(const ConstructionItem& item, Point2 b, bool infinite) {
  std::vector<BasePointMarker> out;
  if (item.kind == ConstructionItem::Kind::Line) {
    Point2 foot;
    if (perpendicularFoot(item.a, item.b, b, !infinite, foot)) out.push_back({foot, kLabelPerpendicular});
    return out;
  }
  const Point2 c = item.centre;
  const double d = radiusDistance(b, c), r = item.radius;
  // At the centre there is no direction to the base point, and the division below would be by
  // zero.
  if (!(d > 0)) return out;
  const double ux = (b.x - c.x) / d, uy = (b.y - c.y) / d;
  out.push_back({{c.x + r * ux, c.y + r * uy}, kLabelTowardsBase});
  out.push_back({{c.x - r * ux, c.y - r * uy}, kLabelTowardsBase});
  // The tangent points lie on the circle whose diameter runs from the centre to the base point.
  // Centre (0, 0), r = 3 and base (5, 0) give a helper circle at (2.5, 0) with radius 2.5, which
  // meets the item at (1.8, 2.4) and (1.8, -2.4).
  if (d > r) {
    Point2 p1, p2;
    const int n = circleIntersection(c, r, {(c.x + b.x) / 2, (c.y + b.y) / 2}, d / 2, p1, p2);
    if (n >= 1) out.push_back({p1, kLabelTangent});
    if (n >= 2) out.push_back({p2, kLabelTangent});
  }
  return out;
}

}  // namespace vk
