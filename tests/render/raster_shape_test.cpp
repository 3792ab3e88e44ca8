/*
 * Checks which pixels the outline of a rectangle, ellipse or polygon takes and which the brush
 * fills. Boxes are half-open, so the right and bottom coordinates lie just outside the shape, and
 * a wider pen grows inwards. Polygons are filled by the even-odd rule, with the outline drawn over
 * the fill along the vertices. Black pen, green brush and white ground keep the three apart in a
 * picture. The last tests use random and extreme coordinates and check for agreement with a larger
 * raster or for valid pixels.
 */
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "render/raster_canvas.h"
#include "tests/render/raster_art.h"

namespace vk {
namespace {

using test::art;
using test::kBlack;
using test::kWhite;
using test::rows;

constexpr PlatformColour kGreen = 0x00FF00;

class RasterShape : public testing::Test {
 protected:
  // Only the brush is set; the black pen, one pixel wide, in the first tests is the one a new
  // raster starts with.
  RasterShape() { c_.setBrush({kGreen, BrushStyle::Solid}); }
  void pen(int width, PenStyle style = PenStyle::Solid) {
    c_.setPen({kBlack, width, style, RasterOp::CopyPen});
  }
  std::string picture() { return art(c_, {{kGreen, 'o'}}); }
  RasterCanvas c_{10, 7, kWhite};
};

TEST_F(RasterShape, RectangleOutlinesTheHalfOpenBoxAndFillsInside) {
  // Columns 1 to 6 and rows 1 to 4 belong to the box; the outline takes its border and the brush
  // columns 2 to 5 of rows 2 and 3.
  c_.rectangle(1, 1, 7, 5);
  EXPECT_EQ(picture(), rows({"..........",
                             ".######...",
                             ".#oooo#...",
                             ".#oooo#...",
                             ".######...",
                             "..........",
                             ".........."}));
}

TEST_F(RasterShape, RectangleCornersInAnyOrderGiveTheSameBox) {
  c_.rectangle(1, 1, 7, 5);
  const std::string want = picture();
  for (auto [x1, y1, x2, y2] : {std::array{7, 5, 1, 1}, std::array{1, 5, 7, 1}, std::array{7, 1, 1, 5}}) {
    c_.clear(kWhite);
    c_.rectangle(x1, y1, x2, y2);
    EXPECT_EQ(picture(), want) << x1 << "," << y1 << " " << x2 << "," << y2;
  }
}

TEST_F(RasterShape, WidePenRingLiesInsideTheBox) {
  pen(2);
  c_.rectangle(0, 0, 9, 7);
  EXPECT_EQ(picture(), rows({"#########.",
                             "#########.",
                             "##ooooo##.",
                             "##ooooo##.",
                             "##ooooo##.",
                             "#########.",
                             "#########."}));
}

TEST_F(RasterShape, ClearPenLetsTheBrushFillTheWholeBoxAndClearBrushLeavesItHollow) {
  // With no outline to make room for, the brush gets the whole box: columns 1 to 3 of rows 1 and
  // 2.
  pen(1, PenStyle::Clear);
  c_.rectangle(1, 1, 4, 3);
  pen(1);
  c_.setBrush({kGreen, BrushStyle::Clear});
  c_.rectangle(5, 1, 9, 5);
  EXPECT_EQ(picture(), rows({"..........",
                             ".ooo.####.",
                             ".ooo.#..#.",
                             ".....#..#.",
                             ".....####.",
                             "..........",
                             ".........."}));
}

TEST_F(RasterShape, DottedRectangleRunsThePatternRoundTheOutline) {
  // The pattern runs clockwise from the top left corner for 22 steps. Step 7 is the top right
  // corner, step 11 the bottom right, step 18 the bottom left, and step 21, just below the start,
  // is off. Off pixels show the background, not the brush.
  pen(1, PenStyle::Dot);
  c_.rectangle(0, 0, 8, 5);
  // Seven steps along each long side and four down each short one, on 3, off 3 all the way round.
  EXPECT_EQ(picture(), rows({"###...##..",
                             ".oooooo#..",
                             "#oooooo...",
                             "#oooooo...",
                             "#...###...",
                             "..........",
                             ".........."}));
}

TEST_F(RasterShape, ThinAndEmptyBoxes) {
  c_.rectangle(1, 1, 1, 5);  // no columns
  c_.rectangle(2, 3, 6, 3);  // no rows
  c_.ellipse(4, 4, 4, 6);
  EXPECT_EQ(test::countNot(c_, kWhite), 0);
  c_.rectangle(1, 1, 2, 5);  // one column: all outline
  pen(1, PenStyle::Dash);
  c_.rectangle(3, 2, 8, 3);  // one row, styled: drawn solid
  EXPECT_EQ(picture(), rows({"..........",
                             ".#........",
                             ".#.#####..",
                             ".#........",
                             ".#........",
                             "..........",
                             ".........."}));
}

TEST_F(RasterShape, EllipseIsInscribedInTheBox) {
  RasterCanvas c(9, 9, kWhite);
  c.setBrush({kGreen, BrushStyle::Solid});
  c.ellipse(0, 0, 9, 9);
  EXPECT_EQ(art(c, {{kGreen, 'o'}}), rows({"..#####..",
                                           ".##ooo##.",
                                           "##ooooo##",
                                           "#ooooooo#",
                                           "#ooooooo#",
                                           "#ooooooo#",
                                           "##ooooo##",
                                           ".##ooo##.",
                                           "..#####.."}));
}

TEST_F(RasterShape, WidePenEllipseRing) {
  RasterCanvas c(12, 7, kWhite);
  c.setBrush({kGreen, BrushStyle::Solid});
  c.setPen({kBlack, 2, PenStyle::Solid, RasterOp::CopyPen});
  c.ellipse(0, 0, 12, 7);
  EXPECT_EQ(art(c, {{kGreen, 'o'}}), rows({"...######...",
                                           ".##########.",
                                           "###oooooo###",
                                           "##oooooooo##",
                                           "###oooooo###",
                                           ".##########.",
                                           "...######..."}));
}

TEST_F(RasterShape, EllipseIsSymmetricAndMatchesItsMirror) {
  RasterCanvas c(31, 17, kWhite);
  c.setBrush({kGreen, BrushStyle::Solid});
  // The box covers columns 2 to 28 and rows 1 to 15, so it is centred on (15, 8). This is why the
  // mirrors of x and y are 30 - x and 16 - y.
  c.ellipse(2, 1, 29, 16);
  for (int y = 0; y < 17; ++y) {
    for (int x = 0; x < 31; ++x) {
      ASSERT_EQ(c.pixel(x, y), c.pixel(30 - x, y)) << x << "," << y;
      ASSERT_EQ(c.pixel(x, y), c.pixel(x, 16 - y)) << x << "," << y;
    }
  }
}

TEST_F(RasterShape, PolygonFillsByTheTopLeftRuleAndTheOutlineClosesIt) {
  const PixelPoint square[] = {{1, 1}, {5, 1}, {5, 5}, {1, 5}};
  // Without an outline the bare fill shows: a 4 by 4 block, since pixels on the right and bottom
  // edges, x = 5 and y = 5, are left out.
  pen(1, PenStyle::Clear);
  c_.polygon(square);
  EXPECT_EQ(test::countNot(c_, kWhite), 16);  // columns and rows 1..4
  EXPECT_EQ(c_.pixel(1, 1), kGreen);
  EXPECT_EQ(c_.pixel(5, 1), kWhite);
  c_.clear(kWhite);
  pen(1);
  // The slanted side from (6, 1) to (1, 5), drawn over the fill, takes (5, 2), (4, 3), (3, 3) and
  // (2, 4) after its start. The side from the last point back to the first is not in the list;
  // polygon adds it, and that side sets (1, 5).
  const PixelPoint triangle[] = {{1, 1}, {6, 1}, {1, 5}};
  c_.polygon(triangle);
  EXPECT_EQ(picture(), rows({"..........",
                             ".######...",
                             ".#ooo#....",
                             ".#o##.....",
                             ".##.......",
                             ".#........",
                             ".........."}));
}

TEST_F(RasterShape, PolygonUsesTheEvenOddRule) {
  RasterCanvas c(11, 11, kWhite);
  c.setBrush({kGreen, BrushStyle::Solid});
  c.setPen({kBlack, 1, PenStyle::Clear, RasterOp::CopyPen});
  // Two squares traced in one path: the overlap is inside twice, so it stays empty.
  const PixelPoint path[] = {{1, 1}, {7, 1}, {7, 7}, {4, 7}, {4, 4}, {10, 4}, {10, 10}, {1, 10}};
  // On row 5 the path is crossed at x = 1, 4, 7 and 10. Filling between successive pairs gives 1
  // to 3 and 7 to 9 and skips 4 to 6. On row 8 the crossings are 1 and 10, so the fill is
  // unbroken.
  c.polygon(path);
  EXPECT_EQ(art(c, {{kGreen, 'o'}}), rows({"...........",
                                           ".oooooo....",
                                           ".oooooo....",
                                           ".oooooo....",
                                           ".ooo...ooo.",
                                           ".ooo...ooo.",
                                           ".ooo...ooo.",
                                           ".ooooooooo.",
                                           ".ooooooooo.",
                                           ".ooooooooo.",
                                           "..........."}));
  EXPECT_EQ(c.pixel(5, 5), kWhite);   // inside both squares
  EXPECT_EQ(c.pixel(2, 2), kGreen);   // inside one
  EXPECT_EQ(c.pixel(8, 8), kGreen);
  EXPECT_EQ(c.pixel(8, 2), kWhite);   // inside neither
}

TEST_F(RasterShape, PolygonDegenerateInputs) {
  pen(1);
  c_.polygon({});
  const PixelPoint one[] = {{3, 3}};
  c_.polygon(one);
  EXPECT_EQ(test::countNot(c_, kWhite), 0);
  const PixelPoint two[] = {{1, 1}, {5, 1}};  // out and back: the outline covers 1..5, nothing filled
  // The way out draws columns 1 to 4 and the closing side draws 5 back to 2, since a side leaves
  // out its end.
  c_.polygon(two);
  EXPECT_EQ(picture(), rows({"..........",
                             ".#####....",
                             "..........",
                             "..........",
                             "..........",
                             "..........",
                             ".........."}));
  c_.clear(kWhite);
  const PixelPoint flat[] = {{1, 2}, {4, 2}, {8, 2}};  // no area
  pen(1, PenStyle::Clear);
  c_.polygon(flat);
  EXPECT_EQ(test::countNot(c_, kWhite), 0);
}

TEST_F(RasterShape, PolygonPointsAfterTheLimitAreIgnored) {
  pen(1, PenStyle::Clear);
  std::vector<PixelPoint> points;
  for (int i = 0; i < Canvas::kMaxPolygonPoints; ++i) points.push_back({1 + (i * 4) / 255, i < 128 ? 1 : 5});
  // Copied before the two extra points are added, so it holds exactly the limit.
  const std::vector<PixelPoint> limited = points;
  points.push_back({9, 6});  // would change the shape if it counted
  points.push_back({0, 6});
  c_.polygon(points);
  const std::string withExtra = picture();
  c_.clear(kWhite);
  c_.polygon(limited);
  EXPECT_EQ(picture(), withExtra);
}

TEST_F(RasterShape, HugeShapesCoverTheRasterWithoutOverflow) {
  pen(1, PenStyle::Clear);
  // The sides span 2^32 - 1, so differences of coordinates do not fit in an int. The raster lies
  // near the middle of the shape and must come out wholly green.
  const PixelPoint huge[] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}};
  c_.polygon(huge);
  EXPECT_EQ(test::countNot(c_, kGreen), 0);
  c_.clear(kWhite);
  c_.rectangle(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  EXPECT_EQ(test::countNot(c_, kGreen), 0);
  c_.clear(kWhite);
  c_.ellipse(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  EXPECT_EQ(test::countNot(c_, kGreen), 0);
  c_.clear(kWhite);
  pen(3);
  // The shapes from here on have no expected picture: the triangle has corners at the int limits
  // and the other two lie off the raster, so the calls just have to return.
  const PixelPoint outside[] = {{INT_MIN, INT_MIN}, {-5, INT_MAX}, {INT_MAX, 3000000}};
  c_.polygon(outside);
  c_.ellipse(INT_MAX - 10, 0, INT_MAX, 5);
  c_.rectangle(-100, -100, -1, -1);
}

// Shapes that cross the edges must show the same pixels as on a raster large enough to hold them whole.
TEST(RasterShapeClipping, MatchesTheUnclippedShape) {
  // Shifted coordinates run from 10 to 125, so the 137 by 132 raster holds the shapes whole,
  // including half of a pen 5 wide.
  constexpr int kW = 17, kH = 12, kShift = 60;
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> coord(-50, 65);
  for (int round = 0; round < 240; ++round) {
    RasterCanvas small(kW, kH, kWhite), big(kW + 2 * kShift, kH + 2 * kShift, kWhite);
    // Width and shape both follow round % 3: rectangles get width 1, ellipses 3 and polygons 5.
    // Round 4, for example, is an ellipse of width 3 with style 4.
    const Pen pen{kBlack, 1 + round % 3 * 2, static_cast<PenStyle>(round % 6), RasterOp::CopyPen};
    int p[8];
    for (int& v : p) v = coord(rng);
    for (RasterCanvas* c : {&small, &big}) {
      const int d = c == &big ? kShift : 0;
      c->setPen(pen);
      c->setBrush({kGreen, BrushStyle::Solid});
      switch (round % 3) {
        case 0: c->rectangle(p[0] + d, p[1] + d, p[2] + d, p[3] + d); break;
        case 1: c->ellipse(p[0] + d, p[1] + d, p[2] + d, p[3] + d); break;
        default: {
          const PixelPoint pts[] = {{p[0] + d, p[1] + d}, {p[2] + d, p[3] + d}, {p[4] + d, p[5] + d},
                                    {p[6] + d, p[7] + d}};
          c->polygon(pts);
        }
      }
    }
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        ASSERT_EQ(small.pixel(x, y), big.pixel(x + kShift, y + kShift)) << "round " << round << " at " << x << "," << y;
      }
    }
  }
}

