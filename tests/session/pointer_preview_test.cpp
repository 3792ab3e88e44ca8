// What follows the pointer while a command waits, over a whole session: the rubber band and the selection
// preview of a move drawn at each pointer move and gone when the command ends, the previews and markers
// forgotten when the area is painted over, and the markers the marker mode's clicks collect.
#include <gtest/gtest.h>

#include <vector>

#include "app/models/input.h"
#include "render/view.h"
#include "session/pointer_preview.h"
#include "session/request.h"
#include "tests/session_fixture.h"

namespace vk::test {
namespace {

using Pixels = std::vector<uint32_t>;

constexpr int kMarkerSnapTool = 53;  // the fixed tool of snap mode 12

class PointerPreviews : public SessionTest {
 protected:
  PointerPreviews() {
    resizeDrawingArea(s().renderer(), 400, 300);
    s().sv.setI(Int::MarkerAperture, 3);
  }

  Pixels pixels() {
    const RasterCanvas& c = s().render.screen;
    return Pixels(c.rgbPixels(), c.rgbPixels() + static_cast<size_t>(c.width()) * c.height());
  }
  void moveTo(Point2 world, unsigned mods = 0) {
    const DerivedView& v = s().render.context.view;
    pointerMove(s(), worldToScreenX(v, world.x), worldToScreenY(v, world.y), mods);
  }
  void clickAt(Point2 world, unsigned mods = 0) {
    moveTo(world, mods);
    buttonDown(s(), MouseButton::Left, mods);
    buttonUp(s(), MouseButton::Left, mods);
  }
  // A line from (20, 20) to (100, 20), selected.
  void selectedLine() {
    run({"line 20 20 100 20", "sel 1"});
    ASSERT_EQ(s().drawing.selectionCount, 1);
  }
  double scale() { return s().render.context.view.scale; }
};

TEST_F(PointerPreviews, AMoveInProgressFollowsThePointerAndItsEndLeavesTheRasterAsItWas) {
  selectedLine();
  const Pixels before = pixels();
  startRequest(s(), kRequestMove, 2, {}, {"Base point:", "Second point:"});
  moveTo({30, 30});
  EXPECT_FALSE(s().previews.bandShown);  // no base point yet
  EXPECT_EQ(pixels(), before);
  deliverPoint(s(), {20, 20});
  for (Point2 p : {Point2{60, 80}, Point2{90, 50}, Point2{150, 120}}) {
    moveTo(p);
    EXPECT_TRUE(s().previews.bandShown);
    EXPECT_EQ(s().previews.selectionCount, 1);
    EXPECT_NE(pixels(), before);
  }
  cancelRequestsTo(s(), 0);
  EXPECT_FALSE(s().previews.bandShown);
  EXPECT_EQ(s().previews.selectionCount, 0);
  EXPECT_EQ(pixels(), before);
}

TEST_F(PointerPreviews, ADeliveryTakesThePreviewsAwayBeforeTheCommandActs) {
  selectedLine();
  const Pixels before = pixels();
  startRequest(s(), kRequestLine, 0, {}, {"First point:", "Next point:"});
  deliverPoint(s(), {20, 60});
  moveTo({80, 90});
  EXPECT_NE(pixels(), before);
  deliverPoint(s(), {80, 90});
  EXPECT_FALSE(s().previews.bandShown);
  EXPECT_EQ(pixels(), before);
  cancelRequestsTo(s(), 0);
}

TEST_F(PointerPreviews, AProgramStartTakesThePreviewsAway) {
  selectedLine();
  const Pixels before = pixels();
  startRequest(s(), kRequestMove, 2, {}, {"Base point:", "Second point:"});
  deliverPoint(s(), {20, 20});
  moveTo({60, 80});
  run({"a = 1"});
  EXPECT_FALSE(s().previews.bandShown);
  EXPECT_EQ(s().previews.selectionCount, 0);
  EXPECT_EQ(pixels(), before);
  cancelRequestsTo(s(), 0);
}

TEST_F(PointerPreviews, APaintedOverAreaHoldsNoPreviewToErase) {
  selectedLine();
  startRequest(s(), kRequestMove, 2, {}, {"Base point:", "Second point:"});
  deliverPoint(s(), {20, 20});
  moveTo({60, 80});
  s().render.redraw.viewChanged = true;
  redraw(s().renderer());
  EXPECT_FALSE(s().previews.bandShown);
  const Pixels redrawn = pixels();
  cancelRequestsTo(s(), 0);  // erases nothing: the strokes went with the redraw
  EXPECT_EQ(pixels(), redrawn);
}

TEST_F(PointerPreviews, AWindowSelectionDrawsItsBandAsTheWindow) {
  startRequest(s(), kRequestSelect, 2, {}, {"Corner:", "Opposite corner:"});
  EXPECT_EQ(pendingRequest(s())->band, BandKind::Window);
  deliverPoint(s(), {20, 20});
  moveTo({60, 80});
  EXPECT_TRUE(s().previews.band.window);
  EXPECT_FALSE(s().previews.band.dotted);
  cancelRequestsTo(s(), 0);
  RequestOptions crossing;
  crossing.band = BandKind::CrossingWindow;
  startRequest(s(), kRequestSelect, 2, crossing, {"Corner:", "Opposite corner:"});
  deliverPoint(s(), {20, 20});
  moveTo({60, 80});
  EXPECT_TRUE(s().previews.band.dotted);
  cancelRequestsTo(s(), 0);
}

// ---- Markers ----

TEST_F(PointerPreviews, TheMarkerModeCollectsAndTheMarkersGoWithIt) {
  run({"line 20 20 100 20"});
  const Pixels before = pixels();
  clickFixedTool(s(), kMarkerSnapTool, false, 0);
  ASSERT_EQ(s().selection.snapMode, 12);
  startRequest(s(), kRequestPoint, 2, {}, {"Point:", "Point:"});
  clickAt({60, 20 + 2 * scale()});  // the line's ends and midpoint, and the line as a construction item
  ASSERT_EQ(s().markers.items.size(), 1u);
  int lasting = 0;
  for (const SnapMarker& m : s().markers.markers) lasting += m.count > 0;
  EXPECT_EQ(lasting, 3);
  // The click was the request's first point: the foot of the perpendicular from it is a temporary marker.
  EXPECT_EQ(s().markers.temporaryCount, 1);
  EXPECT_NE(pixels(), before);

  // The pointer snaps onto a marker near it; its label is the hint.
  moveTo({100 + 2 * scale(), 20 + scale()});
  EXPECT_TRUE(s().input.markerSnapped);
  EXPECT_EQ(s().input.world.x, 100);
  EXPECT_EQ(s().input.world.y, 20);
  EXPECT_EQ(s().markers.snappedLabel, kLabelEnd);

  // The second point ends the request: its temporary markers go.
  deliverPoint(s(), {200, 200});
  EXPECT_EQ(s().markers.temporaryCount, 0);

  // Leaving the marker mode for no snap takes every marker off the screen.
  cancelRequestsTo(s(), 0);
  clickFixedTool(s(), kMarkerSnapTool, false, 0);
  EXPECT_EQ(s().selection.snapMode, 0);
  EXPECT_TRUE(s().markers.markers.empty());
  EXPECT_TRUE(s().markers.items.empty());
  EXPECT_EQ(pixels(), before);
}

TEST_F(PointerPreviews, AClickWithAltTakesTheReferencesAway) {
  run({"line 20 20 100 20"});
  const Pixels before = pixels();
  clickFixedTool(s(), kMarkerSnapTool, false, 0);
  startRequest(s(), kRequestPoint, 0, {}, {"Point:"});
  clickAt({60, 20});
  ASSERT_FALSE(s().markers.items.empty());
  cancelRequestsTo(s(), 0);  // the temporary markers go with the request
  startRequest(s(), kRequestPoint, 0, {}, {"Point:"});
  clickAt({60, 20}, kAlt);
  cancelRequestsTo(s(), 0);
  EXPECT_TRUE(s().markers.markers.empty());
  EXPECT_TRUE(s().markers.items.empty());
  EXPECT_EQ(pixels(), before);
}

TEST_F(PointerPreviews, ClearingTheAreaRemovesTheMarkersWhileAsked) {
  run({"line 20 20 100 20"});
  clickFixedTool(s(), kMarkerSnapTool, false, 0);
  startRequest(s(), kRequestPoint, 1, {}, {"Point:"});
  clickAt({60, 20});
  ASSERT_FALSE(s().markers.markers.empty());
  s().sv.setSw(Sw::ClearRemovesMarkers, false);
  s().render.redraw.viewChanged = true;
  redraw(s().renderer());
  ASSERT_FALSE(s().markers.markers.empty());
  for (const SnapMarker& m : s().markers.markers) EXPECT_FALSE(m.shown);
  s().sv.setSw(Sw::ClearRemovesMarkers, true);
  s().render.redraw.viewChanged = true;
  redraw(s().renderer());
  EXPECT_TRUE(s().markers.markers.empty());
  EXPECT_TRUE(s().markers.items.empty());
}

TEST_F(PointerPreviews, TheMarkersHideWithTheCursorCross) {
  run({"line 20 20 100 20"});
  const Pixels before = pixels();
  clickFixedTool(s(), kMarkerSnapTool, false, 0);
  startRequest(s(), kRequestPoint, 1, {}, {"Point:"});
  clickAt({60, 20});
  const Pixels shown = pixels();
  setDrawingCursorVisible(s(), false);
  EXPECT_FALSE(toolkit_.drawingCursorVisible);
  EXPECT_EQ(pixels(), before);
  setDrawingCursorVisible(s(), true);
  EXPECT_EQ(pixels(), shown);
}

}  // namespace
}  // namespace vk::test
