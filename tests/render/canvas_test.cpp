/*
 * Checks the colour and raster-operation rules of the canvas against RasterCanvas, which keeps its
 * pixels in memory. Colours cross the Canvas interface as platform values with red in the low
 * byte, while the raster stores red in the high byte, so the tests look at both sides of that
 * swap. The sixteen operations run from a table: a case sets pen and brush, draws single pixels
 * through the interface and compares them with a plain bit formula.
 */
#include "render/canvas.h"

#include <gtest/gtest.h>

#include <string>

#include "render/raster_canvas.h"

namespace vk {
namespace {

TEST(CanvasColour, PlatformValuesSwapRedAndBlue) {
  EXPECT_EQ(rgbFromPlatform(0x0000FF), 0xFF0000u);  // red
  EXPECT_EQ(rgbFromPlatform(0xFF0000), 0x0000FFu);  // blue
  EXPECT_EQ(rgbFromPlatform(0x00FF00), 0x00FF00u);
  // Three different bytes show that the outer two change places and the middle one stays. Swapping
  // twice gives the input back.
  EXPECT_EQ(rgbFromPlatform(0x123456), 0x563412u);
  EXPECT_EQ(platformFromRgb(rgbFromPlatform(0x123456)), 0x123456u);
  // A system-colour value never leaks its flag byte into the raster.
  EXPECT_EQ(rgbFromPlatform(0x8000000F), 0x0F0000u);
}

TEST(CanvasColour, RasterStoresRgbAndAnswersPlatformValues) {
  RasterCanvas c(2, 1, 0x000000);
  c.setPixel(0, 0, 0x0000FF);
  EXPECT_EQ(c.rgbPixels()[0], 0xFF0000u);
  EXPECT_EQ(c.pixel(0, 0), 0x0000FFu);
  // The top byte is no part of the colour and is gone when the pixel is read back.
  c.setPixel(1, 0, 0xFF123456);
  EXPECT_EQ(c.pixel(1, 0), 0x123456u);
}

TEST(CanvasRasterOp, CodesOutsideTheRangeCopy) {
  EXPECT_EQ(rasterOpFromCode(1), RasterOp::Black);
  EXPECT_EQ(rasterOpFromCode(7), RasterOp::XorPen);
  EXPECT_EQ(rasterOpFromCode(10), RasterOp::NotXorPen);
  EXPECT_EQ(rasterOpFromCode(16), RasterOp::White);
  // Valid codes run from 1 to 16, so 0 and 17 are the nearest values on either side that fall back
  // to CopyPen.
  EXPECT_EQ(rasterOpFromCode(0), RasterOp::CopyPen);
  EXPECT_EQ(rasterOpFromCode(17), RasterOp::CopyPen);
  EXPECT_EQ(rasterOpFromCode(-13), RasterOp::CopyPen);
}

// Every operation through the canvas interface, on a pixel and a pen that differ in every bit pattern.
struct OpCase {
  const char* name;
  RasterOp op;
  uint32_t (*expected)(uint32_t d, uint32_t p);
};

// The bytes F0 and 3C alone hold all four pairings of a pixel bit with a pen bit, so no two
// operations give the same result. XorPen, for example, gives 0xCC96AF.
constexpr uint32_t kD = 0xF0CC0A, kP = 0x3C5AA5, kMask = 0xFFFFFF;

// A complement also sets the top eight bits of the uint32_t, so the formulas that use one are cut
// back to 24 bits with kMask.
const OpCase kOpCases[] = {
    {"Black", RasterOp::Black, [](uint32_t, uint32_t) -> uint32_t { return 0; }},
    {"NotMergePen", RasterOp::NotMergePen, [](uint32_t d, uint32_t p) -> uint32_t { return ~(d | p) & kMask; }},
    {"MaskNotPen", RasterOp::MaskNotPen, [](uint32_t d, uint32_t p) -> uint32_t { return d & ~p & kMask; }},
    {"NotCopyPen", RasterOp::NotCopyPen, [](uint32_t, uint32_t p) -> uint32_t { return ~p & kMask; }},
    {"MaskPenNot", RasterOp::MaskPenNot, [](uint32_t d, uint32_t p) -> uint32_t { return p & ~d & kMask; }},
    {"Not", RasterOp::Not, [](uint32_t d, uint32_t) -> uint32_t { return ~d & kMask; }},
    {"XorPen", RasterOp::XorPen, [](uint32_t d, uint32_t p) -> uint32_t { return d ^ p; }},
    {"NotMaskPen", RasterOp::NotMaskPen, [](uint32_t d, uint32_t p) -> uint32_t { return ~(d & p) & kMask; }},
    {"MaskPen", RasterOp::MaskPen, [](uint32_t d, uint32_t p) -> uint32_t { return d & p; }},
    {"NotXorPen", RasterOp::NotXorPen, [](uint32_t d, uint32_t p) -> uint32_t { return ~(d ^ p) & kMask; }},
    {"Nop", RasterOp::Nop, [](uint32_t d, uint32_t) -> uint32_t { return d; }},
    {"MergeNotPen", RasterOp::MergeNotPen, [](uint32_t d, uint32_t p) -> uint32_t { return (d | ~p) & kMask; }},
    {"CopyPen", RasterOp::CopyPen, [](uint32_t, uint32_t p) -> uint32_t { return p; }},
    {"MergePenNot", RasterOp::MergePenNot, [](uint32_t d, uint32_t p) -> uint32_t { return (p | ~d) & kMask; }},
    {"MergePen", RasterOp::MergePen, [](uint32_t d, uint32_t p) -> uint32_t { return d | p; }},
    {"White", RasterOp::White, [](uint32_t, uint32_t) -> uint32_t { return kMask; }},
};

class CanvasRasterOpTable : public testing::TestWithParam<OpCase> {};

TEST_P(CanvasRasterOpTable, PenAndBrushApplyIt) {
  const OpCase& c = GetParam();
  RasterCanvas raster(3, 3, kD);
  Canvas& canvas = raster;
  canvas.setPen({kP, 1, PenStyle::Solid, c.op});
  canvas.setBrush({kP, BrushStyle::Solid});
  canvas.line(0, 0, 1, 0);                     // one pen pixel at (0, 0)
  canvas.rectangle(0, 2, 1, 3);                // one outline pixel at (0, 2)
  // A Clear pen leaves the outline out, so the brush alone reaches the pixel, yet the operation
  // still comes from the pen.
  canvas.setPen({kP, 1, PenStyle::Clear, c.op});
  canvas.rectangle(2, 2, 3, 3);                // one brush pixel at (2, 2)
  const uint32_t want = c.expected(kD, kP);
  EXPECT_EQ(canvas.pixel(0, 0), want);
  EXPECT_EQ(canvas.pixel(0, 2), want);
  EXPECT_EQ(canvas.pixel(2, 2), want);
  EXPECT_EQ(canvas.pixel(1, 1), kD);           // untouched
  // The operation is bitwise, so the result is the same in either byte order.
  EXPECT_EQ(raster.rgbPixels()[0], rgbFromPlatform(want));
}

// XorPen applied twice would bring kD back, so a pixel painted twice by overlapping parts of a
// wide line shows up here. Width 3 around y = 3 covers rows 2 to 4, and row 0 must stay as it was.
TEST_P(CanvasRasterOpTable, WidePensApplyItOncePerPixel) {
  const OpCase& c = GetParam();
  RasterCanvas raster(12, 6, kD);
  raster.setPen({kP, 3, PenStyle::Solid, c.op});
  raster.line(2, 3, 9, 3);
  EXPECT_EQ(raster.pixel(5, 3), c.expected(kD, kP));
  EXPECT_EQ(raster.pixel(5, 2), c.expected(kD, kP));
  EXPECT_EQ(raster.pixel(5, 0), kD);
}

// The case name becomes part of the test name, so it must be unique and hold only characters that
// googletest accepts there.
INSTANTIATE_TEST_SUITE_P(Canvas, CanvasRasterOpTable, testing::ValuesIn(kOpCases),
                         [](const testing::TestParamInfo<OpCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vk
