// Undo by kind: creations erased by boundary and brought back, the purge on the next operation, ud,
// u null and u v, and the block memory.
#include <gtest/gtest.h>

#include <utility>

#include "drawing/undo.h"
#include "render/view.h"
#include "tests/drawing/drawing_fixture.h"
#include "tests/recording_hosts.h"

namespace vk::test {
namespace {

class Undo : public DrawingStoreFixture {
 protected:
  void SetUp() override { resizeDrawingArea(s().renderer(), 200, 100); }
  int live() {
    int n = 0;
    for (EntityId e : ids()) n += d().isErased(e) ? 0 : 1;
    return n;
  }
  uint32_t pixel(int x, int y) { return s().render.screen.pixel(x, y); }
};

TEST_F(Undo, SecondUndoBringsBackWhatTheFirstErased) {
  run({"line 10 50 100 50", "u"});
  ASSERT_EQ(ids().size(), 1u);
  EXPECT_TRUE(d().isErased(ids()[0]));
  EXPECT_EQ(kind(), kOpErase);
  EXPECT_EQ(pixel(50, 49), s().sv.i(Int::Background) & 0xFFFFFFu);  // erased from the screen
  run({"u"});
  EXPECT_EQ(live(), 1);
  EXPECT_EQ(kind(), kOpNone);
  EXPECT_NE(pixel(50, 49), static_cast<uint32_t>(s().sv.i(Int::Background)));
}

TEST_F(Undo, UndoOfACreationTakesOnlyTheLastOperation) {
  run({"line 0 0 10 10", "pline 0 0 5 5 9 0", "u"});
  ASSERT_EQ(ids().size(), 2u);
  EXPECT_TRUE(d().isErased(ids()[0]));   // the pline
  EXPECT_FALSE(d().isErased(ids()[1]));  // the line stays
}

TEST_F(Undo, TheNextOperationPurgesWhatAnUndoLeftErased) {
  run({"line 0 0 10 10", "u", "circle 50 50 5"});
  ASSERT_EQ(ids().size(), 1u);  // the erased line is gone for good
  EXPECT_EQ(kind(), kOpCircle);
  run({"u"});
  EXPECT_EQ(live(), 0);
}

TEST_F(Undo, NullCommitsAndVReportsTheKind) {
  run({"point 5 5", "u K", "u null", "u L", "u"});
  EXPECT_EQ(var('K'), kOpPoint);
  EXPECT_EQ(var('L'), kOpNone);
  EXPECT_EQ(live(), 1);  // nothing left to undo
}

TEST_F(Undo, UdSkipsLockedLayersAndUndoBringsTheEntityBack) {
  run({"line 0 0 10 0", "line 0 5 10 5"});
  EntityId older = ids()[1], newest = ids()[0];
  d().arena.bytes(newest)[9] = 4;
  s().sv.setI(Int::LayerFirst + 4, static_cast<int32_t>(layerWord(s().sv, 4) | kLayerLocked));
  run({"ud"});
  EXPECT_FALSE(d().isErased(newest));
  EXPECT_TRUE(d().isErased(older));
  EXPECT_EQ(kind(), kOpUndoNewest);
  run({"u"});
  EXPECT_EQ(live(), 2);
}

// Message 103 when nothing qualifies, 102 when it passed over the newest entity to erase an older one.
TEST_F(Undo, UdReportsWhatItFound) {
  struct Case {
    const char* name;
    std::vector<std::string> program;
    bool lockNewest, report;
    std::vector<Prompt> want;
  };
  const std::vector<Case> cases = {
      {"nothing", {}, false, true, {{Prompter::Kind::Info, 103, ""}}},
      {"nothing, unreported", {}, false, false, {}},
      {"the newest", {"line 0 0 10 0", "line 0 5 10 5"}, false, true, {}},
      {"an older one", {"line 0 0 10 0", "line 0 5 10 5"}, true, true, {{Prompter::Kind::Info, 102, ""}}},
      {"an older one, unreported", {"line 0 0 10 0", "line 0 5 10 5"}, true, false, {}},
  };
  RecordingPrompter prompter;
  for (const Case& c : cases) {
    clearDrawing(d());
    s().sv.setI(layerCell(4), static_cast<int32_t>(layerWord(s().sv, 4) & ~kLayerLocked));
    run(c.program);
    if (c.lockNewest) {
      d().arena.bytes(ids()[0])[9] = 4;
      s().sv.setI(layerCell(4), static_cast<int32_t>(layerWord(s().sv, 4) | kLayerLocked));
    }
    Prompter* const shell = std::exchange(s().prompter, &prompter);
    prompter.prompts.clear();
    undoNewest(s(), c.report);
    s().prompter = shell;
    EXPECT_EQ(prompter.prompts, c.want) << c.name;
  }
}

TEST_F(Undo, SelectedEntitiesLeaveAndRejoinTheSelectionCount) {
  run({"line 0 0 10 0"});
  select(ids()[0]);
  d().selectionCount = 1;
  undoLast(s());
  EXPECT_EQ(d().selectionCount, 0);
  undoLast(s());
  EXPECT_EQ(d().selectionCount, 1);
}

TEST_F(Undo, BlockUndoPutsTheMembersBackAndRestoresARedefinition) {
  run({"line 0 0 10 0", "line 0 5 10 5"});
  EntityId a = ids()[0], b = ids()[1];
  // A block redefined from the two lines: its old member is remembered.
  run({"point 1 1"});
  EntityId oldMember = ids()[0];
  d().head = a;
  d().blocks.push_back({"B", {0, 0}, oldMember, false});
  d().arena.setNext(oldMember, kNoEntity);
  // The lines moved into the block, in list order.
  d().blocks[0].head = a;
  d().head = kNoEntity;
  s().undo.block = {0, true, {7, 7}, oldMember};
  recordOperation(s(), kOpBlock);
  undoLast(s());
  ASSERT_EQ(ids(), (std::vector<EntityId>{a, b}));
  EXPECT_EQ(d().blocks[0].head, oldMember);
  EXPECT_EQ(d().blocks[0].base.x, 7);
  EXPECT_EQ(kind(), kOpNone);
}

TEST(UndoNames, KindsHaveTheirNames) {
  EXPECT_EQ(operationName(3), "atrdef");
  EXPECT_EQ(operationName(11), "line");
  EXPECT_EQ(operationName(26), "ud");
  EXPECT_EQ(operationName(32), "stretch");
  EXPECT_EQ(operationName(2), "");
  EXPECT_EQ(operationName(33), "");
}

}  // namespace
}  // namespace vk::test
