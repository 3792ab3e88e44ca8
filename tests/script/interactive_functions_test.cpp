// The functions and statements that wait for the user: getd, getl, kbd, foname, fsname and sketch.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "drawing/entity.h"
#include "session/request.h"
#include "session/sketch.h"
#include "tests/session/request_fixture.h"

namespace vk::test {
namespace {

// Runs script statements that wait for the user against a toolkit that answers from queues. File
// dialogs are answered here from choices and logged in asked, while points, numbers and end
// requests come from the inputs queue of the base class. The Waiting fixture ties this toolkit to
// its session. Tests that need something to happen during a wait, such as a key or a pen event,
// put it into onWait.
class DialogInputToolkit : public ScriptedInputToolkit {
 public:
  struct Asked {
    std::string kind, title, filter, name;
  };
  std::vector<Asked> asked;
  std::deque<std::optional<std::string>> choices;  // host paths; nothing = cancelled

  std::optional<std::string> chooseFileToOpen(std::string_view title, std::string_view filter) override {
    asked.push_back({"open", std::string(title), std::string(filter), ""});
    return next();
  }
  std::optional<std::string> chooseFileToSave(std::string_view title, std::string_view filter,
                                              std::string_view name) override {
    asked.push_back({"save", std::string(title), std::string(filter), std::string(name)});
    return next();
  }

