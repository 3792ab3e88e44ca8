/*
 * Plane geometry on doubles: direction angles, intersections of lines and circles, a point mapping
 * from one quadrilateral to another, and in-place sorting of numbers or points. Angles are in
 * radians and start from vectorAngle, which the circle and mapping code build on. The intersection
 * functions report success through their return value and fill output points only as far as that
 * value covers. FourPointMapping needs setUp before map: setUp stores two frames per
 * quadrilateral, one for each pair of opposite sides, and map intersects the two lines they yield.
 */
#include "support/geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vk {

// The result lies in [0, 2pi), and a zero vector gives 0. atan covers only the right half-plane,
// so dx < 0 adds half a turn: (-1, -1) gives pi/4 + pi = 5pi/4.
double vectorAngle(double dx, double dy) {
  if (dx == 0) {
    if (dy == 0) return 0;
    return dy > 0 ? kPi / 2 : 3 * kPi / 2;
  }
  double a = std::atan(dy / dx);
  if (dx < 0) a += kPi;
  if (a < 0) a += kTwoPi;
  // A direction a hair below 0 rounds up to 2pi itself; it is the same direction as 0.
  return a >= kTwoPi ? 0 : a;
}

// fmod keeps the sign, so a negative angle stays negative, and exactly 2pi or -2pi passes through
// unchanged.
double reduceAngle(double a) {
  if (std::fabs(a) > kTwoPi) return std::fmod(a, kTwoPi);
  return a;
}

// The two bounds are half a turn apart, so directions between them are reversed: (-1, 0) has angle
// pi and returns 0. The result can be negative, down to about -1.22.
double readableTextAngle(double dx, double dy) {
  const double a = vectorAngle(dx, dy);
  return a > 1.919862 && a < 5.061455 ? a - kPi : a;
}

namespace {

bool within(double v, double e1, double e2) { return v >= std::min(e1, e2) && v <= std::max(e1, e2); }

bool withinBox(Point2 p, Point2 e1, Point2 e2) { return within(p.x, e1.x, e2.x) && within(p.y, e1.y, e2.y); }

}  // namespace

// Bit 1 of flags requires the point to lie on segment a, bit 2 on segment b; otherwise the lines
// are infinite. Parallel lines, coinciding ones included, return false, and out is then untouched.
bool lineIntersection(Point2 a1, Point2 a2, Point2 b1, Point2 b2, int flags, Point2& out) {
  const bool aVertical = a1.x == a2.x, bVertical = b1.x == b2.x;
  if (aVertical && bVertical) return false;
  Point2 p;
  // A vertical line has no finite slope, so its x is taken directly and y comes from the other
  // line.
  if (aVertical) {
    p.x = a1.x;
    p.y = b1.y + (b2.y - b1.y) / (b2.x - b1.x) * (p.x - b1.x);
  } else if (bVertical) {
    p.x = b1.x;
    p.y = a1.y + (a2.y - a1.y) / (a2.x - a1.x) * (p.x - a1.x);
  } else {
    const double ma = (a2.y - a1.y) / (a2.x - a1.x), mb = (b2.y - b1.y) / (b2.x - b1.x);
    if (ma == mb) return false;
    p.x = (b1.y - a1.y + ma * a1.x - mb * b1.x) / (ma - mb);
    p.y = a1.y + ma * (p.x - a1.x);
  }
  // The point is already on the line, so a bounding box test is enough to place it on the segment.
  if ((flags & 1) && !withinBox(p, a1, a2)) return false;
  if ((flags & 2) && !withinBox(p, b1, b2)) return false;
  out = p;
  return true;
}

bool perpendicularFoot(Point2 l1, Point2 l2, Point2 p, bool within, Point2& out) {
  const double dx = l2.x - l1.x, dy = l2.y - l1.y;
  const double len2 = dx * dx + dy * dy;
  if (!(len2 > 0)) return false;
  // t is the foot's position along the line, 0 at l1 and 1 at l2. For (0,0)-(4,0) and p = (1,3) it
  // is 4/16 = 0.25, giving (1,0).
  const double t = ((p.x - l1.x) * dx + (p.y - l1.y) * dy) / len2;
  if (within && (t < 0 || t > 1)) return false;
  out = {l1.x + t * dx, l1.y + t * dy};
  return true;
}

