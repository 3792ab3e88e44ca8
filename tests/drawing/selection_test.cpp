/*
 * Checks how a walk over the drawing picks entities, changes their selected bit and keeps counter,
 * status text and cursors in step. SelectionTest supplies a drawing, a view and short helpers; a
 * test fills the SelectionState, calls walk() with a mode and looks at the bits left in the
 * records. SelectionModes adds six known entities, over which two tables run the modes and the
 * persistent filters. Further fixtures read pixels back, place blocks through inserts and record
 * what deselect redraws. Current layer and colour are session variables, so they must be set
 * before the walk that compares against them.
 */
#include "drawing/selection.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "drawing/create.h"
#include "drawing/drawing_context.h"
#include "render/line.h"
#include "render/view.h"
#include "support/view_geometry.h"
#include "tests/drawing/context_fixture.h"
#include "tests/render/plain_renderer.h"

namespace vk::test {
namespace {

// The drawing as a 400 x 300 view at scale 1 shows it; the drawing each test leaves is sound.
class SelectionTest : public CreationContextTest {
 protected:
  // A member and not a constant, so that a test can put another view in its place, as the one with
  // the tilted view does. walk() reads it at each call.
  DerivedView view_ = deriveView(ViewRecord{}, 400, 300);

  // The base class checks the finished drawing here. After skipDrawingCheck() the whole base
  // TearDown is left out, not just one test in it.
  void TearDown() override {
    if (checkDrawing_) CreationContextTest::TearDown();
  }
  // For a test that damages the drawing on purpose.
  void skipDrawingCheck() { checkDrawing_ = false; }

  SelectionState& sel() { return selection; }
  // One walk in the test's view.
  int walk(int mode) { return selectWalk(ctx, view_, mode); }

  // Records made by the creation routine itself, outside any statement bracket.
  EntityId polyline(std::vector<Point2> pts, bool hatch = false) { return addPolyline(ctx, currentAttributes(ctx.sv), pts, hatch, true); }
  EntityId line(double x1, double y1, double x2, double y2) { return polyline({{x1, y1}, {x2, y2}}); }
  void setWindow(double x1, double y1, double x2, double y2) { sel().window = {x1, y1, x2, y2}; }
  // Reads the bit in the record and not the counter, so a test can notice when the two disagree.
  bool selected(EntityId id) { return view(id).isSelected(); }
  // Layer l's table word with the given flags added.
  void setLayerFlags(int layer, uint32_t flags) {
    // The flags are ORed into the word in force, so the bits the layer already has are kept.
    sv.setI(Int::LayerFirst + layer, static_cast<int32_t>(layerWord(sv, layer) | flags));
  }
  // Sets what currentAttributes(ctx.sv) hands to the next record, so it has to run before the
  // creation; records made earlier keep their own values. Colour 0 means that the entity takes the
  // colour of its layer.
  void attributes(int layer, int colour, int sline = 0, int pattern = 0) {
    setAttributes(layer, colour, 1, sline, 1, 1, pattern, 2, 10);
  }

