// The preview picture of a saved drawing: the BMP encoding, the fitted view and its pixels, the view and the
// screen given back, and the extents item beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "session/preview.h"
#include "session/drawing_files.h"
#include "formats/bmp.h"
#include "render/line.h"
#include "render/view.h"
#include "support/files.h"
#include "tests/session/drawing_fixture.h"

namespace vk::test {
namespace {

template <class T>
T at(const std::string& b, size_t off) {
  T v{};
  if (off + sizeof v <= b.size()) std::memcpy(&v, b.data() + off, sizeof v);
  return v;
}

TEST(BmpEncoding, HeaderAndBottomUpPaddedRows) {
  // 3 x 2: rows of 9 bytes padded to 12.
  const uint32_t px[] = {0x112233, 0x445566, 0x778899, 0xAABBCC, 0xDDEEFF, 0x010203};
  const std::string b = encodeBmp24(3, 2, px);
  ASSERT_EQ(b.size(), 54u + 2 * 12);
  EXPECT_EQ(b.substr(0, 2), "BM");
  EXPECT_EQ(at<uint32_t>(b, 2), b.size());
  EXPECT_EQ(at<uint32_t>(b, 10), 54u);
  EXPECT_EQ(at<uint32_t>(b, 14), 40u);
  EXPECT_EQ(at<int32_t>(b, 18), 3);
  EXPECT_EQ(at<int32_t>(b, 22), 2);
  EXPECT_EQ(at<uint16_t>(b, 26), 1);
  EXPECT_EQ(at<uint16_t>(b, 28), 24);
  EXPECT_EQ(at<uint32_t>(b, 30), 0u);
  EXPECT_EQ(at<uint32_t>(b, 34), 24u);
  // The bottom row comes first, blue green red.
  EXPECT_EQ(b.substr(54, 12), std::string("\xCC\xBB\xAA\xFF\xEE\xDD\x03\x02\x01\0\0\0", 12));
  EXPECT_EQ(b.substr(66, 3), "\x33\x22\x11");
  EXPECT_TRUE(encodeBmp24(0, 2, px).empty());
  EXPECT_TRUE(encodeBmp24(3, 3, px).empty());  // fewer pixels than the size needs
}

class DrawingPreview : public DrawingStoreFixture {
 protected:
  void addLine(Point2 a, Point2 b) {
    link(makeEntity(PolylineFields{{0, 0, 3, 4, 1}, 0, 0, 1, {a, b}}));  // continuous
  }
  std::string bmp(const std::string& name) { return slurp(home_ / name); }
  uint32_t background() { return rgbFromPlatform(paletteColour(s().sv, 0)); }
  uint32_t lineColour() { return rgbFromPlatform(paletteColour(s().sv, 4)); }
  // The pixel of the picture at column x, row y from the top.
  static uint32_t pixel(const std::string& b, int x, int y) {
    const size_t off = 54 + size_t(127 - y) * 384 + size_t(3 * x);
    return uint32_t(uint8_t(b[off])) | uint32_t(uint8_t(b[off + 1])) << 8 | uint32_t(uint8_t(b[off + 2])) << 16;
  }
  struct Box {
    int left = 999, top = 999, right = -1, bottom = -1, count = 0;
  };
  Box inked(const std::string& b) {
    Box box;
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) {
        if (pixel(b, x, y) == background()) continue;
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
        ++box.count;
      }
    return box;
  }
  static int extentsLength(const std::string& vkd) { return at<int16_t>(vkd, 34); }
};

struct AreaSize {
  const char* name;
  int width, height;
};

class DrawingPreviewAreas : public DrawingPreview, public ::testing::WithParamInterface<AreaSize> {};

// However large the drawing area, the extents are centred in the square with a margin of 5 per cent.
TEST_P(DrawingPreviewAreas, TheExtentsFillTheSquareCentred) {
  if (GetParam().width > 0) resizeDrawingArea(s().renderer(), GetParam().width, GetParam().height);
  ViewRecord v = currentView(s().sv);
  v.scale = 2;
  v.originX = -7;
  setCurrentView(s().sv, v);
  addLine({0, 0}, {100, 0});
  saveDrawing(s(), "", "plan");
  ASSERT_EQ(s().sv.i(Int::IoResult), 0);
  const std::string b = bmp("plan.BMP");
  ASSERT_EQ(b.size(), 54u + 128 * 384);
  EXPECT_EQ(at<int32_t>(b, 18), 128);
  EXPECT_EQ(at<int32_t>(b, 22), 128);
  EXPECT_EQ(at<uint16_t>(b, 28), 24);
  // Scale 100 / 128 x 1.05: the line runs from column 3 to 124 or 125 on row 64.
  const Box box = inked(b);
  EXPECT_EQ(box.top, 64);
  EXPECT_EQ(box.bottom, 64);
  EXPECT_EQ(box.left, 3);
  EXPECT_GE(box.right, 124);
  EXPECT_LE(box.right, 125);
  EXPECT_EQ(pixel(b, 64, 64), lineColour());
  EXPECT_TRUE(sameView(currentView(s().sv), v));
  EXPECT_EQ(s().render.screen.width(), GetParam().width);
  EXPECT_EQ(s().render.screen.height(), GetParam().height);
  EXPECT_FALSE(s().render.context.routing.previewBitmap);
  EXPECT_EQ(extentsLength(slurp(home_ / "plan.VKD")), 32);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DrawingPreviewAreas,
                         ::testing::Values(AreaSize{"None", 0, 0}, AreaSize{"Low", 200, 100},
                                           AreaSize{"Large", 400, 300}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrawingPreview, TheScreenShowsTheRestoredViewAfterwards) {
  resizeDrawingArea(s().renderer(), 300, 200);
  addLine({0, 0}, {1000, 500});
  addLine({10, 10}, {20, 190});
  s().render.redraw.viewChanged = true;
  redraw(s().renderer());
  const std::vector<uint32_t> before(s().render.screen.rgbPixels(), s().render.screen.rgbPixels() + 300 * 200);
  s().render.context.routing.suppressed = true;  // a program that holds the redraw back
  saveDrawing(s(), "", "plan");
  EXPECT_TRUE(s().render.context.routing.suppressed);
  const std::vector<uint32_t> after(s().render.screen.rgbPixels(), s().render.screen.rgbPixels() + 300 * 200);
  EXPECT_EQ(before, after);
  EXPECT_GT(inked(bmp("plan.BMP")).count, 0);
}

TEST_F(DrawingPreview, AnEmptyDrawingStillWritesThePicture) {
  saveDrawing(s(), "", "empty");
  ASSERT_EQ(s().sv.i(Int::IoResult), 0);
  const std::string b = bmp("empty.BMP");
  ASSERT_EQ(b.size(), 54u + 128 * 384);
  EXPECT_EQ(inked(b).count, 0);
  EXPECT_EQ(extentsLength(slurp(home_ / "empty.VKD")), 0);
}

TEST_F(DrawingPreview, WithoutSettingsNoPictureAndNoExtents) {
  addLine({0, 0}, {100, 0});
  s().sv.setSw(Sw::SaveSettings, false);
  saveDrawing(s(), "", "bare");
  ASSERT_EQ(s().sv.i(Int::IoResult), 0);
  EXPECT_FALSE(fileExists(home_ / "bare.BMP"));
  EXPECT_EQ(extentsLength(slurp(home_ / "bare.VKD")), 0);
}

// With entity drawing off the preview shows the view window, its entities drawn all the same.
TEST_F(DrawingPreview, EntityDrawingOffShowsTheViewWindow) {
  resizeDrawingArea(s().renderer(), 400, 300);
  ViewRecord v = currentView(s().sv);
  v.scale = 1;
  v.originX = v.originY = 0;
  setCurrentView(s().sv, v);
  addLine({0, 0}, {100, 0});
  s().sv.setSw(Sw::DrawingEnabled, false);
  saveDrawing(s(), "", "window");
  EXPECT_FALSE(s().sv.on(Sw::DrawingEnabled));
  // Window 0..399 x 0..299 at 399 / 128 x 1.05: the line is about a quarter of the square, low down.
  const Box box = inked(bmp("window.BMP"));
  EXPECT_EQ(box.left, 3);
  EXPECT_NEAR(box.right, 34, 1);
  EXPECT_NEAR(box.top, 110, 1);
  EXPECT_EQ(box.top, box.bottom);
  EXPECT_EQ(extentsLength(slurp(home_ / "window.VKD")), 32);
}

TEST_F(DrawingPreview, APictureThatCannotBeWrittenDoesNotFailTheSave) {
  addLine({0, 0}, {100, 0});
  home_.mkdir("plan.BMP");
  saveDrawing(s(), "", "plan");
  EXPECT_EQ(s().sv.i(Int::IoResult), 0);
  EXPECT_TRUE(fileExists(home_ / "plan.VKD"));
}

}  // namespace
}  // namespace vk::test