// Returns the number of points; p2 is not written when the circles touch in one. Concentric
// circles give 0, even with equal radii.
int circleIntersection(Point2 c1, double r1, Point2 c2, double r2, Point2& p1, Point2& p2) {
  const double dx = c2.x - c1.x, dy = c2.y - c1.y;
  const double d = std::sqrt(dx * dx + dy * dy);
  if (d == 0) return 0;
  const double a = (d + (r1 * r1 - r2 * r2) / d) / 2;  // centre 1 to the common chord
  // q is the squared half chord. With both radii 5 and centres 6 apart, a = 3 and q = 16, so the
  // points lie 4 to either side of the centre line.
  const double q = r1 * r1 - a * a;
  if (!(q >= 0)) return 0;
  const double t = vectorAngle(dx, dy), phi = vectorAngle(a, std::sqrt(q));
  p1 = {c1.x + r1 * std::cos(t + phi), c1.y + r1 * std::sin(t + phi)};
  if (q == 0) return 1;
  p2 = {c1.x + r1 * std::cos(t - phi), c1.y + r1 * std::sin(t - phi)};
  return 2;
}

namespace {

// Both points of the infinite line with the circle, before any segment test; returns 0, 1 or 2.
int lineCirclePoints(Point2 l1, Point2 l2, Point2 c, double r, Point2& p1, Point2& p2) {
  if (l1.x != l2.x) {
    const double w = (l2.y - l1.y) / (l2.x - l1.x);
    // u is the line's height above the centre at x = c.x, and q below is the reduced discriminant.
    // For y = 3, radius 5 and centre (0,0): w = 0, u = 3, q = 16, giving (4,3) and (-4,3).
    const double a = 1 + w * w, u = (l1.y - c.y) - w * (l1.x - c.x);
    const double q = r * r * a - u * u;
    if (!(q >= 0)) return 0;
    const double s = std::sqrt(q);
    p1 = {c.x + (s - u * w) / a, c.y + (u + w * s) / a};
    if (s == 0) return 1;
    p2 = {c.x - (u * w + s) / a, c.y + (u - w * s) / a};
    return 2;
  }
  const double q = r * r - (l1.x - c.x) * (l1.x - c.x);
  if (!(q >= 0)) return 0;
  const double s = std::sqrt(q);
  p1 = {l1.x, c.y - s};
  if (s == 0) return 1;
  p2 = {l1.x, c.y + s};
  return 2;
}

}  // namespace

// A nonzero mode counts only points on the segment. A lone surviving second point moves into p1,
// so callers must read no more points than the returned count.
int lineCircleIntersection(Point2 l1, Point2 l2, Point2 c, double r, int mode, Point2& p1, Point2& p2) {
  const int n = lineCirclePoints(l1, l2, c, r, p1, p2);
  if (mode == 0 || n == 0) return n;
  const bool first = withinBox(p1, l1, l2), second = n == 2 && withinBox(p2, l1, l2);
  if (!first && second) p1 = p2;
  return int(first) + int(second);
}

