/*
 * Draws entity records on a small raster canvas and checks the pixels, the stroke state or the
 * extents box they leave. Helper functions build the records, the EntityDrawing fixture sets up
 * view, layers and blocks, and drawEntity carries each record through the renderer to the sink of
 * the current context. That sink is normally the screen; the later tests put their own sinks there
 * to see the strokes, the extents or the exploded pieces. The last part checks that a redraw of a
 * long list of lines matches drawing them one at a time. State such as the canvas, the switches
 * and the modes lasts through a test, so a test clears the canvas with area() where earlier ink
 * would disturb a count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <cstdint>
#include <string>
#include <vector>

#include "drawing/create.h"
#include "drawing/drawing_context.h"
#include "drawing/selection.h"
#include "drawing/undo.h"
#include "drawing/edit.h"
#include "drawing/entity.h"
#include "drawing/store.h"
#include "render/entity_draw.h"
#include "render/line.h"
#include "render/view.h"
#include "support/paths.h"
#include "tests/render/plain_renderer.h"
#include "tests/render/raster_art.h"
#include "tests/support/temp_dir.h"

namespace vk {
namespace {

using Record = std::vector<uint8_t>;

constexpr PlatformColour kGrey = 0x808080;  // the initial background, palette entry 0
// The selection colour in force at the start of a test; it is the number 255 that one test stores
// back into SelectionColour.
constexpr PlatformColour kSelection = 0x0000FF;
constexpr PlatformColour kGreen = 0x00FF00;  // palette entry 3
constexpr PlatformColour kBlue = 0xFF0000;   // palette entry 5
constexpr uint8_t kBlack = 8;                // palette entry 8

// Gives an entity its own colour, black, so that its layer's colour plays no part unless a test
// asks for it by leaving the colour at 0.
EntityHeaderFields ink(uint8_t layer = 0, uint8_t status = 0) {
  return {.status = status, .layer = layer, .colour = kBlack};
}

// The low three bits of tline are the line type: 0 takes the layer's, 1 is solid, 6 is invisible.
// The bits above hold a pattern number, so 0x08 | 1 is pattern 1 with solid lines and 0x10 | 1 is
// pattern 2.
Record line(std::vector<Point2> pts, uint8_t tline = 1, EntityHeaderFields head = ink()) {
  return makeEntity(PolylineFields{.head = head, .tline = tline, .vertices = std::move(pts)});
}

// A point is a polyline of one vertex whose tline byte holds marker bits instead of a line type.
// With size 4 the plus and the cross reach 4 units from the centre.
Record point(Point2 at, uint8_t bits, float size = 4) {
  return makeEntity(PolylineFields{.head = ink(), .size = size, .tline = bits, .vertices = {at}});
}

// The arc runs counter-clockwise from start to end, and equal ends mean a full circle. The radius
// is not given: it follows from centre and start.
Record arc(Point2 centre, Point2 start, Point2 end, EntityHeaderFields head = ink()) {
  return makeEntity(ArcFields{.head = head, .centre = centre, .start = start, .end = end, .tline = 1});
}

Record text(Point2 at, double height, double charWidth, std::string s) {
  TextFields f;
  f.head = ink();
  f.alignmentPoint = at;
  f.height = height;
  f.charWidth = charWidth;
  f.text = std::move(s);
  return makeEntity(f);
}

// In flags, bit 1 makes the attribute variable, so an insert's value replaces the default, and
// 0x80 makes it invisible; 0 is a constant attribute.
Record atrdef(Point2 at, double height, double charWidth, std::string tag, std::string value, uint16_t flags) {
  AtrdefFields f;
  f.head = ink();
  f.alignmentPoint = at;
  f.height = height;
  f.charWidth = charWidth;
  f.tag = std::move(tag);
  f.defaultValue = std::move(value);
  f.prompt = "P";
  f.attributeFlags = flags;
  return makeEntity(f);
}

// The insert fields a test sets, every one with its default.
struct Placing {
  // The rotation is in radians. An attribute pairs a position with a value, and the position is
  // absolute, not relative to insertionPoint.
  EntityHeaderFields head = ink();
  double xScale = 1, yScale = 1, rotation = 0;
  uint8_t displayOptions = 0;
  Point2 insertionPoint = {};
  std::vector<InsertAttribute> attributes = {};
};

// A polyline's count() is its number of segments, so i may run from 0 up to and including count().
Point2 vertexOf(std::span<const uint8_t> poly, int i) {
  const Vertex3 v = ConstPolylineView(poly).vertex(i);
  return {v.x, v.y};
}

// The renderer over plain objects; its home is a folder of the fonts a test writes.
class EntityDrawing : public test::PlainRenderTest {
 protected:
  EntityDrawing() {
    s().home = scriptPathFromHost(fonts_.path() + "/");
    area(40, 30);
  }

  // Resizing also leaves a blank canvas, even at an unchanged size; tests call it in mid-course to
  // start counting ink from zero.
  void area(int w, int h) { resizeDrawingArea(s().renderer(), w, h); }
  // The bottom pixel row, height - 1: 29 for an area 30 high. Drawing y grows upwards and pixel
  // rows downwards, so y shows in row h1() - y at scale 1.
  int h1() { return s().render.context.view.h1; }
  void draw(const Record& r, bool erase = false) { drawEntity(s().renderer(), r, erase); }
  const RasterCanvas& screen() { return s().render.screen; }
  // Takes drawing coordinates and cuts them to whole pixels. It holds only for the starting view,
  // with scale 1 and the origin at the lower left; tests that zoom read screen().pixel directly.
  PlatformColour at(double x, double y) { return screen().pixel(static_cast<int>(x), h1() - static_cast<int>(y)); }
  int inked() { return test::countNot(screen(), kGrey); }
  std::string picture() { return test::art(screen(), {{kGrey, '.'}, {kSelection, 'r'}}); }
  // Row py as '#' for any pixel off the background, columns 0..n-1.
  std::string row(int py, int n) {
    std::string out;
    for (int x = 0; x < n; ++x) out += screen().pixel(x, py) != kGrey ? '#' : '.';
    return out;
  }

  // In a layer word the low byte is the colour, the next byte the width and bits 16 to 18 the line
  // type; the flags that hide a layer are kept there too. Callers mask out just the part they
  // change, so the rest of the word survives.
  void setLayer(int layer, uint32_t word) { s().sv.setI(Int::LayerFirst + layer, static_cast<int32_t>(word)); }
  uint32_t layer(int l) { return layerWord(s().sv, l); }

  // Storing the view in the variables is not enough for the renderer, which works from its own
  // copy until updateView refreshes it.
  void setView(const ViewRecord& v) {
    setCurrentView(s().sv, v);
    updateView(s().renderer());
  }

  // The flags are set first because useOutputOfModes picks the output from them, and that choice
  // replaces the context's sink. The box is emptied on entry only, so it can still be read after
  // leaving the mode.
  void extentsMode(bool on) {
    s().render.context.modes.deviceOutput = on;
    s().render.context.modes.extentsOnly = on;
    useOutputOfModes(s().render, s().render.context);
    if (on) s().render.extents.reset();
  }

  // A block of copies of the records, linked in the given order; returns its number.
  uint32_t addBlock(const std::string& name, Point2 base, const std::vector<Record>& members) {
    BlockDefinition b;
    b.name = name;
    b.base = base;
    // The first record becomes the block's head and each later one is hung on its predecessor. The
    // members belong to no other list, so the drawing's own head is untouched, and an empty list
    // of members leaves the block's head at its default.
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
    // The number is the block's index, so the next block's number is known in advance as
    // blocks.size().
    return static_cast<uint32_t>(s().drawing.blocks.size() - 1);
  }

  Record insertOf(uint32_t block, const Placing& p) {
    InsertFields f;
    f.head = p.head;
    f.xScale = p.xScale;
    f.yScale = p.yScale;
    f.rotation = p.rotation;
    f.displayOptions = p.displayOptions;
    f.insertionPoint = p.insertionPoint;
    f.attributes = p.attributes;
    Record r = makeEntity(f);
    // The link is written into the finished record, as the block is not among the fields set
    // above. Its number is not checked here, which lets a test link to a block that does not
    // exist.
    InsertView(r).setBlockLink(block);
    return r;
  }

  // A font whose only glyph is an empty 8-unit advance; every other character draws as it.
  void writeBoxFont() { fonts_.write("0.VKF", "0 200 0 8 0\ns 136 0\n"); }

 private:
  test::TempDir fonts_;
};

// ---- points ---------------------------------------------------------------------------------------------

struct PointCase {
  // The rows are the expected 9 by 9 picture from the top down. The point at (4, 4) falls on the
  // middle pixel, since h1() is 8 and 8 - 4 is 4.
  const char* name;
  uint8_t bits;
  std::vector<const char*> rows;
};

class PointStyle : public EntityDrawing, public testing::WithParamInterface<PointCase> {};

TEST_P(PointStyle, DrawsItsMarkerStrokes) {
  area(9, 9);
  draw(point({4, 4}, GetParam().bits));
  std::string want;
  for (const char* r : GetParam().rows) (want += r) += '\n';
  EXPECT_EQ(picture(), want);
}

// The bits add up: 0x07 is the dot, the ring of 8 pixels and the ring of 16, which together fill
// the 5 by 5 square.
INSTANTIATE_TEST_SUITE_P(
    EntityDrawing, PointStyle,
    testing::Values(
        PointCase{"Dot", 0x01, {".........", ".........", ".........", ".........", "....#....", ".........",
                                ".........", ".........", "........."}},
        PointCase{"DevicePixelSquare", 0x02, {".........", ".........", ".........", "...###...", "...#.#...",
                                              "...###...", ".........", ".........", "........."}},
        PointCase{"HalfSizeSquare", 0x04, {".........", ".........", "..#####..", "..#...#..", "..#...#..",
                                           "..#...#..", "..#####..", ".........", "........."}},
        PointCase{"Plus", 0x08, {"....#....", "....#....", "....#....", "....#....", "#########", "....#....",
                                 "....#....", "....#....", "....#...."}},
        PointCase{"Cross", 0x10, {"#.......#", ".#.....#.", "..#...#..", "...#.#...", "....#....", "...#.#...",
                                  "..#...#..", ".#.....#.", "#.......#"}},
        PointCase{"DotInSquares", 0x07, {".........", ".........", "..#####..", "..#####..", "..#####..",
                                         "..#####..", "..#####..", ".........", "........."}},
        PointCase{"NoBits", 0x00, {".........", ".........", ".........", ".........", ".........", ".........",
                                   ".........", ".........", "........."}}),
    [](const testing::TestParamInfo<PointCase>& i) { return std::string(i.param.name); });

TEST_F(EntityDrawing, PixelSquareKeepsOnePixelWhenZoomed) {
  area(9, 9);
  // Scale is drawing units per pixel, so (2, 2) at 0.5 lands on pixel (4, 4). The small square is
  // measured in pixels and stays 3 wide; its 8 pixels leave the middle one empty.
  setView({.scale = 0.5});
  draw(point({2, 2}, 0x02));  // pixel (4, 4)
  EXPECT_EQ(inked(), 8);
  EXPECT_NE(screen().pixel(3, 3), kGrey);
  EXPECT_EQ(screen().pixel(4, 4), kGrey);
}

// The marker bits share the byte of a line type: 6 there must not make the point invisible, and neither may
// a dashed or invisible layer line type.
TEST_F(EntityDrawing, PointIsAlwaysSolid) {
  // Layer 0, which the point lies on, is given the invisible line type 6 to show that neither the
  // layer's type nor the point's own byte counts as one.
  setLayer(0, (layer(0) & ~0x070000u) | 0x060000u);
  draw(point({10, 10}, 0x06));
  EXPECT_EQ(s().render.stroke.lineType, 1);
  EXPECT_TRUE(s().render.stroke.extendEndPixel);
  // The bits 0x06 draw both squares, 8 pixels for the inner and 16 for the outer.
  EXPECT_EQ(inked(), 8 + 16);

  area(40, 30);
  // The counter-check: an ordinary line on the same layer does vanish, so the layer really has an
  // invisible line type.
  draw(line({{1, 1}, {20, 1}}, 0));  // takes the layer's line type 6
  EXPECT_EQ(inked(), 0);
}

// ---- polylines ------------------------------------------------------------------------------------------

TEST_F(EntityDrawing, DashPatternRunsOnAcrossVerticesAndRestartsPerPolyline) {
  // Line type 2 at width 1: dashes of 10 and gaps of 8 pixels.
  draw(line({{0, 20}, {6, 20}, {30, 20}}, 2));
  draw(line({{0, 10}, {15, 10}}, 2));
  // The vertex at x = 6 lies inside the first dash. Had the pattern started afresh there, the ink
  // would have run on to x = 15 instead of ending at x = 9.
  EXPECT_EQ(row(h1() - 20, 30), "##########........##########..");
  // The first polyline ended 2 pixels into a gap; the second starts with a whole dash.
  EXPECT_EQ(row(h1() - 10, 15), "##########.....");
}

TEST_F(EntityDrawing, HatchIsShownAsItsClosedBoundary) {
  area(12, 12);
  draw(line({{1, 1}, {9, 1}, {9, 9}, {1, 9}}, 0x08 | 1));  // pattern 1
  EXPECT_NE(screen().pixel(1, h1() - 5), kGrey);           // the closing side
  // Four sides of 8 units, corners counted once, make 32 pixels. Three of the sides come from the
  // vertices and the fourth from the closing, and no ink is left over for the hatch lines
  // themselves.
  EXPECT_EQ(inked(), 32);
}

TEST_F(EntityDrawing, StyledLineIsDrawnAsItsPolyline) {
  draw(makeEntity(PolylineFields{.head = ink(), .sline = 3, .tline = 1, .vertices = {{2, 5}, {12, 5}}}));
  // From x = 2 to x = 12 with both ends drawn is 11 pixels; the line style number 3 adds nothing
  // to them.
  EXPECT_EQ(row(h1() - 5, 14), "..###########.");
}

// ---- stroke attributes ----------------------------------------------------------------------------------

TEST_F(EntityDrawing, SelectedEntityUsesTheSelectionColourUnlessItIsTheBackground) {
  draw(line({{2, 2}, {20, 2}}, 1, ink(0, kEntitySelected)));
  EXPECT_EQ(at(10, 2), kSelection);

  // A selection colour equal to the background would hide the line, so it falls back to its own
  // black. Each step of this test uses a row of its own, so earlier ink cannot pass for the new
  // line.
  s().sv.setI(Int::SelectionColour, s().sv.i(Int::Background));
  draw(line({{2, 4}, {20, 4}}, 1, ink(0, kEntitySelected)));
  EXPECT_EQ(at(10, 4), 0x000000u);

  s().sv.setI(Int::SelectionColour, 255);
  // A preview bitmap ignores the selection as well, even though the selection colour is a visible
  // one again.
  s().render.context.routing.previewBitmap = true;
  draw(line({{2, 6}, {20, 6}}, 1, ink(0, kEntitySelected)));
  EXPECT_EQ(at(10, 6), 0x000000u);
}

TEST_F(EntityDrawing, ErasingDrawsInTheBackgroundColourEvenWhenSelected) {
  const Record plain = line({{2, 2}, {20, 12}});
  // The two lines cross, so erasing must clear the shared pixels too. The selected one would leave
  // red pixels behind if selection took precedence over erasing.
  const Record selected = line({{2, 12}, {20, 2}}, 1, ink(0, kEntitySelected));
  draw(plain);
  draw(selected);
  ASSERT_GT(inked(), 0);
  draw(plain, true);
  draw(selected, true);
  EXPECT_EQ(inked(), 0);
}

TEST_F(EntityDrawing, PreviewModeLeavesThePenColourAlone) {
  s().render.context.modes.preview1 = true;
  // The pen is changed as a copy and set again. The line carries black, so finding the pen's
  // colour on the screen shows that drawing did not choose a colour of its own.
  Pen p = s().render.context.canvas->pen();
  p.colour = 0x123456;
  s().render.context.canvas->setPen(p);
  draw(line({{2, 2}, {20, 2}}));
  EXPECT_EQ(at(10, 2), 0x123456u);
}

// width and tline belong to the entity, entityWidths is the switch, and the want fields are the
// stroke state expected after drawing one line.
struct StrokeCase {
  const char* name;
  uint8_t width, tline;
  bool entityWidths;
  int layerLineType;
  int wantWidth, wantLineType;
  bool wantExtend;
};

class StrokeAttributes : public EntityDrawing, public testing::WithParamInterface<StrokeCase> {};

TEST_P(StrokeAttributes, FollowTheEntityAndItsLayer) {
  const StrokeCase& c = GetParam();
  s().sv.setSw(Sw::EntityWidths, c.entityWidths);
  // The mask clears the layer's width byte and line type; the width becomes 2 in every case,
  // different from the 1 that applies when widths are off.
  setLayer(0, (layer(0) & ~0x07FF00u) | (2u << 8) | (static_cast<uint32_t>(c.layerLineType) << 16));
  draw(line({{2, 2}, {20, 2}}, c.tline, {.layer = 0, .colour = kBlack, .width = c.width}));
  EXPECT_EQ(s().render.stroke.width, c.wantWidth);
  EXPECT_EQ(s().render.context.canvas->pen().width, c.wantWidth);
  EXPECT_EQ(s().render.stroke.lineType, c.wantLineType);
  EXPECT_EQ(s().render.stroke.extendEndPixel, c.wantExtend);
}

// An own width of 0 takes the layer's 2, and widths switched off give 1. Line type 0 takes the
// layer's; 7, or a 0 found in the layer as well, counts as solid. The end pixel is added only
// where width 1 and a solid line come together.
INSTANTIATE_TEST_SUITE_P(
    EntityDrawing, StrokeAttributes,
    testing::Values(StrokeCase{"OwnWidth", 3, 1, true, 1, 3, 1, false},
                    StrokeCase{"LayerWidth", 0, 1, true, 1, 2, 1, false},
                    StrokeCase{"WidthsOff", 3, 1, false, 1, 1, 1, true},
                    StrokeCase{"LayerLineType", 1, 0, true, 3, 1, 3, false},
                    StrokeCase{"SevenIsSolid", 1, 7, true, 1, 1, 1, true},
                    StrokeCase{"BrokenLayerLineTypeIsSolid", 1, 0, true, 0, 1, 1, true}),
    [](const testing::TestParamInfo<StrokeCase>& i) { return std::string(i.param.name); });

TEST_F(EntityDrawing, ColourZeroTakesTheLayerColour) {
  // No colour is given, so it is 0 and comes from layer 5, whose initial colour is palette entry
  // 5.
  draw(line({{2, 2}, {20, 2}}, 1, {.layer = 5}));
  EXPECT_EQ(s().render.stroke.colour, 5);
  EXPECT_EQ(at(10, 2), kBlue);
}

TEST_F(EntityDrawing, PrintingWithoutEntityWidthsUsesThePenNumberAsWidth) {
  s().sv.setSw(Sw::EntityWidths, false);
  s().sv.setI(Int::PenTableFirst + 3, 0x1005);  // colour 3: pen 5, velocity 16
  s().render.context.modes.deviceOutput = s().render.context.modes.printer = true;
  // Needed after setting the modes by hand, so that the output matches them. The line's own width
  // 9 is then ignored and the pen number 5 from the table is used.
  useOutputOfModes(s().render, s().render.context);
  draw(line({{2, 2}, {20, 2}}, 1, {.colour = 3, .width = 9}));
  EXPECT_EQ(s().render.stroke.width, 5);
}

// ---- visibility -----------------------------------------------------------------------------------------

TEST_F(EntityDrawing, InvisibleLineTypeDrawsNothingAndHasNoExtents) {
  // Type 6 is reached in two ways: by the layer for one line and by the entity's own byte for the
  // other.
  setLayer(4, (layer(4) & ~0x070000u) | 0x060000u);
  const Record own = line({{2, 2}, {20, 12}}, 6);
  const Record byLayer = line({{2, 2}, {20, 12}}, 0, ink(4));
  draw(own);
  draw(byLayer);
  EXPECT_EQ(inked(), 0);

  extentsMode(true);
  draw(own);
  draw(byLayer);
  EXPECT_TRUE(s().render.extents.empty());
  // A visible line with the same ends then fills the box, so the empty box before was due to the
  // line type and not to the mode.
  draw(line({{2, 2}, {20, 12}}));
  EXPECT_EQ(s().render.extents.xmin, 2);
  EXPECT_EQ(s().render.extents.ymax, 12);
}

struct LayerCase {
  const char* name;
  uint32_t bits;
};

// Each flag alone must hide the layer; forceVisible overrides either of them.
class HiddenLayer : public EntityDrawing, public testing::WithParamInterface<LayerCase> {};

TEST_P(HiddenLayer, IsNotDrawnUnlessForcedVisible) {
  setLayer(3, layer(3) | GetParam().bits);
  const Record r = line({{2, 2}, {20, 2}}, 1, ink(3));
  draw(r);
  EXPECT_EQ(inked(), 0);
  s().render.context.modes.forceVisible = true;
  draw(r);
  EXPECT_GT(inked(), 0);
}

INSTANTIATE_TEST_SUITE_P(EntityDrawing, HiddenLayer,
                         testing::Values(LayerCase{"Off", kLayerOff}, LayerCase{"ZoomHidden", kLayerZoomHidden}),
                         [](const testing::TestParamInfo<LayerCase>& i) { return std::string(i.param.name); });

// Switching drawing off stops the screen only; a measuring pass over the same record still has to
// find its extents.
TEST_F(EntityDrawing, DisabledDrawingStillServesTheExtents) {
  s().sv.setSw(Sw::DrawingEnabled, false);
  const Record r = line({{2, 2}, {20, 12}});
  draw(r);
  EXPECT_EQ(inked(), 0);
  extentsMode(true);
  draw(r);
  EXPECT_FALSE(s().render.extents.empty());
}

TEST_F(EntityDrawing, DrawsByIdFromTheStore) {
  const EntityId id = allocateEntity(s().drawing, s().sv, line({{2, 2}, {20, 2}}));
  pushHead(s().drawing, id);
  drawEntity(s().renderer(), id, false);
  EXPECT_EQ(at(10, 2), 0x000000u);
  // The end-of-list id must simply return without touching the store; coming back from the call is
  // the whole check.
  drawEntity(s().renderer(), kNoEntity, false);
}

// ---- arcs and circles -----------------------------------------------------------------------------------

struct SegmentCase {
  const char* name;
  double radius, pixel;
  int fixed;
  double sweep;
  int want;
};

class ArcSegmentCount : public testing::TestWithParam<SegmentCase> {};

TEST_P(ArcSegmentCount, FollowsTheSegmentRule) {
  const SegmentCase& c = GetParam();
  EXPECT_EQ(arcSegments(c.radius, c.pixel, c.fixed, c.sweep), c.want);
}

// The automatic count for a full circle is 4 * round(sqrt(radius / pixel)), with 4 raised to 6 and
// a ceiling of 252. Radius 3900 has the root 62.45, hence 4 * 62 = 248. Halves round to even, so
// 0.25 with the root 0.5 gives 0 and then the least count, 1. A smaller sweep takes its share: a
// quarter of 40 is 10. A fixed count skips the raise to 6 and is capped at 255.
INSTANTIATE_TEST_SUITE_P(
    EntityDrawing, ArcSegmentCount,
    testing::Values(SegmentCase{"FourBecomesSix", 1, 1, 0, kTwoPi, 6},
                    SegmentCase{"RootRoundsUpToOne", 0.3, 1, 0, kTwoPi, 6},
                    SegmentCase{"HalfRoundsToEvenZeroChord", 0.25, 1, 0, kTwoPi, 1},
                    SegmentCase{"RootTwo", 4, 1, 0, kTwoPi, 8},
                    SegmentCase{"RadiusInPixels", 8, 2, 0, kTwoPi, 8},
                    SegmentCase{"BelowTheLimit", 3900, 1, 0, kTwoPi, 248},
                    SegmentCase{"AtTheLimit", 3906.25, 1, 0, kTwoPi, 252},
                    SegmentCase{"HugeRadius", 1e300, 1, 0, kTwoPi, 252},
                    SegmentCase{"QuarterArc", 100, 1, 0, kPi / 2, 10},
                    SegmentCase{"TinySweepKeepsOneChord", 100, 1, 0, 0.01, 1},
                    SegmentCase{"FixedFourStaysFour", 1, 1, 4, kTwoPi, 4},
                    SegmentCase{"FixedCountBySweep", 1000, 1, 64, kPi, 32},
                    SegmentCase{"FixedCountCapped", 1, 1, 300, kTwoPi, 255},
                    SegmentCase{"NotANumber", std::nan(""), 1, 0, kTwoPi, 1}),
    [](const testing::TestParamInfo<SegmentCase>& i) { return std::string(i.param.name); });

TEST_F(EntityDrawing, CircleOfOnePixelRadiusBecomesSixSegments) {
  const Record c = arc({10, 10}, {11, 10}, {11, 10}, {.layer = 2, .colour = 4, .width = 3});
  const std::span<const uint8_t> poly = arcToPolyline(s().renderer(), c);
  const ConstPolylineView p(poly);
  // The record's stored size must match the span handed back, since readers of the polyline rely
  // on it.
  ASSERT_EQ(poly.size(), EntitySize(poly));
  EXPECT_EQ(p.type(), 0x10);
  EXPECT_EQ(p.layer(), 2);
  EXPECT_EQ(p.colour(), 4);
  EXPECT_EQ(p.width(), 3);
  EXPECT_EQ(p.tline(), 1);
  EXPECT_EQ(p.size(), 0.0f);
  // Radius 1 at pixel size 1 gives 4 segments, raised to 6. They turn 60 degrees each, so vertex 1
  // is at (10.5, 10 + sqrt(3) / 2), and vertex 6 is the start point again, exactly and not merely
  // nearly.
  ASSERT_EQ(p.count(), 6);
  EXPECT_EQ(vertexOf(poly, 0).x, 11);
  EXPECT_NEAR(vertexOf(poly, 1).x, 10.5, 1e-12);
  EXPECT_NEAR(vertexOf(poly, 1).y, 10 + std::sqrt(3) / 2, 1e-12);
  EXPECT_EQ(vertexOf(poly, 6).x, 11);
  EXPECT_EQ(vertexOf(poly, 6).y, 10);
}

TEST_F(EntityDrawing, FixedSegmentCountReplacesTheAutomaticOne) {
  s().sv.setI(Int::FixedArcSegments, 12);
  // The automatic count for this radius would be 6, so 12 can only come from the setting.
  EXPECT_EQ(ConstPolylineView(arcToPolyline(s().renderer(), arc({10, 10}, {11, 10}, {11, 10}))).count(), 12);
}

TEST_F(EntityDrawing, ArcRunsCounterClockwiseAndEndsOnItsOwnEndPoint) {
  // One radian along the circle of radius 100. A full turn has 40 segments, so this sweep gets
  // 6.37, rounded to 6, and vertex 3 lies halfway at 0.5 radians. The last vertex is compared
  // exactly because it must be the arc's own end, free of rounding from the trigonometry.
  const Point2 end{10 + 100 * std::cos(1.0), 10 + 100 * std::sin(1.0)};
  const std::span<const uint8_t> radian = arcToPolyline(s().renderer(), arc({10, 10}, {110, 10}, end));
  ASSERT_EQ(ConstPolylineView(radian).count(), 6);  // round(40 * 1 / 2pi)
  EXPECT_EQ(vertexOf(radian, 6).x, end.x);
  EXPECT_EQ(vertexOf(radian, 6).y, end.y);
  EXPECT_NEAR(vertexOf(radian, 3).x, 10 + 100 * std::cos(0.5), 1e-9);
  EXPECT_NEAR(vertexOf(radian, 3).y, 10 + 100 * std::sin(0.5), 1e-9);

  // From 90 degrees round to 0 degrees is three quarters of a turn.
  EXPECT_EQ(ConstPolylineView(arcToPolyline(s().renderer(), arc({10, 10}, {10, 110}, {110, 10}))).count(), 30);
}

TEST_F(EntityDrawing, ArcWithStartEqualToEndIsAFullCircle) {
  const std::span<const uint8_t> poly = arcToPolyline(s().renderer(), arc({10, 10}, {110, 10}, {110, 10}));
  ASSERT_EQ(ConstPolylineView(poly).count(), 40);
  // Vertex 20 of 40 is half a turn from the start: 10 - 100 = -90. A zero sweep would have left a
  // single chord instead.
  EXPECT_NEAR(vertexOf(poly, 20).x, -90, 1e-9);
}

TEST_F(EntityDrawing, CircleUnderHalfAPixelIsOneChordOfOnePixel) {
  const Record c = arc({10, 10}, {10.2, 10}, {10.2, 10});
  const std::span<const uint8_t> poly = arcToPolyline(s().renderer(), c);
  // The radius 0.2 has the root 0.45, which rounds to 0 and so gives the least count of one chord.
  // Its two ends coincide, and the circle still leaves a dot of one pixel.
  ASSERT_EQ(ConstPolylineView(poly).count(), 1);
  EXPECT_EQ(vertexOf(poly, 1).x, vertexOf(poly, 0).x);
  draw(c);
  EXPECT_EQ(inked(), 1);
  EXPECT_NE(at(10, 10), kGrey);
}

// The picks build an arc's chords with arcPolyline at the view's pixel size: the screen must draw exactly
// those, byte for byte, whatever the pixel size and the fixed count.
TEST_F(EntityDrawing, ScreenAndPicksShareTheChordsOfAnArc) {
  const Record arcs[] = {arc({10, 10}, {11, 10}, {11, 10}), arc({10, 10}, {110, 10}, {10, 110}),
                         arc({-5, 3}, {-5, 40}, {20, -4}), arc({0, 0}, {1e6, 0}, {0, -1e6})};
  std::vector<uint8_t> buffer(kArcPolylineLimit);
  for (const double pixel : {0.01, 1.0, 7.5}) {
    for (const int fixed : {0, 5, 300}) {
      // The scale is set directly in the view, without updateView, as only the pixel size matters
      // for building chords.
      s().render.context.view.scale = pixel;
      s().sv.setI(Int::FixedArcSegments, fixed);
      for (const Record& a : arcs) {
        const std::span<const uint8_t> screen = arcToPolyline(s().renderer(), a);
        const std::span<const uint8_t> picked = arcPolyline(a, pixel, fixed, buffer);
        // With both ends given, std::equal also fails on different lengths. The counts tried are
        // automatic, fixed at 5, and 300, which is over the cap of 255.
        ASSERT_TRUE(std::equal(screen.begin(), screen.end(), picked.begin(), picked.end()))
            << "pixel " << pixel << " fixed " << fixed;
      }
    }
  }
}

TEST_F(EntityDrawing, CircleOutsideTheViewIsCulledAndOneInsideDrawn) {
  // This circle spans x from -25 to -15, wholly left of the view. The second lies inside it, and
  // its empty centre shows that only the outline is drawn.
  draw(arc({-20, 10}, {-15, 10}, {-15, 10}));
  EXPECT_EQ(inked(), 0);
  draw(arc({20, 15}, {25, 15}, {25, 15}));
  EXPECT_NE(at(25, 15), kGrey);
  EXPECT_EQ(at(20, 15), kGrey);
}

TEST_F(EntityDrawing, CircleExtentsAreItsBoundingSquare) {
  extentsMode(true);
  // Start lies 3 across and 4 up from the centre, so the radius is 5 and the box runs from 95 to
  // 105 and from 45 to 55. That is far outside the 40 by 30 view: measuring must not cull as
  // drawing does.
  draw(arc({100, 50}, {103, 54}, {103, 54}));
  const ExtentsBox& e = s().render.extents;
  EXPECT_EQ(e.xmin, 95);
  EXPECT_EQ(e.ymin, 45);
  EXPECT_EQ(e.xmax, 105);
  EXPECT_EQ(e.ymax, 55);
}

// ---- texts ----------------------------------------------------------------------------------------------

TEST_F(EntityDrawing, TextIsDrawnAsItsBoxWhenTextsAreOff) {
  area(40, 40);
  writeBoxFont();
  s().sv.setSw(Sw::DrawTexts, false);
  s().sv.setSw(Sw::ShowMarkers, false);
  // Two characters of 8 units: 16 wide; 256 grid units of 0.1 high: 25.6.
  draw(text({10, 10}, 20, 8, "AB"));
  // Pixel rows: the baseline 39 - 10, the top round(39 - 35.6).
  for (const PixelPoint p : {PixelPoint{10, 29}, PixelPoint{18, 29}, PixelPoint{26, 29}, PixelPoint{10, 3},
                             PixelPoint{18, 3}, PixelPoint{26, 3}, PixelPoint{10, 16}, PixelPoint{26, 16}}) {
    EXPECT_NE(screen().pixel(p.x, p.y), kGrey) << p.x << "," << p.y;
  }
  // The column between the two characters stays empty halfway up, so the text has one box around
  // it and not one for each character.
  EXPECT_EQ(screen().pixel(18, 16), kGrey);
}

TEST_F(EntityDrawing, TextBufferHoldsAtMost127Characters) {
  // The 200 characters are cut to the first 127 without an error, and the buffer keeps what was
  // drawn.
  draw(text({0, 0}, 1, 1, std::string(200, 'x')));
  EXPECT_EQ(s().render.text.buffer, std::string(127, 'x'));
}

TEST_F(EntityDrawing, AttributeDefinitionShowsItsTagUnlessOverridden) {
  const Record def = atrdef({0, 0}, 1, 1, "TAG", "DEF", 1);
  draw(def);
  EXPECT_EQ(s().render.text.buffer, "TAG");
  // With textOverride the caller's text in the buffer is drawn instead of the tag. An insert needs
  // this to show its attribute values through their definitions.
  s().render.text.buffer = "KEPT";
  s().render.context.modes.textOverride = true;
  draw(def);
  EXPECT_EQ(s().render.text.buffer, "KEPT");
}

// ---- drawing references ---------------------------------------------------------------------------------

TEST_F(EntityDrawing, DrawingReferenceShowsItsMarkerOnTheScreenOnly) {
  const Record ref = makeEntity(VkdrefFields{.head = ink(), .insertionPoint = {10, 10}, .fileName = "X.VKD"});
  draw(ref);
  // The marker is two strokes of 9 pixels that cross in one, so 17 in all; it reaches 4 pixels
  // from the insertion point.
  EXPECT_EQ(inked(), 2 * 9 - 1);
  EXPECT_NE(at(10, 14), kGrey);
  EXPECT_NE(at(14, 10), kGrey);

  area(40, 30);
  s().sv.setSw(Sw::ShowMarkers, false);
  draw(ref);
  EXPECT_EQ(inked(), 0);
}

TEST_F(EntityDrawing, MarkerOutsideTheViewIsNotDrawn) {
  drawMarker(s().renderer(), '^', -1, 10);
  // The area is 30 high, so y = 31 lies above it, as x = -1 lies left of it. The marker inside
  // then draws two strokes of 5 pixels sharing one, which is 9.
  drawMarker(s().renderer(), 'T', 10, 31);
  EXPECT_EQ(inked(), 0);
  drawMarker(s().renderer(), 'T', 10, 10);
  EXPECT_EQ(inked(), 2 * 5 - 1);
}

// ---- 3D -------------------------------------------------------------------------------------------------

Record polyline3D(std::vector<Vertex3> v, uint8_t tline = 1) {
  return makeEntity(Polyline3DFields{.head = ink(), .tline = tline, .vertices = std::move(v)});
}

TEST_F(EntityDrawing, OtherViewsDrawOnlyProjected3DEntities) {
  setView({.scale = 1, .angle0 = -kPi / 2});  // front: world (x, y, z) shows at (x, z)
  ASSERT_EQ(s().render.context.view.viewType, 1);
  draw(line({{2, 2}, {20, 2}}));
  // Inserts are tried along with plain lines: neither has a place in a view from the front, so
  // both must leave the canvas empty.
  const uint32_t block = addBlock("B", {0, 0}, {line({{0, 0}, {5, 0}})});
  draw(insertOf(block, {.head = ink(), .insertionPoint = {2, 8}}));
  EXPECT_EQ(inked(), 0);

  // The y of 50 would be off the canvas in a plan view. From the front it is only depth, and the
  // line shows at height z = 5 from x = 2 to 20, 19 pixels.
  draw(polyline3D({{2, 50, 5}, {20, 50, 5}}));
  EXPECT_EQ(row(h1() - 5, 22), "..###################.");
  EXPECT_EQ(inked(), 19);
}

TEST_F(EntityDrawing, FaceStripShowsItsOutlineWithoutInnerDiagonals) {
  area(15, 15);
  // The vertices zigzag, so triangles 0-1-2 and 1-2-3 share the side from (2, 12) to (12, 2),
  // which passes through (7, 7). The outline alone is four sides of 10 units, 40 pixels, and ink
  // at (7, 7) means the inner diagonal was drawn.
  const std::vector<Vertex3> strip{{2, 2, 0}, {2, 12, 0}, {12, 2, 0}, {12, 12, 0}};
  draw(polyline3D(strip, 0x08 | 1));  // pattern 1
  EXPECT_EQ(inked(), 40);
  EXPECT_EQ(at(7, 7), kGrey);

  area(15, 15);
  draw(polyline3D(strip, 0xF0 | 1));  // pattern 30: the same outline, the fill is not drawn
  EXPECT_EQ(inked(), 40);

  area(15, 15);
  draw(polyline3D(strip, 0x10 | 1));  // pattern 2: every triangle outlined
  EXPECT_NE(at(7, 7), kGrey);
}

TEST_F(EntityDrawing, PointBehindThePerspectiveEyeDropsItsSegments) {
  setView({.scale = 1, .perspective = 10});
  // With all angles 0 the depth is z: z >= 5 lies beyond the near limit.
  draw(polyline3D({{2, 2, 0}, {2, 12, 8}, {20, 2, 8}}));
  EXPECT_EQ(inked(), 0);
  draw(polyline3D({{2, 2, 0}, {2, 12, 0}}));
  EXPECT_GT(inked(), 0);
}

// ---- inserts --------------------------------------------------------------------------------------------

TEST_F(EntityDrawing, InsertPlacesItsMembersScaledAndTurned) {
  // The base point is taken off before scaling and turning. If it were ignored, (1, 0) would be
  // doubled and turned to (0, 2), and the line would start at (10, 7).
  const uint32_t block = addBlock("B", {1, 0}, {line({{1, 0}, {5, 0}})});
  draw(insertOf(block, {.head = ink(), .xScale = 2, .yScale = 2, .rotation = kPi / 2, .insertionPoint = {10, 5}}));
  // (1, 0) goes to the insertion point; the 4 units along x become 8 along y.
  for (int y = 5; y <= 13; ++y) EXPECT_NE(at(10, y), kGrey) << y;
  EXPECT_EQ(inked(), 9);
}

TEST_F(EntityDrawing, MirroredInsertKeepsAnArcOnItsOwnSide) {
  // The quarter from 0 to 90 degrees, mirrored in x: the quarter from 90 to 180 degrees, not its complement.
  const uint32_t block = addBlock("B", {0, 0}, {arc({0, 0}, {10, 0}, {0, 10})});
  draw(insertOf(block, {.head = ink(), .xScale = -1, .insertionPoint = {20, 12}}));
  EXPECT_NE(at(10, 12), kGrey);
  EXPECT_NE(at(20, 22), kGrey);
  EXPECT_EQ(at(30, 12), kGrey);
  EXPECT_EQ(at(20, 2), kGrey);
}

TEST_F(EntityDrawing, InsertMembersTakeTheInsertsLayerColourAndSelection) {
  // The first member has an empty head, so layer and colour are both 0 and open to the insert; the
  // second is black by its own colour.
  const uint32_t block = addBlock("B", {0, 0}, {line({{2, 2}, {20, 2}}, 1, {}), line({{2, 6}, {20, 6}})});
  draw(insertOf(block, {.head = {.layer = 5}}));
  EXPECT_EQ(at(10, 2), kBlue);  // layer 0 and colour by layer: the insert's layer 5
  EXPECT_EQ(at(10, 6), 0x000000u);

  // A colour set on the insert itself wins even over the black member, unlike the colour of the
  // insert's layer above.
  draw(insertOf(block, {.head = {.layer = 5, .colour = 3}}));
  EXPECT_EQ(at(10, 2), kGreen);
  EXPECT_EQ(at(10, 6), kGreen);

  draw(insertOf(block, {.head = {.status = kEntitySelected}}));
  EXPECT_EQ(at(10, 6), kSelection);
}

TEST_F(EntityDrawing, InsertDisplayOptions) {
  const uint32_t block = addBlock("B", {0, 0}, {line({{2, 2}, {20, 2}})});
  draw(insertOf(block, {.head = ink(), .displayOptions = 0x01}));
  EXPECT_EQ(inked(), 0);
  // Selected, it is shown all the same.
  draw(insertOf(block, {.head = ink(0, kEntitySelected), .displayOptions = 0x01}));
  EXPECT_EQ(at(10, 2), kSelection);

  area(40, 30);
  // The call asks for erasing, yet option 0x02 draws with not-xor: black on 0x808080 gives
  // 0x7F7F7F. The pen's mode must be CopyPen afterwards, or later entities would be mixed with the
  // canvas too.
  draw(insertOf(block, {.head = ink(), .displayOptions = 0x02}), true);
  EXPECT_EQ(at(10, 2), 0x7F7F7Fu);  // not-xor of black on grey, not erased
  EXPECT_EQ(s().render.context.canvas->pen().mode, RasterOp::CopyPen);
}

TEST_F(EntityDrawing, InsertOnAHiddenLayerIsNotDrawnButHiddenMembersAre) {
  setLayer(4, layer(4) | kLayerOff);
  const uint32_t block = addBlock("B", {0, 0}, {line({{2, 2}, {20, 2}}, 1, ink(4))});
  draw(insertOf(block, {.head = ink(4)}));
  EXPECT_EQ(inked(), 0);

  // The member's layer is off but the insert's is not, so the member shows. The flag that forces
  // it must be back to false afterwards, otherwise hidden layers would appear in whatever is drawn
  // next.
  draw(insertOf(block, {.head = ink()}));
  EXPECT_GT(inked(), 0);
  EXPECT_FALSE(s().render.context.modes.forceVisible);

  area(40, 30);
  // With this switch off, a member on a hidden layer follows its layer again, even inside a
  // visible insert.
  s().sv.setSw(Sw::BlockMembersVisible, false);
  draw(insertOf(block, {.head = ink()}));
  EXPECT_EQ(inked(), 0);
}

TEST_F(EntityDrawing, NestedInsertsAndCyclesEnd) {
  const uint32_t inner = addBlock("IN", {0, 0}, {line({{0, 0}, {4, 0}})});
  const uint32_t outer = addBlock("OUT", {0, 0}, {insertOf(inner, {.head = ink(), .insertionPoint = {2, 2}}),
                                                  line({{0, 0}, {0, 4}})});
  draw(insertOf(outer, {.head = ink(), .insertionPoint = {10, 10}}));
  EXPECT_NE(at(14, 12), kGrey);
  EXPECT_NE(at(10, 14), kGrey);
  // The inner line runs from (12, 12) to (16, 12) and the outer from (10, 10) to (10, 14): 5
  // pixels each, with none shared.
  EXPECT_EQ(inked(), 10);

  // A block that inserts itself.
  const uint32_t self = static_cast<uint32_t>(s().drawing.blocks.size());
  addBlock("SELF", {0, 0}, {line({{0, 0}, {4, 0}}), insertOf(self, {.head = ink()})});
  // The drawing has to come to an end on its own. Only the line is checked, not how many times the
  // block was entered.
  draw(insertOf(self, {.head = ink(), .insertionPoint = {20, 20}}));
  EXPECT_NE(at(22, 20), kGrey);
}

TEST_F(EntityDrawing, InsertOfAMissingBlockDrawsNothing) {
  // No block has been added, so 99 is beyond the table and has to be caught before it is used as
  // an index.
  draw(insertOf(99, {.head = ink()}));
  EXPECT_EQ(inked(), 0);
}

TEST_F(EntityDrawing, EmptyForegroundMarkerCapturesTheCanvas) {
  // One pixel set by hand gives the canvas something to copy, and the final count of 1 shows that
  // the empty marker adds no ink.
  s().render.screen.setPixel(3, 4, 0x123456);
  const Record other = insertOf(addBlock("$VK_BG", {0, 0}, {}), {.head = ink()});
  const Record marker = insertOf(addBlock("$VK_FG", {0, 0}, {}), {.head = ink()});
  s().render.redraw.viewChanged = true;
  draw(marker);
  EXPECT_EQ(s().render.redraw.background, nullptr);  // capture is off

  // Capturing takes both the flag and the right block name: an empty block of another name changes
  // nothing. Once the copy is made, both flags are cleared, so the marker does not copy again in
  // the same redraw.
  s().render.redraw.capture = true;
  draw(other);
  EXPECT_EQ(s().render.redraw.background, nullptr);
  draw(marker);
  ASSERT_NE(s().render.redraw.background, nullptr);
  EXPECT_TRUE(test::samePixels(*s().render.redraw.background, screen()));
  EXPECT_FALSE(s().render.redraw.capture);
  EXPECT_FALSE(s().render.redraw.viewChanged);
  EXPECT_EQ(inked(), 1);
}

struct AttributeCase {
  const char* name;
  std::vector<uint16_t> flags;  // one attribute definition per entry, in block order
  std::vector<std::string> values;
  std::string shown;            // the text buffer after drawing: the last text drawn
};

class InsertAttributes : public EntityDrawing, public testing::WithParamInterface<AttributeCase> {};

// The definitions are numbered T1 and D1, T2 and D2, so the text left in the buffer tells which
// definition was drawn last and whether its value or its default was used.
TEST_P(InsertAttributes, ShowTheValuesTheirDefinitionsAllow) {
  std::vector<Record> members;
  for (size_t k = 0; k < GetParam().flags.size(); ++k) {
    const std::string n = std::to_string(k + 1);
    members.push_back(atrdef({0, 0}, 1, 1, "T" + n, "D" + n, GetParam().flags[k]));
  }
  Placing f;
  for (const std::string& v : GetParam().values) f.attributes.push_back({{0, 0}, v});
  // A start value that no attribute has; if it is still there at the end, no text was drawn.
  s().render.text.buffer = "none";
  draw(insertOf(addBlock("B", {0, 0}, members), f));
  EXPECT_EQ(s().render.text.buffer, GetParam().shown);
  EXPECT_FALSE(s().render.context.modes.textOverride);
}

// The k-th definition takes the k-th value. A constant shows its default D1 though V1 was given,
// and 0x81 is variable but invisible, so V1 stays the last text. A definition with no value left
// is skipped and does not fall back to its default.
INSTANTIATE_TEST_SUITE_P(
    EntityDrawing, InsertAttributes,
    testing::Values(AttributeCase{"Variable", {1}, {"V1"}, "V1"},
                    AttributeCase{"ConstantShowsItsDefault", {0}, {"V1"}, "D1"},
                    AttributeCase{"InvisibleIsSkipped", {1, 0x81}, {"V1", "V2"}, "V1"},
                    AttributeCase{"DefinitionBeyondTheValuesIsSkipped", {1, 1}, {"V1"}, "V1"},
                    AttributeCase{"SecondValueForSecondDefinition", {1, 1}, {"V1", "V2"}, "V2"},
                    AttributeCase{"NoValues", {1}, {}, "none"}),
    [](const testing::TestParamInfo<AttributeCase>& i) { return std::string(i.param.name); });

TEST_F(EntityDrawing, AttributeIsDrawnAtTheInsertsPosition) {
  area(40, 40);
  writeBoxFont();
  s().sv.setSw(Sw::DrawTexts, false);
  s().sv.setSw(Sw::ShowMarkers, false);
  const Record def = atrdef({0, 0}, 20, 8, "T", "", 1);
  Placing f{.insertionPoint = {30, 30}};
  // The position is absolute: the box starts at (10, 10) and ends 16 units on at x = 26. Added to
  // the insertion point it would start at (40, 40), off the canvas.
  f.attributes.push_back({{10, 10}, "AB"});
  draw(insertOf(addBlock("B", {0, 0}, {def}), f));
  EXPECT_NE(at(10, 10), kGrey);
  EXPECT_NE(at(26, 10), kGrey);
  EXPECT_EQ(at(30, 30), kGrey);
}

// ---- sinks ------------------------------------------------------------------------------------------

// Keeps every stroke it is handed, with the width and line type it came with.
class RecordingSink final : public StrokeSink {
 public:
  struct Stroke {
    double x1, y1, x2, y2;
    int width, lineType;
    bool operator==(const Stroke&) const = default;
  };
  // Takes the coordinates as drawing units in doubles, before any pixel rounding, which is why the
  // test can compare them exactly.
  void stroke(double x1, double y1, double x2, double y2, const StrokeState& st) override {
    strokes.push_back({x1, y1, x2, y2, st.width, st.lineType});
  }
  std::vector<Stroke> strokes;
};

TEST_F(EntityDrawing, EveryStrokeOfAnEntityGoesToTheSinkOfTheContextAndNothingToTheScreen) {
  RecordingSink sink;
  s().render.context.sink = &sink;
  draw(line({{2, 2}, {20, 2}, {20, 9}}, 3, {.colour = 3, .width = 2}));
  draw(point({30, 30}, 0x08, 3));
  // The sink is a local of the test, so the context is given back its screen sink before that
  // local goes away.
  s().render.context.sink = &s().render.screenSink;
  // The polyline gives one stroke per segment with its own width 2 and type 3. The plus of size 3
  // around (30, 30) gives a vertical and then a horizontal stroke, solid at width 1.
  const std::vector<RecordingSink::Stroke> want{{2, 2, 20, 2, 2, 3}, {20, 2, 20, 9, 2, 3},
                                                {30, 33, 30, 27, 1, 1}, {27, 30, 33, 30, 1, 1}};
  EXPECT_EQ(sink.strokes, want);
  EXPECT_EQ(inked(), 0);
}

TEST_F(EntityDrawing, TheExtentsSinkGrowsTheBoxToTheDrawingsExtents) {
  ExtentsBox box;
  ExtentsSink sink(box);
  s().render.context.sink = &sink;
  extentsMode(true);  // the modes of extents drawing (a circle adds its square), the sink the test's own
  // Set again because extentsMode chooses a sink to suit its modes, which would otherwise take the
  // strokes.
  s().render.context.sink = &sink;
  draw(line({{2, 3}, {20, 3}}));
  draw(arc({40, 10}, {45, 10}, {45, 10}));
  draw(line({{-4, 7}, {1, -6}}));
  extentsMode(false);
  // The box is put together from different entities: the last line gives -4 and -6, and the circle
  // of radius 5 around (40, 10) gives 45 and 15. The context's own box stays empty, since nothing
  // was sent to it.
  EXPECT_EQ(box.xmin, -4);
  EXPECT_EQ(box.ymin, -6);
  EXPECT_EQ(box.xmax, 45);
  EXPECT_EQ(box.ymax, 15);
  EXPECT_TRUE(s().render.extents.empty());
  EXPECT_EQ(inked(), 0);
}

TEST_F(EntityDrawing, TheExplodeCollectorTakesPiecesAndLeavesTheDrawingAndScreenAlone) {
  ExplodeCollector collector(s().drawing, currentAttributes(s().sv));
  s().render.context.sink = &collector;
  drawPoint(s().renderer(), point({10, 10}, 0x08, 3));
  // The member is allocated for the block but never linked into the drawing's list, so head still
  // shows whether the collector added anything to the drawing.
  drawInsert(s().renderer(), true, insertOf(addBlock("B", {0, 0}, {line({{0, 0}, {4, 0}})}), {.insertionPoint = {5, 5}}), false);
  s().render.context.sink = &s().render.screenSink;
  EXPECT_EQ(s().drawing.head, kNoEntity);
  EXPECT_EQ(inked(), 0);
  const std::vector<ExplodedPiece>& pieces = collector.pieces();
  // The plus yields two new lines, the vertical one starting at y = 13 and the horizontal one
  // ending at x = 13. The insert yields its member as a placed copy, whose end (4, 0) has moved to
  // (9, 5).
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].kind, ExplodedPiece::Kind::Created);
  EXPECT_EQ(pieces[0].operation, kOpLine);
  EXPECT_EQ(vertexOf(pieces[0].bytes, 0).y, 13);
  EXPECT_EQ(vertexOf(pieces[1].bytes, 1).x, 13);
  EXPECT_EQ(pieces[2].kind, ExplodedPiece::Kind::Member);
  EXPECT_EQ(vertexOf(pieces[2].bytes, 1).x, 9);
}

}  // namespace
}  // namespace vk

namespace vk {
namespace {

// A redraw of a list of plain lines works their pixels out on several threads; the picture and the state
// it leaves (current colour, pen) must be those of drawing the lines one by one. The drawing mixes colours
// by entity and by layer, a layer that is off, selected lines, invisible line types and lines beyond the
// view. A dashed or a wide line is drawn one by one between the runs of plain lines around it: at the
// head, in the middle of the list, and with one run too short for threads.
class ParallelLines : public EntityDrawing {
 protected:
  UndoState undo;
  SelectionState selection;
  test::RendererDisplay display{s().renderer()};
  // Refers to the fields above it, so it has to be declared after undo, selection and display.
  DrawingContext ctx{s().drawing, s().sv, undo, selection, s().prompts, display};

  void SetUp() override {
    area(240, 150);
    // A fixed seed gives the same drawing on every run, so a difference can be reproduced.
    std::mt19937 rng(11);
    // The starts reach 30 units past the sides and 20 past the top and bottom, and a line reaches
    // up to 25 from its start along each axis; so some lines cross the edge and some miss the
    // view.
    std::uniform_real_distribution<double> x(-30, 270), y(-20, 170), len(-25, 25);
    std::uniform_int_distribution<int> pick(0, 99);
    s().sv.setI(Int::LayerFirst + 3, static_cast<int32_t>(layerWord(s().sv, 3) | kLayerOff));
    // Only the colour byte is replaced, by l + 2, so layer 3 keeps the flag set just before and
    // each of these layers has a colour different from its number.
    for (int l = 1; l <= 5; ++l) s().sv.setI(Int::LayerFirst + l, static_cast<int32_t>((layerWord(s().sv, l) & ~0xFFu) | (l + 2)));
    for (int i = 0; i < 70000; ++i) {
      const int p = pick(rng);
      // The attributes are set as current ones for each line, because currentAttributes reads them
      // when the line is added. A single draw p decides them together: with p = 7 the line is on
      // layer 1, takes the layer's colour and is invisible.
      s().sv.setI(Int::CurrentLayer, p % 6);                       // layer
      s().sv.setI(Int::CurrentColour, p < 30 ? 0 : p % 16);         // colour, 0: the layer's
      s().sv.setI(Int::CurrentLineType, p == 7 ? 6 : 1);  // line type: invisible or solid
      const double x0 = x(rng), y0 = y(rng);
      const Point2 pts[2] = {{x0, y0}, {x0 + len(rng), y0 + len(rng)}};
      const EntityId id = addPolyline(ctx, currentAttributes(ctx.sv), pts, false, false);
      // Multiples of 9 from 0 to 99 are 12 of the 100 possible draws, so about one line in eight
      // is selected.
      if (p % 9 == 0) s().drawing.arena.setType(id, s().drawing.arena.type(id) | kEntitySelected);
    }
  }
  struct Picture {
    std::vector<uint32_t> pixels;
    int colour;
    PlatformColour pen;
  };
  Picture picture() {
    RasterCanvas& c = s().render.screen;
    const uint32_t* p = c.rgbPixels();
    // Copies the pixels, since the next drawing overwrites the canvas. Stroke colour and pen are
    // kept too, because later drawing starts from them.
    return {{p, p + static_cast<size_t>(c.width()) * c.height()}, s().render.stroke.colour, c.pen().colour};
  }
  Picture redrawn() {
    s().render.redraw.viewChanged = true;
    redraw(s().renderer());
    return picture();
  }
  // The reference: the canvas is cleared and the list is followed from its head, in the order in
  // which overlapping lines must cover each other.
  Picture oneByOne() {
    clearDrawingArea(s().renderer(), true);
    for (EntityId e = s().drawing.head; e != kNoEntity; e = s().drawing.next(e)) drawEntity(s().renderer(), e, false);
    return picture();
  }
  void expectSame(const Picture& a, const Picture& b) {
    // Comparing the vectors inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would print from
    // 36,000 pixels.
    EXPECT_TRUE(a.pixels == b.pixels);
    EXPECT_EQ(a.colour, b.colour);
    EXPECT_EQ(a.pen, b.pen);
  }
};

TEST_F(ParallelLines, RedrawGivesThePictureOfDrawingOneByOne) {
  expectSame(redrawn(), oneByOne());
  std::vector<EntityId> list;
  for (EntityId e = s().drawing.head; e != kNoEntity; e = s().drawing.next(e)) list.push_back(e);
  // A view onto the stored bytes, so changes made through it alter the drawing itself and appear
  // in both ways of drawing.
  const auto record = [&](size_t k) { return EntityView(s().drawing.bytes(list[k])); };
  // Positions in list order: the head, which leaves no run before it, the middle, and one nearer
  // the end.
  for (size_t k : {size_t{0}, size_t{35000}, size_t{60000}}) {
    SCOPED_TRACE(k);
    record(k).set8(18, 2);  // dashed
    expectSame(redrawn(), oneByOne());
    // Made solid before the next round, so that each round has exactly one dashed line splitting
    // the list.
    record(k).set8(18, 1);
  }
  s().sv.setSw(Sw::EntityWidths, true);
  record(35000).setWidth(3);
  expectSame(redrawn(), oneByOne());
}

// ---- without a session ----------------------------------------------------------------------------------

// The renderer over plain objects draws a record, and a block's members placed by an insert, as the
// session's does: the drawing, the switches and the colours are all it reads.
class EntityDrawingPlain : public test::PlainRenderTest {
 protected:
  // An area 8 by 6, small enough for the whole picture to be written out in the test.
  EntityDrawingPlain() { resizeDrawingArea(s().renderer(), 8, 6); }
  std::string picture() { return test::art(s().render.screen, {{kGrey, '.'}}); }
};

TEST_F(EntityDrawingPlain, ALineAndAnInsertOfItDrawWithoutASession) {
  drawEntity(s().renderer(), line({{1, 1}, {6, 1}}), false);
  BlockDefinition b;
  b.name = "B";
  // The member hangs on the block only and is not linked into the drawing, so it appears where the
  // insert puts it and nowhere else.
  b.head = allocateEntity(s().drawing, s().sv, line({{0, 0}, {0, 2}}));
  s().drawing.blocks.push_back(b);
  InsertFields f;
  f.head = ink();
  f.insertionPoint = {5, 2};
  f.xScale = f.yScale = 1;
  Record insert = makeEntity(f);
  // Index 0 is the block just added, the only one in this drawing.
  InsertView(insert).setBlockLink(0);
  drawEntity(s().renderer(), insert, false);
  // The member's line from (0, 0) to (0, 2) moves to x = 5, y = 2 to 4. With the bottom row 5
  // standing for y = 0, that is rows 3 up to 1, right above the line at y = 1 in row 4.
  EXPECT_EQ(picture(), test::rows({"........",
                                   ".....#..",
                                   ".....#..",
                                   ".....#..",
                                   ".######.",
                                   "........"}));
  // Drawing must also not have asked or told the user anything on the way.
  EXPECT_TRUE(s().prompts.prompts.empty());
}

}  // namespace
}  // namespace vk
