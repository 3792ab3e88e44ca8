// The interactive forms of move, copy, rotate, scale, stretch and insert, and the interactive sel items:
// with recorded points they do what the direct forms do with the values the points give; a request that
// ends early clears the selection and changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "drawing/entity.h"
#include "session/request.h"
#include "tests/session/request_fixture.h"

namespace vk::test {
namespace {

// Plays recorded points and numbers to script statements that wait for the user, then checks the
// drawing, the selection and what the toolkit recorded. A test selects a line, queues inputs with
// give and runs the statement, which takes the inputs from the toolkit while it waits. The queue
// has to be filled before the run, because a form that finds it empty ends as cancelled. Form and
// Cancelled send tables of cases through this fixture, and InteractiveInsert starts from a defined
// block instead of a line. What remains in toolkit_.inputs afterwards shows where the waiting
// stopped.
class InteractiveForms : public RequestFixture {
 protected:
  // The line from (0, 0) to (10, 5), selected.
  void selectedLine() {
    run({"line 0 0 10 5", "sel 1"});
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(s().drawing.selectionCount, 1);
  }
  // Follows the chain from the drawing's head, where the newest entity stands first: after a copy,
  // index 0 is the copy and index 1 the original. Erased entities are not filtered out.
  std::vector<EntityId> ids() {
    std::vector<EntityId> out;
    for (EntityId e = s().drawing.head; e != kNoEntity; e = s().drawing.next(e)) out.push_back(e);
    return out;
  }
  // Flattens the vertices to x, y, x, y. The bytes are read as a polyline, so the id must belong
  // to an entity stored that way, as lines are.
  std::vector<double> vertices(EntityId id) {
    const ConstPolylineView v(s().drawing.bytes(id));
    std::vector<double> out;
    for (int i = 0; i < v.vertexCount(); ++i) {
      out.push_back(v.vertex(i).x);
      out.push_back(v.vertex(i).y);
    }
    return out;
  }
  void expectVertices(EntityId id, const std::vector<double>& want) {
    const std::vector<double> got = vertices(id);
    // The sizes must agree before the loop, which indexes want by the size of got.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << "coordinate " << i;
  }
};

struct FormCase {
  const char* name;
  const char* statement;
  std::vector<RecordedInput> inputs;
  std::vector<int> prompts;  // message numbers shown at each delivery
  // The toolkit must have recorded this number twice, first with true and then with false, and no
  // other button.
  int button;
  size_t entities;
  std::vector<double> newest;  // the vertices of the newest entity afterwards
};

class Form : public InteractiveForms, public ::testing::WithParamInterface<FormCase> {};

TEST_P(Form, TheDeliveredPointsGiveTheOperation) {
  const FormCase& c = GetParam();
  // With repeat mode on, the form would start another round after the last point and add prompts
  // to the record.
  s().sv.setSw(Sw::RepeatMode, false);
  selectedLine();
  give(c.inputs);
  run({c.statement, "X = fptp"});
  EXPECT_TRUE(toolkit_.inputs.empty());
  std::vector<std::string> prompts;
  for (int n : c.prompts) prompts.push_back(s().message(n));
  EXPECT_EQ(toolkit_.prompts, prompts);
  EXPECT_EQ(toolkit_.levels, std::vector<int>(c.prompts.size(), 1));
  EXPECT_EQ(toolkit_.buttons, (std::vector<std::pair<int, bool>>{{c.button, true}, {c.button, false}}));
  ASSERT_EQ(ids().size(), c.entities);
  expectVertices(ids()[0], c.newest);
  if (c.entities == 2) expectVertices(ids()[1], {0, 0, 10, 5});
  EXPECT_EQ(s().drawing.selectionCount, 0);
  EXPECT_EQ(var('X'), 0);
}

// Move and copy shift by (4, 5) - (1, 1) = (3, 4), so (10, 5) goes to (13, 9). A turn by 90
// degrees takes (10, 5) to (-5, 10); the point (0, -2) lies at -90 degrees from the base and gives
// (5, -10). Scale takes 2 for x and the distance 3 from (0, 0) to (0, 3) for y, giving (20, 15).
// The stretch window from (11, 6) to (5, -1) holds (10, 5) but not (0, 0), so one end moves by (2,
// 1).
INSTANTIATE_TEST_SUITE_P(
    InteractiveForms, Form,
    ::testing::Values(
        FormCase{"MoveBySecondMinusBase", "move", {pointInput(1, 1), pointInput(4, 5)}, {95, 94}, 61, 1,
                 {3, 4, 13, 9}},
        FormCase{"CopyBySecondMinusBase", "copy 1", {pointInput(1, 1), pointInput(4, 5)}, {99, 98}, 62, 2,
                 {3, 4, 13, 9}},
        FormCase{"RotateByATypedAngleInDegrees", "rotate", {pointInput(0, 0), numberInput(90)}, {82, 81}, 58, 1,
                 {0, 0, -5, 10}},
        FormCase{"RotateByTheDirectionOfAPoint", "rotate 1 2", {pointInput(0, 0), pointInput(0, -2)}, {82, 81}, 58,
                 1, {0, 0, 5, -10}},
        FormCase{"ScaleByTypedAndPointFactors", "scale", {pointInput(0, 0), numberInput(2), pointInput(0, 3)},
                 {91, 90, 90}, 60, 1, {0, 0, 20, 15}},
        FormCase{"StretchTheEndInsideTheWindow", "stretch",
                 {pointInput(11, 6), pointInput(5, -1), pointInput(0, 0), pointInput(2, 1)}, {84, 85, 87, 86}, 59, 1,
                 {0, 0, 12, 6}}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

// Every form, with no input at all and with a request that the user ends after one point.
struct CancelCase {
  const char* name;
  const char* statement;
  std::vector<RecordedInput> inputs;
};

class Cancelled : public InteractiveForms, public ::testing::WithParamInterface<CancelCase> {};

// Repeat mode stays on here, so these cases also show that a cancelled round is not followed by
// another one.
TEST_P(Cancelled, TheSelectionIsClearedAndNothingChanges) {
  const CancelCase& c = GetParam();
  selectedLine();
  give(c.inputs);
  run({c.statement, "X = fptp"});
  EXPECT_TRUE(toolkit_.inputs.empty());
  ASSERT_EQ(ids().size(), 1u);
  expectVertices(ids()[0], {0, 0, 10, 5});
  EXPECT_EQ(s().drawing.selectionCount, 0);
  EXPECT_EQ(var('X'), 0);
  EXPECT_EQ(toolkit_.prompt, "");
}

// Gives ten cases, two for each of the five statements. In the second of each pair the request has
// already taken a point when it ends, so a half-finished form must leave the line alone too.
std::vector<CancelCase> cancelCases() {
  std::vector<CancelCase> out;
  for (const char* statement : {"move", "copy", "rotate", "scale", "stretch"}) {
    out.push_back({statement, statement, {}});
    out.push_back({statement, statement, {pointInput(1, 1), endInput()}});
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(InteractiveForms, Cancelled, ::testing::ValuesIn(cancelCases()),
                         [](const ::testing::TestParamInfo<CancelCase>& info) {
                           // Both cases of a statement carry the same name, and gtest needs unique
                           // ones; the suffix makes moveNoInput and moveEscape.
                           return std::string(info.param.name) + (info.param.inputs.empty() ? "NoInput" : "Escape");
                         });

TEST_F(InteractiveForms, TypedNumbersDoNotAnswerAPointOnlyForm) {
  s().sv.setSw(Sw::RepeatMode, false);
  selectedLine();
  // The 5 arrives while the second point is awaited. It is refused and the wait goes on, so the
  // shift comes from (1, 0) - (0, 0).
  give({pointInput(0, 0), numberInput(5), pointInput(1, 0)});
  run({"move"});
  EXPECT_EQ(toolkit_.taken, (std::vector<bool>{true, false, true}));
  expectVertices(ids()[0], {1, 0, 11, 5});
}

TEST_F(InteractiveForms, RotateShowsTheAngleInDegrees) {
  s().sv.setSw(Sw::RepeatMode, false);
  selectedLine();
  // From the base (0, 0) the point (-1, 0) lies in the direction of 180 degrees.
  give({pointInput(0, 0), pointInput(-1, 0)});
  run({"rotate"});
  EXPECT_EQ(toolkit_.status, "180");
}

TEST_F(InteractiveForms, RepeatModeAsksAgainUntilARoundIsCancelled) {
  selectedLine();
  // Round one moves the line by (1, 0) and clears the selection, round two takes its two points
  // but has nothing to move, and the end input cancels round three. The point (5, 5) must stay in
  // the queue.
  give({pointInput(0, 0), pointInput(1, 0), pointInput(0, 0), pointInput(0, 1), endInput(), pointInput(5, 5)});
  run({"move"});
  EXPECT_EQ(toolkit_.inputs.size(), 1u);
  expectVertices(ids()[0], {1, 0, 11, 5});  // the second round had an empty selection
  s().sv.setSw(Sw::RepeatMode, false);
  // The earlier rounds cleared the selection, so the line has to be selected again before it can
  // move.
  run({"sel 1"});
  give({pointInput(0, 0), pointInput(1, 0), pointInput(5, 5)});
  run({"move"});
  EXPECT_EQ(toolkit_.inputs.size(), 1u);
  expectVertices(ids()[0], {2, 0, 12, 5});
}

TEST_F(InteractiveForms, TheStopRequestEndsTheWaitAndTheRun) {
  selectedLine();
  // The stop request comes in place of the second point. Neither the point behind it nor the
  // statement X = 1 on the next line is reached.
  give({pointInput(1, 1), stopInput(), pointInput(4, 5)});
  run({"move", "X = 1"});
  EXPECT_EQ(toolkit_.inputs.size(), 1u);
  expectVertices(ids()[0], {0, 0, 10, 5});
  EXPECT_EQ(s().drawing.selectionCount, 0);
  EXPECT_EQ(var('X'), 0);
  EXPECT_EQ(requestLevel(s()), 0);
}

// ---- insert ----

class InteractiveInsert : public InteractiveForms {
 protected:
  // Turns a line into block B. The line leaves the drawing with that, so the tests below start
  // from an empty drawing and any entity they find was made by insert.
  void SetUp() override {
    run({"line 0 0 1 0", "sel 1", "block 0 0 \"B\""});
    ASSERT_TRUE(ids().empty());
  }
};

TEST_F(InteractiveInsert, TheInsertGoesToThePickedPoint) {
  give({pointInput(7, 8)});
  run({"insert \"B\" 2 2 0", "X = fptp"});
  // The prompt is message 128 with the block's name joined on.
  EXPECT_EQ(toolkit_.prompts, (std::vector<std::string>{s().message(128) + "B"}));
  ASSERT_EQ(ids().size(), 1u);
  const ConstInsertView v(s().drawing.bytes(ids()[0]));
  EXPECT_DOUBLE_EQ(v.insertionPoint().x, 7);
  EXPECT_DOUBLE_EQ(v.insertionPoint().y, 8);
  EXPECT_EQ(var('X'), 0);
}

TEST_F(InteractiveInsert, ACancelledPlacementCreatesNothing) {
  for (const std::vector<RecordedInput>& in : {std::vector<RecordedInput>{}, std::vector<RecordedInput>{endInput()}}) {
    give(in);
    run({"insert \"B\" 1 1 0"});
    EXPECT_TRUE(ids().empty());
    EXPECT_EQ(requestLevel(s()), 0);
  }
}

TEST_F(InteractiveInsert, NoPlacementIsAskedForAMissingBlock) {
  // Block C is not defined. The point left in the queue shows that the statement gives up before
  // it waits.
  give({pointInput(7, 8)});
  run({"insert \"C\" 1 1 0"});
  EXPECT_TRUE(ids().empty());
  EXPECT_EQ(toolkit_.inputs.size(), 1u);
}

// ---- sel ? and sel > ----

TEST_F(InteractiveForms, InteractiveSelectionWaitsInTheSelectionModeUntilCompleted) {
  run({"line 0 0 10 5"});
  give({pointInput(1, 1), endInput()});
  // Runs while the statement waits, the one time the pending request can be looked at. The ASSERT
  // leaves just this callback, but it keeps the null record from being read.
  toolkit_.onWait = [this] {
    const RequestRecord* r = pendingRequest(s());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mode, kRequestSelect);
    EXPECT_EQ(r->option, 3);
    EXPECT_TRUE(s().selection.pickArmed);
  };
  run({"sel 1 ? 3 \"pick the lines\""});
  // The prompt is recorded at each delivery. The point does not complete the request, so the end
  // input is delivered under the same prompt.
  EXPECT_EQ(toolkit_.prompts, (std::vector<std::string>{"pick the lines", "pick the lines"}));
  EXPECT_TRUE(toolkit_.inputs.empty());
  EXPECT_FALSE(s().selection.pickArmed);
  EXPECT_EQ(s().drawing.selectionCount, 1);  // the walk before the item stays
  EXPECT_EQ(requestLevel(s()), 0);
}

TEST_F(InteractiveForms, InteractiveSelectionWithoutInputLeavesTheSelection) {
  // With nothing queued the wait ends at once. The entity selected earlier in the statement stays
  // selected, while the forced and pickArmed flags must not outlive it.
  run({"line 0 0 10 5", "sel ! 1 > 0 pick", "X = fptp"});
  EXPECT_EQ(s().drawing.selectionCount, 1);
  EXPECT_FALSE(s().selection.forced);
  EXPECT_FALSE(s().selection.pickArmed);
  EXPECT_EQ(toolkit_.prompt, "");
  EXPECT_EQ(var('X'), 0);
}

}  // namespace
}  // namespace vk::test