namespace {

using Frame = FourPointMapping::Frame;

Point2 operator-(Point2 a, Point2 b) { return {a.x - b.x, a.y - b.y}; }
Point2 operator+(Point2 a, Point2 b) { return {a.x + b.x, a.y + b.y}; }
Point2 operator*(double k, Point2 a) { return {k * a.x, k * a.y}; }
double angleOf(Point2 v) { return vectorAngle(v.x, v.y); }
double length(Point2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Distance of p from the line through a in direction (cos t, sin t).
double distanceFromLine(Point2 p, Point2 a, double cosT, double sinT) {
  const Point2 v = p - a;
  return std::fabs(cosT * v.y - sinT * v.x);
}

// The frame of the opposite sides A->B and D->C; false when it cannot describe them.
bool buildFrame(Point2 a, Point2 b, Point2 c, Point2 d, double tolerance, Frame& f) {
  f = Frame{};
  f.t = angleOf(b - a);
  f.cosT = std::cos(f.t);
  f.sinT = std::sin(f.t);
  const double delta = angleOf(c - d) - f.t;
  // The sine is near 0 for opposite directions too, so sides running against each other also count
  // as parallel.
  f.converging = std::fabs(std::sin(delta)) > tolerance;
  if (f.converging) {
    if (!lineIntersection(a, b, d, c, 0, f.v)) return false;
    // Taking atan of the tangent folds the angle into a quarter turn either way, so the direction
    // of the second side does not matter. imageLine folds its angle the same way.
    f.w = std::atan(std::sin(delta) / std::cos(delta));
  } else {
    f.a = a;
    f.b = b;
    Point2 foot;
    const Point2 normal{-f.sinT, f.cosT};
    if (!lineIntersection(a, a + normal, d, c, 0, foot)) return false;
    f.w = length(foot - a);
    // The distance is positive when D lies to the left of A->B; imageLine uses the same sign for
    // its point.
    if (std::sin(angleOf(d - a) - f.t) < 0) f.w = -f.w;
  }
  // A zero width would be a divisor in imageLine.
  return f.w != 0;
}

struct Line {
  Point2 p, q;
};

// The image line of every point that shares p's position across the sides of frame s.
Line imageLine(const Frame& s, const Frame& t, Point2 p) {
  const double a = angleOf(p - (s.converging ? s.v : s.a)) - s.t;
  double u = 0;
  if (s.converging) {
    u = std::atan(std::sin(a) / std::cos(a));
  } else {
    u = distanceFromLine(p, s.a, s.cosT, s.sinT);
    if (std::sin(a) < 0) u = -u;
  }
  // u / s.w is the fraction of the way from the first side to the opposite one. With s.w = 10, u =
  // 2.5 and t.w = 4, r is 1: an angle if the target sides converge, else a shift along the normal.
  const double r = t.w / s.w * u;
  if (t.converging) return {t.v, t.v + Point2{std::cos(t.t + r), std::sin(t.t + r)}};
  const Point2 shift = r * Point2{-t.sinT, t.cosT};
  return {t.a + shift, t.b + shift};
}

}  // namespace

// Corners must be listed in matching order around both quadrilaterals. The second pair of frames
// starts one corner later, so it covers the other two sides.
bool FourPointMapping::setUp(const Point2 source[4], const Point2 target[4], double parallelTolerance) {
  tolerance_ = parallelTolerance;
  const Point2* p = source;
  const Point2* r = target;
  valid_ = buildFrame(p[0], p[1], p[2], p[3], tolerance_, s1_) &&
           buildFrame(r[0], r[1], r[2], r[3], tolerance_, t1_) &&
           buildFrame(p[1], p[2], p[3], p[0], tolerance_, s2_) &&
           buildFrame(r[1], r[2], r[3], r[0], tolerance_, t2_);
  return valid_;
}

Point2 FourPointMapping::map(Point2 p) const {
  if (!valid_) return p;
  const Line l1 = imageLine(s1_, t1_, p), l2 = imageLine(s2_, t2_, p);
  // Preset because lineIntersection leaves out alone when the image lines are parallel; the point
  // then comes back unmapped.
  Point2 out = p;
  lineIntersection(l1.p, l1.q, l2.p, l2.q, 0, out);
  return out;
}

namespace {

// Hoare partitioning around a copied pivot; recursing into the smaller part and looping on the larger
// bounds the stack depth without changing any exchange.
template <typename Key, typename Swap>
void quicksortBy(int lo, int hi, Key key, Swap exchange) {
  while (lo < hi) {
    // The pivot is a value, not an index, because an exchange may move its element. Keys equal to
    // it stop both scans, which keeps i and j inside the range.
    const double pivot = key(lo + (hi - lo) / 2);
    int i = lo, j = hi;
    do {
      while (key(i) < pivot) ++i;
      while (pivot < key(j)) --j;
      if (i <= j) {
        exchange(i, j);
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - lo < hi - i) {
      quicksortBy(lo, j, key, exchange);
      lo = i;
    } else {
      quicksortBy(i, hi, key, exchange);
      hi = j;
    }
  }
}

}  // namespace

// Both bounds are inclusive; lo >= hi does nothing.
void quicksort(double* values, int lo, int hi) {
  quicksortBy(
      lo, hi, [values](int k) { return values[k]; }, [values](int i, int j) { std::swap(values[i], values[j]); });
}

// lo and hi count points, not doubles: point k occupies xy[2k] and xy[2k + 1]. Both coordinates
// are exchanged together, whichever one is the key.
void quicksortPoints(double* xy, int lo, int hi, bool byY) {
  const int offset = byY ? 1 : 0;
  quicksortBy(
      lo, hi, [xy, offset](int k) { return xy[2 * static_cast<size_t>(k) + offset]; },
      [xy](int i, int j) {
        double* a = xy + 2 * static_cast<size_t>(i);
        double* b = xy + 2 * static_cast<size_t>(j);
        std::swap(a[0], b[0]);
        std::swap(a[1], b[1]);
      });
}

}  // namespace vk
