/*
 * Pins down angle helpers, line and circle intersections, an in-place quicksort and a mapping
 * between two quadrilaterals. The intersection functions return success or a count and write
 * points through reference arguments, so several tests preload those outputs to show that a miss
 * leaves them alone. The sorts take inclusive index ranges, and the mapping needs a successful
 * setUp before it moves a point. GoogleTest builds a new fixture object per test, so no mapping
 * carries over between tests.
 */
#include "support/geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace vk {
namespace {

constexpr double kEps = 1e-9;

void expectPoint(Point2 p, double x, double y) {
  EXPECT_NEAR(p.x, x, kEps);
  EXPECT_NEAR(p.y, y, kEps);
}

TEST(GeometryAngles, VectorAngleCoversEveryQuadrant) {
  struct Case {
    double dx, dy, expected;
  };
  // Angles run counter-clockwise from the positive x axis, so (0, -1) gives 3 * pi / 2 and not -pi
  // / 2. The zero vector has no direction and yields 0. For (3, -4) the value is 6.2832 - 0.9273 =
  // 5.3559.
  const Case cases[] = {
      {1, 0, 0},
      {1, 1, kPi / 4},
      {0, 1, kPi / 2},
      {-1, 1, 3 * kPi / 4},
      {-1, 0, kPi},
      {-1, -1, 5 * kPi / 4},
      {0, -1, 3 * kPi / 2},
      {1, -1, 7 * kPi / 4},
      {0, 0, 0},
      {3, -4, kTwoPi - std::atan(4.0 / 3.0)},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(vectorAngle(c.dx, c.dy), c.expected) << c.dx << "," << c.dy;
}

TEST(GeometryAngles, VectorAngleStaysBelowAFullTurn) {
  // The true angle is about -1e-20. Adding a full turn rounds to exactly kTwoPi, since doubles
  // near 6.28 lie about 9e-16 apart, so a plain wrap would break the half-open range.
  const double a = vectorAngle(1, -1e-20);
  EXPECT_GE(a, 0.0);
  EXPECT_LT(a, kTwoPi);
}

TEST(GeometryAngles, ReductionDropsWholeTurnsTowardsZero) {
  // The sign of the input survives: 7 becomes about 0.717 and -7 about -0.717, not 5.566.
  EXPECT_DOUBLE_EQ(reduceAngle(7), 7 - kTwoPi);
  EXPECT_DOUBLE_EQ(reduceAngle(-7), -7 + kTwoPi);
  EXPECT_DOUBLE_EQ(reduceAngle(6), 6);
  EXPECT_DOUBLE_EQ(reduceAngle(-6), -6);
  EXPECT_DOUBLE_EQ(reduceAngle(kTwoPi), kTwoPi) << "only magnitudes above a full turn are reduced";
  EXPECT_NEAR(reduceAngle(20), 20 - 3 * kTwoPi, 1e-12);
  EXPECT_NEAR(reduceAngle(-20), -20 + 3 * kTwoPi, 1e-12);
}

TEST(GeometryAngles, ReadableTextAngleFlipsTheLowerLeftHalf) {
  auto along = [](double angle) { return readableTextAngle(std::cos(angle), std::sin(angle)); };
  EXPECT_DOUBLE_EQ(readableTextAngle(1, 0), 0);
  EXPECT_DOUBLE_EQ(readableTextAngle(0, 1), kPi / 2) << "straight up is below the 110 degree bound";
  EXPECT_NEAR(readableTextAngle(-1, 0), 0, 1e-15);
  EXPECT_NEAR(readableTextAngle(0, -1), kPi / 2, 1e-15);
  // The flip covers directions from about 110 to 290 degrees, or 1.920 to 5.061 radians, and these
  // four probes sit just either side of the bounds. A flipped angle drops by pi and may turn
  // negative: 1.93 gives about -1.212, while 5.05 gives about 1.908.
  EXPECT_NEAR(along(1.91), 1.91, 1e-12);
  EXPECT_NEAR(along(1.93), 1.93 - kPi, 1e-12);
  EXPECT_NEAR(along(5.05), 5.05 - kPi, 1e-12);
  EXPECT_NEAR(along(5.07), 5.07, 1e-12);
}

TEST(GeometryLineIntersection, CrossesInfiniteLines) {
  Point2 p;
  ASSERT_TRUE(lineIntersection({0, 0}, {2, 2}, {0, 2}, {2, 0}, 0, p));
  expectPoint(p, 1, 1);
  ASSERT_TRUE(lineIntersection({0, 0}, {1, 1}, {5, 0}, {6, -1}, 0, p)) << "beyond both segments";
  expectPoint(p, 2.5, 2.5);
}

TEST(GeometryLineIntersection, HandlesVerticalLinesByTheirX) {
  Point2 p;
  ASSERT_TRUE(lineIntersection({1, -5}, {1, 5}, {0, 0}, {2, 2}, 0, p));
  // Compared exactly, because x has to be taken from the vertical line itself; y comes from the
  // other line and may carry rounding.
  EXPECT_EQ(p.x, 1);
  EXPECT_NEAR(p.y, 1, kEps);
  ASSERT_TRUE(lineIntersection({0, 3}, {4, 3}, {-2, 0}, {-2, 1}, 0, p));
  EXPECT_EQ(p.x, -2);
  EXPECT_EQ(p.y, 3);
}

TEST(GeometryLineIntersection, ParallelLinesLeaveTheOutputAlone) {
  Point2 p{7, 7};
  EXPECT_FALSE(lineIntersection({0, 0}, {1, 1}, {0, 1}, {1, 2}, 0, p));
  EXPECT_FALSE(lineIntersection({0, 0}, {0, 1}, {3, 0}, {3, 5}, 0, p)) << "two vertical lines";
  EXPECT_FALSE(lineIntersection({0, 0}, {1, 1}, {2, 2}, {3, 3}, 0, p)) << "the same line";
  expectPoint(p, 7, 7);
}

TEST(GeometryLineIntersection, FlagsLimitToTheSegments) {
  // The lines cross at (3, 0): beyond the end of A (0..2), within B (3, -1)..(3, 1).
  const Point2 a1{0, 0}, a2{2, 0}, b1{3, -1}, b2{3, 1};
  Point2 p{7, 7};
  // Bit 1 limits the result to the first pair of points and bit 2 to the second, so 3 demands
  // both. With A first, modes 1 and 3 fail because x = 3 is outside 0..2.
  EXPECT_FALSE(lineIntersection(a1, a2, b1, b2, 1, p));
  EXPECT_FALSE(lineIntersection(a1, a2, b1, b2, 3, p));
  expectPoint(p, 7, 7);
  // With the pairs exchanged, 1 limits to B, which holds the point, and 2 limits to A, which does
  // not.
  ASSERT_TRUE(lineIntersection(b1, b2, a1, a2, 1, p)) << "beyond the end of B is still reported";
  expectPoint(p, 3, 0);
  EXPECT_FALSE(lineIntersection(b1, b2, a1, a2, 2, p));
  ASSERT_TRUE(lineIntersection(a1, a2, b1, b2, 2, p));
  expectPoint(p, 3, 0);
}

TEST(GeometryLineIntersection, SegmentBoundsAreInclusive) {
  Point2 p;
  ASSERT_TRUE(lineIntersection({0, 0}, {2, 0}, {2, 0}, {2, 5}, 3, p));
  expectPoint(p, 2, 0);
}

TEST(GeometryCircleIntersection, TouchingCirclesGiveOnePoint) {
  Point2 p1, p2{9, 9};
  ASSERT_EQ(circleIntersection({0, 0}, 1, {2, 0}, 1, p1, p2), 1);
  expectPoint(p1, 1, 0);
  expectPoint(p2, 9, 9);
}

TEST(GeometryCircleIntersection, FirstPointLiesCounterClockwiseOfTheCentreLine) {
  Point2 p1, p2;
  // Half the centre distance is 3, so the points lie sqrt(25 - 9) = 4 off the centre line. The
  // first is on the left when looking from the first centre to the second, so swapping the circles
  // swaps the points.
  ASSERT_EQ(circleIntersection({0, 0}, 5, {6, 0}, 5, p1, p2), 2);
  expectPoint(p1, 3, 4);
  expectPoint(p2, 3, -4);
  ASSERT_EQ(circleIntersection({0, 0}, 5, {0, 6}, 5, p1, p2), 2);
  expectPoint(p1, -4, 3);
  expectPoint(p2, 4, 3);
  ASSERT_EQ(circleIntersection({1, 1}, 5, {1, 9}, 5, p1, p2), 2);
  expectPoint(p1, -2, 5);
  expectPoint(p2, 4, 5);
}

TEST(GeometryCircleIntersection, SeparateNestedAndConcentricCirclesGiveNone) {
  Point2 p1, p2;
  EXPECT_EQ(circleIntersection({0, 0}, 1, {5, 0}, 1, p1, p2), 0);
  EXPECT_EQ(circleIntersection({0, 0}, 5, {1, 0}, 1, p1, p2), 0);
  // Identical circles share infinitely many points and still count as 0.
  EXPECT_EQ(circleIntersection({2, 2}, 1, {2, 2}, 1, p1, p2), 0);
  EXPECT_EQ(circleIntersection({0, 0}, std::numeric_limits<double>::quiet_NaN(), {1, 0}, 1, p1, p2), 0);
}

TEST(GeometryLineCircle, InfiniteLineGivesBothPoints) {
  Point2 p1, p2;
  ASSERT_EQ(lineCircleIntersection({-10, 0}, {10, 0}, {0, 0}, 1, 0, p1, p2), 2);
  expectPoint(p1, 1, 0);
  expectPoint(p2, -1, 0);
  ASSERT_EQ(lineCircleIntersection({0, 0}, {10, 10}, {0, 0}, std::sqrt(2.0), 0, p1, p2), 2);
  expectPoint(p1, 1, 1);
  expectPoint(p2, -1, -1);
}

TEST(GeometryLineCircle, VerticalLineGoesUpwards) {
  Point2 p1, p2;
  // A vertical line gives the lower y first, 5 - 2 = 3 and then 5 + 2 = 7, whereas the sloping and
  // horizontal lines above give the larger x first.
  ASSERT_EQ(lineCircleIntersection({3, 0}, {3, 1}, {3, 5}, 2, 0, p1, p2), 2);
  expectPoint(p1, 3, 3);
  expectPoint(p2, 3, 7);
  EXPECT_EQ(lineCircleIntersection({6, 0}, {6, 1}, {3, 5}, 2, 0, p1, p2), 0);
}

TEST(GeometryLineCircle, TangentAndMissingLines) {
  Point2 p1, p2{9, 9};
  ASSERT_EQ(lineCircleIntersection({-10, 1}, {10, 1}, {0, 0}, 1, 0, p1, p2), 1);
  expectPoint(p1, 0, 1);
  expectPoint(p2, 9, 9);
  ASSERT_EQ(lineCircleIntersection({5, 0}, {5, 9}, {3, 0}, 2, 0, p1, p2), 1);
  expectPoint(p1, 5, 0);
  EXPECT_EQ(lineCircleIntersection({-10, 2}, {10, 2}, {0, 0}, 1, 0, p1, p2), 0);
}

TEST(GeometryLineCircle, ModeKeepsPointsOnTheSegment) {
  Point2 p1, p2;
  ASSERT_EQ(lineCircleIntersection({0, 0}, {10, 0}, {0, 0}, 1, 1, p1, p2), 1);
  expectPoint(p1, 1, 0);
  // The unlimited order is (1, 0), (-1, 0). The first lies off this segment, so the survivor has
  // to move into p1; callers can then rely on the count alone.
  ASSERT_EQ(lineCircleIntersection({0, 0}, {-10, 0}, {0, 0}, 1, 1, p1, p2), 1) << "second moves first";
  expectPoint(p1, -1, 0);
  EXPECT_EQ(lineCircleIntersection({-0.5, 0}, {0.5, 0}, {0, 0}, 1, 1, p1, p2), 0);
  ASSERT_EQ(lineCircleIntersection({-1, 0}, {1, 0}, {0, 0}, 1, 1, p1, p2), 2) << "ends are inclusive";
  expectPoint(p1, 1, 0);
  expectPoint(p2, -1, 0);
}

class GeometryQuicksort : public testing::Test {
 protected:
  // Flattens points to x, y, x, y, the layout quicksortPoints works on. The indices passed there
  // count points, not doubles, so 0 to 2 covers six values.
  static std::vector<double> points(std::initializer_list<Point2> ps) {
    std::vector<double> xy;
    for (Point2 p : ps) {
      xy.push_back(p.x);
      xy.push_back(p.y);
    }
    return xy;
  }
};

TEST_F(GeometryQuicksort, PointsMoveAsAWhole) {
  std::vector<double> xy = points({{1, 5}, {1, 2}, {0, 9}});
  quicksortPoints(xy.data(), 0, 2, false);
  EXPECT_EQ(xy, points({{0, 9}, {1, 2}, {1, 5}}));
  quicksortPoints(xy.data(), 0, 2, true);
  EXPECT_EQ(xy, points({{1, 2}, {1, 5}, {0, 9}}));
}

TEST_F(GeometryQuicksort, ExchangeOrderFixesEqualKeys) {
  // y tags the original position; the order of equal x follows the exchanges, not the input order.
  std::vector<double> xy = points({{2, 0}, {1, 1}, {2, 2}, {1, 3}, {2, 4}, {1, 5}, {2, 6}});
  // The expected list is what a partition gives that takes the middle element as pivot and also
  // exchanges keys equal to it: the pivot is {1, 3}, and the first exchange swaps {2, 0} with {1,
  // 5}. A stable sort would put {1, 1} first and fail here.
  quicksortPoints(xy.data(), 0, 6, false);
  EXPECT_EQ(xy, points({{1, 3}, {1, 5}, {1, 1}, {2, 0}, {2, 6}, {2, 2}, {2, 4}}));
}

TEST_F(GeometryQuicksort, SortsOnlyTheGivenRange) {
  std::vector<double> v = {9, 5, 3, 4, 1, 0};
  quicksort(v.data(), 1, 4);
  EXPECT_EQ(v, (std::vector<double>{9, 1, 3, 4, 5, 0}));
  quicksort(v.data(), 3, 3);
  quicksort(v.data(), 4, 2);
  EXPECT_EQ(v, (std::vector<double>{9, 1, 3, 4, 5, 0}));
}

TEST_F(GeometryQuicksort, AgreesWithStdSortOnLargeInputs) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> few(0, 9);
  std::vector<double> v(20000);
  for (double& x : v) x = few(rng);  // many equal keys
  std::vector<double> expected = v;
  std::sort(expected.begin(), expected.end());
  quicksort(v.data(), 0, static_cast<int>(v.size()) - 1);
  EXPECT_EQ(v, expected);
  // Equal and already ordered inputs are the classic cases where a poor partition takes quadratic
  // time or recurses once per element, which at this size would show as a hang or a stack
  // overflow.
  std::vector<double> same(100000, 1.0), ascending(100000);
  for (size_t i = 0; i < ascending.size(); ++i) ascending[i] = static_cast<double>(i);
  quicksort(same.data(), 0, static_cast<int>(same.size()) - 1);
  quicksort(ascending.data(), 0, static_cast<int>(ascending.size()) - 1);
  EXPECT_TRUE(std::is_sorted(ascending.begin(), ascending.end()));
}

TEST_F(GeometryQuicksort, NotANumberNeitherHangsNorLosesValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> v = {3, nan, 1, nan, 2};
  // Comparisons with NaN are false, so no sorted order is asked for, just that the call ends and
  // the values survive.
  quicksort(v.data(), 0, 4);
  EXPECT_EQ(std::count_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), 2);
  std::vector<double> rest;
  for (double x : v) {
    if (!std::isnan(x)) rest.push_back(x);
  }
  std::sort(rest.begin(), rest.end());
  EXPECT_EQ(rest, (std::vector<double>{1, 2, 3}));
}

