/*
 * Checks line drawing stage by stage: choosing a pen for a colour, clipping a world segment to
 * whole pixels, pushing its end out by one pixel and building dash lengths. These stages run
 * mostly from case tables, while the later fixtures send whole strokes through drawLine or
 * drawDashed and compare the painted canvas pixel by pixel. The drawing tests share the renderer
 * state reached through s(), so stroke settings, variables and output modes are set before a line
 * is drawn. After changing output modes they call useOutputOfModes, and dash progress carries over
 * from one stroke to the next until restartDash.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "render/line.h"
#include "render/view.h"
#include "state/sysvars.h"
#include "tests/render/raster_art.h"
#include "tests/render/plain_renderer.h"

namespace vk {
namespace {

using test::art;
using test::countNot;
using test::kBlack;
using test::kWhite;
using test::rows;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// ---- Colours and pens ---------------------------------------------------------------------------------

TEST(LineColour, PaletteEntriesResolveSystemColours) {
  SysVars sv;
  EXPECT_EQ(paletteColour(sv, 0), 0x808080u);
  // Red sits in the low byte, so 0x0000FF is red and not blue.
  EXPECT_EQ(paletteColour(sv, 1), 0x0000FFu);
  EXPECT_EQ(paletteColour(sv, 15), 0xF0F0F0u);  // button face
  EXPECT_EQ(paletteColour(sv, 30), 0xC0C0C0u);
  EXPECT_EQ(paletteColour(sv, 255), 0xF0F0F0u);
  // A palette entry with the top bit set names a system colour by its low digits, here number 5.
  // The literal does not fit a signed 32-bit integer, hence the cast.
  sv.setI(Int::Background + 7, static_cast<int32_t>(0x80000005u));  // another system colour
  EXPECT_EQ(paletteColour(sv, 7), 0xC0C0C0u);
  // Colour numbers are one byte: 256 is entry 0 again.
  EXPECT_EQ(paletteColour(sv, 256), 0x808080u);
}

// The top bit decides the meaning: with it set, the rest is a system colour number (0x8000000F is
// number 15). Without it the low three bytes are the colour itself, and other bits of the top
// byte, as in 0x7F123456, are dropped.
TEST(LineColour, ResolvedValuesDropTheFlagByte) {
  EXPECT_EQ(resolveColour(0x00123456u), 0x123456u);
  EXPECT_EQ(resolveColour(0x7F123456u), 0x123456u);
  EXPECT_EQ(resolveColour(0x8000000Fu), 0xF0F0F0u);
  EXPECT_EQ(resolveColour(0x80000008u), 0xC0C0C0u);
}

struct PenCase {
  const char* label;
  int colour;
  int32_t paletteValue;  // stored as the colour's palette entry unless 0
  int pen;               // the colour whose pen word is expected
};

// A low number such as 3 takes its own pen. From 16 upwards the resolved colour is compared with
// the base colours and a match takes that colour's pen: 45 resolves to the button face 0xF0F0F0,
// which is also colour 15. With no match the result is pen 16, the last table entry.
constexpr PenCase kPenCases[] = {
    {"LowColourUsesItsOwnPen", 3, 0, 3},
    {"BackgroundUsesPenZero", 0, 0, 0},
    {"EqualToColourThree", 200, 0x00FF00, 3},
    {"DefaultPaletteRepeatsTheBaseColours", 200, 0, 5},  // 200 is blue in the default palette
    {"MatchesADarkColour", 20, 0x808000, 12},
    {"SixteenIsRedLikeOne", 16, 0, 1},
    {"ButtonFaceFindsFifteen", 45, 0, 15},
    {"LightGreyIsInNoneOfTheFirst", 30, 0, 16},
    {"UnknownValueUsesSixteen", 200, 0x123456, 16},
};

// WithParamInterface adds only the parameter, because the test base class already comes in through
// PlainRenderTest; TestWithParam would bring in a second one.
class LinePens : public test::PlainRenderTest, public testing::WithParamInterface<PenCase> {};

TEST_P(LinePens, PenWordOfTheStrokeColour) {
  const PenCase& c = GetParam();
  // Each pen word carries its own index, so the returned value tells which of the 17 entries was
  // read: 0x100C means pen 12.
  for (int k = 0; k <= 16; ++k) s().sv.setI(Int::PenTableFirst + k, 0x1000 + k);
  if (c.paletteValue != 0) s().sv.setI(Int::Background + c.colour, c.paletteValue);
  s().render.stroke.colour = c.colour;
  EXPECT_EQ(penForColour(s().renderer()), 0x1000 + c.pen);
}

// The label becomes the last part of the test name, so labels within a table must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Line, LinePens, testing::ValuesIn(kPenCases),
                         [](const testing::TestParamInfo<PenCase>& i) { return std::string(i.param.label); });

// ---- Clip and map ------------------------------------------------------------------------------------

// The view of a 12 x 8 drawing area at scale 1 from the origin: world (x, y) is pixel (x, 7 - y).
constexpr ClipWindow kUnit{0, 0, 11, 7, 1, 1, 7, 11, 7};
// Scale 0.5 from (10, 20): pixel x = (x - 10) * 2, y = 47 - 2 * y.
constexpr ClipWindow kHalf{10, 20, 15.5, 23.5, 0.5, 0.5, 47, 11, 7};

struct ClipCase {
  const char* label;
  ClipWindow window;
  double x1, y1, x2, y2;
  bool drawn;
  PixelSegment out;
};

const ClipCase kClipCases[] = {
    {"BothInside", kUnit, 1, 2, 9, 5, true, {1, 5, 9, 2}},
    {"HalvesRoundToEven", kUnit, 2.5, 1.5, 3.5, 2.5, true, {2, 6, 4, 4}},
    {"ScaledWindow", kHalf, 10.25, 20.25, 15.5, 23.5, true, {0, 6, 11, 0}},
    {"CrossesBothSidesRightEdgeFirst", kUnit, -4, 1, 16, 5, true, {11, 3, 0, 5}},
    {"CrossesTopAndBottom", kUnit, 2, -5, 6, 15, true, {4, 0, 3, 7}},
    {"LeftEdgeThenTop", kUnit, -3, 2, 8, 13, true, {0, 2, 2, 0}},
    {"ThroughTheCornerTakesTheBottomRow", kUnit, -2, 9, 9, -2, true, {0, 0, 7, 7}},
    {"TouchingTheCornerMisses", kUnit, -1, 6, 1, 8, false, {}},
    {"PassingAboveLeftMisses", kUnit, -4, 5, 2, 11, false, {}},
    {"PassingBelowLeftMisses", kUnit, -4, 2, 2, -4, false, {}},
    {"BothLeft", kUnit, -5, 1, -1, 6, false, {}},
    {"BothAbove", kUnit, 2, 8, 9, 30, false, {}},
    {"FirstInsideShallowRightwards", kUnit, 5, 3, 20, 6, true, {5, 4, 11, 3}},
    {"FirstInsideShallowLeftwards", kUnit, 5, 3, -10, 0, true, {5, 4, 0, 5}},
    {"SecondInsideShallow", kUnit, 20, 6, 5, 3, true, {11, 3, 5, 4}},
    {"FirstInsideSteepUpwards", kUnit, 5, 3, 7, 13, true, {5, 4, 6, 0}},
    {"SecondInsideSteep", kUnit, 7, 13, 5, 3, true, {6, 0, 5, 4}},
    {"FirstInsideFarAway", kUnit, 0, 0, 1e300, 1e300, true, {0, 7, 7, 0}},
    {"VerticalCrossing", kUnit, 3, -5, 3, 20, true, {3, 7, 3, 0}},
    {"VerticalFirstInside", kUnit, 3, 2, 3, 50, true, {3, 5, 3, 0}},
    {"VerticalFromBelow", kUnit, 3, -9, 3, 4, true, {3, 7, 3, 3}},
    {"SteepBeyondTheDoubleRangeIsVertical", kUnit, 0, -5, 1e-320, 20, true, {0, 7, 0, 0}},
    {"HorizontalCrossing", kUnit, -5, 2, 30, 2, true, {0, 5, 11, 5}},
    {"HorizontalSecondInside", kUnit, 30, 2, 4, 2, true, {11, 5, 4, 5}},
    {"HorizontalScaled", kHalf, 12, 21, 30, 21, true, {4, 5, 11, 5}},
    // Below 1e-12 the slope counts as none and the row is that of the first end, though the segment itself
    // runs just above the window; a slope a little steeper is clipped and misses.
    {"NearlyHorizontalOnTheFirstRow", kUnit, -5, 7, 30, 7 + 1e-11, true, {0, 0, 11, 0}},
    {"SlightlySlopedAboveTheTopMisses", kUnit, -5, 7, 30, 7 + 1e-9, false, {}},
    {"NotANumber", kUnit, kNaN, 0, 5, 5, false, {}},
    {"Infinite", kUnit, 0, 0, kInf, 3, false, {}},
};

class LineClip : public testing::TestWithParam<ClipCase> {};

TEST_P(LineClip, MapsTheVisiblePart) {
  const ClipCase& c = GetParam();
  // The -99 values lie outside the expected results, so a field that clipAndMap leaves unset on a
  // hit fails the comparison below.
  PixelSegment g{-99, -99, -99, -99};
  ASSERT_EQ(clipAndMap(c.window, c.x1, c.y1, c.x2, c.y2, g), c.drawn);
  // After a miss only the return value counts; the contents of g are not checked.
  if (!c.drawn) return;
  EXPECT_EQ(g.x1, c.out.x1);
  EXPECT_EQ(g.y1, c.out.y1);
  EXPECT_EQ(g.x2, c.out.x2);
  EXPECT_EQ(g.y2, c.out.y2);
}

INSTANTIATE_TEST_SUITE_P(Line, LineClip, testing::ValuesIn(kClipCases),
                         [](const testing::TestParamInfo<ClipCase>& i) { return std::string(i.param.label); });

// The in segment ends on the last pixel wanted, and out ends one step further along the main
// direction.
struct ExtendCase {
  const char* label;
  PixelSegment in, out;
};

// An axis moves unless the other one is at least twice as long: (-4, 2) moves only x, (2, -4) only
// y, and (3, 2) both. A zero-length segment still moves to the right, which lets a single point
// paint one pixel. At the largest int the end stays put instead of overflowing.
constexpr ExtendCase kExtendCases[] = {
    {"HorizontalRight", {2, 3, 6, 3}, {2, 3, 7, 3}},
    {"HorizontalLeft", {6, 3, 2, 3}, {6, 3, 1, 3}},
    {"ZeroLengthGoesRight", {4, 4, 4, 4}, {4, 4, 5, 4}},
    {"VerticalDown", {1, 1, 1, 5}, {1, 1, 1, 6}},
    {"VerticalUp", {1, 5, 1, 1}, {1, 5, 1, 0}},
    {"HalfSlopeMovesOnlyX", {0, 0, -4, 2}, {0, 0, -5, 2}},
    {"SlopeTwoMovesOnlyY", {0, 0, 2, -4}, {0, 0, 2, -5}},
    {"DiagonalMovesBoth", {5, 5, 2, 8}, {5, 5, 1, 9}},
    {"SlopeBetweenMovesBoth", {0, 0, 3, 2}, {0, 0, 4, 3}},
    {"SaturatesAtTheIntRange", {0, 0, 2147483647, 0}, {0, 0, 2147483647, 0}},
};

class LineExtend : public testing::TestWithParam<ExtendCase> {};

TEST_P(LineExtend, MovesTheEndOutwards) {
  PixelSegment g = GetParam().in;
  extendEndPixel(g);
  const PixelSegment& e = GetParam().out;
  EXPECT_EQ(g.x1, e.x1);
  EXPECT_EQ(g.y1, e.y1);
  EXPECT_EQ(g.x2, e.x2);
  EXPECT_EQ(g.y2, e.y2);
}

INSTANTIATE_TEST_SUITE_P(Line, LineExtend, testing::ValuesIn(kExtendCases),
                         [](const testing::TestParamInfo<ExtendCase>& i) { return std::string(i.param.label); });

// ---- Dash elements ------------------------------------------------------------------------------------

struct DashCase {
  const char* label;
  int lineType, width, dashMode;
  std::vector<double> elements;
};

// Elements alternate between drawn and skipped lengths. For width 4 in negative mode the factor is
// 4^0.7071 = 2.67, so the dashed pair 10, 8 becomes 27, 21. At width 16 the factor is 7.10: the
// dash grows to 71, while a gap of 4 would give 28 and is raised to 2 * 16 = 32.
const DashCase kDashCases[] = {
    {"DashedAtWidthOne", 2, 1, -1, {10, 8}},
    {"DottedAtWidthOne", 3, 1, 1, {2, 4}},
    {"DashDotDot", 5, 1, -1, {10, 4, 2, 4, 2, 4}},
    {"WidthZeroIsUnscaled", 3, 0, -1, {2, 4}},
    // Negative mode: times width^(1/sqrt 2), rounded; dots of 2 stay.
    {"DottedAtWidthFour", 3, 4, -1, {2, 11}},
    {"DashedAtWidthFour", 2, 4, -1, {27, 21}},
    // At width 16 the scaled gaps (28) fall below twice the width.
    {"GapsAtLeastTwiceTheWidth", 4, 16, -1, {71, 32, 2, 32}},
    // Positive mode: times the width, dots of 2 stay.
    {"PositiveModeMultiplies", 4, 3, 2, {30, 12, 2, 12}},
    {"SolidHasNone", 1, 4, -1, {}},
    {"InvisibleHasNone", 6, 1, -1, {}},
    {"UnknownTypeHasNone", 9, 1, -1, {}},
};

class LineDashElements : public testing::TestWithParam<DashCase> {};

TEST_P(LineDashElements, ScaleWithWidthAndMode) {
  const DashCase& c = GetParam();
  std::array<double, 8> out;
  // No expected length is negative, so a count larger than the number of elements written shows up
  // as -1 in the comparison.
  out.fill(-1);
  const int n = buildDashElements(c.lineType, c.width, c.dashMode, out);
  // Comparing whole vectors checks the returned count together with the values; for types without
  // a pattern the count must be 0.
  EXPECT_EQ(std::vector<double>(out.begin(), out.begin() + n), c.elements);
}

INSTANTIATE_TEST_SUITE_P(Line, LineDashElements, testing::ValuesIn(kDashCases),
                         [](const testing::TestParamInfo<DashCase>& i) { return std::string(i.param.label); });

// ---- The primitive on the screen --------------------------------------------------------------------

// A drawing area at scale 1 from the origin, white, with a black width-1 pen; no session.
class LinePrimitive : public test::PlainRenderTest {
 protected:
  void SetUp() override { area(12, 8); }
  // Resizing comes first, so that the clear covers the new size. The canvas pen is set here
  // directly and does not follow later changes to the stroke width or line type.
  void area(int w, int h) {
    resizeDrawingArea(s().renderer(), w, h);
    screen().clear(kWhite);
    screen().setPen(Pen{kBlack, 1, PenStyle::Solid, RasterOp::CopyPen});
  }
  RasterCanvas& screen() { return s().render.screen; }
  StrokeState& stroke() { return s().render.stroke; }
  // Reads a canvas row, counted from the top, and not a world y: on the 12 x 8 area world y = 3 is
  // row 4.
  std::string row(int y) {
    std::string out;
    for (int x = 0; x < screen().width(); ++x) out += screen().pixel(x, y) == kBlack ? '#' : '.';
    return out;
  }
};

TEST_F(LinePrimitive, SolidStrokesIncludeBothEnds) {
  struct Case {
    int x1, y1, x2, y2;
  };
  // The cases cover both directions along each axis, diagonal, shallow and steep slopes, and a
  // single point, since the end pixel is pushed out differently for each.
  const Case cases[] = {{2, 3, 8, 3}, {8, 3, 2, 3}, {4, 1, 4, 6}, {4, 6, 4, 1}, {1, 1, 6, 6},
                        {1, 2, 9, 4}, {3, 0, 5, 6}, {2, 2, 5, 4}, {7, 5, 7, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
    screen().clear(kWhite);
    drawLine(s().renderer(), c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(screen().pixel(c.x1, 7 - c.y1), kBlack);
    EXPECT_EQ(screen().pixel(c.x2, 7 - c.y2), kBlack);
    // A stroke has one pixel per step along its longer axis plus the first one: (1, 2) to (9, 4)
    // gives max(8, 2) + 1 = 9, and the single point gives 1. A gap or a doubled pixel changes the
    // count.
    EXPECT_EQ(countNot(screen(), kWhite), std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1)) + 1);
  }
}

// The canvas leaves out the last pixel of a line, which is why strokes are normally extended by
// one. Without that, columns 2 to 7 are painted but not 8, and a zero-length stroke vanishes.
TEST_F(LinePrimitive, WithoutExtensionTheLastPixelIsLeftOut) {
  stroke().extendEndPixel = false;
  drawLine(s().renderer(), 2, 3, 8, 3);
  EXPECT_EQ(row(4), "..######....");
  screen().clear(kWhite);
  drawLine(s().renderer(), 5, 5, 5, 5);
  EXPECT_EQ(countNot(screen(), kWhite), 0);
}

TEST_F(LinePrimitive, CrossingWithBothEndsOutsideRunsBetweenTheBorderPoints) {
  // Clipping yields pixel (11, 3) to (0, 5). Column 0 is painted too, so the end is still extended
  // after being cut at the border.
  drawLine(s().renderer(), -4, 1, 16, 5);
  EXPECT_EQ(art(screen()), rows({"............",
                                 "............",
                                 "............",
                                 ".........###",
                                 "...######...",
                                 "###.........",
                                 "............",
                                 "............"}));
  screen().clear(kWhite);
  drawLine(s().renderer(), 2, -5, 6, 15);
  EXPECT_EQ(art(screen()), rows({"....#.......",
                                 "....#.......",
                                 "....#.......",
                                 "....#.......",
                                 "...#........",
                                 "...#........",
                                 "...#........",
                                 "...#........"}));
}

TEST_F(LinePrimitive, OneEndInsideRunsToTheBorderTowardsTheOther) {
  // At the right border x = 11 the world y is 3 + 6 * 0.2 = 4.2, which is row 2.8 rounded to 3.
  // Columns 5 to 11 make the seven pixels counted below.
  drawLine(s().renderer(), 5, 3, 20, 6);
  EXPECT_EQ(row(3), ".........###");
  EXPECT_EQ(row(4), ".....####...");
  EXPECT_EQ(countNot(screen(), kWhite), 7);
  screen().clear(kWhite);
  drawLine(s().renderer(), 3, 2, 3, 50);
  drawLine(s().renderer(), 30, 1, 6, 1);
  EXPECT_EQ(art(screen()), rows({"...#........",
                                 "...#........",
                                 "...#........",
                                 "...#........",
                                 "...#........",
                                 "...#........",
                                 "......######",
                                 "............"}));
}

TEST_F(LinePrimitive, NearlyHorizontalIsDrawnOnTheFirstRow) {
  drawLine(s().renderer(), -5, 2, 30, 2 + 1e-11);
  // This stroke runs from right to left with its ends swapped in height, so the row has to come
  // from whichever end is given first.
  drawLine(s().renderer(), 30, 5 - 1e-11, -5, 5);
  EXPECT_EQ(row(5), "############");
  EXPECT_EQ(row(2), "############");
  EXPECT_EQ(countNot(screen(), kWhite), 24);
}

TEST_F(LinePrimitive, BadCoordinatesDrawNothing) {
  drawLine(s().renderer(), kNaN, 1, 5, 5);
  drawLine(s().renderer(), 1, 1, 5, kInf);
  // Both ends share y = 2, so this would pass as a horizontal line across the whole area if
  // infinite ends were not rejected first.
  drawLine(s().renderer(), -kInf, 2, kInf, 2);
  EXPECT_EQ(countNot(screen(), kWhite), 0);
}

// World corners (1, 1) and (6, 4) give rows 6 and 3. Both borders are part of the outline, making
// it 6 pixels wide and 4 high.
TEST_F(LinePrimitive, RectangleIsFourStrokes) {
  drawRectangle(s().renderer(), 1, 1, 6, 4);
  EXPECT_EQ(art(screen()), rows({"............",
                                 "............",
                                 "............",
                                 ".######.....",
                                 ".#....#.....",
                                 ".#....#.....",
                                 ".######.....",
                                 "............"}));
}

TEST_F(LinePrimitive, ExtentsOnlyGrowsTheBoxAndDrawsNothing) {
  s().render.context.modes.deviceOutput = true;
  s().render.context.modes.extentsOnly = true;
  // The modes set above take effect for drawing through this call, so it has to follow them and
  // precede the strokes.
  useOutputOfModes(s().render, s().render.context);
  s().render.extents.reset();
  // Both strokes reach beyond the 12 x 8 area, yet the box takes their full world coordinates:
  // extents are gathered from the unclipped ends.
  drawLine(s().renderer(), -5, 2, 100, -7);
  drawLine(s().renderer(), 3, 40, 4, 1);
  EXPECT_EQ(s().render.extents.xmin, -5);
  EXPECT_EQ(s().render.extents.ymin, -7);
  EXPECT_EQ(s().render.extents.xmax, 100);
  EXPECT_EQ(s().render.extents.ymax, 40);
  EXPECT_EQ(countNot(screen(), kWhite), 0);
}

// Device output without the printer or extents flag leaves both the screen and the extents box
// untouched.
TEST_F(LinePrimitive, PlotterOutputDoesNotReachTheScreen) {
  s().render.context.modes.deviceOutput = true;
  useOutputOfModes(s().render, s().render.context);
  s().render.extents.reset();
  drawLine(s().renderer(), 1, 1, 5, 5);
  EXPECT_EQ(countNot(screen(), kWhite), 0);
  EXPECT_TRUE(s().render.extents.empty());
}

// The printer window has its own scales, row of y = 0, page size and page offset.
class LinePrinter : public LinePrimitive {
 protected:
  void SetUp() override {
    LinePrimitive::SetUp();
    page_.setPen(Pen{kBlack, 1, PenStyle::Solid, RasterOp::CopyPen});
    s().render.context.canvas = &page_;
    s().render.context.modes.deviceOutput = true;
    s().render.context.modes.printer = true;
    useOutputOfModes(s().render, s().render.context);
    // World x 0 to 20 and y 0 to 5 are mapped at 2 and 0.5 units per pixel, with y = 0 on row 10.
    // The result is limited to columns and rows 0 to 10, then moved by the page offset of 3
    // columns and 1 row.
    s().render.device = DeviceWindow{0, 0, 20, 5, 2, 0.5, 10, 10, 10, 3, 1};
  }
  void TearDown() override {
    // The context holds a pointer to page_, which is destroyed before the base part of the
    // fixture, so it is pointed back at the screen first.
    s().render.context.canvas = &screen();
    LinePrimitive::TearDown();
  }
  RasterCanvas page_{16, 12, kWhite};
};

TEST_F(LinePrinter, MapsClipsAndOffsetsOnThePage) {
  drawLine(s().renderer(), 0, 1, 20, 1);     // row 10 - 1 / 0.5, columns 0 .. 20 / 2
  drawLine(s().renderer(), -10, 3, 30, 3);   // clipped to the page width
  drawLine(s().renderer(), 4, -3, 4, 9);     // clipped to rows 10 .. 0
  // The offset is added after clipping. The first stroke lands on row 10 - 2 + 1 = 9, columns 3 to
  // 13; the vertical one at x = 4 lands on column 2 + 3 = 5, rows 1 to 11.
  EXPECT_EQ(art(page_), rows({"................",
                              ".....#..........",
                              ".....#..........",
                              ".....#..........",
                              ".....#..........",
                              "...###########..",
                              ".....#..........",
                              ".....#..........",
                              ".....#..........",
                              "...###########..",
                              ".....#..........",
                              ".....#.........."}));
  EXPECT_EQ(countNot(screen(), kWhite), 0);
}

// On the printer a negative dash mode also sets a smallest width for scaling, here 3 for a stroke
// of width 1. The gap grows from 4 to 9 while the dot stays at 2.
TEST_F(LinePrinter, DashesScaleWithTheDashModeAtLeast) {
  s().sv.setI(Int::DashMode, -3);
  stroke().lineType = 3;
  restartDash(s().renderer());
  drawLine(s().renderer(), 0, 1, 20, 1);
  // Width 1 prints as width 3: gaps round(4 * 3^0.7071) = 9.
  EXPECT_EQ(s().render.dash.elements[0], 2);
  EXPECT_EQ(s().render.dash.elements[1], 9);
  // Rows of the art text start 17 characters apart, 16 pixels and a separator. The dot covers
  // columns 3 and 4, and the gap of 9 fills columns 5 to 13, exactly the rest of the stroke.
  EXPECT_EQ(art(page_).substr(9 * 17, 16), "...##...........");
}

// ---- Line types on the screen ---------------------------------------------------------------------

class LineDashes : public LinePrimitive {
 protected:
  void SetUp() override {
    area(40, 4);  // world y = 2 is row 1
    // Dash progress outlives a stroke, so each test starts from a fresh pattern.
    restartDash(s().renderer());
  }
};

TEST_F(LineDashes, OwnDotsTwoOnFourOff) {
  stroke().lineType = 3;
  drawLine(s().renderer(), 0, 2, 39, 2);
  EXPECT_EQ(row(1), "##....##....##....##....##....##....##..");
}

TEST_F(LineDashes, WideDotsKeepTheirLengthAndWidenTheGaps) {
  stroke().lineType = 3;
  stroke().width = 4;  // the scaling follows the stroke; the pen here stays one pixel wide
  drawLine(s().renderer(), 0, 2, 39, 2);
  // Dot and gap repeat every 2 + 11 = 13 pixels, which puts dots at 0, 13 and 26 and leaves room
  // for one pixel of the dot at 39.
  EXPECT_EQ(row(1), "##...........##...........##...........#");
}

TEST_F(LineDashes, PatternRunsOnAcrossSegmentsUntilRestarted) {
  stroke().lineType = 2;
  // With the end extended, the pixel at column 14 would belong to both segments and use up two
  // steps of the pattern. Leaving it out makes the segments join exactly.
  stroke().extendEndPixel = false;
  drawLine(s().renderer(), 0, 2, 14, 2);   // dash 0..9, gap 10..13 with 4 still to go
  drawLine(s().renderer(), 14, 2, 34, 2);  // gap 14..17, dash 18..27
  EXPECT_EQ(row(1), "##########........##########............");
  restartDash(s().renderer());
  drawLine(s().renderer(), 14, 1, 34, 1);
  // Starting afresh at column 14, the dash covers 14 to 23, the gap 24 to 31, and the next dash is
  // cut after column 33 because the end is left out.
  EXPECT_EQ(row(2), "..............##########........##......");
}

TEST_F(LineDashes, ZeroLengthChangesNothing) {
  stroke().lineType = 2;
  // drawDashed takes canvas pixels, not world coordinates, and leaves out the end pixel. With no
  // length to draw, the pending restart must survive for the next real stroke.
  drawDashed(s().renderer(), 5, 1, 5, 1);
  EXPECT_TRUE(s().render.dash.restart);
  drawDashed(s().renderer(), 0, 1, 4, 1);
  const DashState before = s().render.dash;
  drawDashed(s().renderer(), 7, 2, 7, 2);
  EXPECT_EQ(s().render.dash.index, before.index);
  EXPECT_EQ(s().render.dash.remaining, before.remaining);
  // Only the stroke from column 0 to 4 paints, and it covers columns 0 to 3.
  EXPECT_EQ(countNot(screen(), kWhite), 4);
}

TEST_F(LineDashes, FarReachingSegmentKeepsItsPhaseOnTheCanvas) {
  stroke().lineType = 3;
  // The ends fit in an int but their distance of 4e9 does not, so the length needs a wider type.
  // The part left of the canvas must still advance the pattern.
  drawDashed(s().renderer(), -2000000000, 1, 2000000000, 1);
  // 2e9 = 6 * 333333333 + 2: the dots on the canvas lie where (x + 2) mod 6 is 0 or 1.
  std::string expected;
  for (int x = 0; x < 40; ++x) expected += (x + 2) % 6 < 2 ? '#' : '.';
  EXPECT_EQ(row(1), expected);
  // 4e9 = 6 * 666666666 + 4: a dot and half a gap are left at the end.
  EXPECT_EQ(s().render.dash.index, 1);
  // Of the last 4 pixels the dot takes 2 and the gap 2, so half of the 4-pixel gap remains.
  EXPECT_EQ(s().render.dash.remaining, 2);
}

TEST_F(LineDashes, ModeZeroUsesThePenStyles) {
  s().sv.setI(Int::DashMode, 0);
  stroke().lineType = 3;
  drawLine(s().renderer(), 0, 2, 39, 2);
  RasterCanvas expected(40, 4, kWhite);
  expected.setPen(Pen{kBlack, 1, PenStyle::Dot, RasterOp::CopyPen});
  // Ends at 40 because the canvas leaves out the last pixel; the stroke to world x = 39 is
  // extended to the same point.
  expected.line(0, 1, 40, 1);
  EXPECT_EQ(art(screen()), art(expected));
  // The dotted style is only in force while the line is drawn; a pen left dotted would affect
  // later strokes.
  EXPECT_EQ(screen().pen().style, PenStyle::Solid);
  EXPECT_EQ(s().render.dash.restart, true);  // the own generator was not used
}

TEST_F(LineDashes, InvisibleTypeDrawsNothingInEitherMode) {
  stroke().lineType = 6;
  drawLine(s().renderer(), 0, 2, 39, 2);
  // Dash mode 0 goes through pen styles instead of dash elements, so type 6 has to be caught on
  // both routes.
  s().sv.setI(Int::DashMode, 0);
  drawLine(s().renderer(), 0, 1, 39, 1);
  EXPECT_EQ(countNot(screen(), kWhite), 0);
  EXPECT_EQ(screen().pen().style, PenStyle::Solid);
}

TEST_F(LineDashes, TypeSevenIsSolid) {
  stroke().lineType = 7;
  drawLine(s().renderer(), 0, 2, 39, 2);
  // A full row rules out both a dash pattern and the treatment of the neighbouring type 6, which
  // draws nothing.
  EXPECT_EQ(row(1), std::string(40, '#'));
}

}  // namespace
}  // namespace vk
