/*
 * Turns a pick into a snap point on one piece of geometry: an arc or circle, a segment, or a bare
 * position. The three snapOn functions switch on the mode of the input, and the helpers work out
 * the point; the result is true only when the mode yields one. Where a mode yields two or more
 * points, the pick decides between them. The two candidate functions ignore mode and pick and
 * append the characteristic points with their labels. Nothing is kept between calls.
 */
#include "drawing/snap.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace vk {

namespace {

// These values are the snap mode numbers, so they must stay in step with the order of the snap
// keys. Modes 0, 11 and 12 have no name here and fall to the default cases.
enum : int {
  kSnapInsertion = 1,
  kSnapCentre = 2,
  kSnapEnd = 3,
  kSnapIntersection = 4,
  kSnapMidpoint = 5,
  kSnapNearest = 6,
  kSnapFirstVertex = 7,
  kSnapPerpendicular = 8,
  kSnapQuadrant = 9,
  kSnapTangent = 10,
};

double distance(Point2 a, Point2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The candidate nearer to the pick; the first on a tie.
Point2 nearer(Point2 pick, Point2 p1, Point2 p2) { return distance(pick, p2) < distance(pick, p1) ? p2 : p1; }

// A found count of 1 or 2 points reduced to the one nearer the pick.
bool choose(int found, Point2 pick, Point2 p1, Point2 p2, Point2& out) {
  if (found <= 0) return false;
  // With one point found, p2 is not looked at.
  out = found == 1 ? p1 : nearer(pick, p1, p2);
  return true;
}

// The radius comes from the start point, so a full circle also needs its start to lie on it.
double radiusOf(const SnapArc& arc) { return distance(arc.start, arc.centre); }

// The point of the circle on the ray from the centre towards p; none when p is the centre.
bool towards(const SnapArc& arc, Point2 p, Point2& out) {
  const double d = distance(p, arc.centre);
  // Without a direction the division below would have a zero divisor.
  if (!(d > 0)) return false;
  // Centre (0,0), radius 5 and p (6,8) give d = 10 and f = 0.5, hence the point (3,4).
  const double f = radiusOf(arc) / d;
  out = {arc.centre.x + (p.x - arc.centre.x) * f, arc.centre.y + (p.y - arc.centre.y) * f};
  return true;
}

bool arcMidpoint(const SnapArc& arc, Point2& out) {
  if (arc.circle) return false;
  const double a1 = vectorAngle(arc.start.x - arc.centre.x, arc.start.y - arc.centre.y);
  double a2 = vectorAngle(arc.end.x - arc.centre.x, arc.end.y - arc.centre.y);
  // The arc runs with increasing angle from start to end, so an end angle below the start angle
  // belongs to the next turn. From 270 to 90 degrees, 90 becomes 450 and the middle is 360;
  // without this it would be 180, on the opposite side.
  if (a2 < a1) a2 += kTwoPi;
  const double m = (a1 + a2) / 2, r = radiusOf(arc);
  out = {arc.centre.x + r * std::cos(m), arc.centre.y + r * std::sin(m)};
  return true;
}

std::array<Point2, 4> quadrants(const SnapArc& arc) {
  const Point2 c = arc.centre;
  const double r = radiusOf(arc);
  return {Point2{c.x + r, c.y}, Point2{c.x, c.y + r}, Point2{c.x - r, c.y}, Point2{c.x, c.y - r}};
}

bool arcIntersection(const SnapInput& in, const SnapArc& arc, Point2& out) {
  const SnapReference& ref = in.reference;
  Point2 p1, p2;
  int n = 0;
  if (ref.kind == SnapReference::Kind::Line) {
    n = lineCircleIntersection(ref.a, ref.b, arc.centre, radiusOf(arc), 0, p1, p2);
  } else if (ref.kind == SnapReference::Kind::Circle) {
    n = circleIntersection(arc.centre, radiusOf(arc), ref.centre, ref.radius, p1, p2);
  }
  // Without a reference n is still 0, and no point results.
  return choose(n, in.pick, p1, p2, out);
}

// The two points of the circle on the line through the centre and the base point.
bool perpendicular(const SnapInput& in, const SnapArc& arc, Point2& out) {
  Point2 p1, p2;
  if (!towards(arc, in.base, p1)) return false;
  // The far point is the near one mirrored through the centre.
  p2 = {2 * arc.centre.x - p1.x, 2 * arc.centre.y - p1.y};
  out = nearer(in.pick, p1, p2);
  return true;
}

// The tangent points from the base point: where the circle meets the circle over the diameter from the
// centre to the base point.
bool tangent(const SnapInput& in, const SnapArc& arc, Point2& out) {
  const double r = radiusOf(arc), d = distance(in.base, arc.centre);
  // No tangent passes through a base point inside the circle.
  if (d < r) return false;
  const Point2 m{(arc.centre.x + in.base.x) / 2, (arc.centre.y + in.base.y) / 2};
  Point2 p1, p2;
  // The angle over a diameter is a right angle, so the radius meets the tangent squarely at these
  // points. Centre (0,0), radius 3 and base (5,0) give a helper circle around (2.5,0) of radius
  // 2.5 and the points (1.8,2.4) and (1.8,-2.4).
  return choose(circleIntersection(arc.centre, r, m, d / 2, p1, p2), in.pick, p1, p2, out);
}

bool quadrant(const SnapInput& in, const SnapArc& arc, Point2& out) {
  const std::array<Point2, 4> q = quadrants(arc);
  out = q[0];
  // On a tie the earlier quadrant stays, in the order +x, +y, -x, -y.
  for (const Point2& p : q) out = nearer(in.pick, out, p);
  return true;
}

bool segmentIntersection(const SnapInput& in, Point2 a, Point2 b, Point2& out) {
  const SnapReference& ref = in.reference;
  if (ref.kind == SnapReference::Kind::Line) return lineIntersection(a, b, ref.a, ref.b, 0, out);
  if (ref.kind != SnapReference::Kind::Circle) return false;
  Point2 p1, p2;
  return choose(lineCircleIntersection(a, b, ref.centre, ref.radius, 0, p1, p2), in.pick, p1, p2, out);
}

}  // namespace

bool snapOnArc(const SnapInput& in, const SnapArc& arc, Point2& out) {
  int mode = in.mode;
  // Both modes draw from the base point, so without one they fall back to nearest.
  if ((mode == kSnapPerpendicular || mode == kSnapTangent) && !in.hasBase) mode = kSnapNearest;
  switch (mode) {
    case kSnapCentre: out = arc.centre; return true;
    case kSnapEnd: out = nearer(in.pick, arc.start, arc.end); return true;
    case kSnapIntersection: return arcIntersection(in, arc, out);
    case kSnapMidpoint: return arcMidpoint(arc, out);
    // This projects the input's last point, not the pick, onto the circle.
    case kSnapNearest: return towards(arc, in.last, out);
    case kSnapPerpendicular: return perpendicular(in, arc, out);
    case kSnapQuadrant: return quadrant(in, arc, out);
    case kSnapTangent: return tangent(in, arc, out);
    default: return false;
  }
}

bool snapOnSegment(const SnapInput& in, Point2 a, Point2 b, Point2& out) {
  switch (in.mode) {
    case kSnapEnd: out = nearer(in.pick, a, b); return true;
    case kSnapIntersection: return segmentIntersection(in, a, b, out);
    case kSnapMidpoint: out = {(a.x + b.x) / 2, (a.y + b.y) / 2}; return true;
    case kSnapNearest: {
      const double da = distance(in.pick, a), sum = da + distance(in.pick, b);
      // The pick's distances to the two ends set the ratio of the division: a (0,0), b (10,0) and
      // pick (3,0) give 3 / 10 and the point (3,0). The sum is zero only when both ends coincide
      // with the pick, and then a is taken.
      const double f = sum > 0 ? da / sum : 0;
      out = {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
      return true;
    }
    case kSnapFirstVertex: out = a; return true;
    default: return false;
  }
}

bool snapOnPosition(const SnapInput& in, Point2 p, Point2& out) {
  if (in.mode != kSnapInsertion) return false;
  out = p;
  return true;
}

void arcCandidates(const SnapArc& arc, std::vector<SnapCandidate>& out) {
  out.push_back({arc.centre, kLabelCentre});
  // A full circle has no ends or midpoint to offer, so it adds five candidates where an arc adds
  // up to eight.
  if (!arc.circle) {
    out.push_back({arc.start, kLabelStart});
    out.push_back({arc.end, kLabelEnd});
    Point2 m;
    if (arcMidpoint(arc, m)) out.push_back({m, kLabelMidpoint});
  }
  for (const Point2& q : quadrants(arc)) out.push_back({q, kLabelQuadrant});
}

void segmentCandidates(Point2 a, Point2 b, std::vector<SnapCandidate>& out) {
  // Both ends carry the same label, unlike the start and end of an arc.
  out.push_back({a, kLabelEnd});
  out.push_back({b, kLabelEnd});
  out.push_back({{(a.x + b.x) / 2, (a.y + b.y) / 2}, kLabelMidpoint});
}

}  // namespace vk
