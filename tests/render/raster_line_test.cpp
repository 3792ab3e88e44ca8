/*
 * Checks which pixels a pen leaves when it draws lines. Thin lines are compared with small
 * pictures and with onLine, a separate exact rule of one pixel per step along the longer axis, end
 * point left out. Other tests hold one raster against another: a clipped line against a window of
 * a larger raster, deferred drawing against direct drawing, a picture before and after two
 * inverting passes. Dash patterns advance one pixel per step, carry on across joined segments and
 * keep their phase when the start is clipped.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "render/raster_canvas.h"
#include "tests/render/raster_art.h"

namespace vk {
namespace {

using test::art;
using test::kBlack;
using test::kWhite;
using test::rows;

// Is (x, y) a pixel of the width-1 line from (x1, y1) to (x2, y2), end left out? Step i lies at major
// offset i and minor offset round(i * minor / major), halves away from the start.
bool onLine(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t x, int64_t y) {
  using i128 = __int128;
  // Taken in 64 bits: from INT_MIN to INT_MAX the difference is 2^32 - 1, which overflows an int.
  const int64_t dx = x2 - x1, dy = y2 - y1;
  const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  const int64_t major = xMajor ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
  const int64_t minor = xMajor ? (dy < 0 ? -dy : dy) : (dx < 0 ? -dx : dx);
  // A line of no length has no pixels, and the division below would be by zero.
  if (major == 0) return false;
  // Steps are counted in the direction of travel, so a pixel behind the start gives a negative i
  // and the end itself gives i == major; both are refused.
  const int64_t i = xMajor ? (dx < 0 ? x1 - x : x - x1) : (dy < 0 ? y1 - y : y - y1);
  if (i < 0 || i >= major) return false;
  const int64_t j = xMajor ? (dy < 0 ? y1 - y : y - y1) : (dx < 0 ? x1 - x : x - x1);
  // Adding major before dividing by twice major rounds to nearest with ties up: for (0, 0) to (4,
  // 1), step 1 gives 6 / 8 = 0 and step 2 gives 8 / 8 = 1. Because j is also counted in the
  // direction of travel, up means away from the start. The product needs 128 bits, since 2 * i *
  // minor can approach 2^65.
  return j == static_cast<int64_t>((2 * static_cast<i128>(i) * minor + major) / (2 * static_cast<i128>(major)));
}

class RasterLine : public testing::Test {
 protected:
  RasterCanvas c_{8, 3, kWhite};
};

TEST_F(RasterLine, ShallowLineStepsAtTheRoundedRows) {
  // Seven steps across and two down: the row is (4i + 7) / 14, so it becomes 1 at step 2 and 2 at
  // step 6. Column 7 is the end and stays white.
  c_.line(0, 0, 7, 2);
  EXPECT_EQ(art(c_), rows({"##......",
                           "..####..",
                           "......#."}));
}

TEST_F(RasterLine, HalvesRoundAwayFromTheStart) {
  c_.line(0, 0, 4, 1);
  c_.line(7, 2, 3, 1);
  // Forwards the tie at step 2 moves down; backwards from (7, 2) it moves up.
  EXPECT_EQ(art(c_), rows({"##......",
                           "..####..",
                           "......##"}));
}

TEST(RasterLineShape, SteepLineLeavesOutItsLastRow) {
  RasterCanvas c(3, 6, kWhite);
  c.line(0, 0, 2, 5);
  EXPECT_EQ(art(c), rows({"#..",
                          "#..",
                          ".#.",
                          ".#.",
                          "..#",
                          "..."}));
}

struct DirectionCase {
  const char* name;
  int dx, dy;
};

const DirectionCase kDirections[] = {
    {"East", 5, 0},       {"West", -5, 0},       {"South", 0, 5},        {"North", 0, -5},
    {"SouthEast", 4, 4},  {"NorthWest", -4, -4}, {"NorthEast", 4, -4},   {"SouthWest", -4, 4},
    {"Shallow", 5, 2},    {"ShallowBack", -5, -2}, {"Steep", 1, 5},      {"SteepBack", -1, -5},
    {"OneStep", 1, 0},    {"KnightMove", 2, -1},
};

class RasterLineDirections : public testing::TestWithParam<DirectionCase> {};

// Checks the ends and the count first, then compares the whole raster with onLine, so stray pixels
// away from the line fail as well.
TEST_P(RasterLineDirections, DrawsStartLeavesOutEndOnePixelPerMajorStep) {
  const DirectionCase& d = GetParam();
  RasterCanvas c(13, 13, kWhite);
  c.moveTo(6, 6);
  c.lineTo(6 + d.dx, 6 + d.dy);
  EXPECT_EQ(c.pixel(6, 6), kBlack);
  EXPECT_EQ(c.pixel(6 + d.dx, 6 + d.dy), kWhite);
  EXPECT_EQ(test::countNot(c, kWhite), std::max(std::abs(d.dx), std::abs(d.dy)));
  for (int y = 0; y < 13; ++y) {
    for (int x = 0; x < 13; ++x) {
      EXPECT_EQ(c.pixel(x, y) == kBlack, onLine(6, 6, 6 + d.dx, 6 + d.dy, x, y)) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Raster, RasterLineDirections, testing::ValuesIn(kDirections),
                         [](const testing::TestParamInfo<DirectionCase>& info) { return std::string(info.param.name); });

TEST_F(RasterLine, ZeroLengthDrawsNothingAtAnyWidth) {
  c_.line(3, 1, 3, 1);
  c_.setPen({kBlack, 4, PenStyle::Solid, RasterOp::CopyPen});
  c_.line(3, 1, 3, 1);
  EXPECT_EQ(test::countNot(c_, kWhite), 0);
}

TEST_F(RasterLine, LineToContinuesFromTheEndPointSoAPathHasNoGapsOrOverlaps) {
  // XOR makes an overlap visible: white becomes 0xFF00FF once, and white again if a pixel is hit
  // twice.
  c_.setPen({0x00FF00, 1, PenStyle::Solid, RasterOp::XorPen});
  c_.moveTo(0, 0);
  c_.lineTo(4, 0);
  c_.lineTo(4, 2);
  c_.lineTo(7, 2);
  c_.lineTo(7, 0);
  // Each vertex is drawn once, by the segment it starts: no pixel was inverted twice.
  EXPECT_EQ(art(c_, {{0xFF00FF, '*'}}), rows({"*****...",
                                             "....*..*",
                                             "....****"}));
}

TEST_F(RasterLine, PolylineLeavesTheCurrentPositionAlone) {
  c_.moveTo(0, 2);
  const PixelPoint path[] = {{0, 0}, {3, 0}};
  // If polyline moved the position to (3, 0), the next lineTo would start there instead of at (0,
  // 2).
  c_.polyline(path);
  c_.lineTo(2, 2);
  EXPECT_EQ(art(c_), rows({"###.....",
                           "........",
                           "##......"}));
}

// Clipping must keep exactly the pixels of the unclipped line: compare with a raster large enough to hold
// every line whole, shifted so the small raster is a window of it.
class RasterLineClipping : public testing::TestWithParam<Pen> {};

TEST_P(RasterLineClipping, KeepsThePixelsOfTheUnclippedLine) {
  // Coordinates from -50 to 70 land at 10 to 130 after the shift, inside the 141 by 134 raster
  // even with half the widest pen added, so the larger raster clips nothing.
  constexpr int kW = 21, kH = 14, kShift = 60;
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(-50, 70);
  for (int round = 0; round < 300; ++round) {
    const int x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
    RasterCanvas small(kW, kH, kWhite), big(kW + 2 * kShift, kH + 2 * kShift, kWhite);
    small.setPen(GetParam());
    big.setPen(GetParam());
    small.line(x1, y1, x2, y2);
    big.line(x1 + kShift, y1 + kShift, x2 + kShift, y2 + kShift);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        ASSERT_EQ(small.pixel(x, y), big.pixel(x + kShift, y + kShift))
            << "line " << x1 << "," << y1 << " " << x2 << "," << y2 << " at " << x << "," << y;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Raster, RasterLineClipping,
                         testing::Values(Pen{kBlack, 1, PenStyle::Solid, RasterOp::CopyPen},
                                         Pen{0x00FF00, 1, PenStyle::Solid, RasterOp::NotXorPen},
                                         Pen{kBlack, 1, PenStyle::DashDot, RasterOp::CopyPen},
                                         Pen{kBlack, 4, PenStyle::Solid, RasterOp::CopyPen},
                                         Pen{kBlack, 5, PenStyle::Solid, RasterOp::XorPen}),
                         [](const testing::TestParamInfo<Pen>& info) {
                           return "Width" + std::to_string(info.param.width) + "Style" +
                                  std::to_string(static_cast<int>(info.param.style)) + "Op" +
                                  std::to_string(static_cast<int>(info.param.mode));
                         });

// At this size a larger raster to compare with could not be allocated, so onLine gives the
// expected pixels. The cases cover spans of 2^32 - 1 along one or both axes, a line wholly
// outside, and lines that start or end near the raster.
TEST(RasterLineHugeCoordinates, MatchTheExactLineInsideTheRaster) {
  constexpr int kW = 9, kH = 7;
  struct Case {
    int x1, y1, x2, y2;
  } const cases[] = {
      {INT_MIN, 3, INT_MAX, 3},           {5, INT_MAX, 5, INT_MIN},
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {INT_MAX, INT_MIN, INT_MIN, INT_MAX},
      {-1000000007, -999999991, 1000000009, 1000000003},
      {INT_MIN, 0, INT_MAX, 6},           {3, INT_MIN, 4, INT_MAX},
      {INT_MAX, INT_MAX, INT_MAX - 5, INT_MAX},  // entirely outside
      {-2, -2, INT_MAX, 3},               {kW - 1, kH - 1, INT_MIN, INT_MIN + 12345},
  };
  for (const Case& k : cases) {
    RasterCanvas c(kW, kH, kWhite);
    c.line(k.x1, k.y1, k.x2, k.y2);
    int drawn = 0;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const bool want = onLine(k.x1, k.y1, k.x2, k.y2, x, y);
        drawn += want;
        EXPECT_EQ(c.pixel(x, y) == kBlack, want) << k.x1 << "," << k.y1 << " " << k.x2 << "," << k.y2
                                                 << " at " << x << "," << y;
      }
    }
    // This line crosses the raster from side to side, so its count is known without relying on
    // onLine: 9 pixels.
    if (k.y1 == 3 && k.y2 == 3) {
      EXPECT_EQ(drawn, kW);
    }
  }
}

TEST(RasterLineHugeCoordinates, WidePensStayInside) {
  RasterCanvas c(9, 7, kWhite);
  c.setPen({kBlack, 3, PenStyle::Solid, RasterOp::CopyPen});
  c.line(INT_MIN, 3, INT_MAX, 3);
  EXPECT_EQ(art(c), rows({".........",
                          ".........",
                          "#########",
                          "#########",
                          "#########",
                          ".........",
                          "........."}));
  c.line(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  c.line(INT_MAX, INT_MIN, INT_MIN, INT_MAX);
}

struct StyleCase {
  const char* name;
  PenStyle style;
  const char* pixels;  // the first 30 pixels of a line from x = 0
};

// Counted from the line start, a dash is 18 on and 6 off, a dot 3 on and 3 off, dash-dot 9, 6, 3,
// 6 and dash-dot-dot 9, 3, 3, 3, 3, 3. After 24 steps these four are back at their beginning, so
// 30 pixels also show the start of the repeat.
const StyleCase kStyles[] = {
    {"Solid", PenStyle::Solid, "##############################"},
    {"Dash", PenStyle::Dash, "##################......######"},
    {"Dot", PenStyle::Dot, "###...###...###...###...###..."},
    {"DashDot", PenStyle::DashDot, "#########......###......######"},
    {"DashDotDot", PenStyle::DashDotDot, "#########...###...###...######"},
    {"Clear", PenStyle::Clear, ".............................."},
};

class RasterPenStyle : public testing::TestWithParam<StyleCase> {
 protected:
  std::string row(const RasterCanvas& c, int y) {
    std::string s;
    for (int x = 0; x < c.width(); ++x) s += c.pixel(x, y) == kBlack ? '#' : '.';
    return s;
  }
  void setStyle(RasterCanvas& c, int width = 1) { c.setPen({kBlack, width, GetParam().style, RasterOp::CopyPen}); }
};

TEST_P(RasterPenStyle, PatternStartsAtTheLineStart) {
  RasterCanvas c(30, 1, kWhite);
  setStyle(c);
  c.line(0, 0, 30, 0);
  EXPECT_EQ(row(c, 0), GetParam().pixels);
}

TEST_P(RasterPenStyle, PatternRunsOnAcrossLineToAndRestartsAtMoveTo) {
  RasterCanvas c(30, 2, kWhite);
  setStyle(c);
  c.moveTo(0, 0);
  // Segments of 7 steps do not line up with runs of 3, so a pattern restarted at a joint would
  // show.
  for (int x = 7; x <= 28; x += 7) c.lineTo(x, 0);
  c.lineTo(30, 0);
  // Column 30 is just outside the raster: step 0 is clipped but still uses up the first pattern
  // pixel.
  c.moveTo(30, 1);  // backwards: the pattern starts at the right
  c.lineTo(0, 1);
  EXPECT_EQ(row(c, 0), GetParam().pixels);
  const std::string forward = GetParam().pixels;
  // Column 0 is the end of the line and stays blank, so the loop starts at 1. Column 29 takes
  // pattern pixel 1, and column 1 takes pixel 29.
  std::string backward(30, '.');
  for (int x = 1; x < 30; ++x) backward[x] = forward[30 - x];  // step i lies at x = 30 - i
  EXPECT_EQ(row(c, 1), backward);
}

TEST_P(RasterPenStyle, ClippingKeepsThePatternPhase) {
  RasterCanvas c(20, 1, kWhite);
  setStyle(c);
  c.line(-10, 0, 20, 0);
  // Ten steps are cut off on the left, so column 0 shows pattern pixel 10. For Dot that is an off
  // pixel, and the next run begins at column 2.
  EXPECT_EQ(row(c, 0), std::string(GetParam().pixels).substr(10, 20));
}

TEST_P(RasterPenStyle, WiderPensDrawSolidExceptClear) {
  RasterCanvas c(30, 5, kWhite);
  setStyle(c, 2);
  c.line(3, 2, 27, 2);
  const bool clear = GetParam().style == PenStyle::Clear;
  EXPECT_EQ(row(c, 1).substr(3, 24), std::string(24, clear ? '.' : '#'));
}

INSTANTIATE_TEST_SUITE_P(Raster, RasterPenStyle, testing::ValuesIn(kStyles),
                         [](const testing::TestParamInfo<StyleCase>& info) { return std::string(info.param.name); });

TEST(RasterPenStyleCorners, PolylinePatternTurnsTheCorner) {
  RasterCanvas c(12, 6, kWhite);
  c.setPen({kBlack, 1, PenStyle::Dot, RasterOp::CopyPen});
  const PixelPoint path[] = {{0, 0}, {10, 0}, {10, 6}};
  c.polyline(path);
  // Ten pixels along the top (3 on, 3 off, 3 on, 1 off); the off run ends two pixels down the side.
  EXPECT_EQ(art(c), rows({"###...###...",
                          "............",
                          "..........#.",
                          "..........#.",
                          "..........#.",
                          "............"}));
}

class RasterWideLine : public testing::Test {
 protected:
  RasterCanvas c_{12, 7, kWhite};
  void width(int w) { c_.setPen({kBlack, w, PenStyle::Solid, RasterOp::CopyPen}); }
};

// The round ends are centred on both end points, so column 9 is covered and the stroke reaches one
// pixel further, to columns 1 and 10. A line one pixel wide would leave out column 9.
TEST_F(RasterWideLine, OddWidthIsCentredWithRoundEnds) {
  width(3);
  c_.line(2, 3, 9, 3);
  EXPECT_EQ(art(c_), rows({"............",
                           "............",
                           ".##########.",
                           ".##########.",
                           ".##########.",
                           "............",
                           "............"}));
}

TEST_F(RasterWideLine, EvenWidthCoversExactlyThatManyRows) {
  // An even width has no middle row, so the centre line moves by half a pixel and the stroke
  // covers rows 2 and 3 fully instead of spreading over three.
  width(2);
  c_.line(2, 3, 9, 3);  // runs from (1.5, 2.5) to (8.5, 2.5)
  EXPECT_EQ(art(c_), rows({"............",
                           "............",
                           ".#########..",
                           ".#########..",
                           "............",
                           "............",
                           "............"}));
}

TEST_F(RasterWideLine, WidthFiveShowsTheRoundCaps) {
  width(5);
  c_.line(3, 3, 8, 3);
  EXPECT_EQ(art(c_), rows({"............",
                           "..########..",
                           ".##########.",
                           ".##########.",
                           ".##########.",
                           "..########..",
                           "............"}));
}

TEST_F(RasterWideLine, WidthZeroAndNegativeDrawOnePixelWide) {
  for (int w : {0, -7}) {
    c_.clear(kWhite);
    width(w);
    c_.line(2, 3, 9, 3);
    EXPECT_EQ(test::countNot(c_, kWhite), 7) << w;
  }
}

// For these operations a stroke is its own inverse: a pixel is XORed with a constant, inverted, or
// both. Such changes give the same result in whatever order they are applied, so the second pass
// can repeat the shapes in the same order although they overlap. Fills must go through the pen's
// operation too, or the brush colour would remain.
TEST(RasterXor, DrawingEverythingTwiceRestoresThePicture) {
  for (RasterOp op : {RasterOp::XorPen, RasterOp::NotXorPen, RasterOp::Not}) {
    RasterCanvas c(40, 30, kWhite);
    std::mt19937 rng(11);
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) c.setPixel(x, y, rng() & 0xFFFFFF);
    }
    const RasterCanvas before = c;
    std::uniform_int_distribution<int> coord(-20, 60), width(0, 6), style(0, 4);
    for (int pass = 0; pass < 2; ++pass) {
      // Seeded afresh for both passes so that they draw the same 150 shapes.
      std::mt19937 shapes(5);
      for (int k = 0; k < 150; ++k) {
        const auto colour = static_cast<PlatformColour>(shapes() & 0xFFFFFF);
        c.setPen({colour, width(shapes), static_cast<PenStyle>(style(shapes)), op});
        c.setBrush({static_cast<PlatformColour>(shapes() & 0xFFFFFF), BrushStyle::Solid});
        const int x1 = coord(shapes), y1 = coord(shapes), x2 = coord(shapes), y2 = coord(shapes);
        switch (k % 4) {
          case 0: c.line(x1, y1, x2, y2); break;
          case 1: c.rectangle(x1, y1, x2, y2); break;
          case 2: c.ellipse(x1, y1, x2, y2); break;
          default: {
            const PixelPoint tri[] = {{x1, y1}, {x2, y2}, {x1, y2}};
            c.polygon(tri);
          }
        }
      }
      if (pass == 0) {
        // Without this check, a raster that drew nothing would pass.
        EXPECT_FALSE(test::samePixels(c, before));
      }
    }
    EXPECT_TRUE(test::samePixels(c, before)) << static_cast<int>(op);
  }
}


// Deferred lines must land exactly as if drawn one by one: overlapping lines of several colours and raster
// operations, lines across band edges and beyond the raster, styled and wide pens and other operations in
// between (which write the queue out), and pixels read back in the middle.
TEST(RasterDeferredLines, GiveThePixelsOfDrawingOneByOne) {
  constexpr int kW = 300, kH = 700;  // bands of a few hundred rows, so that lines cross band edges
  RasterCanvas direct(kW, kH, 0x808080), deferred(kW, kH, 0x808080);
  deferred.setDeferLines(true);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> x(-40, kW + 40), y(-40, kH + 40), pick(0, 99);
  // A copy drawn over an XOR gives another result than the reverse order, so overlapping lines
  // reveal a queue that is written out of order.
  const RasterOp ops[] = {RasterOp::CopyPen, RasterOp::XorPen, RasterOp::NotXorPen, RasterOp::MaskPen};
  const PlatformColour colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x123456, 0xFFFFFF};
  for (int i = 0; i < 20000; ++i) {
    // Of the 100 values, 0 to 2 dash the line, 3 widens it, 4 draws a rectangle, 5 sets a pixel
    // and 6 reads back after a thin line; the remaining 93 let thin solid lines pile up in the
    // queue.
    const int what = pick(rng);
    Pen pen = direct.pen();
    pen.colour = colours[pick(rng) % 5];
    pen.mode = ops[pick(rng) % 4];
    pen.style = what < 3 ? PenStyle::Dash : PenStyle::Solid;
    pen.width = what == 3 ? 3 : 1;
    const int x1 = x(rng), y1 = y(rng), x2 = x(rng), y2 = y(rng);
    for (RasterCanvas* c : {&direct, &deferred}) {
      c->setPen(pen);
      if (what == 4) {
        c->rectangle(x1, y1, x2, y2);
      } else if (what == 5) {
        c->setPixel(x1, y1, 0x00FFFF);
      } else {
        c->line(x1, y1, x2, y2);
      }
    }
    if (what == 6) {
      // Reading has to take account of lines still waiting. The point may lie up to 40 pixels
      // outside the raster, where both must still agree.
      ASSERT_EQ(deferred.pixel(x1, y1), direct.pixel(x1, y1)) << "line " << i;
    }
  }
  EXPECT_TRUE(test::samePixels(direct, deferred));
  deferred.setDeferLines(false);
  EXPECT_FALSE(deferred.defersLines());
  EXPECT_TRUE(test::samePixels(direct, deferred));
}

}  // namespace
}  // namespace vk
