// The rectangle flash and the two-image animation: what each tick does to the drawing area's pixels.
#include <gtest/gtest.h>

#include <vector>

#include "app/shell.h"
#include "formats/bmp.h"
#include "session/display_timers.h"
#include "tests/session_fixture.h"

namespace vk::test {
namespace {

constexpr int kFlash = 2, kAnimation = 3;

class DisplayTimersTest : public SessionTest {
 protected:
  // Pixels that differ everywhere, so an inversion that misses or doubles one pixel shows.
  void patterned(int w, int h) {
    s().render.screen.resize(w, h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) s().render.screen.setPixel(x, y, static_cast<uint32_t>(x * 0x010203 + y * 0x302010) & 0xFFFFFF);
  }
  std::vector<uint32_t> pixels() {
    std::vector<uint32_t> out;
    for (int y = 0; y < s().render.screen.height(); ++y)
      for (int x = 0; x < s().render.screen.width(); ++x) out.push_back(s().render.screen.pixel(x, y));
    return out;
  }
  // The pixels as they were, with the box from (x1, y1) up to, not including, (x2, y2) inverted.
  std::vector<uint32_t> invertedIn(const std::vector<uint32_t>& before, int x1, int y1, int x2, int y2) {
    std::vector<uint32_t> out = before;
    const int w = s().render.screen.width();
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) out[static_cast<size_t>(y * w + x)] ^= 0xFFFFFF;
    return out;
  }
};

TEST_F(DisplayTimersTest, FlashInvertsAndRestoresTheRectangleExactly) {
  patterned(24, 16);
  const Pen scriptPen{0x123456, 3, PenStyle::Dot, RasterOp::XorPen};
  s().render.screen.setPen(scriptPen);
  const std::vector<uint32_t> before = pixels();
  const std::vector<uint32_t> flashed = invertedIn(before, 3, 2, 11, 9);
  // Reversed corners give the same rectangle.
  run({"draw flash 11 9 3 2 2 40"});
  EXPECT_EQ(toolkit_.timerMs[kFlash], 40);
  EXPECT_EQ(pixels(), before);  // nothing changes before the first tick
  const std::vector<std::vector<uint32_t>> expected = {flashed, before, flashed, before};
  for (size_t tick = 0; tick < expected.size(); ++tick) {
    toolkit_.timerMs[kFlash] = -1;
    onFlashTimer(s());
    EXPECT_EQ(pixels(), expected[tick]) << "tick " << tick + 1;
    EXPECT_EQ(toolkit_.timerMs[kFlash], tick + 1 < expected.size() ? 40 : 0) << "tick " << tick + 1;
  }
  EXPECT_EQ(s().render.screen.pen().colour, scriptPen.colour);
  EXPECT_EQ(s().render.screen.pen().mode, scriptPen.mode);
  onFlashTimer(s());  // a late tick after the end changes nothing
  EXPECT_EQ(pixels(), before);
}

// Whatever ends a flash, the rectangle is left as it was.
TEST_F(DisplayTimersTest, AFlashEndedMidwayIsRestored) {
  struct Case {
    const char* next;  // the statement that ends the first flash after its first tick
    int timerMs;
  };
  const Case cases[] = {{"draw flash 0 0 5 5 0 40", 0}, {"draw flash 0 0 5 5 3 0", 0}, {"draw flash 10 10 14 14 1 30", 30}};
  for (const Case& c : cases) {
    patterned(20, 20);
    const std::vector<uint32_t> before = pixels();
    run({"draw flash 2 2 8 8 5 40"});
    onFlashTimer(s());
    ASSERT_NE(pixels(), before);
    run({c.next});
    EXPECT_EQ(pixels(), before) << c.next;
    EXPECT_EQ(toolkit_.timerMs[kFlash], c.timerMs) << c.next;
  }
}

TEST_F(DisplayTimersTest, AnimationDrawsTheTwoImagesInTurnAndStops) {
  s().render.screen.resize(16, 16, 0x000000);
  const std::vector<uint32_t> red(4, 0xFF0000), blue(4, 0x0000FF);
  home_.write("A.BMP", encodeBmp24(2, 2, red));
  home_.write("B.BMP", encodeBmp24(2, 2, blue));
  run({"draw anim 5 6 3 25 \"A.BMP\" \"B.BMP\""});
  EXPECT_EQ(toolkit_.timerMs[kAnimation], 25);
  EXPECT_EQ(s().render.screen.pixel(5, 6), 0u);
  // The drawing area reads back platform colours, blue in the high byte.
  constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000;
  const uint32_t shown[] = {kRed, kBlue, kRed};
  for (uint32_t colour : shown) {
    onAnimationTimer(s());
    EXPECT_EQ(s().render.screen.pixel(5, 6), colour);
    EXPECT_EQ(s().render.screen.pixel(6, 7), colour);
    EXPECT_EQ(s().render.screen.pixel(7, 8), 0u);
  }
  EXPECT_EQ(toolkit_.timerMs[kAnimation], 0);
  EXPECT_TRUE(s().displayTimers.animation.images[0].pixels.empty());  // released at the end
}

TEST_F(DisplayTimersTest, AnimationThatCannotStartOrIsStopped) {
  const std::vector<uint32_t> red(4, 0xFF0000);
  home_.write("A.BMP", encodeBmp24(2, 2, red));
  home_.write("BAD.BMP", "not a picture");
  const char* refused[] = {"draw anim 0 0 3 25 \"A.BMP\" \"NONE.BMP\"", "draw anim 0 0 3 25 \"A.BMP\" \"BAD.BMP\"",
                           "draw anim 0 0 0 25 \"A.BMP\" \"A.BMP\"", "draw anim 0 0 3 0 \"A.BMP\" \"A.BMP\""};
  for (const char* line : refused) {
    run({"draw anim 0 0 9 25 \"A.BMP\" \"A.BMP\""});
    ASSERT_EQ(toolkit_.timerMs[kAnimation], 25);
    run({line});
    EXPECT_EQ(toolkit_.timerMs[kAnimation], 0) << line;
    EXPECT_EQ(s().displayTimers.animation.ticksLeft, 0) << line;
  }
  // The shutdown clean-up stops a running animation and lets its images go.
  run({"draw anim 0 0 9 25 \"A.BMP\" \"A.BMP\""});
  shutdownCleanup(s());
  EXPECT_EQ(toolkit_.timerMs[kAnimation], 0);
  EXPECT_TRUE(s().displayTimers.animation.images[1].pixels.empty());
}

}  // namespace
}  // namespace vk::test