namespace vk::test {
namespace {

// The preview draws through a context of its own: the session's view, canvas, modes, sink, routing and
// extents come back exactly as they were, and so does the picture on the screen.
TEST_F(DrawingPreview, DrawingThePreviewLeavesTheSessionsRenderStateAsItWas) {
  resizeDrawingArea(s().renderer(), 300, 200);
  addLine({0, 0}, {1000, 500});
  addLine({10, 10}, {20, 190});
  computeExtents(s().renderer());
  s().render.redraw.viewChanged = true;
  redraw(s().renderer());
  RenderState& r = s().render;
  RenderContext& c = r.context;
  c.modes.highlight1 = true;
  c.routing.pending = true;
  const DerivedView view = c.view;
  const DrawModes modes = c.modes;
  const ExtentsBox extents = r.extents;
  Canvas* const canvas = c.canvas;
  StrokeSink* const sink = c.sink;
  const std::vector<uint32_t> screen(r.screen.rgbPixels(), r.screen.rgbPixels() + 300 * 200);
  const PreviewPicture picture = drawPreview(s(), false);
  EXPECT_TRUE(picture.drawn);
  const auto fields = [](const DerivedView& v) {
    return std::vector<double>{double(v.w1), double(v.h1), v.scale, v.originX, v.originY, v.xmax, v.ymax, v.top,
                               v.cos0, v.sin0, v.cos1, v.sin1, v.cos2, v.sin2, double(v.perspective), v.distance,
                               v.nearLimit, v.targetX, v.targetY, v.targetZ, double(v.viewType)};
  };
  EXPECT_EQ(fields(c.view), fields(view));
  EXPECT_EQ(std::memcmp(&c.modes, &modes, sizeof modes), 0);
  EXPECT_EQ(std::memcmp(&r.extents, &extents, sizeof extents), 0);
  EXPECT_EQ(c.canvas, canvas);
  EXPECT_EQ(c.area, &r.screen);
  EXPECT_EQ(c.sink, sink);
  EXPECT_TRUE(c.routing.pending);
  EXPECT_FALSE(c.routing.previewBitmap);
  EXPECT_EQ(std::vector<uint32_t>(r.screen.rgbPixels(), r.screen.rgbPixels() + 300 * 200), screen);
}

}  // namespace
}  // namespace vk::test

