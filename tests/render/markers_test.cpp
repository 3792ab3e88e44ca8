// The snap markers and construction items over a plain renderer: reference counting and removal mode,
// the squares they are shown as, the intersections of the items and the base-point markers.
#include "render/markers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/render/plain_renderer.h"
#include "tests/render/raster_art.h"

namespace vk {
namespace {

using Pixels = std::vector<uint32_t>;
constexpr int kWidth = 100, kHeight = 80;

// Leaves the kind at its default, which the tests rely on being a line; only circleItem sets it.
ConstructionItem lineItem(Point2 a, Point2 b) {
  ConstructionItem i;
  i.a = a;
  i.b = b;
  return i;
}
ConstructionItem circleItem(Point2 c, double r) {
  ConstructionItem i;
  i.kind = ConstructionItem::Kind::Circle;
  i.centre = c;
  i.radius = r;
  return i;
}

class Markers : public test::PlainRenderTest {
 protected:
  // An aperture of 2 gives squares of 2 x 2 + 1 = 5 pixels a side, so the tests count 25 pixels
  // for each separate square on the raster.
  Markers() {
    resizeDrawingArea(r(), kWidth, kHeight);
    s().sv.setI(Int::MarkerAperture, 2);
  }
  Renderer& r() { return s().renderer(); }
  Pixels pixels() {
    const RasterCanvas& c = s().render.screen;
    return Pixels(c.rgbPixels(), c.rgbPixels() + static_cast<size_t>(kWidth) * kHeight);
  }
  // 0x808080 is the colour of the empty drawing area here, so 0 means that no marker can be seen.
  int inked() { return test::countNot(s().render.screen, 0x808080); }
  // Finds the first marker at the point, searching from the head, or null. The tolerance absorbs
  // rounding in computed intersections. A point can hold both a lasting and a temporary marker,
  // and then just the one nearer the head is returned. Look it up again after each change to the
  // store, as the tests do.
  const SnapMarker* at(Point2 p) {
    for (const SnapMarker& mk : m.markers) {
      if (std::fabs(mk.at.x - p.x) < 1e-9 && std::fabs(mk.at.y - p.y) < 1e-9) return &mk;
    }
    return nullptr;
  }
  // A positive k refers to a lasting marker, a negative one to a temporary marker. Whether the
  // reference is added or taken away depends on m.removalMode at the time of the call.
  void add(int k, Point2 p, int label = kLabelEnd) { addMarker(r(), m, label, k, p); }

