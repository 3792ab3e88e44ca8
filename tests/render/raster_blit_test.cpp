/*
 * Checks how images are copied and scaled onto a raster. The fixture pairs a 3 by 2 image of six
 * distinct colours with a white 5 by 4 raster; a test draws, then compares the raster as letters,
 * so a wrong sample shows which source pixel was taken. Sampling goes by pixel centres, rectangles
 * leave out their right and bottom edges, and samples outside the image leave the raster as it
 * was.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "render/raster_canvas.h"
#include "tests/render/raster_art.h"

namespace vk {
namespace {

using test::kWhite;
using test::rows;

// Image pixels are 0x00RRGGBB; these four read back as the letters below.
constexpr uint32_t kA = 0x0000A0, kB = 0x0000B0, kC = 0x0000C0, kD = 0x0000D0, kE = 0x0000E0, kF = 0x0000F0;

// The constants have blue in the low byte while the raster reads back with red there, hence the
// conversion before comparing.
std::string letters(const RasterCanvas& c) {
  return test::art(c, {{platformFromRgb(kA), 'a'}, {platformFromRgb(kB), 'b'}, {platformFromRgb(kC), 'c'},
                       {platformFromRgb(kD), 'd'}, {platformFromRgb(kE), 'e'}, {platformFromRgb(kF), 'f'}});
}

class RasterBlit : public testing::Test {
 protected:
  // ab c
  // de f
  const std::vector<uint32_t> pixels_{kA, kB, kC, kD, kE, kF};
  const PixelImage image_{pixels_.data(), 3, 2, 3};
  RasterCanvas c_{5, 4, kWhite};
};

TEST_F(RasterBlit, DrawCopiesAtThePositionAndClips) {
  c_.draw(3, 1, image_);
  c_.draw(-1, -1, image_);
  EXPECT_EQ(letters(c_), rows({"ef...",
                               "...ab",
                               "...de",
                               "....."}));
}

TEST_F(RasterBlit, DrawIgnoresThePenMode) {
  c_.setPen({0xFFFFFF, 1, PenStyle::Solid, RasterOp::XorPen});
  c_.draw(0, 0, image_);
  EXPECT_EQ(letters(c_).substr(0, 3), "abc");
}

TEST_F(RasterBlit, StretchRepeatsEachSourcePixel) {
  const std::vector<uint32_t> two{kA, kB, kD, kE};
  c_.stretchDraw({0, 0, 4, 4}, {two.data(), 2, 2, 2});
  EXPECT_EQ(letters(c_), rows({"aabb.",
                               "aabb.",
                               "ddee.",
                               "ddee."}));
}

TEST_F(RasterBlit, ShrinkSamplesUnderEachPixelCentre) {
  c_.stretchDraw({0, 0, 2, 1}, image_);  // 3 columns into 2: centres at 0.75 and 2.25
  // Centres fall at 0.3, 0.9, 1.5, 2.1 and 2.7, which gives columns a a b c c; the two rows map
  // one to one.
  c_.stretchDraw({0, 2, 5, 4}, image_);  // 3 into 5
  EXPECT_EQ(letters(c_), rows({"df...",  // one row from two: the centre falls on row 1
                               ".....",
                               "aabcc",
                               "ddeff"}));
}

TEST_F(RasterBlit, CopyRectTakesPartOfTheSourceAndSkipsSamplesOutsideIt) {
  c_.copyRect({0, 0, 2, 2}, image_, {1, 0, 3, 2});
  c_.copyRect({2, 2, 5, 3}, image_, {2, 1, 5, 2});  // columns 3 and 4 of the source do not exist
  EXPECT_EQ(letters(c_), rows({"bc...",
                               "ef...",
                               "..f..",
                               "....."}));
}

TEST_F(RasterBlit, CopyWithinTheRasterReadsTheOldPixels) {
  RasterCanvas strip(5, 1, kWhite);
  const std::vector<uint32_t> five{kA, kB, kC, kD, kE};
  strip.draw(0, 0, {five.data(), 5, 1, 5});
  // Source and destination overlap. Copying left to right in place would spread the first a over
  // the strip; the second call shifts the other way, so neither fixed direction would pass both.
  strip.copyRect({1, 0, 5, 1}, strip.image(), {0, 0, 4, 1});
  EXPECT_EQ(letters(strip), "aabcd\n");
  strip.copyRect({0, 0, 4, 1}, strip.image(), {1, 0, 5, 1});
  EXPECT_EQ(letters(strip), "abcdd\n");
}

TEST_F(RasterBlit, ReversedRectanglesAreNormalisedNotMirrored) {
  c_.stretchDraw({3, 2, 0, 0}, image_);
  EXPECT_EQ(letters(c_), rows({"abc..",
                               "def..",
                               ".....",
                               "....."}));
}

TEST_F(RasterBlit, InvalidImagesAndEmptyRectanglesDrawNothing) {
  c_.draw(0, 0, {nullptr, 3, 2, 3});
  c_.draw(0, 0, {pixels_.data(), 3, 2, 2});  // stride below the width
  c_.draw(0, 0, {pixels_.data(), 0, 2, 3});
  c_.draw(0, 0, {pixels_.data(), -3, 2, 3});
  c_.stretchDraw({1, 1, 1, 4}, image_);
  c_.copyRect({0, 0, 4, 4}, image_, {2, 2, 2, 5});
  EXPECT_EQ(test::countNot(c_, kWhite), 0);
}

TEST_F(RasterBlit, HugeDestinationsStayInsideAndSampleTheImage) {
  c_.draw(INT_MAX, INT_MAX, image_);
  c_.draw(INT_MIN, INT_MIN, image_);
  EXPECT_EQ(test::countNot(c_, kWhite), 0);
  // The destination spans 2^32 - 1 pixels, more than an int can hold. Raster column 0 lies 2^31
  // pixels in, at about 1.5 of the 3 source columns.
  c_.stretchDraw({INT_MIN, INT_MIN, INT_MAX, INT_MAX}, image_);
  // The raster sits just past the middle of the destination: source column 1, row 1.
  EXPECT_EQ(letters(c_), rows({"eeeee", "eeeee", "eeeee", "eeeee"}));
  // Nothing is compared after this call: it has to cope with a source rectangle wider than an int
  // can count.
  c_.copyRect({0, 0, 5, 4}, image_, {INT_MIN, INT_MIN, INT_MAX, INT_MAX});
}

}  // namespace
}  // namespace vk