class GeometryFourPointMapping : public testing::Test {
 protected:
  static constexpr Point2 kUnitSquare[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Neither pair of opposite sides is parallel, so this shape exercises the general case that the
  // unit square does not.
  static constexpr Point2 kQuad[4] = {{0, 0}, {4, 0.5}, {3.5, 3}, {-0.5, 2}};
  FourPointMapping m;
};

TEST_F(GeometryFourPointMapping, ParallelSidesScaleEachCoordinate) {
  const Point2 target[4] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  ASSERT_TRUE(m.setUp(kUnitSquare, target, 0));
  expectPoint(m.map({0.5, 0.25}), 1, 0.5);
  expectPoint(m.map({-1, 3}), -2, 6);
}

TEST_F(GeometryFourPointMapping, OntoItselfLeavesEveryPoint) {
  ASSERT_TRUE(m.setUp(kQuad, kQuad, 0));
  for (Point2 p : {Point2{1, 1}, Point2{2.5, 0.3}, Point2{-3, 7}, Point2{10, -4}, Point2{0.1, 1.9}}) {
    const Point2 q = m.map(p);
    EXPECT_NEAR(q.x, p.x, 1e-9);
    EXPECT_NEAR(q.y, p.y, 1e-9);
  }
}

TEST_F(GeometryFourPointMapping, ConvergingSidesTakeCornersToCorners) {
  const Point2 target[4] = {{10, 10}, {13, 9}, {14, 14}, {9, 12}};
  ASSERT_TRUE(m.setUp(kQuad, target, 0));
  for (int i = 0; i < 4; ++i) expectPoint(m.map(kQuad[i]), target[i].x, target[i].y);
}

TEST_F(GeometryFourPointMapping, DegenerateQuadrilateralMapsNothing) {
  const Point2 collapsed[4] = {{1, 1}, {1, 1}, {1, 1}, {1, 1}};
  // A collapsed shape is refused as source and as target, and after the failure map still returns
  // its input.
  EXPECT_FALSE(m.setUp(collapsed, kUnitSquare, 0));
  expectPoint(m.map({0.3, 0.7}), 0.3, 0.7);
  EXPECT_FALSE(m.setUp(kUnitSquare, collapsed, 0));
  expectPoint(m.map({0.3, 0.7}), 0.3, 0.7);
  const Point2 flat[4] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
  EXPECT_FALSE(m.setUp(flat, kUnitSquare, 0)) << "all corners on one line";
}

TEST_F(GeometryFourPointMapping, UnsetMappingLeavesPointsAlone) { expectPoint(m.map({4, 5}), 4, 5); }

}  // namespace
}  // namespace vk
