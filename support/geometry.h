// Geometric helpers with the exact conventions their callers rely on. Angles are radians.
#pragma once
#include <cstddef>
#include <vector>

namespace vk {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

struct Point2 {
  double x = 0, y = 0;
};

// Direction of (dx, dy) in [0, 2pi).
double vectorAngle(double dx, double dy);
// An angle whose magnitude exceeds 2pi loses whole turns towards zero, keeping its sign.
double reduceAngle(double a);
// The vector angle, minus pi when strictly between 1.919862 and 5.061455, so text never reads upside down.
double readableTextAngle(double dx, double dy);

// Intersection of the infinite lines a1-a2 and b1-b2. flags bit 0: the point must lie within the x and y
// extents of line A; bit 1: of line B (inclusive). Parallel lines give false and leave out untouched.
bool lineIntersection(Point2 a1, Point2 a2, Point2 b1, Point2 b2, int flags, Point2& out);

// Circle-circle intersection; returns the count (0, 1, 2) and fills p1 (and p2 when 2).
int circleIntersection(Point2 c1, double r1, Point2 c2, double r2, Point2& p1, Point2& p2);

// Infinite line through l1 and l2 with the circle (c, r); mode != 0 keeps only points within the
// segment's x and y extents (the second moving to the first place when only it counts).
int lineCircleIntersection(Point2 l1, Point2 l2, Point2 c, double r, int mode, Point2& p1, Point2& p2);

// The foot of the perpendicular from p onto the infinite line through l1 and l2; false when the two points
// coincide (no line), and with within when the foot lies outside the segment between them (its ends
// count as inside).
bool perpendicularFoot(Point2 l1, Point2 l2, Point2 p, bool within, Point2& out);

// The four-point mapping from the source quadrilateral onto the target one.
class FourPointMapping {
 public:
  // Returns false when any of the four side frames is invalid; nothing is mapped then.
  bool setUp(const Point2 source[4], const Point2 target[4], double parallelTolerance);
  // Maps p; when the two image lines are parallel p is left unchanged.
  Point2 map(Point2 p) const;

  struct Frame {
    bool converging = false;
    double t = 0, cosT = 1, sinT = 0;  // direction of side A->B
    Point2 v;                           // converging: intersection of lines AB and DC
    Point2 a, b;                        // parallel: the side A->B
    double w = 0;                       // span
  };

 private:
  Frame s1_, t1_, s2_, t2_;
  double tolerance_ = 0;
  bool valid_ = false;
};

// The one quicksort of the system; its exchange order fixes the final order of equal keys.
void quicksort(double* values, int lo, int hi);
// Points lo..hi of an (x, y) buffer, by x or by y; each point moves as a whole.
void quicksortPoints(double* xy, int lo, int hi, bool byY);

}  // namespace vk