namespace vk::test {
namespace {

// How the session's own drawing is routed when the preview is drawn.
struct SessionRouting {
  const char* name;
  void (*set)(Session&);
};

class DrawingPreviewRouting : public DrawingPreview, public ::testing::WithParamInterface<SessionRouting> {};

// Whatever routes the session's drawing elsewhere or nowhere, the preview draws its picture through a
// context of its own and leaves the session's area, canvas, sink and routing as they were.
TEST_P(DrawingPreviewRouting, ThePreviewIsDrawnAndTheSessionsContextIsLeftAlone) {
  resizeDrawingArea(s().renderer(), 300, 200);
  addLine({0, 0}, {1000, 500});
  GetParam().set(s());
  const RenderContext& c = s().render.context;
  const RasterCanvas* const area = c.area;
  Canvas* const canvas = c.canvas;
  StrokeSink* const sink = c.sink;
  const RedrawRouting routing = c.routing;
  const PreviewPicture picture = drawPreview(s(), false);
  ASSERT_TRUE(picture.drawn);
  const uint32_t bg = background();
  EXPECT_NE(std::count(picture.pixels.begin(), picture.pixels.end(), bg), std::ptrdiff_t(picture.pixels.size()));
  EXPECT_EQ(c.area, area);
  EXPECT_EQ(c.canvas, canvas);
  EXPECT_EQ(c.sink, sink);
  EXPECT_EQ(std::memcmp(&c.routing, &routing, sizeof routing), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Routings, DrawingPreviewRouting,
    ::testing::Values(SessionRouting{"Suppressed", [](Session& s) { s.render.context.routing.suppressed = true; }},
                      SessionRouting{"OffscreenEveryRedraw", [](Session& s) { setOffscreenMode(s.renderer(), 1); }},
                      SessionRouting{"OffscreenUntilSwitchedOff",
                                     [](Session& s) { setOffscreenMode(s.renderer(), 2); }},
                      SessionRouting{"RealTimePan", [](Session& s) { s.render.context.routing.realTimePan = true; }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vk::test
