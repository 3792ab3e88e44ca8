// The rubber band and the drag previews over a plain renderer: what they draw with the inverting pen,
// that erasing gives the raster back byte for byte, the interrupted pass, and when nothing is drawn.
#include "render/previews.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "drawing/entity.h"
#include "drawing/store.h"
#include "render/line.h"
#include "support/paths.h"
#include "tests/render/plain_renderer.h"
#include "tests/support/temp_dir.h"

namespace vk {
namespace {

using Record = std::vector<uint8_t>;
using Pixels = std::vector<uint32_t>;

constexpr int kWidth = 80, kHeight = 60;

EntityHeaderFields ink(uint8_t layer = 1) { return {.layer = layer, .colour = 8}; }

Record line(Point2 a, Point2 b, uint8_t layer = 1) {
  return makeEntity(PolylineFields{.head = ink(layer), .tline = 1, .vertices = {a, b}});
}

Record circle(Point2 c, double r) {
  return makeEntity(ArcFields{.head = ink(), .centre = c, .start = {c.x + r, c.y}, .end = {c.x + r, c.y}, .tline = 1});
}

Record text(Point2 at, std::string s) {
  TextFields f;
  f.head = ink();
  f.alignmentPoint = at;
  f.height = 8;
  f.charWidth = 6;
  f.text = std::move(s);
  return makeEntity(f);
}

class Previews : public test::PlainRenderTest {
 protected:
  Previews() {
    resizeDrawingArea(r(), kWidth, kHeight);
    // A background of many colours: an exact restore cannot pass by luck on a plain one.
    RasterCanvas& c = s().render.screen;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) c.setPixel(x, y, (static_cast<uint32_t>(x) * 0x1F3Bu + y * 0x7A11u) & 0xFFFFFF);
    }
  }

  Renderer& r() { return s().renderer(); }
  Pixels pixels() {
    const RasterCanvas& c = s().render.screen;
    return Pixels(c.rgbPixels(), c.rgbPixels() + static_cast<size_t>(kWidth) * kHeight);
  }
  static int differing(const Pixels& a, const Pixels& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
  }
  // Whether the pixel of the world point changed from the picture before.
  bool changedAt(const Pixels& before, Point2 p) {
    const DerivedView& v = s().render.context.view;
    const size_t i = static_cast<size_t>(worldToScreenY(v, p.y)) * kWidth + static_cast<size_t>(worldToScreenX(v, p.x));
    return pixels()[i] != before[i];
  }

  EntityId add(const Record& rec, bool selected = false) {
    const EntityId id = allocateEntity(s().drawing, s().sv, rec);
    pushHead(s().drawing, id);
    if (selected) EntityView(s().drawing.bytes(id)).setSelected(true);
    return id;
  }
  // A block of the records in their order; returns its number.
  int addBlock(Point2 base, const std::vector<Record>& members) {
    BlockDefinition b;
    b.base = base;
    b.name = "B";
    EntityId last = kNoEntity;
    for (const Record& m : members) {
      const EntityId id = allocateEntity(s().drawing, s().sv, m);
      if (last == kNoEntity) {
        b.head = id;
      } else {
        s().drawing.arena.setNext(last, id);
      }
      last = id;
    }
    s().drawing.blocks.push_back(b);
    return static_cast<int>(s().drawing.blocks.size()) - 1;
  }

  PreviewState state;
};

// ---- The rubber band ----

struct BandCase {
  const char* name;
  RubberBand band;
};

class BandRestores : public Previews, public testing::WithParamInterface<BandCase> {};

