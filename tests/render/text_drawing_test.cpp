#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drawing/edit.h"
#include "drawing/entity.h"
#include "render/line.h"
#include "render/text.h"
#include "render/view.h"
#include "support/geometry.h"
#include "support/paths.h"
#include "tests/render/raster_art.h"
#include "tests/render/plain_renderer.h"
#include "tests/support/temp_dir.h"

namespace vk {
namespace {

using test::kBlack;
using test::kWhite;

// Grid 0..5 wide, 2..7 high (baseline 2); a space of advance 5, '!' a square filling the grid and '"'
// without points (advance 0). The odd b0 + b1 shows the integer halving of the centre alignment.
constexpr std::string_view kSquareFont =
    "2 7 0 5 0\n"
    "  133 2\n"
    "!128 2 5 2 5 7 0 7 0 2\n"
    "\"\n";
// 64 grid units high, so that the 256-unit box of a text fits on a small screen.
constexpr std::string_view kShortFont =
    "0 64 0 4 0\n"
    "  132 0\n"
    "!128 0 4 0 4 4 0 4 0 0\n";
// A solid outline font; the triangle is left open, so only a fill closes it.
constexpr std::string_view kSolidFont =
    "0 8 0 8 2\n"
    "  136 0\n"
    "!128 0 8 0 4 8\n";

constexpr int kSquare = 0, kShort = 1, kSolid = 2;

struct PixelBox {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int count = 0;
};

// The renderer over plain objects; its home is a folder of the fonts a test writes.
class TextDrawing : public test::PlainRenderTest {
 protected:
  static constexpr int kSide = 40;  // world (x, y) is pixel (x, 39 - y)
  test::TempDir fonts_;

  void SetUp() override {
    s().home = scriptPathFromHost(fonts_.path() + "/");
    fonts_.write("0.VKF", kSquareFont);
    fonts_.write("1.VKF", kShortFont);
    fonts_.write("2.VKF", kSolidFont);
    resizeDrawingArea(s().renderer(), kSide, kSide);
    s().render.screen.clear(kWhite);
    s().render.screen.setPen(Pen{kBlack, 1});
  }

  static TextParams params(int font, double x, double y, double h, double w, int hAlign = 0, int vAlign = 0,
                           double angle = 0) {
    TextParams p;
    p.font = font;
    p.x = x;
    p.y = y;
    p.height = h;
    p.width = w;
    p.hAlign = hAlign;
    p.vAlign = vAlign;
    p.angle = angle;
    return p;
  }

  PixelBox drawn() {
    PixelBox b;
    const RasterCanvas& c = s().render.screen;
    for (int y = 0; y < c.height(); ++y) {
      for (int x = 0; x < c.width(); ++x) {
        if (c.pixel(x, y) == kWhite) continue;
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
        ++b.count;
      }
    }
    return b;
  }
  bool set(int x, int y) { return s().render.screen.pixel(x, y) != kWhite; }