 private:
  bool checkDrawing_ = true;
};

// ---- Every mode over one small drawing ----

// The six entities, oldest first, with their index:
//   A line (0,0)-(10,10), layer 1, colour 0 (the layer's: 1)                       1
//   B line (20,0)-(30,10), layer 2, colour 5, line style 3                          2
//   C circle about (100,100), radius 10, layer 1, colour 5                           3
//   D point (5,5), layer 1, colour 0, marked                                         4
//   E text at (200,200), layer 3, colour 1                                           5
//   F hatch (0,50) (20,70) (40,50), layer 2, colour 0 (the layer's: 2)               6
class SelectionModes : public SelectionTest {
 protected:
  // The order of creation matters: a walk meets the newest entity first, so F comes before E and A
  // comes last. The pick and the count limit depend on it.
  SelectionModes() {
    attributes(1, 0);
    make('A', line(0, 0, 10, 10));
    attributes(2, 5, 3);
    make('B', line(20, 0, 30, 10));
    attributes(1, 5);
    make('C', addArc(ctx, currentAttributes(ctx.sv), {100, 100}, {110, 100}, {110, 100}));
    attributes(1, 0);
    make('D', polyline({{5, 5}}));
    // Sets the mark in the record itself. D is the one marked entity, which mode 45 and the marked
    // filter must find.
    EntityView(drawing.bytes(entities_['D'])).setMarked(true);
    attributes(3, 1);
    make('E', addText(ctx, currentAttributes(ctx.sv), "T", 0, 200, 200, 2, 1, 0));
    attributes(2, 0, 0, 4);
    make('F', polyline({{0, 50}, {20, 70}, {40, 50}}, true));
    // Set after the six exist, so that they keep their own layers and colours. Modes 42 to 44 and
    // the layer and colour filters compare against these two values.
    sv.setI(Int::CurrentLayer, 1);  // current layer 1, colour 1
    sv.setI(Int::CurrentColour, 1);
  }
  // A separate void function, because a fatal googletest assertion returns from its function and
  // so cannot stand in a constructor. If it fails, the entity is missing from the map and the
  // constructor goes on.
  void make(char name, EntityId id) {
    ASSERT_NE(id, kNoEntity) << name;
    // The map does not hold the new entity yet, so size() + 1 counts from 1: A gets 1 and F gets
    // 6. Storing it first would shift the indexes by one and break the index ranges in the tables.
    EntityView(drawing.bytes(id)).setIndex(static_cast<float>(entities_.size() + 1));
    entities_[name] = id;
  }
  // The map is sorted by letter, so the result does not depend on the order of the walk and can be
  // compared with a fixed string.
  std::string selectedNames() {
    std::string out;
    for (const auto& [name, id] : entities_)
      if (selected(id)) out += name;
    return out;
  }
  std::map<char, EntityId> entities_;
};

// A row gives a value for each of these inputs, including those its mode does not use; they stay
// zero or empty.
struct ModeCase {
  const char* name;
  int mode;
  PickWindow window;
  Point2 fence1, fence2;
  float indexLow, indexHigh;
  double classFilter;  // class + subtype / 10
  int limit;
  const char* expected;
};

class SelectionModeTable : public SelectionModes, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(SelectionModeTable, SelectsExactlyTheExpectedEntities) {
  const ModeCase& c = GetParam();
  sel().window = c.window;
  sel().fence1 = c.fence1;
  sel().fence2 = c.fence2;
  sel().indexLow = c.indexLow;
  sel().indexHigh = c.indexHigh;
  sel().filterClass = static_cast<int>(c.classFilter);
  // Rounding is needed because 1.2 has no exact binary form: (1.2 - 1) * 10 comes out just below
  // 2, and a plain cast would make it subtype 1, the points, instead of 2.
  sel().filterSubtype = static_cast<int>(std::lround((c.classFilter - sel().filterClass) * 10));
  sel().countLimit = c.limit;
  const int n = walk(c.mode);
  EXPECT_EQ(selectedNames(), c.expected);
  // One letter stands for one entity, so the length of the string is the number the walk must
  // return. Nothing was selected before, so the drawing's counter must show the same number.
  EXPECT_EQ(n, static_cast<int>(std::string(c.expected).size()));
  EXPECT_EQ(drawing.selectionCount, n);
}

// For modes that do not look at the window, so a row shows at once that it has none.
constexpr PickWindow kNoWindow{};
// Touching counts for a crossing window: (5,-5)-(25,5) meets A and D at its corner (5,5) and B at
// (25,5). The pick with the same window keeps D, the newest of the three. A fence needs a segment
// to cross, so D is not taken although it lies on the line y = 5. The hatch is also hit on the
// edge from its last vertex back to its first, at y = 50. Colour mode takes A and D as well as E,
// since layer 1 gives them colour 1.
INSTANTIATE_TEST_SUITE_P(
    Modes, SelectionModeTable,
    ::testing::Values(
        ModeCase{"All", 35, kNoWindow, {}, {}, 0, 0, 0, 0, "ABCDEF"},
        ModeCase{"All47", 47, kNoWindow, {}, {}, 0, 0, 0, 0, "ABCDEF"},
        ModeCase{"WindowTakesWhatLiesInside", 36, {-1, -1, 12, 12}, {}, {}, 0, 0, 0, 0, "AD"},
        ModeCase{"WindowAroundCircleSquare", 36, {85, 85, 115, 115}, {}, {}, 0, 0, 0, 0, "C"},
        ModeCase{"WindowCuttingCircleTakesNothing", 36, {95, 80, 120, 120}, {}, {}, 0, 0, 0, 0, ""},
        ModeCase{"WindowAroundText", 36, {190, 190, 210, 210}, {}, {}, 0, 0, 0, 0, "E"},
        ModeCase{"CrossingTakesTouchedEntities", 38, {5, -5, 25, 5}, {}, {}, 0, 0, 0, 0, "ABD"},
        ModeCase{"CrossingCircleEdge", 38, {105, 95, 115, 105}, {}, {}, 0, 0, 0, 0, "C"},
        ModeCase{"CrossingInsideCircleMisses", 38, {95, 95, 105, 105}, {}, {}, 0, 0, 0, 0, ""},
        ModeCase{"CrossingHatchClosingEdge", 38, {15, 45, 25, 52}, {}, {}, 0, 0, 0, 0, "F"},
        ModeCase{"PickTakesTheNewestHit", 37, {5, -5, 25, 5}, {}, {}, 0, 0, 0, 0, "D"},
        ModeCase{"FenceCrossesLinesNotPoints", 39, kNoWindow, {-5, 5}, {35, 5}, 0, 0, 0, 0, "AB"},
        ModeCase{"FenceThroughHatch", 39, kNoWindow, {10, 40}, {10, 80}, 0, 0, 0, 0, "F"},
        ModeCase{"IndexRangeInclusive", 40, kNoWindow, {}, {}, 2, 4, 0, 0, "BCD"},
        ModeCase{"IndexRangeReversedIsEmpty", 40, kNoWindow, {}, {}, 4, 2, 0, 0, ""},
        ModeCase{"ClassLinesWithStyle", 41, kNoWindow, {}, {}, 0, 0, 1.3, 0, "B"},
        ModeCase{"ClassLinesWithoutStyle", 41, kNoWindow, {}, {}, 0, 0, 1.2, 0, "A"},
        ModeCase{"ClassPoint", 41, kNoWindow, {}, {}, 0, 0, 1.1, 0, "D"},
        ModeCase{"ClassHatch", 41, kNoWindow, {}, {}, 0, 0, 1.6, 0, "F"},
        ModeCase{"ClassAnyPolyline", 41, kNoWindow, {}, {}, 0, 0, 1.0, 0, "ABDF"},
        ModeCase{"ClassCircle", 41, kNoWindow, {}, {}, 0, 0, 2.1, 0, "C"},
        ModeCase{"ClassArcOnly", 41, kNoWindow, {}, {}, 0, 0, 2.2, 0, ""},
        ModeCase{"CurrentLayer", 42, kNoWindow, {}, {}, 0, 0, 0, 0, "ACD"},
        ModeCase{"CurrentColourCountsLayerColour", 43, kNoWindow, {}, {}, 0, 0, 0, 0, "ADE"},
        ModeCase{"LayerAndColour", 44, kNoWindow, {}, {}, 0, 0, 0, 0, "AD"},
        ModeCase{"Marked", 45, kNoWindow, {}, {}, 0, 0, 0, 0, "D"},
        ModeCase{"Newest", 46, kNoWindow, {}, {}, 0, 0, 0, 0, "F"},
        ModeCase{"CountLimitTakesTheNewest", 49, kNoWindow, {}, {}, 0, 0, 0, 3, "DEF"}),
    [](const ::testing::TestParamInfo<ModeCase>& i) { return std::string(i.param.name); });

// ---- Persistent filters ----

struct FilterCase {
  const char* name;
  int filter;
  const char* expected;  // of a mode 35 walk
};

class SelectionFilterTable : public SelectionModes, public ::testing::WithParamInterface<FilterCase> {};

// Mode 35 by itself selects all six, so whatever is absent was held back by the filter. The filter
// is a switch in the state and stays on until it is turned off, whatever mode a walk uses.
TEST_P(SelectionFilterTable, RestrictsEveryWalk) {
  const FilterCase& c = GetParam();
  // Index range and class are set for each row, but the switch alone decides whether they apply:
  // with the Layer filter on, the range 5 to 6 does not keep out A, C and D.
  sel().indexLow = 5;
  sel().indexHigh = 6;
  sel().filterClass = 1;
  sel().filterSubtype = 0;
  setSelectionFilter(sel(), c.filter, true);
  walk(kSelectAll);
  EXPECT_EQ(selectedNames(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Filters, SelectionFilterTable,
                         ::testing::Values(FilterCase{"Index", kFilterIndex, "EF"},
                                           FilterCase{"Class", kFilterClass, "ABDF"},
                                           FilterCase{"Layer", kFilterLayer, "ACD"},
                                           FilterCase{"Colour", kFilterColour, "ADE"},
                                           FilterCase{"LayerAndColour", kFilterLayerColour, "AD"},
                                           FilterCase{"Marked", kFilterMarked, "D"}),
                         [](const ::testing::TestParamInfo<FilterCase>& i) { return std::string(i.param.name); });

// An arc is hit where the view draws it: on its chords, as many as the view's pixel size gives. A window
// on the true circle, 30 degrees round, lies well outside the chord (0,60 degrees) of the six a coarse
// view draws, and on the chords of a fine view.
TEST_F(SelectionTest, ArcIsPickedOnTheChordsOfTheView) {
  const EntityId c = addArc(ctx, currentAttributes(ctx.sv), {100, 100}, {110, 100}, {110, 100});
  // This is about (108.66, 105). The middle of the coarse chord lies 10 * cos(30 degrees) = 8.66
  // from the centre, 1.34 inside the circle, so a window reaching 0.3 to each side cannot touch
  // it.
  const Point2 on{100 + 10 * std::cos(kPi / 6), 100 + 10 * std::sin(kPi / 6)};
  setWindow(on.x - 0.3, on.y - 0.3, on.x + 0.3, on.y + 0.3);
  // A copy, so that the two walks differ in the scale and nothing else.
  DerivedView view = view_;
  view.scale = 10;  // a pixel of 10 units: six chords
  EXPECT_EQ(selectWalk(ctx, view, kSelectCrossing), 0);
  EXPECT_FALSE(selected(c));
  view.scale = 0.01;
  EXPECT_EQ(selectWalk(ctx, view, kSelectCrossing), 1);
  EXPECT_TRUE(selected(c));
}

TEST_F(SelectionModes, LayerFilterLimitsAWindowSelectionToTheCurrentLayer) {
  sv.setI(Int::CurrentLayer, 2);
  setSelectionFilter(sel(), kFilterLayer, true);
  // The window holds all six entities, so the result comes from the filter: B and F are the two on
  // layer 2.
  setWindow(-100, -100, 300, 300);
  walk(kSelectWindow);
  EXPECT_EQ(selectedNames(), "BF");
}

TEST_F(SelectionModes, FiltersTogetherMustAllPass) {
  setSelectionFilter(sel(), kFilterLayer, true);
  setSelectionFilter(sel(), kFilterMarked, true);
  // The layer filter alone would leave A, C and D. Of these just D is marked, so the filters
  // combine as "and", not "or".
  walk(kSelectAll);
  EXPECT_EQ(selectedNames(), "D");
}

// The combined switch is on exactly when layer and colour are both on. Setting it sets both,
// clearing it clears both, and clearing one of the two clears the combined switch but leaves the
// other on.
TEST(SelectionFilterSwitches, LayerAndColourFollowEachOther) {
  SelectionState sel;
  setSelectionFilter(sel, kFilterLayer, true);
  EXPECT_FALSE(sel.filters[kFilterLayerColour]);
  setSelectionFilter(sel, kFilterColour, true);
  EXPECT_TRUE(sel.filters[kFilterLayerColour]);
  setSelectionFilter(sel, kFilterLayer, false);
  EXPECT_FALSE(sel.filters[kFilterLayerColour]);
  EXPECT_TRUE(sel.filters[kFilterColour]);
  setSelectionFilter(sel, kFilterLayerColour, true);
  EXPECT_TRUE(sel.filters[kFilterLayer] && sel.filters[kFilterColour]);
  setSelectionFilter(sel, kFilterLayerColour, false);
  EXPECT_FALSE(sel.filters[kFilterLayer] || sel.filters[kFilterColour]);
  // A number outside the range must be ignored. Both switches were turned off just before, so any
  // filter still on would come from these two calls.
  setSelectionFilter(sel, 6, true);  // no such filter
  setSelectionFilter(sel, -1, true);
  EXPECT_FALSE(anySelectionFilter(sel));
}

// ---- The walk's rules ----

TEST_F(SelectionModes, SelectingAllTwiceAddsNothingTheSecondTime) {
  // The result counts the entities that changed, not those that matched. In the status text the
  // first number is that change and the second the total afterwards.
  EXPECT_EQ(walk(kSelectAll), 6);
  EXPECT_EQ(sel().statusText, "+6=6");
  EXPECT_EQ(display.calls.back(), "progress +6=6");  // shown as the status text
  EXPECT_EQ(walk(kSelectAll), 0);
  EXPECT_EQ(sel().statusText, "+0=6");
  EXPECT_EQ(drawing.selectionCount, 6);
}

TEST_F(SelectionModes, RemovingTogglesOnlySelectedEntities) {
  setWindow(-1, -1, 12, 12);
  walk(kSelectWindow);
  walk(kSelectIndex);  // range 0..0: nothing
  sel().add = false;
  // With add off the same walk takes entities out, and the result turns negative. Six entities
  // match, but only A and D were selected, so the answer is -2 and not -6.
  EXPECT_EQ(walk(kSelectAll), -2);
  EXPECT_EQ(sel().statusText, "-2=0");
  EXPECT_EQ(selectedNames(), "");
}

TEST_F(SelectionModes, CountLimitSkipsEntitiesAlreadySelected) {
  // Set in the record directly, as if from an earlier walk. Going from the newest, the walk takes
  // F, passes over E without counting it, and reaches its limit of 3 with D and C.
  EntityView(drawing.bytes(entities_['E'])).setSelected(true);
  sel().countLimit = 3;
  EXPECT_EQ(walk(kSelectLimit), 3);
  EXPECT_EQ(selectedNames(), "CDEF");
}

TEST_F(SelectionModes, LockedLayerNeedsForcedSelection) {
  // Layer 1 holds A, C and D, so these stay out until forced is set. The second walk adds them to
  // the three already selected.
  setLayerFlags(1, kLayerLocked);
  walk(kSelectAll);
  EXPECT_EQ(selectedNames(), "BEF");
  sel().forced = true;
  walk(kSelectAll);
  EXPECT_EQ(selectedNames(), "ABCDEF");
}

TEST_F(SelectionModes, OffAndZoomHiddenLayersAreNotSelected) {
  // Layer 2 holds B and F and layer 3 holds E. Either flag alone is enough to keep a layer's
  // entities out.
  setLayerFlags(2, kLayerOff);
  setLayerFlags(3, kLayerZoomHidden);
  walk(kSelectAll);
  EXPECT_EQ(selectedNames(), "ACD");
}

TEST_F(SelectionModes, ErasedEntitiesAreSkipped) {
  EntityView(drawing.bytes(entities_['A'])).setErased(true);
  walk(kSelectAll);
  EXPECT_EQ(selectedNames(), "BCDEF");
}

TEST_F(SelectionModes, SinglePickRemembersTheLastPickedEntity) {
  // Starts from another entity, so the test shows that a pick replaces the remembered one.
  drawing.lastPicked = entities_['A'];
  setWindow(95, 95, 125, 105);
  walk(kSelectPick);
  EXPECT_EQ(drawing.lastPicked, entities_['C']);
  // Nothing lies here. A pick that misses must clear lastPicked; otherwise later code would act on
  // the circle from the pick before.
  setWindow(300, 300, 301, 301);
  walk(kSelectPick);
  EXPECT_EQ(drawing.lastPicked, kNoEntity);
}

TEST_F(SelectionModes, ThreeDimensionalViewLetsOnly3DEntitiesBeHit) {
  addPolyline3D(ctx, currentAttributes(ctx.sv), std::vector<Vertex3>{{0, 0, 0}, {10, 10, 0}}, false);
  // A new entity goes to the head of the drawing's chain, so the head is the polyline just added.
  const EntityId e3 = drawing.head;
  ViewRecord tilted;
  tilted.angle0 = 0.5;  // a tilted view: view type "other"
  view_ = deriveView(tilted, 400, 300);
  // Without a view type other than 0 the flat entities would be hit as usual and the rest of the
  // test would prove nothing, hence ASSERT.
  ASSERT_NE(view_.viewType, 0);
  setWindow(-1000, -1000, 1000, 1000);
  walk(kSelectWindow);
  EXPECT_EQ(selectedNames(), "");
  EXPECT_TRUE(selected(e3));
}

TEST_F(SelectionTest, EmptyDrawingShowsTheUnchangedTotal) {
  // The total shown is the drawing's counter plus the change. The walk does not count the selected
  // entities afresh, so 4 stays 4 even with no entity there.
  drawing.selectionCount = 4;  // whatever the counter held
  EXPECT_EQ(walk(kSelectAll), 0);
  EXPECT_EQ(sel().statusText, "+0=4");
}

// The walk's draws go through a renderer onto a 400 x 300 drawing area, as the session's do.
class SelectionOnScreen : public PlainRenderTest {
 protected:
  SelectionOnScreen() { resizeDrawingArea(s().renderer(), 400, 300); }
  void TearDown() override { EXPECT_DRAWING_SOUND(s().drawing); }
  int walk(int mode) { return selectWalk(ctx, s().render.context.view, mode); }

  // Members are initialised in the order they are declared. undo, selection and display stand
  // before ctx because ctx is built from them.
  UndoState undo;
  SelectionState selection;
  RendererDisplay display{s().renderer()};
  DrawingContext ctx{s().drawing, s().sv, undo, selection, s().prompts, display};
};

TEST_F(SelectionOnScreen, SelectedEntitiesAreRedrawnInTheSelectionColour) {
  const Point2 p[2] = {{10, 150}, {200, 150}};
  addPolyline(ctx, currentAttributes(ctx.sv), p, false, true);
  // The point (100,150) lies on the line between its ends, and the renderer's own view turns it
  // into the pixel to look at.
  const int px = worldToScreenX(s().render.context.view, 100), py = worldToScreenY(s().render.context.view, 150);
  const PlatformColour normal = s().render.screen.pixel(px, py);
  const PlatformColour selected = resolveColour(static_cast<uint32_t>(s().sv.i(Int::SelectionColour)));
  // If both colours were the same, the checks that follow would pass without any redraw.
  ASSERT_NE(normal, selected);
  walk(kSelectAll);
  EXPECT_EQ(s().render.screen.pixel(px, py), selected);
  selection.add = false;
  walk(kSelectAll);
  // Removing must draw the entity again too; otherwise the selection colour would stay on the
  // screen.
  EXPECT_EQ(s().render.screen.pixel(px, py), normal);
}

TEST_F(SelectionTest, SegmentsAlongTheWindowEdgesAreInside) {
  // The three segments run along the limits of the window, so the comparison with the limits has
  // to be inclusive.
  const EntityId a = polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  setWindow(0, 0, 10, 10);
  walk(kSelectWindow);
  EXPECT_TRUE(selected(a));
}

TEST_F(SelectionTest, DiagonalSegmentPassingACornerOutsideDoesNotCross) {
  // The line follows y = x + 14 and passes x = 0 at y = 14, above the window. The rectangle around
  // it does overlap the window, so comparing extents alone would select it wrongly.
  const EntityId a = line(-5, 9, 1, 15);  // meets neither edge within the window [0,10]
  setWindow(0, 0, 10, 10);
  walk(kSelectCrossing);
  EXPECT_FALSE(selected(a));
  // This one follows y = x + 10 and meets the window at the corner (0,10) alone, which is enough
  // for a crossing.
  const EntityId b = line(-5, 5, 5, 15);  // cuts the corner at (0,10)
  walk(kSelectCrossing);
  EXPECT_TRUE(selected(b));
}

TEST_F(SelectionTest, BitmapReferencesOnlyWhenSwitchedOn) {
  BmrefFields f;
  f.topLeftPixel = {10, 20};
  // The position is the top left pixel and rows run down towards smaller y, so a height field of 4
  // covers y from 20 to 16.
  f.pixelWidthMinus1 = 9;   // pixel centres x 10..19
  f.pixelHeightMinus1 = 4;  // y 16..20
  f.fileName = "a.pcx";
  const EntityId b = link(makeEntity(f));
  setWindow(9, 15, 21, 21);
  walk(kSelectWindow);
  EXPECT_FALSE(selected(b));
  sel().bitmaps = true;
  walk(kSelectWindow);
  EXPECT_TRUE(selected(b));
  sel().add = false;
  // Removing uses the same geometry as adding: a window must hold the whole picture, so this one
  // leaves it selected, while the crossing mode that follows takes it out.
  setWindow(18, 19, 30, 30);  // overlaps only
  walk(kSelectWindow);
  EXPECT_TRUE(selected(b));
  walk(kSelectCrossing);
  EXPECT_FALSE(selected(b));
}

TEST_F(SelectionTest, DimensionsByTextPositionOrByTheirLines) {
  // Five points as x, y pairs, then the measured value: definition point (0,0), dimension line
  // from (0,10) to (20,10), definition point (20,0), text position (10,12), and 20.
  std::array<double, 11> values{0, 0, 0, 10, 20, 10, 20, 0, 10, 12, 20};
  const EntityId dim = addDimension(ctx, currentAttributes(ctx.sv), values, kDimUserTextPosition, "");
  ASSERT_NE(dim, kNoEntity);
  // The window covers y from 11 to 13, so it misses the dimension line at y = 10 and the hit comes
  // from the text position.
  setWindow(9, 11, 11, 13);  // around the text position
  walk(kSelectCrossing);
  EXPECT_TRUE(selected(dim));
  deselect(ctx, false);
  walk(kSelectWindow);  // the lines are not inside
  EXPECT_FALSE(selected(dim));
  // Holds the lines but not the text position at y = 12, so the text need not lie inside a window
  // that takes the lines.
  setWindow(-1, -1, 21, 11);
  walk(kSelectWindow);
  EXPECT_TRUE(selected(dim));
}

TEST_F(SelectionTest, HighlightModeMovesTheHighlight) {
  const EntityId a = line(0, 0, 10, 0), b = line(0, 50, 10, 50);
  sel().highlightMode = true;
  setWindow(4, -1, 6, 1);
  walk(kSelectPick);
  EXPECT_TRUE(selected(a));
  EXPECT_EQ(drawing.highlighted, a);
  setWindow(4, 49, 6, 51);
  walk(kSelectPick);
  // In highlight mode a pick does not add to the set: the line highlighted before loses its
  // selection, so the counter stays at 1.
  EXPECT_FALSE(selected(a));
  EXPECT_TRUE(selected(b));
  EXPECT_EQ(drawing.highlighted, b);
  EXPECT_EQ(drawing.selectionCount, 1);
}

// ---- Deselect and FirstSelected ----

TEST_F(SelectionModes, DeselectClearsTheSetAndMarkReplacesTheMarks) {
  // B spans x from 20 to 30 and C from 90 to 110. A, D and F reach to the left of x = 15, and E
  // lies at 200.
  setWindow(15, -1, 115, 115);
  walk(kSelectWindow);
  ASSERT_EQ(selectedNames(), "BC");
  deselect(ctx, true);
  EXPECT_EQ(selectedNames(), "");
  EXPECT_TRUE(view(entities_['B']).isMarked());
  EXPECT_TRUE(view(entities_['C']).isMarked());
  // D was marked but not selected. Marks are replaced and not added to, so D loses its mark while
  // B and C gain one.
  EXPECT_FALSE(view(entities_['D']).isMarked());
  EXPECT_EQ(drawing.selectionCount, 0);
}

TEST_F(SelectionModes, DeselectWithoutMarkKeepsMarks) {
  walk(kSelectAll);
  // With false the marks are not touched at all: D keeps its mark, and A gains none although it
  // was selected.
  deselect(ctx, false);
  EXPECT_EQ(selectedNames(), "");
  EXPECT_TRUE(view(entities_['D']).isMarked());
  EXPECT_FALSE(view(entities_['A']).isMarked());
}

TEST_F(SelectionModes, FirstSelectedIsTheNewestSelected) {
  firstSelected(drawing);
  EXPECT_EQ(drawing.firstSelected, kNoEntity);
  // The bits are set behind the walk's back, so firstSelected() has to find the entity by
  // searching the drawing.
  EntityView(drawing.bytes(entities_['B'])).setSelected(true);
  EntityView(drawing.bytes(entities_['D'])).setSelected(true);
  firstSelected(drawing);
  EXPECT_EQ(drawing.firstSelected, entities_['D']);
  sel().add = false;
  // The range 4 to 4 names D alone. With D gone, B is the newest entity still selected.
  sel().indexLow = sel().indexHigh = 4;
  walk(kSelectIndex);  // the walk moves the cursor off a deselected entity
  EXPECT_EQ(drawing.firstSelected, entities_['B']);
}

// ---- Inserts ----

class SelectionInsertTest : public SelectionTest {
 protected:
  // Block 0 with base point (1, 1) holding the given members (records linked in the given order).
  void makeBlock(const std::vector<std::vector<uint8_t>>& members) {
    BlockDefinition b;
    b.name = "B";
    b.base = {1, 1};
    EntityId tail = kNoEntity;
    // The members form a chain of their own that starts at the block's head and are not linked
    // into the drawing, so a walk reaches them through an insert and not directly.
    for (const auto& m : members) {
      const EntityId id = allocateEntity(drawing, sv, m);
      if (tail == kNoEntity) {
        b.head = id;
      } else {
        drawing.arena.setNext(tail, id);
      }
      tail = id;
    }
    // The block becomes number 0 because the list is empty before; insert() relies on that number,
    // so a test calls makeBlock() once and first.
    drawing.blocks.push_back(b);
  }
  EntityId insert(Point2 at, double sx, double sy, double angle, uint8_t layer = 0) {
    InsertFields f;
    f.head.layer = layer;
    f.xScale = sx;
    f.yScale = sy;
    f.rotation = angle;
    f.insertionPoint = at;
    const EntityId id = link(makeEntity(f));
    InsertView(drawing.bytes(id)).setBlockLink(0);
    return id;
  }
  // The default layer 0 is one the tests leave switched on. A test that wants a member hidden
  // gives it layer 5.
  static std::vector<uint8_t> member(std::vector<Point2> pts, uint8_t layer = 0) {
    PolylineFields f;
    f.head.layer = layer;
    f.vertices = std::move(pts);
    return makeEntity(f);
  }
};

TEST_F(SelectionInsertTest, MembersAreTestedWhereTheInsertPlacesThem) {
  // The member (1,1)-(3,1) scaled by 2, turned a quarter and moved to (100,100): (100,100)-(100,104).
  makeBlock({member({{1, 1}, {3, 1}})});
  // Taken relative to the base point (1,1), the end (3,1) becomes (2,0), scaled (4,0), turned
  // (0,4), and moved (100,104). The order counts: scale, turn, then move.
  const EntityId ins = insert({100, 100}, 2, 2, kPi / 2);
  setWindow(0, 0, 5, 5);  // the block's own coordinates
  walk(kSelectCrossing);
  EXPECT_FALSE(selected(ins));
  setWindow(99, 99, 101, 105);
  walk(kSelectWindow);
  EXPECT_TRUE(selected(ins));
}

TEST_F(SelectionInsertTest, WindowNeedsEveryMemberInside) {
  // Placed at (10,10), the first member ends at (11,10) and the second at (10,59), beyond the
  // window. One member outside spoils a window selection, while one member touched is enough for a
  // crossing.
  makeBlock({member({{1, 1}, {2, 1}}), member({{1, 1}, {1, 50}})});
  const EntityId ins = insert({10, 10}, 1, 1, 0);
  setWindow(0, 0, 20, 20);
  walk(kSelectWindow);
  EXPECT_FALSE(selected(ins));
  walk(kSelectCrossing);
  EXPECT_TRUE(selected(ins));
}

TEST_F(SelectionInsertTest, MembersOnOffLayersAreSkipped) {
  makeBlock({member({{1, 1}, {2, 1}}), member({{1, 1}, {1, 50}}, 5)});
  const EntityId ins = insert({10, 10}, 1, 1, 0);
  // The member on layer 5 is the one that would reach to y = 59. Once it is off, it no longer
  // counts and the insert lies inside.
  setLayerFlags(5, kLayerOff);
  setWindow(0, 0, 20, 20);
  walk(kSelectWindow);
  EXPECT_TRUE(selected(ins));
}

TEST_F(SelectionInsertTest, InsertWithNothingTestedIsNotInsideAnyWindow) {
  // The only member is on the layer switched off. "No member lies outside" would then hold for an
  // insert with none tested, so the walk must also require that at least one was tested.
  makeBlock({member({{1, 1}, {2, 1}}, 5)});
  const EntityId ins = insert({10, 10}, 1, 1, 0);
  setLayerFlags(5, kLayerOff);
  setWindow(-100, -100, 100, 100);
  walk(kSelectWindow);
  EXPECT_FALSE(selected(ins));
}

TEST_F(SelectionInsertTest, NestedInsertsAndMissingBlocks) {
  skipDrawingCheck();  // an insert of a block that does not exist, on purpose
  makeBlock({member({{1, 1}, {2, 1}})});
  // Block 1 holds an insert of block 0 at (0,0); its base point is (0,0).
  InsertFields inner;
  inner.insertionPoint = {0, 0};
  std::vector<uint8_t> rec = makeEntity(inner);
  InsertView(rec).setBlockLink(0);
  BlockDefinition outer;
  outer.name = "O";
  outer.head = allocateEntity(drawing, sv, rec);
  drawing.blocks.push_back(outer);
  // Block 0 has base (1,1), so its member lies at (0,0)-(1,0) within block 1. This insert then
  // moves it on by (50,50), which shows that the two placements are applied one after the other.
  const EntityId ins = link(makeEntity(InsertFields{}));
  InsertView(drawing.bytes(ins)).setInsertionPoint({50, 50});
  InsertView(drawing.bytes(ins)).setBlockLink(1);
  const EntityId broken = insert({50, 50}, 1, 1, 0);
  // Blocks 0 and 1 exist, 7 does not. The walk must pass over such an insert and still handle the
  // others.
  InsertView(drawing.bytes(broken)).setBlockLink(7);
  setWindow(49, 49, 52, 51);  // the member lands at (50,50)-(51,50)
  walk(kSelectCrossing);
  EXPECT_TRUE(selected(ins));
  EXPECT_FALSE(selected(broken));
}

// ---- over a drawing context ----

class DeselectOverAContext : public DrawingContextTest {};

// Only the entities that leave the selection are drawn again; with mark they keep the mark and the others
// lose theirs; the first-selected cursor follows the selection.
TEST_F(DeselectOverAContext, DrawsOnlyWhatLeavesTheSelection) {
  const EntityId a = line({0, 0}, {1, 0});
  const EntityId b = line({0, 1}, {1, 1});
  const EntityId c = line({0, 2}, {1, 2});
  // The status bits share a byte with the class, so the mark is ORed in to keep the rest.
  drawing.arena.setType(b, static_cast<uint8_t>(drawing.arena.type(b) | kEntityMarked));
  select(a);
  select(c);
  firstSelected(drawing);
  EXPECT_EQ(drawing.firstSelected, c);
  deselect(ctx, true);
  // Newest first, as in a walk. b is absent although its mark changes, because losing a mark alone
  // causes no redraw.
  EXPECT_EQ(display.calls, (std::vector<std::string>{"draw " + id(c), "draw " + id(a)}));
  EXPECT_EQ(drawing.selectionCount, 0);
  EXPECT_EQ(drawing.firstSelected, kNoEntity);
  EXPECT_TRUE(drawing.arena.type(a) & kEntityMarked);
  EXPECT_FALSE(drawing.arena.type(b) & kEntityMarked);
  EXPECT_TRUE(drawing.arena.type(c) & kEntityMarked);
}

}  // namespace
}  // namespace vk::test