TEST_P(BandRestores, DrawnAndErasedTheRasterReturnsToItsBytes) {
  const Pixels before = pixels();
  drawRubberBand(r(), state, true, GetParam().band);
  EXPECT_TRUE(state.bandShown);
  EXPECT_GT(differing(before, pixels()), 10);
  const Pen pen = s().render.screen.pen();
  EXPECT_EQ(pen.mode, RasterOp::CopyPen);
  EXPECT_EQ(pen.style, PenStyle::Solid);
  drawRubberBand(r(), state, false);
  EXPECT_FALSE(state.bandShown);
  EXPECT_EQ(differing(before, pixels()), 0);
  drawRubberBand(r(), state, false);  // nothing shown: nothing drawn
  EXPECT_EQ(differing(before, pixels()), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BandRestores,
                         testing::Values(BandCase{"Line", {{5, 5}, {60, 40}, false, false}},
                                         BandCase{"Window", {{5, 5}, {60, 40}, true, false}},
                                         BandCase{"WindowWithEqualX", {{20, 5}, {20, 40}, true, false}},
                                         BandCase{"DottedWindow", {{5, 5}, {60, 40}, true, true}},
                                         BandCase{"DottedLine", {{5, 50}, {70, 10}, false, true}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Previews, AWindowBandIsFourLinesUnlessItsPointsShareXOrY) {
  const Pixels before = pixels();
  drawRubberBand(r(), state, true, {{10, 10}, {50, 40}, true, false});
  EXPECT_TRUE(changedAt(before, {10, 25}));  // the sides
  EXPECT_TRUE(changedAt(before, {30, 40}));
  EXPECT_TRUE(changedAt(before, {50, 25}));
  EXPECT_TRUE(changedAt(before, {30, 10}));
  EXPECT_FALSE(changedAt(before, {30, 25}));  // no diagonal
  drawRubberBand(r(), state, false);

  // Sharing x: the window is the line between the points, stroke for stroke.
  drawRubberBand(r(), state, true, {{20, 5}, {20, 40}, true, false});
  const Pixels window = pixels();
  drawRubberBand(r(), state, false);
  drawRubberBand(r(), state, true, {{20, 5}, {20, 40}, false, false});
  EXPECT_EQ(differing(window, pixels()), 0);
}

TEST_F(Previews, ADottedBandLeavesGapsAndIsErasedDotted) {
  const Pixels before = pixels();
  drawRubberBand(r(), state, true, {{5, 30}, {75, 30}, false, false});
  const int solid = differing(before, pixels());
  drawRubberBand(r(), state, false);
  drawRubberBand(r(), state, true, {{5, 30}, {75, 30}, false, true});
  const int dotted = differing(before, pixels());
  EXPECT_GT(dotted, 0);
  EXPECT_LT(dotted, solid);
  // The erase draws what was shown (dotted), whatever band the caller has in mind now.
  drawRubberBand(r(), state, false, {{5, 30}, {75, 30}, false, false});
  EXPECT_EQ(differing(before, pixels()), 0);
}

TEST_F(Previews, TheBandIsSolidWhateverTheLineTypeInForce) {
  StrokeState& stroke = s().render.stroke;
  stroke.lineType = 3;
  stroke.width = 5;
  const Pixels before = pixels();
  drawRubberBand(r(), state, true, {{5, 30}, {75, 30}, false, false});
  EXPECT_EQ(differing(before, pixels()), 71);  // one pixel wide, every pixel, the end one included
  EXPECT_EQ(stroke.lineType, 3);  // the drawing's own attributes come back
  EXPECT_EQ(stroke.width, 5);
}

// ---- The selection preview ----

struct TransformCase {
  const char* name;
  SelectionPreview t;
  Point2 landed;  // a point the moved copy covers and the original does not
};

SelectionPreview moveBy(Point2 d) {
  SelectionPreview t;
  t.d = d;
  return t;
}
SelectionPreview rotateAbout(Point2 c, double a) {
  SelectionPreview t;
  t.kind = SelectionPreview::Kind::Rotate;
  t.base = c;
  t.angle = a;
  return t;
}
SelectionPreview scaleAbout(Point2 c, double f) {
  SelectionPreview t;
  t.kind = SelectionPreview::Kind::Scale;
  t.base = c;
  t.sx = t.sy = f;
  return t;
}
SelectionPreview stretchIn(EditWindow w, Point2 d) {
  SelectionPreview t;
  t.kind = SelectionPreview::Kind::Stretch;
  t.window = w;
  t.d = d;
  return t;
}

class SelectionTransforms : public Previews, public testing::WithParamInterface<TransformCase> {};

// The selection: a horizontal line (10,10)-(30,10) and a circle about (20,30); an unselected line above.
TEST_P(SelectionTransforms, ShownWhereTheCommandPutsThemAndErasedExactly) {
  add(line({10, 10}, {30, 10}), true);
  add(circle({20, 30}, 5), true);
  add(line({0, 55}, {79, 55}));
  const Pixels before = pixels();
  drawSelectionPreview(r(), state, true, GetParam().t);
  EXPECT_EQ(state.selectionCount, 2);
  EXPECT_TRUE(changedAt(before, GetParam().landed));
  EXPECT_FALSE(changedAt(before, {40, 55}));  // the unselected entity is no part of it
  drawSelectionPreview(r(), state, false);
  EXPECT_EQ(state.selectionCount, 0);
  EXPECT_EQ(differing(before, pixels()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, SelectionTransforms,
    testing::Values(TransformCase{"Move", moveBy({40, 5}), {60, 15}},
                    TransformCase{"Rotate", rotateAbout({10, 10}, kPi / 2), {10, 25}},
                    TransformCase{"Scale", scaleAbout({10, 10}, 2), {45, 10}},
                    TransformCase{"Stretch", stretchIn({25, 5, 35, 15}, {30, 0}), {55, 10}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Previews, AStretchMovesOnlyThePointsInsideItsWindow) {
  add(line({10, 10}, {30, 10}), true);
  const Pixels before = pixels();
  drawSelectionPreview(r(), state, true, stretchIn({25, 5, 35, 15}, {0, 30}));
  EXPECT_TRUE(changedAt(before, {10, 10}));  // the left end stays
  EXPECT_TRUE(changedAt(before, {30, 40}));  // the right end went up
  EXPECT_FALSE(changedAt(before, {30, 10}));
}

// A pass that the pointer interrupts draws what it drew; the erase draws exactly that again.
TEST_F(Previews, AnInterruptedPassErasesOnlyWhatItDrew) {
  for (int i = 0; i < 6; ++i) add(line({5, 5.0 + 8 * i}, {40, 5.0 + 8 * i}), true);
  const Pixels before = pixels();
  int asked = 0;
  const PreviewInterrupt pointerLeaves = [&] { return ++asked > 2; };
  drawSelectionPreview(r(), state, true, moveBy({30, 0}), pointerLeaves);
  EXPECT_EQ(state.selectionCount, 2);
  // The newest two (the list's head) are drawn, the rest not.
  EXPECT_TRUE(changedAt(before, {60, 45}));
  EXPECT_TRUE(changedAt(before, {60, 37}));
  EXPECT_FALSE(changedAt(before, {60, 29}));
  drawSelectionPreview(r(), state, false);
  EXPECT_EQ(differing(before, pixels()), 0);

  const PreviewInterrupt ctrlHeld = [] { return true; };
  drawSelectionPreview(r(), state, true, moveBy({30, 0}), ctrlHeld);
  EXPECT_EQ(state.selectionCount, 0);
  EXPECT_EQ(differing(before, pixels()), 0);
}

struct BlockedCase {
  const char* name;
  void (*set)(test::PlainRendering&);
};

class PreviewsBlocked : public Previews, public testing::WithParamInterface<BlockedCase> {};

TEST_P(PreviewsBlocked, NothingIsDrawnAndNothingErased) {
  add(line({10, 10}, {30, 10}), true);
  const int block = addBlock({0, 0}, {line({0, 0}, {20, 0})});
  GetParam().set(s());
  const Pixels before = pixels();
  drawSelectionPreview(r(), state, true, moveBy({10, 10}));
  drawInsertPreview(r(), state, true, {block, 1, 1, 0, {40, 40}});
  EXPECT_EQ(state.selectionCount, 0);
  EXPECT_EQ(state.insertCount, 0);
  endPreviews(r(), state);
  EXPECT_EQ(differing(before, pixels()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, PreviewsBlocked,
    testing::Values(BlockedCase{"DragPreviewsOff", [](test::PlainRendering& p) { p.sv.setSw(Sw::DragPreviews, false); }},
                    BlockedCase{"DrawingDisabled", [](test::PlainRendering& p) { p.sv.setSw(Sw::DrawingEnabled, false); }},
                    BlockedCase{"RealTimePan", [](test::PlainRendering& p) { p.render.context.routing.realTimePan = true; }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The insert preview ----

TEST_F(Previews, TheInsertPreviewPlacesTheBlockAtThePointer) {
  // From the base point 10 to the right; scaled by 2 and turned a quarter: 20 up from the pointer.
  const int block = addBlock({5, 5}, {line({5, 5}, {15, 5})});
  const Pixels before = pixels();
  drawInsertPreview(r(), state, true, {block, 2, 2, kPi / 2, {40, 20}});
  EXPECT_EQ(state.insertCount, 1);
  EXPECT_TRUE(changedAt(before, {40, 35}));
  EXPECT_FALSE(changedAt(before, {55, 20}));
  drawInsertPreview(r(), state, false);
  EXPECT_EQ(differing(before, pixels()), 0);
}

TEST_F(Previews, AMemberOnLayerZeroTakesTheCurrentLayer) {
  const int block = addBlock({0, 0}, {line({0, 0}, {20, 0}, 0)});
  s().sv.setI(Int::CurrentLayer, 7);
  s().sv.setI(Int::LayerFirst + 7, static_cast<int32_t>(layerWord(s().sv, 7) | kLayerOff));
  const Pixels before = pixels();
  drawInsertPreview(r(), state, true, {block, 1, 1, 0, {30, 30}});
  EXPECT_EQ(differing(before, pixels()), 0);  // drawn on the current layer, which is off
  // The erase draws what the pass drew, on the layer that was current then.
  s().sv.setI(Int::CurrentLayer, 1);
  drawInsertPreview(r(), state, false);
  EXPECT_EQ(differing(before, pixels()), 0);
  drawInsertPreview(r(), state, true, {block, 1, 1, 0, {30, 30}});
  EXPECT_GT(differing(before, pixels()), 0);
}

TEST_F(Previews, TheInsertPreviewShowsNothingInA3DView) {
  const int block = addBlock({0, 0}, {line({0, 0}, {20, 0})});
  s().render.context.view.viewType = 1;
  const Pixels before = pixels();
  drawInsertPreview(r(), state, true, {block, 1, 1, 0, {30, 30}});
  EXPECT_EQ(state.insertCount, 0);
  EXPECT_EQ(differing(before, pixels()), 0);
}

// Texts of a dragged block are their boxes unless previews are drawn in full quality; the switch of the
// texts is as it was afterwards.
TEST_F(Previews, TextsOfADraggedBlockAreBoxes) {
  // A font whose "!" is a diagonal over its 8 x 8 cell.
  test::TempDir fonts;
  fonts.write("0.VKF", "0 8 0 8 0\n  136 0\n! 128 0 8 8\n");
  s().home = scriptPathFromHost(fonts.path() + "/");
  const int block = addBlock({0, 0}, {text({0, 0}, "!!!")});
  auto shownPixels = [&](bool fullQuality) {
    s().sv.setSw(Sw::FullQualityPreviews, fullQuality);
    const Pixels before = pixels();
    drawInsertPreview(r(), state, true, {block, 1, 1, 0, {20, 20}});
    Pixels changed(before.size());
    const Pixels now = pixels();
    for (size_t i = 0; i < now.size(); ++i) changed[i] = now[i] != before[i];
    drawInsertPreview(r(), state, false);
    EXPECT_EQ(differing(before, pixels()), 0);
    return changed;
  };
  const Pixels boxes = shownPixels(false);
  EXPECT_TRUE(s().sv.on(Sw::DrawTexts));
  // The box's upright sides stand at the alignment point and one character width a letter further.
  const DerivedView& v = s().render.context.view;
  const size_t row = static_cast<size_t>(worldToScreenY(v, 25)) * kWidth;
  EXPECT_TRUE(boxes[row + static_cast<size_t>(worldToScreenX(v, 20))]);
  EXPECT_TRUE(boxes[row + static_cast<size_t>(worldToScreenX(v, 38))]);
  EXPECT_FALSE(boxes[row + static_cast<size_t>(worldToScreenX(v, 29))]);
  EXPECT_NE(differing(boxes, shownPixels(true)), 0);
}

}  // namespace
}  // namespace vk
