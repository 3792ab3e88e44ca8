// The editing statements and the trfr function over a session: their argument forms, the working plane
// of the mode argument, the erase of the old image, the current entity, undo through u, and the bulk redraw
// of an operation on most of the drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "drawing/edit.h"
#include "drawing/undo.h"
#include "render/view.h"
#include "tests/session/drawing_fixture.h"
#include "tests/render/raster_art.h"

namespace vk::test {
namespace {

using Record = std::vector<uint8_t>;

class EditStatements : public EditSessionTest {};

void expectNear(Point2 p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
}

// The session's copy goes through no string variable: 1$..3$ keep what the program put there.
TEST_F(EditStatements, CopyOfAnAttributeDefinitionLeavesTheStringVariables) {
  const std::string tag(140, 'T'), def = "de\tf", prompt(60, 'p');
  const EntityId src = link(makeEntity(AtrdefFields{{}, {1, 1}, 2, 1, 0, 0, tag, def, prompt, 9}));
  s().program.set(1, "one");
  s().program.set(2, "two");
  s().program.set(3, "three");
  select(src);
  copySelection(s(), {5, 0});
  EXPECT_EQ(s().program.text(1), "one");
  EXPECT_EQ(s().program.text(2), "two");
  EXPECT_EQ(s().program.text(3), "three");
  ASSERT_EQ(ids().size(), 2u);
  const AtrdefStrings made = ConstAtrdefView(d().bytes(ids().front())).strings();
  EXPECT_EQ(made.tag, tag);
  EXPECT_EQ(made.defaultValue, def);
  EXPECT_EQ(made.prompt, prompt);
}

TEST_F(EditStatements, TrfrMapsTheSelectionOrReportsAMappingThatCannotBeSetUp) {
  run({"line 0 0 10 0"});
  const double unit[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  for (int i = 0; i < 8; ++i) {
    s().sv.setR(Real::MappingSource + i, unit[i]);
    s().sv.setR(Real::MappingTarget + i, unit[i] * 2 + (i % 2 == 0 ? 5 : 0));  // doubled, then shifted by (5, 0)
  }
  run({"sel 1", "A = trfr"});
  EXPECT_EQ(var('A'), 1);
  expectNear(vertex(ids()[0], 0), 5, 0);
  expectNear(vertex(ids()[0], 1), 25, 0);
  for (int i = 0; i < 8; ++i) s().sv.setR(Real::MappingSource + i, 0);  // a degenerate source quadrilateral
  run({"sel 1", "A = trfr"});
  EXPECT_EQ(var('A'), 0);
}

// Headless, the interactive forms end as cancelled requests: nothing changes but the selection.
TEST_F(EditStatements, CancelledInteractiveFormsOnlyClearTheSelection) {
  run({"line 0 0 10 0"});
  const std::vector<Record> before = live();
  const int kindBefore = kind();
  select(ids()[0]);
  run({"move 5", "copy", "rotate 0 0", "scale 0 0 2", "stretch 1"});
  EXPECT_EQ(live(), before);
  EXPECT_FALSE(view(ids()[0]).isSelected());
  EXPECT_EQ(kind(), kindBefore);
}

TEST_F(EditStatements, TheModeArgumentSetsTheWorkingPlane) {
  const struct {
    const char* statement;
    int plane;
  } cases[] = {{"move 0 0", kPlaneXY}, {"move 0 0 2", kPlaneYZ}, {"copy 0 0 1", kPlaneXZ},
               {"rotate 0 0 1 7", kPlaneNone}, {"stretch 0 0 -1", kPlaneNone}, {"scale 0 0 1 1 0 2", kPlaneYZ},
               {"move 0 0 1.5", kPlaneNone}};
  for (const auto& c : cases) {
    s().undo.transform.plane = -1;
    run({c.statement});
    EXPECT_EQ(s().undo.transform.plane, c.plane) << c.statement;
  }
}

TEST_F(EditStatements, ScaleErasesTheOldImageUnlessItsSwitchIsSet) {
  const uint32_t background = static_cast<uint32_t>(s().sv.i(Int::Background)) & 0xFFFFFFu;
  for (const char* sw : {"0", "1"}) {
    run({"kill", "line 10 50 100 50"});
    select(ids()[0]);
    run({std::string("scale 0 0 1 0.5 ") + sw});
    expectNear(vertex(ids()[0], 0), 10, 25);
    const bool erased = (s().render.screen.pixel(50, 49) & 0xFFFFFFu) == background;
    EXPECT_EQ(erased, std::string(sw) == "0") << sw;
  }
}

TEST_F(EditStatements, EraseStatementClearsTheCurrentEntity) {
  run({"line 0 0 10 0"});
  d().current = ids()[0];
  select(ids()[0]);
  run({"erase"});
  EXPECT_EQ(d().current, kNoEntity);
  EXPECT_TRUE(d().isErased(ids()[0]));
}

TEST_F(EditStatements, StatementsEditTheSelectionAndUndoRedoes) {
  run({"line 0 0 10 0"});
  select(ids()[0]);
  run({"move 5 0", "u", "u", "u K"});
  expectNear(vertex(ids()[0], 0), 5, 0);
  EXPECT_EQ(var('K'), kOpMove);
  select(ids()[0]);
  run({"change 1"});
  EXPECT_EQ(kind(), kOpNone);
}

// An operation that redraws about as many entities as the drawing holds draws the whole view once
// instead: the picture must be that of a fresh redraw, without the gaps that erasing images one by one
// leaves where they crossed other entities. A small selection in the same drawing is still drawn one by
// one, which those gaps show.
class BulkEdit : public EditStatements {
 protected:
  void SetUp() override {
    EditStatements::SetUp();
    addGrid();
  }
  // A grid of crossing lines, more than the one-by-one limit.
  void addGrid() {
    for (int i = 0; i < 1600; ++i) {
      const double x = i % 40 * 5, y = i / 40 * 2.5;
      const Point2 h[2] = {{x, y}, {x + 8, y}}, v[2] = {{x + 2, y - 3}, {x + 2, y + 3}};
      addPolyline(s(), h, false, false);
      addPolyline(s(), v, false, false);
    }
  }
  RasterCanvas freshPicture() {
    RasterCanvas now(s().render.screen.width(), s().render.screen.height());
    now.draw(0, 0, s().render.screen.image());
    s().render.redraw.viewChanged = true;
    redraw(s().renderer());
    RasterCanvas fresh(now.width(), now.height());
    fresh.draw(0, 0, s().render.screen.image());
    s().render.screen.draw(0, 0, now.image());
    return fresh;
  }
};

TEST_F(BulkEdit, MovingMostOfTheDrawingLeavesTheFreshPicture) {
  for (const char* op : {"move 1 1", "u", "erase", "u"}) {
    SCOPED_TRACE(op);
    selectAll();
    s().drawing.selectionCount = static_cast<double>(ids().size());
    run({op});
    const RasterCanvas fresh = freshPicture();
    EXPECT_TRUE(samePixels(s().render.screen, fresh));
  }
}

// With entity drawing off the copy takes another walk (nothing is drawn in bulk); the drawing it leaves,
// records, their order and their status bits, must be the same.
TEST_F(BulkEdit, ACopyLeavesTheSameDrawingWithDrawingOnAndOff) {
  const auto copied = [&](bool drawing) {
    clearDrawing(s().drawing);
    addGrid();
    s().sv.setSw(Sw::DrawingEnabled, drawing);
    run({"sel 1", "copy 3 1"});
    s().sv.setSw(Sw::DrawingEnabled, true);
    std::vector<Record> out;
    for (EntityId e : ids()) out.push_back(bytes(e));
    return out;
  };
  const std::vector<Record> on = copied(true), off = copied(false);
  EXPECT_EQ(on.size(), 2u * 3200u);
  EXPECT_TRUE(on == off);
}

TEST_F(BulkEdit, ASmallSelectionIsStillDrawnOneByOne) {
  const EntityId first = ids().back();
  select(first);
  s().drawing.selectionCount = 1;
  run({"move 0 1"});
  EXPECT_FALSE(samePixels(s().render.screen, freshPicture()));
}

}  // namespace
}  // namespace vk::test
