/*
 * Checks how the current view is changed, remembered and put on screen, in a drawing area small
 * enough to compute coordinates by hand. The tests set a view or link entities into the drawing,
 * call one operation, then read back the view record, the zoom history, the system variables, the
 * recorded prompts or single pixels. These are all held in the session that the fixture reaches
 * through s(), so a view set by one step is the starting point of the next. Helpers set a view
 * without touching the history and paint a stale picture, so that a later pixel check tells
 * repainted from untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "drawing/entity.h"
#include "drawing/store.h"
#include "render/line.h"
#include "render/view.h"
#include "tests/render/plain_renderer.h"

namespace vk {
namespace {

// Both colours must differ from the palette's background, and from each other, or a pixel check
// could not tell a cleared, a copied and an untouched area apart.
constexpr PlatformColour kStale = 0x00ABCDEF;  // a picture left on the screen before the operation
constexpr PlatformColour kCached = 0x000000FF;

using test::Prompt;

Prompt info(int message) { return {Prompter::Kind::Info, message, ""}; }
Prompt question(int message) { return {Prompter::Kind::Question, message, ""}; }

// A 200 x 100 drawing area at scale 1, origin (0, 0): world (x, y) is pixel (x, 99 - y). The view's
// notices are read from the Prompter by number.
class ViewTest : public test::PlainRenderTest {
 protected:
  // All expected numbers below rest on this size: the first and last pixels are 199 and 99 steps
  // apart, so those factors appear rather than 200 and 100.
  ViewTest() { resizeDrawingArea(s().renderer(), 200, 100); }

  ViewRecord view() { return currentView(s().sv); }
  // Goes around the zoom functions, so nothing is pushed to the history. updateView() must follow
  // the record change, since it refreshes what depends on the scale, such as the layers'
  // hidden-by-zoom bits.
  void setView(double scale, double ox, double oy) {
    ViewRecord v;
    v.scale = scale;
    v.originX = ox;
    v.originY = oy;
    setCurrentView(s().sv, v);
    updateView(s().renderer());
  }
  const std::vector<Prompt>& boxes() { return s().prompts.prompts; }

  // Each record goes to the head, so the list runs from the newest entity to the oldest. The check
  // is an EXPECT because an ASSERT cannot be used in a function that returns a value.
  EntityId link(const std::vector<uint8_t>& record) {
    EntityId id = allocateEntity(s().drawing, s().sv, record);
    EXPECT_NE(id, kNoEntity);
    pushHead(s().drawing, id);
    return id;
  }
  // Line type 1; a single vertex is a point shown as one dot (display bit 0).
  EntityId addPolyline(std::vector<Point2> points, uint8_t layer = 0) {
    PolylineFields f;
    f.head.layer = layer;
    f.tline = 1;
    f.vertices = std::move(points);
    return link(makeEntity(f));
  }
  EntityId add3DLine(Vertex3 a, Vertex3 b) {
    Polyline3DFields f;
    f.vertices = {a, b};
    return link(makeEntity(f));
  }
  // An insert of a new empty block of that name: a background cache marker.
  EntityId addMarker(const std::string& name) {
    // The block has no entities, which is part of being a marker. It is appended last, so its
    // index, size - 1, is the link that the insert stores.
    BlockDefinition b;
    b.name = name;
    s().drawing.blocks.push_back(b);
    std::vector<uint8_t> record = makeEntity(InsertFields{});
    InsertView(std::span<uint8_t>(record)).setBlockLink(static_cast<uint32_t>(s().drawing.blocks.size() - 1));
    return link(record);
  }
  // The ids from head to tail, thus newest first until something reorders the list; an id of 0
  // ends the walk.
  std::vector<EntityId> list() {
    std::vector<EntityId> out;
    for (EntityId e = s().drawing.head; e; e = s().drawing.next(e)) out.push_back(e);
    return out;
  }

  PlatformColour pixel(int x, int y) { return s().render.screen.pixel(x, y); }
  PlatformColour background() { return paletteColour(s().sv, 0); }
  // Resets viewChanged as well, so a following redraw has no reason of its own to clear the area.
  // Tests that expect clearing set the flag again or paint the screen directly.
  void staleScreen() {
    s().render.screen.clear(kStale);
    s().render.redraw.viewChanged = false;
  }
  ZoomHistory& history() { return s().render.history; }
};

// ---- Zoom by a factor and its limits

TEST_F(ViewTest, ZoomInThenOutKeepsTheWindowCentre) {
  // At scale 2 the window is 398 x 198 units, so its centre is (229, 59). Halving the scale must
  // move the origin to (129.5, 9.5) to keep that centre.
  setView(2.0, 30, -40);
  const double cx = 30 + 199 * 2.0 / 2, cy = -40 + 99 * 2.0 / 2;
  zoomByFactor(s().renderer(), 0.5, false);
  EXPECT_EQ(view().scale, 1.0);
  EXPECT_DOUBLE_EQ(view().originX + 199 * 1.0 / 2, cx);
  EXPECT_DOUBLE_EQ(view().originY + 99 * 1.0 / 2, cy);
  zoomByFactor(s().renderer(), 2.0, false);
  EXPECT_EQ(view().scale, 2.0);
  EXPECT_DOUBLE_EQ(view().originX, 30);
  EXPECT_DOUBLE_EQ(view().originY, -40);
  EXPECT_TRUE(boxes().empty());
}

// The starting view has its x origin at `origin` and its y origin at 0; `factor` is then applied
// once with messages on and once with them off.
struct ZoomLimitCase {
  const char* name;
  double scale, origin, factor;
  bool passes;
  int message;  // shown with messages on when refused; 0: none
};

class ViewZoomLimit : public ViewTest, public testing::WithParamInterface<ZoomLimitCase> {};

// An accepted zoom puts one view in the history (last is 0), while a refused one leaves it empty
// (last is -1). The second round repeats the zoom with messages off and must stay silent whether
// or not it is refused.
TEST_P(ViewZoomLimit, RefusalKeepsTheViewAndShowsItsMessage) {
  const ZoomLimitCase& c = GetParam();
  setView(c.scale, c.origin, 0);
  const ViewRecord before = view();
  zoomByFactor(s().renderer(), c.factor, true);
  // A factor of 1 is left out of the scale check, yet the history check below still expects it to
  // push a view.
  if (!c.passes) {
    EXPECT_TRUE(sameView(view(), before));
  } else if (c.factor != 1) {
    EXPECT_EQ(view().scale, c.scale * c.factor);
  }
  std::vector<Prompt> expected;
  if (c.message) expected.push_back(info(c.message));
  EXPECT_EQ(boxes(), expected);
  EXPECT_EQ(history().last, c.passes ? 0 : -1);
  s().prompts.prompts.clear();
  setView(c.scale, c.origin, 0);
  zoomByFactor(s().renderer(), c.factor, false);
  EXPECT_TRUE(boxes().empty());
}

// Minimum scale 5e-15, or 5e-16 x the larger origin coordinate; maximum 2e19 / 199.
INSTANTIATE_TEST_SUITE_P(
    View, ViewZoomLimit,
    testing::Values(ZoomLimitCase{"InAboveMinimum", 1.2e-14, 0, 0.5, true, 0},
                    ZoomLimitCase{"InBelowMinimum", 8e-15, 0, 0.5, false, 39},
                    ZoomLimitCase{"InBelowMinimumOfFarOrigin", 1e-6, 1e10, 0.5, false, 39},
                    ZoomLimitCase{"OutBelowMaximum", 1e16, 0, 2, true, 0},
                    ZoomLimitCase{"OutAboveMaximum", 1e17, 0, 2, false, 38},
                    ZoomLimitCase{"FactorOneAtMaximum", 2e19 / 199, 0, 1, true, 0},
                    ZoomLimitCase{"ZeroFactor", 1, 0, 0, false, 39},
                    ZoomLimitCase{"NotANumberFactor", 1, 0, std::nan(""), false, 0}),
    [](const testing::TestParamInfo<ZoomLimitCase>& i) { return std::string(i.param.name); });

// Fractions are of the window: at scale 2 it is 398 x 198 units, so 0.25 and -1 move the origin by
// 99.5 and -198. Points move it by from minus to, here (10 - 4, 20 - 25) = (6, -5), so the first
// point lands where the second was.
TEST_F(ViewTest, PansMoveTheOriginAndRedraw) {
  setView(2.0, 0, 0);
  staleScreen();
  panByFraction(s().renderer(), 0.25, -1.0);
  EXPECT_DOUBLE_EQ(view().originX, 199 * 2.0 * 0.25);
  EXPECT_DOUBLE_EQ(view().originY, -99 * 2.0);
  EXPECT_EQ(pixel(5, 5), background());
  panByPoints(s().renderer(), {10, 20}, {4, 25});
  EXPECT_DOUBLE_EQ(view().originX, 199 * 2.0 * 0.25 + 6);
  EXPECT_DOUBLE_EQ(view().originY, -99 * 2.0 - 5);
  // Each pan pushed the view it left, so the last index is 1.
  EXPECT_EQ(history().last, 1);
}

// ---- Zoom window

TEST_F(ViewTest, ZoomWindowPutsTheLowerLeftCornerAtTheLowerLeftPixel) {
  // The corners may come in any order: the smaller x and y become the origin. The scale is the
  // larger of width / 199 and height / 99, so the whole window fits: here 1 beats 50 / 99.
  zoomWindow(s().renderer(), {100, 60}, {-99, 10});  // 199 wide, 50 high: the width decides
  EXPECT_DOUBLE_EQ(view().scale, 1.0);
  EXPECT_EQ(view().originX, -99);
  EXPECT_EQ(view().originY, 10);
  zoomWindow(s().renderer(), {0, 0}, {10, 99});  // tall: the height decides
  EXPECT_DOUBLE_EQ(view().scale, 1.0);
  EXPECT_EQ(view().originX, 0);
}

TEST_F(ViewTest, ZoomWindowOfZeroWidthUsesTheHeightAlone) {
  zoomWindow(s().renderer(), {10, 60}, {10, 10});
  EXPECT_DOUBLE_EQ(view().scale, 50.0 / 99);
  EXPECT_EQ(view().originX, 10);
  EXPECT_EQ(view().originY, 10);
}

// Two equal corners give no scale to compute, so the call returns without a message and without a
// history entry.
TEST_F(ViewTest, ZoomWindowOfNoSizeChangesNothing) {
  const ViewRecord before = view();
  zoomWindow(s().renderer(), {10, 60}, {10, 60});
  EXPECT_TRUE(sameView(view(), before));
  EXPECT_EQ(history().last, -1);
  EXPECT_TRUE(boxes().empty());
}

// The width asks for 1e-14 / 199, about 5e-17, which lies under the minimum of 5e-15.
TEST_F(ViewTest, ZoomWindowBelowTheMinimumScaleIsRefusedWithAMessage) {
  zoomWindow(s().renderer(), {0, 0}, {1e-14, 0});
  EXPECT_EQ(view().scale, 1.0);
  EXPECT_EQ(boxes(), std::vector<Prompt>{info(39)});
}

// ---- History

TEST_F(ViewTest, TheSixtyFifthViewDropsTheOldest) {
  // The history holds 64 views, newest first. View 65 enters at index 0 and pushes view 1 out,
  // leaving view 2 at index 63; `last` is the index of the oldest record, not a count.
  for (int i = 1; i <= 65; ++i) {
    setView(i, 0, 0);
    pushHistory(s().renderer());
  }
  EXPECT_EQ(history().last, 63);
  EXPECT_EQ(history().records[0].scale, 65);
  EXPECT_EQ(history().records[63].scale, 2);
  EXPECT_EQ(history().previous.scale, 65);
}

// A repeated view keeps its old place and leaves the browse position alone, but it still becomes
// `previous`, the view that zoom previous returns to.
TEST_F(ViewTest, AViewAlreadyInTheHistoryIsNotAddedAgain) {
  setView(1, 0, 0);
  pushHistory(s().renderer());
  setView(2, 0, 0);
  pushHistory(s().renderer());
  history().browse = 1;
  setView(1, 0, 0);
  pushHistory(s().renderer());
  EXPECT_EQ(history().last, 1);
  EXPECT_EQ(history().browse, 1);  // not reset when nothing was added
  EXPECT_EQ(history().previous.scale, 1);
  // Bytewise: -0.0 differs from 0.0.
  setView(1, -0.0, 0);
  pushHistory(s().renderer());
  EXPECT_EQ(history().last, 2);
  EXPECT_EQ(history().browse, 0);
}

// While the flag is set, a run of view changes counts as one step: scales 2 and 3 change neither
// the records nor `previous`, so going back leads to the view before the whole run.
TEST_F(ViewTest, CollapseFlagPushesOnlyTheFirstOfARun) {
  history().collapse = true;
  for (double scale : {1.0, 2.0, 3.0}) {
    setView(scale, 0, 0);
    pushHistory(s().renderer());
  }
  EXPECT_EQ(history().last, 0);
  EXPECT_EQ(history().previous.scale, 1.0);
  history().collapse = false;
  pushHistory(s().renderer());
  EXPECT_EQ(history().last, 1);
  EXPECT_EQ(history().previous.scale, 3.0);
}

// Zoom previous swaps: the view it leaves becomes the new previous one, so a second call undoes
// the first.
TEST_F(ViewTest, ZoomPreviousTwiceReturnsToTheViewBeforeTheFirst) {
  setView(1, 5, 5);
  zoomByFactor(s().renderer(), 0.5, false);
  const ViewRecord zoomed = view();
  zoomPrevious(s().renderer());
  EXPECT_EQ(view().scale, 1.0);
  EXPECT_EQ(view().originX, 5);
  zoomPrevious(s().renderer());
  EXPECT_TRUE(sameView(view(), zoomed));
}

TEST_F(ViewTest, BrowsingStepsThroughTheHistoryAndStopsAtItsEnds) {
  setView(1, 0, 0);
  zoomByFactor(s().renderer(), 0.5, false);
  zoomByFactor(s().renderer(), 0.5, false);  // history: 0.5, 1; current 0.25
  browseHistory(s().renderer(), 1);          // the current view is added first: 0.25, 0.5, 1
  EXPECT_EQ(view().scale, 0.5);
  browseHistory(s().renderer(), 1);
  EXPECT_EQ(view().scale, 1.0);
  // The oldest view is already shown, so the step is refused with message 33 and the position
  // stays at index 2. That is why -2 then lands on index 0, scale 0.25.
  browseHistory(s().renderer(), 1);
  EXPECT_EQ(view().scale, 1.0);
  EXPECT_EQ(boxes(), std::vector<Prompt>{info(33)});
  browseHistory(s().renderer(), -2);
  EXPECT_EQ(view().scale, 0.25);
  // The current view was added only when browsing began; the steps themselves add no records.
  EXPECT_EQ(history().last, 2);
}

// ---- Stored views

TEST_F(ViewTest, StoredViewsRecallStoreAndClear) {
  // A slot with scale -1 is empty and recalling it gives message 34. Storing a view into a slot
  // that already holds it empties the slot, so storing twice works as a toggle.
  recallStoredView(s().renderer(), 3);
  EXPECT_EQ(boxes(), std::vector<Prompt>{info(34)});
  setView(4, 1, 2);
  storeView(s().renderer(), 3);
  EXPECT_EQ(storedView(s().sv, 3).scale, 4);
  setView(1, 0, 0);
  recallStoredView(s().renderer(), 3);
  EXPECT_EQ(view().scale, 4);
  EXPECT_EQ(view().originY, 2);
  EXPECT_EQ(history().records[0].scale, 1);  // the view before the recall
  storeView(s().renderer(), 3);                         // equal to the current view: clears the slot
  EXPECT_EQ(storedView(s().sv, 3).scale, -1);
  // Slots run from 1 to 10. Numbers outside that range are ignored without a message, so the count
  // of prompts stays at the one from the empty slot.
  recallStoredView(s().renderer(), 0);
  recallStoredView(s().renderer(), 11);
  EXPECT_EQ(boxes().size(), 1u);
}

// The search starts beside the current slot, passes over slots with scale -1 and wraps between 1
// and 10.
TEST_F(ViewTest, SteppingSkipsEmptySlotsAndWraps) {
  ViewRecord empty;
  empty.scale = -1;
  setStoredView(s().sv, 1, empty);  // slot 1 starts as the initial view
  setView(2, 0, 0);
  storeView(s().renderer(), 2);
  setView(9, 0, 0);
  storeView(s().renderer(), 9);
  s().render.redraw.currentSlot = 2;
  stepStoredView(s().renderer(), -1);  // 1, then 10, then 9 (already the current view)
  EXPECT_EQ(s().render.redraw.currentSlot, 9);
  setView(1, 0, 0);
  stepStoredView(s().renderer(), 1);  // 10, 1, 2
  EXPECT_EQ(view().scale, 2);
  EXPECT_EQ(s().render.redraw.currentSlot, 2);
  setView(9, 0, 0);
  storeView(s().renderer(), 9);  // equal: clears 9, so only 2 is left and the search comes back to it
  setView(1, 0, 0);
  // With slot 2 both the start and the only filled slot, the search ends where it began and its
  // view is not applied: the scale stays 1 rather than becoming 2.
  stepStoredView(s().renderer(), 1);
  EXPECT_EQ(view().scale, 1);
  EXPECT_TRUE(boxes().empty());
}

// ---- Extents

TEST_F(ViewTest, ZoomAllOnAnEmptyDrawingKeepsTheView) {
  // With no extents there is nothing to fit, so the view and the history stay as they were.
  // Message 45 appears only when messages are asked for.
  setView(3, 1, 1);
  const ViewRecord before = view();
  zoomExtents(s().renderer(), true);
  EXPECT_TRUE(sameView(view(), before));
  EXPECT_EQ(history().last, -1);
  EXPECT_EQ(boxes(), std::vector<Prompt>{info(45)});
  s().prompts.prompts.clear();
  zoomExtents(s().renderer(), false);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(ViewTest, ExtentsOfNothingAreTheResetBoxAndReachTheSystemVariables) {
  // Erasing sets a bit in the entity's type and leaves the record in the list, so the walk over
  // the drawing has to skip it by that bit.
  const EntityId erased = addPolyline({{1, 1}, {2, 2}});
  s().drawing.arena.setType(erased, static_cast<uint8_t>(s().drawing.arena.type(erased) | kEntityErased));
  computeExtents(s().renderer());
  EXPECT_TRUE(s().render.extents.empty());
  // The four variables hold xmin, ymin, xmax and ymax in a row. An empty box is inside out, with
  // huge minima and hugely negative maxima, so that the first point added replaces all four.
  EXPECT_EQ(s().sv.r(Real::Extents), 3.39e38);
  EXPECT_EQ(s().sv.realAt(784), 3.39e38);
  EXPECT_EQ(s().sv.realAt(785), -3.39e38);
  EXPECT_EQ(s().sv.realAt(786), -3.39e38);
  // The extents are found by drawing in a mode that only measures; both flags must be off again
  // afterwards, or later drawing would not reach the screen.
  EXPECT_FALSE(s().render.context.modes.deviceOutput);
  EXPECT_FALSE(s().render.context.modes.extentsOnly);
}

// The tests below need the entity drawing and the line primitive in extents mode.
TEST_F(ViewTest, ExtentsCoverTheDrawingAndGoToTheSystemVariables) {
  // The lone point lowers only ymin: the line alone gives (-5, 2) to (15, 7), and the point (3,
  // -1) makes it (-5, -1) to (15, 7).
  addPolyline({{-5, 2}, {15, 7}});
  addPolyline({{3, -1}});
  computeExtents(s().renderer());
  EXPECT_EQ(s().sv.r(Real::Extents), -5);
  EXPECT_EQ(s().sv.realAt(784), -1);
  EXPECT_EQ(s().sv.realAt(785), 15);
  EXPECT_EQ(s().sv.realAt(786), 7);
  // This record is not linked into the drawing. Its extents replace the earlier ones instead of
  // growing them, so xmin becomes 40 although the drawing reaches down to -5.
  std::vector<uint8_t> loose = makeEntity(PolylineFields{{}, 0, 0, 0, {{40, 41}, {42, 43}}});
  computeRecordExtents(s().renderer(), loose);
  EXPECT_EQ(s().sv.r(Real::Extents), 40);
  EXPECT_EQ(s().sv.realAt(786), 43);
}

// A box without size would give scale 0, so scale 1 is used. The origin is then (xmin + xmax - 199
// * scale) / 2, here (100 - 199) / 2 = -49.5, and -19.5 for y.
TEST_F(ViewTest, ZoomAllOnASinglePointCentresItAtScaleOne) {
  setView(7, 100, 100);
  addPolyline({{50, 30}});
  zoomExtents(s().renderer(), true);
  EXPECT_EQ(view().scale, 1.0);
  EXPECT_DOUBLE_EQ(view().originX, (100 - 199) * 0.5);
  EXPECT_DOUBLE_EQ(view().originY, (60 - 99) * 0.5);
  EXPECT_TRUE(boxes().empty());
}

TEST_F(ViewTest, ZoomAllFitsTheExtentsWithAMargin) {
  addPolyline({{0, 0}, {398, 10}});  // wide: 2 units per pixel before the margin
  // The width needs 398 / 199 = 2 and the height only 10 / 99, so the width decides, and 5 percent
  // is added to give 2.1. The spare room is split evenly: the x origin is (398 - 417.9) / 2 =
  // -9.95.
  zoomExtents(s().renderer(), false);
  EXPECT_DOUBLE_EQ(view().scale, 1.05 * 2);
  EXPECT_DOUBLE_EQ(view().originX, (398 - 199 * 2.1) * 0.5);
  EXPECT_DOUBLE_EQ(view().originY, (10 - 99 * 2.1) * 0.5);
  EXPECT_EQ(history().last, 0);
}

// Layers hidden only by the present scale must count, since the new scale may show them again.
// Layer 4 is off at any scale, so its line up to 600 must not widen the box.
TEST_F(ViewTest, ZoomAllIgnoresLayerZoomRangesButNotLayersThatAreOff) {
  s().sv.setSw(Sw::LayerZoomActive, true);
  s().render.layerZoom.hideAtOrAbove[3] = 0.5f;  // hidden at scale 1
  s().sv.setI(Int::LayerFirst + 4, static_cast<int32_t>(layerWord(s().sv, 4) | kLayerOff));
  addPolyline({{0, 0}, {10, 10}}, 3);
  addPolyline({{500, 500}, {600, 600}}, 4);
  zoomExtents(s().renderer(), false);
  EXPECT_EQ(s().render.extents.xmax, 10);
  // The switch must still be on after the zoom, and the hidden bits must have been worked out
  // again for the new scale.
  EXPECT_TRUE(s().sv.on(Sw::LayerZoomActive));
  EXPECT_EQ(layerWord(s().sv, 3) & kLayerZoomHidden, 0u);  // scale now 10.5 / 99 < 0.5
}

// The flat polyline reaches 1000 but is left out once the view is turned, so at first there is
// nothing to fit. The 3D line then supplies the extents alone, which keeps xmax below 1000.
TEST_F(ViewTest, OutsidePlanViewOnlyThreeDEntitiesCountForExtents) {
  ViewRecord v = view();
  v.angle0 = -1.5707963267948966;  // front
  setCurrentView(s().sv, v);
  addPolyline({{0, 0}, {1000, 1000}});
  zoomExtents(s().renderer(), true);
  EXPECT_EQ(boxes(), std::vector<Prompt>{info(45)});
  add3DLine({1, 2, 3}, {4, 5, 6});
  zoomExtents(s().renderer(), true);
  EXPECT_LT(s().render.extents.xmax, 1000);
  EXPECT_FALSE(s().render.extents.empty());
}

TEST_F(ViewTest, HiddenEntitiesWarningIsShownUntilAnsweredYes) {
  s().sv.setI(Int::LayerFirst + 5, static_cast<int32_t>(layerWord(s().sv, 5) | kLayerOff));
  addPolyline({{0, 0}, {10, 10}});
  addPolyline({{20, 20}}, 5);
  // The first answer, no, keeps the warning for the next zoom. The second, yes, turns it off, so
  // the third zoom asks nothing and only two questions are recorded.
  s().prompts.answers = {false, true};
  zoomExtents(s().renderer(), true);
  zoomExtents(s().renderer(), true);
  zoomExtents(s().renderer(), true);
  EXPECT_EQ(boxes(), (std::vector<Prompt>{question(46), question(46)}));
  EXPECT_FALSE(s().render.redraw.warnHiddenEntities);
}

// ---- Layer zoom ranges

struct LayerZoomCase {
  // `hide` is the scale at and above which the layer disappears, `show` the one from which it
  // appears; 0 means no limit on that side.
  const char* name;
  bool active;
  float hide, show;
  double scale;
  bool hidden;
};

class ViewLayerZoom : public ViewTest, public testing::WithParamInterface<LayerZoomCase> {};

// The ranges are set before setView() because the bits are worked out when the view is updated,
// not when a range changes.
TEST_P(ViewLayerZoom, HiddenByZoomBitFollowsTheScale) {
  const LayerZoomCase& c = GetParam();
  s().sv.setSw(Sw::LayerZoomActive, c.active);
  s().render.layerZoom.hideAtOrAbove[7] = c.hide;
  s().render.layerZoom.showFrom[7] = c.show;
  setView(c.scale, 0, 0);
  EXPECT_EQ((layerWord(s().sv, 7) & kLayerZoomHidden) != 0, c.hidden);
  // Layer 8 has no range and must stay visible. The last check makes sure that only the zoom bit
  // of layer 7 was touched: the rest of its word keeps the starting value, 65792 plus the layer
  // number.
  EXPECT_EQ(layerWord(s().sv, 8) & kLayerZoomHidden, 0u);
  EXPECT_EQ(layerWord(s().sv, 7) & ~kLayerZoomHidden, 65792u + 7);
}

// The limits take part in the comparison: scale 2 is hidden by a hide limit of 2 and 1.99 is not,
// while 0.5 is shown by a show limit of 0.5. The limits are floats, and these values are exact in
// binary, so equality can be tested.
INSTANTIATE_TEST_SUITE_P(View, ViewLayerZoom,
                         testing::Values(LayerZoomCase{"Inactive", false, 1, 0, 5, false},
                                         LayerZoomCase{"BothZeroAlwaysShown", true, 0, 0, 1e6, false},
                                         LayerZoomCase{"AtHideScale", true, 2, 0, 2, true},
                                         LayerZoomCase{"BelowHideScale", true, 2, 0, 1.99, false},
                                         LayerZoomCase{"BelowShowScale", true, 0, 0.5, 0.25, true},
                                         LayerZoomCase{"AtShowScale", true, 0, 0.5, 0.5, false},
                                         LayerZoomCase{"InsideRange", true, 4, 0.5, 1, false}),
                         [](const testing::TestParamInfo<LayerZoomCase>& i) { return std::string(i.param.name); });

// ---- Redraw and clearing

TEST_F(ViewTest, RedrawClearsOnlyAfterAViewChange) {
  staleScreen();
  redraw(s().renderer());
  EXPECT_EQ(pixel(0, 0), kStale);
  s().render.redraw.viewChanged = true;
  redraw(s().renderer());
  EXPECT_EQ(pixel(0, 0), background());
  EXPECT_EQ(pixel(199, 99), background());
  // With viewChanged off again, the direct call still clears, so the flag governs redraw() and not
  // clearDrawingArea().
  staleScreen();
  clearDrawingArea(s().renderer(), true);
  EXPECT_EQ(pixel(100, 50), background());
}

TEST_F(ViewTest, SuppressedRedrawOnlyRecordsThatOneIsDue) {
  RedrawState& r = s().render.redraw;
  RedrawRouting& g = s().render.context.routing;
  // Painted directly rather than through staleScreen(), which would reset viewChanged; the redraw
  // at the end needs that flag to clear the area.
  s().render.screen.clear(kStale);
  g.suppressed = true;
  redraw(s().renderer());
  EXPECT_TRUE(g.pending);
  EXPECT_FALSE(r.inProgress);
  EXPECT_EQ(pixel(0, 0), kStale);
  g.suppressed = false;
  redraw(s().renderer());
  EXPECT_FALSE(g.pending);
  EXPECT_EQ(pixel(0, 0), background());
}

// A pass draws on the canvas of its Renderer's context: a redraw through a second context paints the same
// picture as the session's own redraw, on that context's raster, and leaves the session's screen and
// context alone.
TEST_F(ViewTest, ARedrawThroughASecondContextDrawsOnItsCanvasOnly) {
  // Solid, dashed and single-dot entities are drawn so that several ways of drawing are compared
  // between the two canvases.
  setView(1.0, 0, 0);
  addPolyline({{10, 10}, {190, 90}});
  PolylineFields dashed;
  dashed.tline = 3;
  dashed.vertices = {{10, 50}, {190, 50}};
  link(makeEntity(dashed));
  addPolyline({{100, 20}});
  s().render.redraw.viewChanged = true;
  redraw(s().renderer());
  const std::vector<uint32_t> own(s().render.screen.rgbPixels(), s().render.screen.rgbPixels() + 200 * 100);

  RasterCanvas other(200, 100, kStale);
  // The second canvas must treat lines the same way as the screen, or the pixels could differ for
  // a reason that has nothing to do with the context.
  other.setDeferLines(s().render.screen.defersLines());
  RenderContext second = s().render.context;
  second.area = &other;
  second.canvas = &other;
  // Only the context differs from the session's own renderer: the render state, the variables and
  // the drawing are shared. That is why viewChanged has to be set again before this pass.
  Renderer through{s().render, second, s().sv, s().drawing, s().prompter, s().home};
  staleScreen();
  s().render.redraw.viewChanged = true;
  redraw(through);

  EXPECT_EQ(std::vector<uint32_t>(other.rgbPixels(), other.rgbPixels() + 200 * 100), own);
  // Guards the comparison above: two blank pictures would be equal too, so the session's own
  // picture must hold something besides background.
  EXPECT_NE(std::count(own.begin(), own.end(), rgbFromPlatform(background())), 200 * 100);
  const uint32_t* screen = s().render.screen.rgbPixels();
  EXPECT_EQ(std::count(screen, screen + 200 * 100, rgbFromPlatform(kStale)), 200 * 100);
  EXPECT_EQ(s().render.context.canvas, &s().render.screen);
  EXPECT_EQ(s().render.context.area, &s().render.screen);
  EXPECT_EQ(second.canvas, &other);
}

// The canvas is redirected only during the redraw and points to the screen again afterwards. The
// bitmap itself stays in the redraw state, at the size of the drawing area.
TEST_F(ViewTest, OffscreenModeOneDrawsIntoABitmapAndCopiesItBack) {
  s().render.context.routing.offscreen1 = true;
  s().render.screen.clear(kStale);
  redraw(s().renderer());
  EXPECT_EQ(s().render.context.canvas, &s().render.screen);
  ASSERT_TRUE(s().render.redraw.offscreen);
  EXPECT_EQ(s().render.redraw.offscreen->width(), 200);
  EXPECT_EQ(pixel(150, 80), background());
}

// Mode 2 stays in force across calls: everything drawn goes to the bitmap, and the screen keeps
// its stale picture until mode 0 copies the rectangle back.
TEST_F(ViewTest, OffscreenModeTwoCopiesBackTheGivenRectangle) {
  staleScreen();
  setOffscreenMode(s().renderer(), 2);
  EXPECT_NE(s().render.context.canvas, &s().render.screen);
  clearDrawingArea(s().renderer(), true);
  EXPECT_EQ(pixel(5, 5), kStale);
  // Right and bottom are exclusive: pixel (10, 10) lies just outside and must stay stale.
  const PixelRect area{0, 0, 10, 10};
  setOffscreenMode(s().renderer(), 0, &area);
  EXPECT_EQ(s().render.context.canvas, &s().render.screen);
  EXPECT_EQ(pixel(5, 5), background());
  EXPECT_EQ(pixel(10, 10), kStale);
  EXPECT_FALSE(s().render.context.routing.offscreen2);
}

// The cached picture replaces the background without a full redraw, so viewChanged stays off.
TEST_F(ViewTest, BackgroundCacheIsBlittedWhenTheMarkerIsPresent) {
  s().sv.setSw(Sw::BackgroundCache, true);
  addMarker("$VK_BG");
  addMarker("$VK_FG");
  s().render.redraw.background = std::make_unique<RasterCanvas>(200, 100, kCached);
  staleScreen();
  redraw(s().renderer());
  EXPECT_EQ(pixel(30, 30), kCached);
  EXPECT_FALSE(s().render.redraw.viewChanged);
}

// The cache is filled, but without a marker there is no telling which entities it stands for.
// Redraw then sets viewChanged itself, which makes it clear the area and draw everything, and no
// capture is left behind.
TEST_F(ViewTest, BackgroundCacheWithoutAMarkerFallsBackToAFullRedraw) {
  s().sv.setSw(Sw::BackgroundCache, true);
  s().render.redraw.background = std::make_unique<RasterCanvas>(200, 100, kCached);
  staleScreen();
  redraw(s().renderer());
  EXPECT_EQ(pixel(30, 30), background());
  EXPECT_TRUE(s().render.redraw.viewChanged);
  EXPECT_FALSE(s().render.redraw.capture);
}

TEST_F(ViewTest, MarkersAreEmptyBlocksOfTheirName) {
  const EntityId fg = addMarker("$VK_FG");
  EXPECT_TRUE(isMarkerInsert(s().drawing, s().drawing.bytes(fg), "$VK_FG"));
  EXPECT_FALSE(isMarkerInsert(s().drawing, s().drawing.bytes(fg), "$VK_BG"));
  // Giving the block an entity ends its being a marker, although the name still matches.
  s().drawing.blocks.back().head = allocateEntity(s().drawing, s().sv, makeEntity(PolylineFields{{}, 0, 0, 1, {{0, 0}}}));
  EXPECT_FALSE(isMarkerInsert(s().drawing, s().drawing.bytes(fg), "$VK_FG"));
  std::vector<uint8_t> dangling = makeEntity(InsertFields{});
  // A link past the end of the block table must give false rather than be used as an index.
  InsertView(std::span<uint8_t>(dangling)).setBlockLink(99);
  EXPECT_FALSE(isMarkerInsert(s().drawing, dangling, "$VK_FG"));
}

// Before the call the list reads n2, n1, bg, b1, fg, f1. Whatever stands ahead of the background
// marker is new and goes to the tail, oldest first, so drawing from the head paints it last. The
// operation kind is then reset to 0.
TEST_F(ViewTest, ReorderingPutsNewEntitiesBehindTheMarkers) {
  const EntityId f1 = addPolyline({{1, 1}});
  const EntityId fg = addMarker("$VK_FG");
  const EntityId b1 = addPolyline({{2, 2}});
  const EntityId bg = addMarker("$VK_BG");
  const EntityId n1 = addPolyline({{3, 3}});
  const EntityId n2 = addPolyline({{4, 4}});
  s().drawing.operation.kind = 14;
  reorderMarkers(s().renderer());
  EXPECT_EQ(list(), (std::vector<EntityId>{bg, b1, fg, f1, n1, n2}));
  EXPECT_EQ(s().drawing.operation.kind, 0);
  reorderMarkers(s().renderer());  // the background marker heads the list: nothing changes
  EXPECT_EQ(list(), (std::vector<EntityId>{bg, b1, fg, f1, n1, n2}));
}

// After operation 27 an erased entity ahead of the marker is removed from the arena instead of
// being moved. Three records remain, and the ids taken earlier still name the survivors.
TEST_F(ViewTest, ReorderingAfterAnExplodePurgesItsErasedSources) {
  const EntityId fg = addMarker("$VK_FG");
  const EntityId bg = addMarker("$VK_BG");
  const EntityId gone = addPolyline({{1, 1}});
  s().drawing.arena.setType(gone, static_cast<uint8_t>(s().drawing.arena.type(gone) | kEntityErased));
  const EntityId piece = addPolyline({{2, 2}});
  s().drawing.operation.kind = 27;
  reorderMarkers(s().renderer());
  EXPECT_EQ(list(), (std::vector<EntityId>{bg, fg, piece}));
  EXPECT_EQ(s().drawing.arena.recordCount(), 3u);
}

// With two background markers the split between old and new is ambiguous, so neither the list nor
// the operation kind changes.
TEST_F(ViewTest, ReorderingNeedsExactlyOneMarkerOfEachName) {
  addMarker("$VK_FG");
  addMarker("$VK_BG");
  addMarker("$VK_BG");
  addPolyline({{1, 1}});
  s().drawing.operation.kind = 14;
  const std::vector<EntityId> before = list();
  reorderMarkers(s().renderer());
  EXPECT_EQ(list(), before);
  EXPECT_EQ(s().drawing.operation.kind, 14);
}

// ---- Wallpaper and grid

struct WallpaperCase {
  // An outX of -1 means that the wallpaper covers the whole area and there is no outside pixel to
  // check.
  const char* name;
  int mode;
  int x, y;  // a pixel the 20 x 10 wallpaper covers
  int outX, outY;  // one it does not
};

class ViewWallpaper : public ViewTest, public testing::WithParamInterface<WallpaperCase> {};

TEST_P(ViewWallpaper, IsPlacedByItsMode) {
  const WallpaperCase& c = GetParam();
  s().render.redraw.wallpaper = std::make_unique<RasterCanvas>(20, 10, kCached);
  s().render.redraw.wallpaperMode = c.mode;
  clearDrawingArea(s().renderer(), true);
  EXPECT_EQ(pixel(c.x, c.y), kCached);
  if (c.outX >= 0) {
    EXPECT_EQ(pixel(c.outX, c.outY), background());
  }
}

// Mode 0 stretches. The others place the 20 x 10 picture by rows from the top left: centred, x
// starts at (200 - 20) / 2 = 90 and y at (100 - 10) / 2 = 45; at the right and the bottom they
// start at 180 and 90. The outside pixels lie one step beyond an edge.
INSTANTIATE_TEST_SUITE_P(View, ViewWallpaper,
                         testing::Values(WallpaperCase{"Stretched", 0, 199, 99, -1, -1},
                                         WallpaperCase{"TopLeft", 1, 0, 0, 20, 0},
                                         WallpaperCase{"TopCentre", 2, 90, 0, 89, 0},
                                         WallpaperCase{"TopRight", 3, 199, 9, 179, 0},
                                         WallpaperCase{"MiddleCentre", 5, 100, 50, 100, 44},
                                         WallpaperCase{"BottomLeft", 7, 0, 99, 0, 89},
                                         WallpaperCase{"BottomRight", 9, 180, 90, 179, 90}),
                         [](const testing::TestParamInfo<WallpaperCase>& i) { return std::string(i.param.name); });

// Mode 0 would stretch a picture, but none is loaded, so the plain background has to fill the
// area.
TEST_F(ViewTest, NoWallpaperPictureFillsTheArea) {
  s().render.redraw.wallpaperMode = 0;
  staleScreen();
  clearDrawingArea(s().renderer(), true);
  EXPECT_EQ(pixel(50, 50), background());
}

// The spacing is 20 units, which at scale 1 is 20 pixels. World (180, 80) falls on row 99 - 80 =
// 19, while (10, 0) and (0, 1) lie between grid points. Erasing paints the same points in the
// background colour.
TEST_F(ViewTest, GridPointsLieOnTheSpacingFromTheOrigin) {
  s().sv.setSw(Sw::GridVisible, true);
  const PlatformColour grid = resolveColour(static_cast<uint32_t>(s().sv.i(Int::GridColour)));
  s().render.screen.clear(kStale);
  drawGrid(s().renderer());
  EXPECT_EQ(pixel(0, 99), grid);    // world (0, 0)
  EXPECT_EQ(pixel(180, 19), grid);  // world (180, 80)
  EXPECT_EQ(pixel(10, 99), kStale);
  EXPECT_EQ(pixel(0, 98), kStale);
  eraseGrid(s().renderer());
  EXPECT_EQ(pixel(0, 99), background());
}

// The spacing is counted from the user origin (5, -3), so the first row inside the view is at -3 +
// 20 = 17 and the world origin no longer has a point.
TEST_F(ViewTest, GridPassesThroughTheUserOrigin) {
  s().sv.setSw(Sw::GridVisible, true);
  s().sv.setSw(Sw::UserOrigin, true);
  s().sv.setR(Real::UserOriginX, 5);
  s().sv.setR(Real::UserOriginY, -3);
  const PlatformColour grid = resolveColour(static_cast<uint32_t>(s().sv.i(Int::GridColour)));
  s().render.screen.clear(kStale);
  drawGrid(s().renderer());
  EXPECT_EQ(pixel(5, 99 - 17), grid);  // world (5, 17)
  EXPECT_EQ(pixel(0, 99), kStale);
}

// Two separate reasons, checked on one screen: first the points would be 8 pixels apart, then the
// spacing is wide enough but the switch is off. Row 99 is world y = 0, which would hold grid
// points at both scales.
TEST_F(ViewTest, GridIsLeftOutWhenTooDenseOrSwitchedOff) {
  s().sv.setSw(Sw::GridVisible, true);
  setView(2.5, 0, 0);  // 20 units are 8 pixels
  s().render.screen.clear(kStale);
  drawGrid(s().renderer());
  setView(1, 0, 0);
  s().sv.setSw(Sw::GridVisible, false);
  drawGrid(s().renderer());
  for (int x = 0; x < 200; ++x) ASSERT_EQ(pixel(x, 99), kStale) << x;
}

// Needs the entity drawing and the line primitive on the screen.
TEST_F(ViewTest, RedrawOutsidePlanViewDrawsOnlyThreeDEntities) {
  addPolyline({{10, 50}, {100, 50}});
  redraw(s().renderer());
  // World y = 50 is row 99 - 50 = 49. This check shows that the line is drawn in plan view, so its
  // absence after the turn means something.
  EXPECT_NE(pixel(50, 49), background());
  ViewRecord v = view();
  v.angle0 = -1.5707963267948966;
  setCurrentView(s().sv, v);
  s().render.redraw.viewChanged = true;
  redraw(s().renderer());
  EXPECT_EQ(pixel(50, 49), background());
}

// The extents of the whole drawing take plain lines straight from their vertices; every record must add
// what drawing it in extents mode adds, whether it takes that path or not.
TEST_F(ViewTest, ExtentsOfEachLineAreWhatDrawingItAdds) {
  s().sv.setI(Int::LayerFirst + 3, static_cast<int32_t>(0x10107 | kLayerOff));
  s().sv.setI(Int::LayerFirst + 4, 0x60107);  // line type 6: nothing drawn
  s().sv.setI(Int::LayerFirst + 5, 0x10105);
  struct Case {
    const char* name;
    uint8_t layer, width, sline, tline;
    bool forceVisible;
  };
  const Case cases[] = {
      {"solid", 0, 0, 0, 1, false},          {"invisible line type", 0, 0, 0, 6, false},
      {"layer's invisible type", 4, 0, 0, 0, false}, {"layer's solid type", 5, 0, 0, 0, false},
      {"layer off", 3, 0, 0, 1, false},     {"layer off, forced visible", 3, 0, 0, 1, true},
      {"dashed", 0, 0, 0, 2, false},         {"wide", 0, 5, 0, 1, false},
      {"line style", 0, 0, 3, 1, false},
  };
  ExtentsBox all;
  std::vector<std::vector<uint8_t>> records;
  // Each case is measured twice under the same modes: first by drawing its record alone, then by
  // walking a drawing that holds nothing else. The drawing is cleared in between so that earlier
  // lines cannot widen the second box.
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.name);
    // Lines start 10 units apart and are 7 long, so the lines of different cases cover separate
    // stretches of x.
    const double at = 10.0 * static_cast<double>(k);
    PolylineFields f{{0, 0, c.layer, 0, c.width}, 0, c.sline, c.tline, {{at, 1}, {at + 7, 5}}};
    records.push_back(makeEntity(f));
    s().render.context.modes.forceVisible = c.forceVisible;
    computeRecordExtents(s().renderer(), records.back());
    const ExtentsBox drawn = s().render.extents;
    clearDrawing(s().drawing);
    link(records.back());
    computeExtents(s().renderer());
    const ExtentsBox walked = s().render.extents;
    EXPECT_EQ(walked.empty(), drawn.empty());
    if (!drawn.empty()) {
      // Compared exactly, not within a tolerance: the short path must yield the very same numbers
      // as drawing.
      EXPECT_EQ(walked.xmin, drawn.xmin);
      EXPECT_EQ(walked.ymin, drawn.ymin);
      EXPECT_EQ(walked.xmax, drawn.xmax);
      EXPECT_EQ(walked.ymax, drawn.ymax);
      // The forced case is left out of the union because the final walk runs with forceVisible
      // off, where that line on a switched-off layer does not count.
      if (!c.forceVisible) all = ExtentsBox{std::min(all.xmin, drawn.xmin), std::min(all.ymin, drawn.ymin),
                                            std::max(all.xmax, drawn.xmax), std::max(all.ymax, drawn.ymax)};
    }
    s().render.context.modes.forceVisible = false;
  }
  // Together, the boxes of those that count.
  clearDrawing(s().drawing);
  // All records are linked at once, so lines that take the short path and lines that are drawn
  // have to add up in one box.
  for (const auto& r : records) link(r);
  computeExtents(s().renderer());
  EXPECT_EQ(s().render.extents.xmin, all.xmin);
  EXPECT_EQ(s().render.extents.xmax, all.xmax);
  EXPECT_EQ(s().render.extents.ymax, all.ymax);
  EXPECT_EQ(s().sv.realAt(785), all.xmax);  // the extents variables follow
}

}  // namespace
}  // namespace vk