  MarkerStore m;
};

// ---- Counting ----

struct CountStep {
  int k;
  bool removal;
};
struct CountCase {
  const char* name;
  std::vector<CountStep> steps;  // each at the point (10, 10)
  std::vector<int> counts;       // the counts at that point afterwards, head first
  // The number of temporary markers, not of their references: two temporary additions at one point
  // give the count -2 but still 1 here.
  int temporary;
};

class MarkerCounting : public Markers, public testing::WithParamInterface<CountCase> {};

TEST_P(MarkerCounting, CountsBySignAndRemovalMode) {
  for (const CountStep& st : GetParam().steps) {
    // Set before each addition, so that one case can build up references and then take them away
    // through the same call.
    m.removalMode = st.removal;
    add(st.k, {10, 10});
  }
  std::vector<int> counts;
  for (const SnapMarker& mk : m.markers) counts.push_back(mk.count);
  EXPECT_EQ(counts, GetParam().counts);
  EXPECT_EQ(m.temporaryCount, GetParam().temporary);
}

// In removal mode the sign of k picks the marker and its count moves one step towards zero.
// RemovedToNothing runs 1, 2, 1 and then the marker is gone. RemovalOfTemporary holds {1, -1}
// after two steps, the newest at the head; removing with -1 deletes the temporary one and leaves
// {1}.
INSTANTIATE_TEST_SUITE_P(
    Steps, MarkerCounting,
    testing::Values(CountCase{"AddedTwice", {{1, false}, {1, false}}, {2}, 0},
                    CountCase{"TemporaryBesideLasting", {{1, false}, {-1, false}}, {-1, 1}, 1},
                    CountCase{"TemporaryTwice", {{-1, false}, {-1, false}}, {-2}, 1},
                    CountCase{"RemovedToNothing", {{1, false}, {1, false}, {1, true}, {1, true}}, {}, 0},
                    CountCase{"RemovalOfTemporary", {{-1, false}, {1, false}, {-1, true}}, {1}, 0},
                    CountCase{"RemovalOfNothingAddsNothing", {{1, true}}, {}, 0},
                    CountCase{"RemovalKeepsTheOtherSign", {{-1, false}, {1, true}}, {-1}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Markers, AnAddedReferenceTakesTheNewLabel) {
  add(1, {10, 10}, kLabelEnd);
  add(1, {10, 10}, kLabelMidpoint);
  ASSERT_EQ(m.markers.size(), 1u);
  EXPECT_EQ(m.markers[0].label, kLabelMidpoint);
}

// ---- Showing ----

TEST_F(Markers, AMarkerIsAFilledSquareOfItsCountsColourAndErasedExactly) {
  const Pixels before = pixels();
  add(1, {50, 40});
  EXPECT_EQ(inked(), 25);  // side 2 x 2 + 1
  const DerivedView& v = s().render.context.view;
  // The inverting pen leaves the complement of background XOR pen, cut to the 24 colour bits.
  // Drawing the same square again gives ~(~(d ^ p) ^ p) = d, which is why erasing can restore the
  // raster exactly without a saved copy.
  const PlatformColour lasting = ~(0x808080u ^ static_cast<uint32_t>(s().sv.i(Int::SnapMarkerColour))) & 0xFFFFFF;
  EXPECT_EQ(s().render.screen.pixel(worldToScreenX(v, 50), worldToScreenY(v, 40)), lasting);
  add(-1, {20, 20});  // temporary: the rubber-band colour
  const PlatformColour temporary = ~(0x808080u ^ static_cast<uint32_t>(s().sv.i(Int::RubberBandColour))) & 0xFFFFFF;
  EXPECT_EQ(s().render.screen.pixel(worldToScreenX(v, 20), worldToScreenY(v, 20)), temporary);
  removeAllMarkers(r(), m);
  EXPECT_EQ(pixels(), before);
  EXPECT_TRUE(m.markers.empty());
}

TEST_F(Markers, OneSquareForMarkersOfOnePixelAndCount) {
  add(1, {50, 40});
  add(1, {50.2, 40.2});  // the same pixel at scale 1
  EXPECT_EQ(inked(), 25);
  // The newer marker is at the head. It stays unshown because a second square with the same pen on
  // the same pixel would erase the first.
  EXPECT_FALSE(m.markers[0].shown);
  add(-1, {50.1, 40.1});  // another count shows again: the squares cancel where they meet
  EXPECT_TRUE(m.markers[0].shown);
}

TEST_F(Markers, OutsideTheViewAMarkerStaysUnshown) {
  // x = 500 lies far beyond the 100 pixels of width; the marker is still stored and counted, only
  // not drawn.
  add(1, {500, 40});
  ASSERT_EQ(m.markers.size(), 1u);
  EXPECT_FALSE(m.markers[0].shown);
  EXPECT_EQ(inked(), 0);
}

TEST_F(Markers, HiddenWithTheCursorAndShownAgain) {
  add(1, {50, 40});
  add(1, {10, 10});
  const Pixels shown = pixels();
  hideMarkers(r(), m);
  EXPECT_EQ(inked(), 0);
  add(1, {30, 30});  // added while hidden: shown with the others
  EXPECT_EQ(inked(), 0);
  showMarkers(r(), m);
  // Three squares of 25 pixels, at points far enough apart not to overlap.
  EXPECT_EQ(inked(), 75);
  m.removalMode = true;
  add(1, {30, 30});
  // Taking away the marker that was added while hidden must erase its square too, leaving the
  // picture of the first two.
  EXPECT_EQ(pixels(), shown);
}

TEST_F(Markers, AClearedAreaForgetsThePositions) {
  add(1, {50, 40});
  s().render.screen.setPixel(0, 0, 0x123456);  // the area painted over
  // Needed before the removal: the square at (50, 40) is in fact still on this raster, so a
  // removal that drew it again would change the pixels and fail the comparison below.
  forgetMarkerPositions(m);
  const Pixels painted = pixels();
  removeAllMarkers(r(), m);  // erases nothing that is no longer there
  EXPECT_EQ(pixels(), painted);
}

TEST_F(Markers, TheTemporaryMarkersGoTogether) {
  add(1, {50, 40});
  add(-1, {10, 10});
  add(-1, {20, 10});
  removeTemporaryMarkers(r(), m);
  ASSERT_EQ(m.markers.size(), 1u);
  EXPECT_EQ(m.markers[0].count, 1);
  EXPECT_EQ(m.temporaryCount, 0);
  EXPECT_EQ(inked(), 25);
}

// ---- Construction items ----

struct IntersectionCase {
  const char* name;
  ConstructionItem first, second;
  bool infinite;  // system variable 54
  std::vector<Point2> points;
  // Not looked at when points is empty, hence the 0 in those cases.
  int label;
};

class Intersections : public Markers, public testing::WithParamInterface<IntersectionCase> {};

TEST_P(Intersections, BecomeMarkersWithTheLabelOfTheirKind) {
  const IntersectionCase& c = GetParam();
  s().sv.setSw(Sw::InfiniteConstruction, c.infinite);
  // With no base point given, the markers can come from the intersections alone.
  addConstructionItem(r(), m, c.first, std::nullopt);
  addConstructionItem(r(), m, c.second, std::nullopt);
  // The equal size together with finding each distinct point proves the exact set, whatever order
  // the markers are stored in.
  ASSERT_EQ(m.markers.size(), c.points.size());
  for (const Point2& p : c.points) {
    const SnapMarker* mk = at(p);
    ASSERT_NE(mk, nullptr) << p.x << " " << p.y;
    EXPECT_EQ(mk->count, 1);
    EXPECT_EQ(mk->label, c.label);
  }
  EXPECT_EQ(m.items.size(), 2u);
}

// The lines y = x and y = 20 - x meet at (10, 10), past the ends at x = 5, so that marker needs
// the infinite setting. The segment ending at the centre (30, 30) reaches x = 20 but not x = 40.
// The two circles have centres 20 apart and radii of 10 + 10, so they touch at (40, 30), which
// must be counted once, not twice.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Intersections,
    testing::Values(
        IntersectionCase{"Lines", lineItem({0, 0}, {20, 20}), lineItem({0, 20}, {20, 0}), false, {{10, 10}}, kLabelLineLine},
        IntersectionCase{"LinesBeyondTheirPoints", lineItem({0, 0}, {5, 5}), lineItem({0, 20}, {5, 15}), false, {}, 0},
        IntersectionCase{"InfiniteLines", lineItem({0, 0}, {5, 5}), lineItem({0, 20}, {5, 15}), true, {{10, 10}},
                         kLabelLineLine},
        IntersectionCase{"ParallelLines", lineItem({0, 0}, {5, 5}), lineItem({0, 1}, {5, 6}), true, {}, 0},
        IntersectionCase{"LineAndCircle", lineItem({0, 30}, {60, 30}), circleItem({30, 30}, 10), false,
                         {{20, 30}, {40, 30}}, kLabelLineCircle},
        IntersectionCase{"SegmentEndingInTheCircle", lineItem({0, 30}, {30, 30}), circleItem({30, 30}, 10), false,
                         {{20, 30}}, kLabelLineCircle},
        IntersectionCase{"Circles", circleItem({30, 30}, 10), circleItem({50, 30}, 10), false, {{40, 30}},
                         kLabelCircleCircle},
        IntersectionCase{"CirclesApart", circleItem({20, 30}, 5), circleItem({60, 30}, 5), false, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Markers, ItemsCountAndTheirIntersectionsWithThem) {
  const ConstructionItem a = lineItem({0, 0}, {20, 20}), b = lineItem({0, 20}, {20, 0});
  addConstructionItem(r(), m, a, std::nullopt);
  addConstructionItem(r(), m, b, std::nullopt);
  addConstructionItem(r(), m, b, std::nullopt);  // the same line again: a second reference
  ASSERT_EQ(m.items.size(), 2u);
  // The newest item is at the head, so items[0] is b and the line a follows it.
  EXPECT_EQ(m.items[0].count, 2);
  EXPECT_EQ(at({10, 10})->count, 2);
  m.removalMode = true;
  addConstructionItem(r(), m, b, std::nullopt);
  EXPECT_EQ(m.items[0].count, 1);
  EXPECT_EQ(at({10, 10})->count, 1);
  // The last reference to b goes, and with it the last reference to the marker at (10, 10).
  addConstructionItem(r(), m, b, std::nullopt);
  EXPECT_EQ(m.items.size(), 1u);
  EXPECT_EQ(at({10, 10}), nullptr);
  addConstructionItem(r(), m, b, std::nullopt);  // nothing left to take away
  EXPECT_EQ(m.items.size(), 1u);
  EXPECT_TRUE(m.markers.empty());
  // A circle counts downwards.
  m.removalMode = false;
  addConstructionItem(r(), m, circleItem({5, 5}, 3), std::nullopt);
  addConstructionItem(r(), m, circleItem({5, 5}, 3), std::nullopt);
  // For items the sign tells a circle from a line; it does not mean temporary, as it does for
  // markers.
  EXPECT_EQ(m.items[0].count, -2);
}

// ---- Base-point markers ----

struct BaseCase {
  const char* name;
  ConstructionItem item;
  Point2 base;
  bool infinite;
  std::vector<BasePointMarker> expected;
};

// Needs no renderer or store: the function under test works from the item, the base point and the
// infinite setting alone.
class BasePoint : public testing::TestWithParam<BaseCase> {};

TEST_P(BasePoint, MarkersOfOneItem) {
  const BaseCase& c = GetParam();
  const std::vector<BasePointMarker> got = basePointMarkers(c.item, c.base, c.infinite);
  // Stops the test on a different size, since the loop indexes both lists together; the order of
  // the expected markers therefore matters.
  ASSERT_EQ(got.size(), c.expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].at.x, c.expected[i].at.x, 1e-9) << i;
    EXPECT_NEAR(got[i].at.y, c.expected[i].at.y, 1e-9) << i;
    EXPECT_EQ(got[i].label, c.expected[i].label) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Items, BasePoint,
    testing::Values(
        BaseCase{"FootOnTheSegment", lineItem({0, 0}, {20, 0}), {5, 7}, false, {{{5, 0}, kLabelPerpendicular}}},
        BaseCase{"FootBeyondTheSegment", lineItem({0, 0}, {20, 0}), {30, 7}, false, {}},
        BaseCase{"LineOfOnePoint", lineItem({3, 3}, {3, 3}), {5, 7}, true, {}},
        BaseCase{"FootOnTheInfiniteLine", lineItem({0, 0}, {20, 0}), {30, 7}, true, {{{30, 0}, kLabelPerpendicular}}},
        BaseCase{"CircleSeenFromOutside", circleItem({0, 0}, 5), {10, 0}, false,
                 {{{5, 0}, kLabelTowardsBase},
                  {{-5, 0}, kLabelTowardsBase},
                  {{2.5, std::sqrt(18.75)}, kLabelTangent},
                  {{2.5, -std::sqrt(18.75)}, kLabelTangent}}},
        BaseCase{"CircleSeenFromInside", circleItem({0, 0}, 5), {0, 2}, false,
                 {{{0, 5}, kLabelTowardsBase}, {{0, -5}, kLabelTowardsBase}}},
        BaseCase{"BaseAtTheCentre", circleItem({0, 0}, 5), {0, 0}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Markers, BasePointMarkersAreTemporaryAndRecomputed) {
  addConstructionItem(r(), m, lineItem({0, 0}, {40, 0}), Point2{10, 10});
  ASSERT_NE(at({10, 0}), nullptr);
  EXPECT_EQ(at({10, 0})->count, -1);
  EXPECT_EQ(at({10, 0})->label, kLabelPerpendicular);
  EXPECT_EQ(m.temporaryCount, 1);
  // The item is not passed again: the new foot (30, 0) comes from the items kept in the store, and
  // the marker of the former base point goes.
  recomputeBasePointMarkers(r(), m, {30, 10});
  EXPECT_EQ(at({10, 0}), nullptr);
  ASSERT_NE(at({30, 0}), nullptr);
  EXPECT_EQ(m.temporaryCount, 1);
  // A foot on the base point itself is no marker.
  recomputeBasePointMarkers(r(), m, {20, 0});
  EXPECT_TRUE(m.markers.empty());
  EXPECT_EQ(m.temporaryCount, 0);
}

}  // namespace
}  // namespace vk
