// What the screen shows after undoing editing operations: the entities drawn where undo puts them and
// gone from where the operation had put them. One drawing unit is one pixel in the initial view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/view.h"
#include "tests/session_fixture.h"

namespace vk::test {
namespace {

constexpr PlatformColour kGrey = 0x808080;  // the initial background

class EdgePixels : public SessionTest {
 protected:
  EdgePixels() {
    resizeDrawingArea(s().renderer(), 400, 300);
    s().sv.setI(Int::CurrentColour, 8);  // black ink
  }
  bool ink(int x, int y) { return s().render.screen.pixel(x, s().render.context.view.h1 - y) != kGrey; }
};

TEST_F(EdgePixels, UndoneRedefinitionShowsTheOldContentAtEveryInsert) {
  run({"line 0 0 20 0", "sel 1", "block 0 0 \"B\"", "insert \"B\" 1 1 0 100 100", "insert \"B\" 1 1 0 200 50",
       "line 300 200 300 220", "sel 0 0 12", "block 300 200 \"B\""});
  EXPECT_TRUE(ink(100, 110));
  EXPECT_TRUE(ink(200, 60));
  EXPECT_FALSE(ink(110, 100));
  EXPECT_FALSE(ink(300, 210));  // taken into the block
  run({"u"});
  EXPECT_TRUE(ink(110, 100));
  EXPECT_TRUE(ink(210, 50));
  EXPECT_FALSE(ink(100, 110));
  EXPECT_FALSE(ink(200, 60));
  EXPECT_TRUE(ink(300, 210));  // back in the drawing
}

TEST_F(EdgePixels, UndoneNewBlockDrawsItsMembersAgain) {
  run({"line 50 50 150 50", "circle 250 150 20", "sel 1", "block 0 0 \"N\""});
  EXPECT_FALSE(ink(100, 50));
  EXPECT_FALSE(ink(270, 150));
  run({"u"});
  EXPECT_TRUE(ink(100, 50));
  EXPECT_TRUE(ink(270, 150));
}

TEST_F(EdgePixels, UndoneMoveDrawsTheEntityBackAndClearsWhereItWas) {
  run({"line 50 50 150 50", "sel 1", "move 0 100"});
  EXPECT_TRUE(ink(100, 150));
  EXPECT_FALSE(ink(100, 50));
  run({"u"});
  EXPECT_TRUE(ink(100, 50));
  EXPECT_FALSE(ink(100, 150));
  run({"u"});
  EXPECT_TRUE(ink(100, 150));
  EXPECT_FALSE(ink(100, 50));
}

TEST_F(EdgePixels, UndoneEraseAndUdDrawTheEntitiesAgain) {
  run({"line 50 50 150 50", "line 50 100 150 100", "sel 15 1", "erase"});
  EXPECT_FALSE(ink(100, 100));
  EXPECT_TRUE(ink(100, 50));
  run({"u", "ud"});
  EXPECT_FALSE(ink(100, 100));
  run({"u"});
  EXPECT_TRUE(ink(100, 100));
  EXPECT_TRUE(ink(100, 50));
}

}  // namespace
}  // namespace vk::test