TEST(RasterBounds, RandomExtremeOperationsStayInsideTheRaster) {
  // The sanitizer build turns any stray write into a failure; here every pixel must also stay a colour.
  const int extremes[] = {INT_MIN, INT_MIN + 1, -65536, -1, 0, 1, 6, 7, 8, 65536, INT_MAX - 1, INT_MAX};
  std::mt19937 rng(3);
  // About half the values come from the list of limits, the rest from -6 to 13, around the 7 by 5
  // raster. The cast comes before the subtraction because rng() is unsigned and 0 - 6 would wrap.
  auto pick = [&] { return rng() % 2 ? extremes[rng() % std::size(extremes)] : static_cast<int>(rng() % 20) - 6; };
  RasterCanvas c(7, 5, kWhite);
  const std::vector<uint32_t> picture(35, 0x123456);
  const PixelImage image{picture.data(), 7, 5, 7};
  for (int k = 0; k < 3000; ++k) {
    // Colours keep their upper bits here, so the raster has to drop them for the check at the end
    // to hold. The width runs from -1 to 7.
    c.setPen({static_cast<PlatformColour>(rng()), static_cast<int>(rng() % 9) - 1,
              static_cast<PenStyle>(rng() % 6), rasterOpFromCode(static_cast<int>(rng() % 17))});
    c.setBrush({static_cast<PlatformColour>(rng()), static_cast<BrushStyle>(rng() % 2)});
    const int a = pick(), b = pick(), x = pick(), y = pick();
    switch (k % 7) {
      case 0: c.line(a, b, x, y); break;
      case 1: c.rectangle(a, b, x, y); break;
      case 2: c.ellipse(a, b, x, y); break;
      case 3: {
        const PixelPoint pts[] = {{a, b}, {x, y}, {pick(), pick()}, {pick(), pick()}};
        c.polygon(pts);
        break;
      }
      case 4: c.stretchDraw({a, b, x, y}, image); break;
      case 5: c.copyRect({a, b, x, y}, c.image(), {pick(), pick(), pick(), pick()}); break;
      default: c.draw(a, b, image); c.setPixel(x, y, 0); break;
    }
  }
  // The 35 pixels of the raster must have a clear upper byte, which an unmasked colour or an
  // inverting operation could otherwise set.
  for (int i = 0; i < 35; ++i) EXPECT_EQ(c.rgbPixels()[i] & 0xFF000000u, 0u);
}

}  // namespace
}  // namespace vk