 private:
  // Hands out the answers in the order the dialogs open. An empty queue counts as a cancelled
  // dialog; the callers log the request first, so it shows up in asked either way.
  std::optional<std::string> next() {
    if (choices.empty()) return std::nullopt;
    // The answer is copied out first, because pop_front destroys the element.
    auto c = choices.front();
    choices.pop_front();
    return c;
  }
};

class Waiting : public BasicSessionTest<DialogInputToolkit> {
 protected:
  Waiting() {
    // This is a plain pointer, so it must be set again if session_ is ever replaced.
    toolkit_.session = session_.get();
    resizeDrawingArea(s().renderer(), 200, 100);
  }
  // Replaces the queue, so inputs left over from an earlier case do not reach the next one.
  void give(std::vector<RecordedInput> in) { toolkit_.inputs.assign(in.begin(), in.end()); }
  std::vector<EntityId> ids() {
    std::vector<EntityId> out;
    for (EntityId e = s().drawing.head; e != kNoEntity; e = s().drawing.next(e)) {
      // Undone entities can still be in the chain, so just the live ones are counted.
      if (!s().drawing.isErased(e)) out.push_back(e);
    }
    return out;
  }
};

// A typed number is taken in both modes. A picked point gives a distance in mode 1, where (3, 4)
// is 5 away from (0, 0), but 0 in mode 0. An ended or missing input gives 0 as well.
TEST_F(Waiting, GetdGivesTheTypedNumberOrThePickedDistance) {
  struct Case {
    double mode;
    std::vector<RecordedInput> inputs;
    double want;
  };
  const Case cases[] = {
      {0, {numberInput(2.5)}, 2.5},
      {1, {numberInput(-4)}, -4},
      {1, {pointInput(3, 4)}, 5},  // from the previous point (0, 0)
      {0, {pointInput(3, 4)}, 0},
      {1, {endInput()}, 0},
      {1, {}, 0},
  };
  for (const Case& c : cases) {
    // The picked distance is measured from this point, so it is set anew for each case.
    s().requests.current = {0, 0};
    give(c.inputs);
    // The cast makes the mode print as 1; std::to_string of a double would write 1.000000.
    run({"X = getd " + std::to_string(static_cast<int>(c.mode)) + " 0 \"Distance:\"", "Y = fptp"});
    EXPECT_EQ(var('X'), c.want) << c.mode;
    EXPECT_EQ(var('Y'), 0);
  }
  give({numberInput(1)});
  // The prompts of the cases above are still in the record.
  toolkit_.prompts.clear();
  run({"X = getd 0 0 \"How far?\""});
  EXPECT_EQ(toolkit_.prompts, (std::vector<std::string>{"How far?"}));
}

TEST_F(Waiting, GetlTakesTheLineOfTheEntityUnderThePick) {
  s().sv.setI(Int::SnapAperture, 2);
  ASSERT_EQ(s().render.context.view.scale, 1);
  run({"pline 0 0 10 0 10 10", "text 50 50 1 1 1.5707963267948966 0 \"t\""});
  // The pick lies one unit to the right of the segment from (10, 0) to (10, 10), within the
  // aperture of 2 at scale 1, so that segment becomes the reference.
  give({pointInput(11, 7)});
  run({"X = getl 0 \"Pick a line\""});
  EXPECT_EQ(var('X'), 1);
  const SnapReference& r = s().selection.reference;
  EXPECT_EQ(r.kind, SnapReference::Kind::Line);
  EXPECT_DOUBLE_EQ(r.a.x, 10);
  EXPECT_DOUBLE_EQ(r.b.y, 10);
  // The text is turned by a quarter circle, so its line runs upwards from (50, 50) to y = 51.
  give({pointInput(50, 50)});
  run({"X = getl 0 \"Pick a line\""});
  EXPECT_EQ(var('X'), 1);
  EXPECT_DOUBLE_EQ(s().selection.reference.a.y, 50);
  EXPECT_NEAR(s().selection.reference.b.y, 51, 1e-12);
  // Without this reset the reference from the text would remain, and the failed picks below could
  // not be seen to leave it at None.
  s().selection.reference = {};
  for (const std::vector<RecordedInput>& in :
       {std::vector<RecordedInput>{pointInput(150, 150)}, std::vector<RecordedInput>{endInput()}, {}}) {
    give(in);
    run({"X = getl 0 \"Pick a line\""});
    EXPECT_EQ(var('X'), 0);
    EXPECT_EQ(s().selection.reference.kind, SnapReference::Kind::None);
  }
}

TEST_F(Waiting, KbdReadsAndClearsTheLastKeyOrWaitsForOneOfItsKeys) {
  s().requests.lastKey = 65;
  run({"X = kbd", "Y = kbd"});
  EXPECT_EQ(var('X'), 65);
  EXPECT_EQ(var('Y'), 0);
  // Key 66 is not among the keys asked for and is passed over, 13 ends the wait, and 67 is still
  // unused at the end.
  std::deque<int> keys{66, 13, 67};
  toolkit_.onWait = [&] {
    if (!keys.empty()) {
      s().requests.lastKey = keys.front();
      keys.pop_front();
    }
  };
  run({"X = kbd 67 13"});
  EXPECT_EQ(var('X'), 13);
  EXPECT_EQ(s().requests.lastKey, 0);
  EXPECT_EQ(keys.size(), 1u);
}

TEST_F(Waiting, FileDialogsGiveTheChosenNameOrEmpty) {
  // The four statements take these in turn: a name for 1$ and 3$, a cancelled dialog for 2$ and
  // 4$.
  toolkit_.choices = {home_ / "A.TXT", std::nullopt, home_ / "B.TXT", std::nullopt};
  run({"1$ = foname \"Texts|*.TXT\" \"Open a text\"", "2$ = foname \"x\" \"y\"",
       "3$ = fsname \"Texts|*.TXT\" \"Save as\" \"OUT\" \".TXT\"", "4$ = fsname \"x\" \"y\""});
  EXPECT_EQ(str(1), scriptPathFromHost(home_ / "A.TXT"));
  EXPECT_EQ(str(2), "");
  EXPECT_EQ(str(3), scriptPathFromHost(home_ / "B.TXT"));
  EXPECT_EQ(str(4), "");
  ASSERT_EQ(toolkit_.asked.size(), 4u);
  EXPECT_EQ(toolkit_.asked[0].kind, "open");
  EXPECT_EQ(toolkit_.asked[0].title, "Open a text");
  EXPECT_EQ(toolkit_.asked[0].filter, "Texts|*.TXT");
  EXPECT_EQ(toolkit_.asked[2].kind, "save");
  // The third and fourth arguments of fsname are joined into the proposed name.
  EXPECT_EQ(toolkit_.asked[2].name, "OUT.TXT");
}

TEST_F(Waiting, SketchDrawsWhileThePenIsDownAndUndoesAsOne) {
  run({"line 100 100 101 101"});
  // At each wait one pointer event: pen down, moves, pen up, a move with the pen up, down, a move.
  std::vector<std::function<void()>> events = {
      [&] { sketchPenDown(s(), {0, 0}); },  [&] { sketchPenMove(s(), {1, 0}); },
      [&] { sketchPenMove(s(), {1, 0}); },  [&] { sketchPenMove(s(), {1, 1}); },
      [&] { sketchPenUp(s()); },            [&] { sketchPenMove(s(), {5, 5}); },
      [&] { sketchPenDown(s(), {6, 6}); },  [&] { sketchPenMove(s(), {7, 6}); },
  };
  size_t next = 0;
  toolkit_.onWait = [&] {
    // There are nine waits for eight events, the last one being for the end input, so the index
    // has to be checked.
    if (next < events.size()) events[next++]();
  };
  // A typed number, which a sketch does not take, at each event keeps the wait going; then Enter.
  give(std::vector<RecordedInput>(events.size(), numberInput(0)));
  toolkit_.inputs.push_back(endInput());
  // The moves to (1, 0), (1, 1) and (7, 6) draw one line each. The repeated (1, 0) adds none
  // because the pen has not moved, and (5, 5) adds none because the pen is up.
  run({"sketch 0 Sketch", "X = fptp"});
  EXPECT_FALSE(sketching(s()));
  EXPECT_EQ(var('X'), 0);
  ASSERT_EQ(ids().size(), 4u);  // three lines and the line drawn before
  EXPECT_EQ(toolkit_.prompt, "");
  sketchPenDown(s(), {0, 0});
  sketchPenMove(s(), {9, 9});  // no sketch pending: nothing
  EXPECT_EQ(ids().size(), 4u);
  // One undo takes back the three sketched lines together and leaves the line drawn before the
  // sketch.
  run({"u"});
  EXPECT_EQ(ids().size(), 1u);
}

}  // namespace
}  // namespace vk::test
