// The view statements: zoom, redraw and its modes, cls and the layer zoom ranges.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "drawing/store.h"
#include "render/line.h"
#include "render/view.h"
#include "tests/session_fixture.h"

namespace vk {
namespace {

constexpr PlatformColour kStale = 0x00ABCDEF;  // a picture left on the screen before the statement

// A 200 x 100 drawing area at scale 1. The message table holds "m<n>" for the view's messages so that
// each box shows which message it is.
class ViewStatements : public test::SessionTest {
 protected:
  ViewStatements() {
    for (int n : {33, 34, 38, 39, 45, 46}) s().messages.texts[static_cast<size_t>(n)] = "m" + std::to_string(n);
    resizeDrawingArea(s().renderer(), 200, 100);
    toolkit_.boxes.clear();
  }
  std::vector<std::string> boxes() { return toolkit_.lines(); }
  PlatformColour pixel(int x, int y) { return s().render.screen.pixel(x, y); }
  PlatformColour background() { return paletteColour(s().sv, 0); }
};

TEST_F(ViewStatements, ZoomStatementsUseTheirFactorsWithoutMessages) {
  run({"z+", "A = sv 1352", "z-", "B = sv 1352", "zprev", "C = sv 1352", "zall"});
  EXPECT_EQ(var('A'), 0.5);
  EXPECT_EQ(var('B'), 1.0);
  EXPECT_EQ(var('C'), 0.5);
  EXPECT_EQ(boxes(), std::vector<std::string>{"[info] m45"});
}

TEST_F(ViewStatements, RedrawStatementGetAndSet) {
  run({"redraw set 1 1 0 4 \"paper.bmp\"", "redraw get A B C D"});
  EXPECT_EQ(var('A'), 1);
  EXPECT_EQ(var('B'), 1);
  EXPECT_EQ(var('C'), 0);
  EXPECT_EQ(var('D'), 4);
  EXPECT_FALSE(s().render.redraw.wallpaper);
  run({"redraw set 0 2 1 12", "redraw get A B C D"});
  EXPECT_EQ(var('A'), 0);
  EXPECT_EQ(var('B'), 3);  // mode 1 stays on beside mode 2
  EXPECT_EQ(var('C'), 1);
  EXPECT_EQ(var('D'), 4);  // out of range: kept
  run({"redraw set 0 0 from 0 0 5 5", "redraw get A B C D"});
  EXPECT_EQ(var('B'), 0);
  EXPECT_EQ(s().render.context.canvas, &s().render.screen);
}

TEST_F(ViewStatements, RedrawStatementWithAnArgumentClearsTheArea) {
  s().render.screen.clear(kStale);
  run({"redraw set 0 0 0", "redraw"});
  EXPECT_EQ(pixel(3, 3), kStale);
  run({"redraw 1"});
  EXPECT_EQ(pixel(3, 3), background());
  s().render.screen.clear(kStale);
  s().render.redraw.viewChanged = false;
  run({"cls"});
  EXPECT_EQ(pixel(3, 3), background());
}

TEST_F(ViewStatements, LayzoomStatementSetsAndGetsTheRange) {
  run({"sv 62 1", "layzoom set 9 0.5 0.125", "layzoom get 9 A B", "layzoom set 256 7 7",
       "C = 3", "layzoom get -1 C C"});
  EXPECT_EQ(var('A'), 0.5);
  EXPECT_EQ(var('B'), 0.125);
  EXPECT_EQ(var('C'), 3);
  EXPECT_NE(layerWord(s().sv, 9) & kLayerZoomHidden, 0u);  // scale 1 >= 0.5
  run({"X = pwr 10 300", "layzoom set 9 X 0.1", "layzoom get 9 A B"});
  EXPECT_EQ(var('A'), static_cast<double>(std::numeric_limits<float>::max()));
  EXPECT_EQ(var('B'), static_cast<double>(0.1f));
}

}  // namespace
}  // namespace vk
