// The undo statements' own forms: u null commits the last operation, u v gives back its kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/create.h"
#include "drawing/undo.h"
#include "render/view.h"
#include "tests/session/drawing_fixture.h"

namespace vk::test {
namespace {

class UndoStatement : public DrawingStoreFixture {
 protected:
  void SetUp() override { resizeDrawingArea(s().renderer(), 200, 100); }
  int live() {
    int n = 0;
    for (EntityId e : ids()) n += d().isErased(e) ? 0 : 1;
    return n;
  }
};

TEST_F(UndoStatement, NullCommitsAndVReportsTheKind) {
  run({"point 5 5", "u K", "u null", "u L", "u"});
  EXPECT_EQ(var('K'), kOpPoint);
  EXPECT_EQ(var('L'), kOpNone);
  EXPECT_EQ(live(), 1);  // nothing left to undo
}

}  // namespace
}  // namespace vk::test
