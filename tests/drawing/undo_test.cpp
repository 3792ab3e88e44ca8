// Undo by kind: creations erased by boundary and brought back, the purge on the next operation, ud,
// u null and u v, and the block memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/undo.h"
#include "tests/drawing/context_fixture.h"
#include "tests/recording_hosts.h"

namespace vk::test {
namespace {

class Undo : public CreationContextTest {
 protected:
  int live() {
    int n = 0;
    for (EntityId e : ids()) n += drawing.isErased(e) ? 0 : 1;
    return n;
  }
};

TEST_F(Undo, SecondUndoBringsBackWhatTheFirstErased) {
  const EntityId e = addLine({10, 50}, {100, 50});
  display.calls.clear();
  undoLast(ctx);
  ASSERT_EQ(ids().size(), 1u);
  EXPECT_TRUE(drawing.isErased(ids()[0]));
  EXPECT_EQ(kind(), kOpErase);
  EXPECT_EQ(display.calls, std::vector<std::string>{"erase " + id(e)});  // erased from the screen
  undoLast(ctx);
  EXPECT_EQ(live(), 1);
  EXPECT_EQ(kind(), kOpNone);
  EXPECT_EQ(display.calls, (std::vector<std::string>{"erase " + id(e), "draw " + id(e)}));
}

TEST_F(Undo, UndoOfACreationTakesOnlyTheLastOperation) {
  addLine({0, 0}, {10, 10});
  const Point2 pline[] = {{0, 0}, {5, 5}, {9, 0}};
  create([&] { addPolyline(ctx, currentAttributes(ctx.sv), pline, false, true); });
  undoLast(ctx);
  ASSERT_EQ(ids().size(), 2u);
  EXPECT_TRUE(drawing.isErased(ids()[0]));   // the pline
  EXPECT_FALSE(drawing.isErased(ids()[1]));  // the line stays
}

TEST_F(Undo, TheNextOperationPurgesWhatAnUndoLeftErased) {
  addLine({0, 0}, {10, 10});
  undoLast(ctx);
  // As the circle statement makes a circle of radius 5 about (50, 50).
  create([&] { addArc(ctx, currentAttributes(ctx.sv), {50, 50}, {55, 50}, {55, 50}); });
  ASSERT_EQ(ids().size(), 1u);  // the erased line is gone for good
  EXPECT_EQ(kind(), kOpCircle);
  undoLast(ctx);
  EXPECT_EQ(live(), 0);
}

TEST_F(Undo, UdSkipsLockedLayersAndUndoBringsTheEntityBack) {
  addLine({0, 0}, {10, 0});
  addLine({0, 5}, {10, 5});
  EntityId older = ids()[1], newest = ids()[0];
  drawing.arena.bytes(newest)[9] = 4;
  lockLayer(4);
  // As the ud statement: the current entity is forgotten first.
  drawing.current = kNoEntity;
  undoNewest(ctx, false);
  EXPECT_FALSE(drawing.isErased(newest));
  EXPECT_TRUE(drawing.isErased(older));
  EXPECT_EQ(kind(), kOpUndoNewest);
  undoLast(ctx);
  EXPECT_EQ(live(), 2);
}

class UndoOverAContext : public DrawingContextTest {};

// Message 103 when nothing qualifies, 102 when it passed over the newest entity to erase an older one.
TEST_F(UndoOverAContext, UdReportsWhatItFound) {
  struct Case {
    const char* name;
    int lines;
    bool lockNewest, report;
    std::vector<Prompt> want;
  };
  const std::vector<Case> cases = {
      {"nothing", 0, false, true, {{Prompter::Kind::Info, 103, ""}}},
      {"nothing, unreported", 0, false, false, {}},
      {"the newest", 2, false, true, {}},
      {"an older one", 2, true, true, {{Prompter::Kind::Info, 102, ""}}},
      {"an older one, unreported", 2, true, false, {}},
  };
  lockLayer(4);
  for (const Case& c : cases) {
    clearDrawing(drawing);
    prompter.prompts.clear();
    for (int k = 0; k < c.lines; ++k) line({0, 5.0 * k}, {10, 5.0 * k}, c.lockNewest && k == c.lines - 1 ? 4 : 0);
    undoNewest(ctx, c.report);
    EXPECT_EQ(prompter.prompts, c.want) << c.name;
  }
}

// ud erases from the screen the entity it erases and nothing else; undo draws it again.
TEST_F(UndoOverAContext, UdAndItsUndoDrawOnlyTheEntityConcerned) {
  const EntityId older = line({0, 0}, {10, 0});
  const EntityId locked = line({0, 5}, {10, 5}, 4);
  lockLayer(4);
  undoNewest(ctx, false);
  EXPECT_TRUE(drawing.isErased(older));
  EXPECT_FALSE(drawing.isErased(locked));
  EXPECT_EQ(display.calls, std::vector<std::string>{"erase " + id(older)});
  display.calls.clear();
  undoLast(ctx);
  EXPECT_FALSE(drawing.isErased(older));
  EXPECT_EQ(display.calls, std::vector<std::string>{"draw " + id(older)});
  EXPECT_EQ(drawing.operation.kind, kOpNone);
}

TEST_F(UndoOverAContext, SelectedEntitiesLeaveAndRejoinTheSelectionCount) {
  const EntityId e = line({0, 0}, {10, 0});
  drawing.boundary = kNoEntity;  // as the creation of the line left it
  recordOperation(drawing, sv, kOpLine);
  select(e);
  undoLast(ctx);
  EXPECT_EQ(drawing.selectionCount, 0);
  EXPECT_EQ(drawing.operation.kind, kOpErase);
  undoLast(ctx);
  EXPECT_EQ(drawing.selectionCount, 1);
  EXPECT_EQ(display.calls, (std::vector<std::string>{"erase " + id(e), "draw " + id(e)}));
}

TEST_F(UndoOverAContext, BlockUndoPutsTheMembersBackAndRestoresARedefinition) {
  const EntityId oldMember = line({1, 1}, {1, 1});
  const EntityId b = line({0, 0}, {10, 0});
  const EntityId a = line({0, 5}, {10, 5});
  drawing.arena.setNext(oldMember, kNoEntity);
  drawing.arena.setNext(b, kNoEntity);
  // A block redefined from the two lines: its old member is remembered.
  drawing.blocks.push_back({"B", {0, 0}, oldMember, false});
  // The lines moved into the block, in list order.
  drawing.arena.setNext(a, b);
  drawing.blocks[0].head = a;
  drawing.head = kNoEntity;
  undo.block = {0, true, {7, 7}, oldMember};
  recordOperation(drawing, sv, kOpBlock);
  undoLast(ctx);
  ASSERT_EQ(ids(), (std::vector<EntityId>{a, b}));
  EXPECT_EQ(drawing.blocks[0].head, oldMember);
  EXPECT_EQ(drawing.blocks[0].base.x, 7);
  EXPECT_EQ(drawing.operation.kind, kOpNone);
  // Inserts anywhere may show the block: the whole view is drawn afresh.
  EXPECT_EQ(display.calls, std::vector<std::string>{"redraw view"});
}

}  // namespace
}  // namespace vk::test