  ExtentsBox extents(std::string_view text, const TextParams& p) {
    s().render.context.modes.deviceOutput = true;
    s().render.context.modes.extentsOnly = true;
    useOutputOfModes(s().render, s().render.context);
    s().render.extents.reset();
    drawText(s().renderer(), false, false, text, p);
    s().render.context.modes.deviceOutput = false;
    s().render.context.modes.extentsOnly = false;
    useOutputOfModes(s().render, s().render.context);
    return s().render.extents;
  }
};

void expectBox(const PixelBox& b, int left, int top, int right, int bottom) {
  EXPECT_EQ(b.left, left);
  EXPECT_EQ(b.top, top);
  EXPECT_EQ(b.right, right);
  EXPECT_EQ(b.bottom, bottom);
}

void expectExtents(const ExtentsBox& e, double xmin, double ymin, double xmax, double ymax) {
  EXPECT_NEAR(e.xmin, xmin, 1e-9);
  EXPECT_NEAR(e.ymin, ymin, 1e-9);
  EXPECT_NEAR(e.xmax, xmax, 1e-9);
  EXPECT_NEAR(e.ymax, ymax, 1e-9);
}

// "!!" (two squares, total advance 10) at (20, 10), 5 high and wide, so one grid unit is one pixel.
struct PlacementCase {
  const char* name;
  int hAlign, vAlign;
  double angle;
  double xmin, ymin, xmax, ymax;      // the glyphs in the world
  double exmin, eymin, exmax, eymax;  // the text box as the extents see it
};

class TextPlacement : public TextDrawing, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(TextPlacement, GlyphsAndBoxSitWhereTheAlignmentAndAnglePutThem) {
  const PlacementCase& c = GetParam();
  const TextParams p = params(kSquare, 20, 10, 5, 5, c.hAlign, c.vAlign, c.angle);
  drawText(s().renderer(), false, false, "!!", p);
  PixelBox b = drawn();
  expectBox(b, roundPixel(c.xmin), 39 - roundPixel(c.ymax), roundPixel(c.xmax), 39 - roundPixel(c.ymin));
  expectExtents(extents("!!", p), c.exmin, c.eymin, c.exmax, c.eymax);
  EXPECT_DOUBLE_EQ(s().render.text.lastTextLength, 7.5);
}

// The box is 256 grid units above the aligned baseline; the glyphs fill grid 2..7 above it.
INSTANTIATE_TEST_SUITE_P(
    Alignments, TextPlacement,
    ::testing::Values(PlacementCase{"LeftBaseline", 0, 0, 0, 20, 10, 30, 15, 20, 8, 30, 264},
                      PlacementCase{"Align3IsLeftAlign1IsBaseline", 3, 1, 0, 20, 10, 30, 15, 20, 8, 30, 264},
                      PlacementCase{"CentredOnTheHalvedGridCentre", 1, 2, 0, 15, 8, 25, 13, 15, 6, 25, 262},
                      PlacementCase{"RightTop", 2, 3, 0, 10, 5, 20, 10, 10, 3, 20, 259},
                      // Rotated about the aligned origin (22, 10): the baseline points up.
                      PlacementCase{"QuarterTurn", 0, 0, kPi / 2, 15, 10, 20, 20, -234, 10, 22, 20},
                      PlacementCase{"HalfTurn", 0, 0, kPi, 10, 5, 20, 10, 10, -244, 20, 12},
                      PlacementCase{"QuarterTurnRightAligned", 2, 0, kPi / 2, 15, 0, 20, 10, -234, 0, 22, 10}),
    [](const auto& info) { return std::string(info.param.name); });

// Texts under one pixel high on the screen: a dot when narrow, else one line along the baseline.
struct SmallCase {
  const char* name;
  const char* text;
  double height, width;
  int hAlign, vAlign;
  int row, from, to;  // the only pixels drawn; a dot starts at the insertion point and may stop there
  bool dot = false;
};

class SmallText : public TextDrawing, public ::testing::WithParamInterface<SmallCase> {};

TEST_P(SmallText, DrawsOnlyTheDotOrTheBaseline) {
  const SmallCase& c = GetParam();
  drawText(s().renderer(), false, true, c.text, params(kSquare, 20, 10, c.height, c.width, c.hAlign, c.vAlign));
  PixelBox b = drawn();
  const int right = c.dot ? std::clamp(b.right, c.from, c.to) : c.to;
  expectBox(b, c.from, c.row, right, c.row);
  EXPECT_EQ(b.count, right - c.from + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Shortcuts, SmallText,
    ::testing::Values(SmallCase{"NarrowIsTheDotMarker", "!", 0.5, 1, 0, 0, 29, 20, 21, true},
                      SmallCase{"JustUnderTwoAndAHalfIsADot", "!!", 0.5, 1.2, 0, 0, 29, 20, 21, true},
                      // 2 x 1.25 reaches 2.5 pixels: a line of 2.5 ending on an even half.
                      SmallCase{"TwoAndAHalfIsALine", "!!", 0.5, 1.25, 0, 0, 29, 20, 22},
                      // Aligned horizontally but not vertically (the top alignment would drop it 1.26).
                      SmallCase{"LineKeepsTheRowOfTheInsertionPoint", "!!!!", 0.9, 5, 1, 3, 29, 10, 30}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextDrawing, SmallTextShortcutsAreForTheScreenOnly) {
  // The extents of a text under a pixel still come from its box.
  expectExtents(extents("!", params(kSquare, 20, 10, 0.5, 5)), 20, 9.8, 25, 35.4);
}

TEST_F(TextDrawing, ReferenceMarkerAtTheInsertionPointOnlyWhenAsked) {
  // A space has no strokes: only the marker shows.
  drawText(s().renderer(), false, false, " ", params(kSquare, 20, 10, 5, 5));
  EXPECT_EQ(drawn().count, 0);
  drawText(s().renderer(), false, true, " ", params(kSquare, 20, 10, 5, 5));
  PixelBox b = drawn();
  expectBox(b, 18, 27, 22, 31);
  EXPECT_EQ(b.count, 9);
}

TEST_F(TextDrawing, TextDisplayOffDrawsTheWholeBoxInsteadOfTheGlyphs) {
  // "!!" 8 high with a 64-unit grid: the box is 32 high, 8 wide, from (10, 4).
  const TextParams p = params(kShort, 10, 4, 8, 4);
  s().sv.setSw(Sw::DrawTexts, false);
  drawText(s().renderer(), false, false, "!!", p);
  PixelBox b = drawn();
  expectBox(b, 10, 3, 18, 35);
  EXPECT_EQ(b.count, 2 * 9 + 2 * 31);  // the outline and nothing inside
  EXPECT_FALSE(set(11, 34));

  s().render.screen.clear(kWhite);
  s().sv.setSw(Sw::DrawTexts, true);
  drawText(s().renderer(), false, false, "!!", p);
  b = drawn();
  expectBox(b, 10, 34, 18, 35);  // the glyphs, half a unit high
}

TEST_F(TextDrawing, ExtentsSeeTheLongSidesOfTheBoxWhateverTheDisplayOption) {
  const TextParams p = params(kShort, 10, 4, 8, 4);
  for (bool display : {true, false}) {
    s().sv.setSw(Sw::DrawTexts, display);
    expectExtents(extents("!!", p), 10, 4, 18, 36);
  }
  // Turned a quarter: the long sides are the vertical ones, 32 apart.
  s().sv.setSw(Sw::DrawTexts, true);
  expectExtents(extents("!!", params(kShort, 10, 4, 8, 4, 0, 0, kPi / 2)), -22, 4, 10, 12);
}

TEST_F(TextDrawing, NothingAtAllForAZeroAdvance) {
  s().sv.setSw(Sw::DrawTexts, false);  // not even the box
  s().render.text.lastTextLength = 42;
  for (std::string_view text : {std::string_view(""), std::string_view("\"\"\"")}) {
    drawText(s().renderer(), false, false, text, params(kSquare, 20, 10, 5, 5));
    EXPECT_EQ(drawn().count, 0) << text;
    EXPECT_TRUE(extents(text, params(kSquare, 20, 10, 5, 5)).empty()) << text;
  }
  EXPECT_EQ(s().render.text.lastTextLength, 42);
}

TEST_F(TextDrawing, CodesTheFontLacksAdvanceAsSpaces) {
  // '!' 5, then code 1, '#' and 255, past the font's last code 34: three spaces of 5 each.
  const TextParams p = params(kSquare, 20, 10, 5, 5);
  expectExtents(extents("!\x01#\xff", p), 20, 8, 40, 264);
  drawText(s().renderer(), false, false, "!\x01#\xff", p);
  EXPECT_DOUBLE_EQ(s().render.text.lastTextLength, 15);
  expectBox(drawn(), 20, 24, 25, 29);  // only the square
}

TEST_F(TextDrawing, TextIsCutAt127Characters) {
  const std::string text(200, ' ');
  expectExtents(extents(text, params(kSquare, 0, 0, 5, 0.01)), 0, -2, 127 * 0.01, 254);
}

TEST_F(TextDrawing, FilledFontShowsItsClosedOutlineFromEightPixelsOnScreen) {
  s().sv.setI(Int::CurrentSline, 3);
  s().sv.setI(Int::CurrentHatchPattern, 5);
  // Left edge of the triangle, above its bottom row: drawn only when the outline is closed.
  auto leftEdge = [&] { return set(11, 27) || set(11, 26) || set(12, 26) || set(12, 25); };
  drawText(s().renderer(), false, false, "!", params(kSolid, 10, 10, 7, 7));
  EXPECT_FALSE(leftEdge());
  EXPECT_TRUE(set(10, 29));
  s().render.screen.clear(kWhite);
  drawText(s().renderer(), false, false, "!", params(kSolid, 10, 10, 8, 8));
  EXPECT_TRUE(leftEdge());
  EXPECT_EQ(s().sv.i(Int::CurrentSline), 3);
  EXPECT_EQ(s().sv.i(Int::CurrentHatchPattern), 5);
  EXPECT_EQ(s().drawing.operation.suspended, 0);

  // A printer page of the screen's geometry fills at any size.
  s().render.screen.clear(kWhite);
  s().render.context.modes.deviceOutput = true;
  s().render.context.modes.printer = true;
  useOutputOfModes(s().render, s().render.context);
  s().render.device = DeviceWindow{0, 0, kSide - 1, kSide - 1, 1, 1, kSide - 1, kSide - 1, kSide - 1, 0, 0};
  drawText(s().renderer(), false, false, "!", params(kSolid, 10, 10, 7, 7));
  EXPECT_TRUE(leftEdge());
}

// A character line of n points: a pen-up start, then a path visiting distinct points.
std::string longGlyphFont(int n) {
  std::string font = "0 8 0 8 0\n  136 0\n!128 0";
  for (int i = 1; i < n; ++i) font += " " + std::to_string(i % 100) + " " + std::to_string(i / 100);
  return font + "\n";
}

TEST_F(TextDrawing, FontsLoadOnceAndMarkTheLoadedMask) {
  EXPECT_EQ(s().sv.i(Int::FontsLoaded), 0);
  drawText(s().renderer(), false, false, "!", params(kShort, 10, 10, 8, 8));
  EXPECT_EQ(s().sv.i(Int::FontsLoaded), 1 << kShort);
  EXPECT_TRUE(loadFont(s().renderer(), kSquare));
  EXPECT_EQ(s().sv.i(Int::FontsLoaded), (1 << kShort) | (1 << kSquare));
  // Loaded fonts stay: a changed file is not read again.
  fonts_.write("0.VKF", kShortFont);
  EXPECT_TRUE(loadFont(s().renderer(), kSquare));
  EXPECT_EQ(s().render.fonts.fonts[kSquare]->b1, 7);
  EXPECT_FALSE(loadFont(s().renderer(), -1));
  EXPECT_FALSE(loadFont(s().renderer(), kFontCount));
}

TEST_F(TextDrawing, AMissingFontIsInvisibleAndTriedAgainAtEveryUse) {
  const TextParams p = params(7, 20, 10, 5, 5);
  s().sv.setSw(Sw::DrawTexts, false);
  drawText(s().renderer(), false, true, "!", p);
  EXPECT_EQ(drawn().count, 0);
  EXPECT_TRUE(extents("!", p).empty());
  EXPECT_EQ(s().sv.i(Int::FontsLoaded), 0);
  fonts_.write("7.VKF", kSquareFont);
  EXPECT_FALSE(extents("!", p).empty());
  EXPECT_EQ(s().sv.i(Int::FontsLoaded), 1 << 7);
}

TEST_F(TextDrawing, AFontOfMoreThan32000PointsIsNotLoadable) {
  // The space holds one point besides the long glyph.
  fonts_.write("4.VKF", longGlyphFont(32000));
  EXPECT_FALSE(loadFont(s().renderer(), 4));
  EXPECT_EQ(s().sv.i(Int::FontsLoaded), 0);
  EXPECT_TRUE(extents("!", params(4, 0, 0, 8, 8)).empty());
  fonts_.write("4.VKF", longGlyphFont(31999));
  EXPECT_TRUE(loadFont(s().renderer(), 4));
  EXPECT_EQ(s().render.fonts.fonts[4]->points.size(), 32000u);
}

TEST_F(TextDrawing, DegenerateFontDrawsNothing) {
  fonts_.write("5.VKF", "3 3 0 5 0\n  133 2\n");
  fonts_.write("6.VKF", "0 5 4 4 0\n  133 2\n");
  for (int font : {5, 6}) {
    EXPECT_TRUE(extents(" ", params(font, 0, 0, 5, 5)).empty()) << font;
    EXPECT_TRUE(loadFont(s().renderer(), font));
  }
}

}  // namespace
}  // namespace vk
