#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drawing/entity.h"
#include "drawing/store.h"
#include "render/entity_draw.h"
#include "render/raster_canvas.h"
#include "render/view.h"
#include "state/sysvars.h"
#include "support/paths.h"
#include "tests/render/plain_renderer.h"

namespace vk {
namespace {

// Texts in the fonts shipped in home/: the 256-unit box that the extents and the box display use is the
// character cell, so a text counts about as tall as its letters with their descenders and accents.
class ShippedFontText : public test::PlainRenderTest, public testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    s().home = scriptPathFromHost(std::string(VK_SOURCE_DIR) + "/home/");
    resizeDrawingArea(s().renderer(), 900, 600);
  }
  void link(const std::vector<uint8_t>& record) {
    const EntityId id = allocateEntity(s().drawing, s().sv, record);
    ASSERT_NE(id, kNoEntity);
    pushHead(s().drawing, id);
  }
  void rectangle(double w, double h) {
    PolylineFields f;
    f.tline = 1;
    f.vertices = {{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}};
    link(makeEntity(f));
  }
  void text(const std::string& t, Point2 at, double height, double width) {
    TextFields f;
    f.alignmentPoint = at;
    f.height = height;
    f.charWidth = width;
    f.flags = static_cast<uint8_t>(GetParam() << 4);
    f.text = t;
    link(makeEntity(f));
  }
  // The rows of the drawing area that hold ink: first and last.
  std::pair<int, int> inkedRows() {
    const RasterCanvas& c = s().render.screen;
    const PlatformColour background = c.pixel(0, 0);
    int top = c.height(), bottom = -1;
    for (int y = 0; y < c.height(); ++y)
      for (int x = 0; x < c.width(); ++x)
        if (c.pixel(x, y) != background) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    return {top, bottom};
  }
};

// A letter inside a rectangle leaves the rectangle to fill the view when zoomed to the extents.
TEST_P(ShippedFontText, ALetterInsideARectangleLeavesZoomExtentsToTheRectangle) {
  rectangle(12, 8);
  text("R", {0.5, 7}, 0.4, 0.3);
  zoomExtents(s().renderer(), false);
  const ExtentsBox& e = s().render.extents;
  EXPECT_DOUBLE_EQ(e.xmin, 0);
  EXPECT_DOUBLE_EQ(e.xmax, 12);
  EXPECT_DOUBLE_EQ(e.ymin, 0);
  EXPECT_DOUBLE_EQ(e.ymax, 8);
  EXPECT_GE(12 / currentView(s().sv).scale, 0.94 * 900);
}

// The box display shows the cell: the letters with a descender and an accent lie inside it, and it is
// not much taller than they are.
TEST_P(ShippedFontText, TheTextBoxHoldsTheLettersAndIsTheirCell) {
  const std::string t = "\xC1g|";  // Á, g and a bar: the accent's top, the descender's foot
  text(t, {100, 200}, 100, 60);
  ViewRecord v;
  setCurrentView(s().sv, v);
  updateView(s().renderer());
  redraw(s().renderer());
  const auto [glyphTop, glyphBottom] = inkedRows();
  ASSERT_GE(glyphBottom, 0);
  s().sv.setSw(Sw::DrawTexts, false);
  redraw(s().renderer());
  const auto [boxTop, boxBottom] = inkedRows();
  EXPECT_LE(boxTop, glyphTop);
  EXPECT_GE(boxBottom, glyphBottom);
  const int box = boxBottom - boxTop, glyphs = glyphBottom - glyphTop;
  EXPECT_LE(box, 2.1 * 100);  // at most about twice the capital height
  EXPECT_LE(box, glyphs * 3 / 2) << "box " << box << " glyphs " << glyphs;
}

INSTANTIATE_TEST_SUITE_P(EveryTextFont, ShippedFontText, testing::Range(0, 16),
                         [](const testing::TestParamInfo<int>& info) { return "Font" + std::to_string(info.param); });

}  // namespace
}  // namespace vk
