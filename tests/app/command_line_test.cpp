// The command line: what a typed entry delivers to a pending command, Enter and Escape by the state the
// program is in, typed commands, the repeat of the last action and the step wait's watch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "app/models/command_line.h"
#include "app/models/tool_commands.h"
#include "drawing/entity.h"
#include "session/request.h"
#include "tests/session/request_fixture.h"

namespace vk::test {
namespace {

// ---- typed entries ----

struct EntryCase {
  const char* name;
  const char* text;
  EntrySettings settings;
  TypedEntry::Kind kind;
  // Compared only when kind is Point, as number is only for Number; the other rows fill both with
  // zeros.
  Point2 point;
  double number;
};

// Settings whose last point is the given one, the base for entries marked R and for a distance
// along the direction.
EntrySettings at(Point2 last) {
  EntrySettings e;
  e.last = last;
  return e;
}
// Takes the settings by value, so a row can change its own copy while the shared plain settings
// stay as they are. The lambdas passed in capture nothing, which lets them convert to a plain
// function pointer.
EntrySettings with(EntrySettings e, void (*change)(EntrySettings&)) {
  change(e);
  return e;
}

// A view tilted so that the y axis of the drawing plane shows the negated z of space.
const DerivedView& tiltedView() {
  // Static because the settings keep only a pointer to the view, and the table rows outlive the
  // function that builds them.
  static const DerivedView v = [] {
    DerivedView d;
    // With these values project3D gives x unchanged and y = t1 * 0 - z * 1, so the space point
    // 1,2,3 lands on (1, -3).
    d.cos0 = 0;
    d.sin0 = 1;
    return d;
  }();
  return v;
}

using K = TypedEntry::Kind;

// The last point is (1, 2) throughout, which tells relative entries from absolute ones: R10<180
// gives (-10 + 1, 0 + 2) = (-9, 2), while 10<90 is measured from zero. ExchangeThenNegate fixes
// the order of the switches: 1,2 becomes 2,1 and then -2,1; negating first would give 2,-1. A
// distance of 7 at a direction of kPi / 2 runs from the last point to (1, 9).
std::vector<EntryCase> entryCases() {
  const EntrySettings plain = at({1, 2});
  return {
      {"Cartesian", "10,20", plain, K::Point, {10, 20}, 0},
      {"CartesianNegative", "-1.5,2e1", plain, K::Point, {-1.5, 20}, 0},
      {"RelativeCartesian", "R5,0", plain, K::Point, {6, 2}, 0},
      {"RelativeMarkerInLowerCase", "r5,0", plain, K::Point, {6, 2}, 0},
      {"Polar", "10<90", plain, K::Point, {0, 10}, 0},
      {"PolarAngleReducedToOneTurn", "2<450", plain, K::Point, {0, 2}, 0},
      {"RelativePolar", "R10<180", plain, K::Point, {-9, 2}, 0},
      {"PolarSeparatorLowerCase", "3a0", with(plain, [](EntrySettings& e) { e.polarSeparator = 'A'; }), K::Point,
       {3, 0}, 0},
      {"PolarSeparatorUpperCase", "3A0", with(plain, [](EntrySettings& e) { e.polarSeparator = 'a'; }), K::Point,
       {3, 0}, 0},
      {"SpacePointWithoutView", "1,2,3", plain, K::Point, {1, 2}, 0},
      {"SpacePointProjected", "1,2,3", with(plain, [](EntrySettings& e) { e.view = &tiltedView(); }), K::Point,
       {1, -3}, 0},
      {"ExchangeFirst", "1,2", with(plain, [](EntrySettings& e) { e.exchangeXY = true; }), K::Point, {2, 1}, 0},
      {"NegateX", "1,2", with(plain, [](EntrySettings& e) { e.negateX = true; }), K::Point, {-1, 2}, 0},
      {"NegateY", "1,2", with(plain, [](EntrySettings& e) { e.negateY = true; }), K::Point, {1, -2}, 0},
      {"ExchangeThenNegate", "1,2", with(plain, [](EntrySettings& e) { e.exchangeXY = e.negateX = true; }), K::Point,
       {-2, 1}, 0},
      {"PolarIgnoresTheSwitches", "10<0", with(plain, [](EntrySettings& e) { e.negateX = e.exchangeXY = true; }),
       K::Point, {10, 0}, 0},
      {"UserOriginOnAbsolute",
       "1,2", with(plain, [](EntrySettings& e) { e.addUserOrigin = true; e.userOrigin = {100, 200}; }), K::Point,
       {101, 202}, 0},
      {"UserOriginNotOnRelative",
       "R1,2", with(plain, [](EntrySettings& e) { e.addUserOrigin = true; e.userOrigin = {100, 200}; }), K::Point,
       {2, 4}, 0},
      {"NumberWhereAccepted", "7", with(plain, [](EntrySettings& e) { e.numberAllowed = true; }), K::Number, {}, 7},
      {"NumberBeforeDistance", "7",
       with(plain, [](EntrySettings& e) { e.numberAllowed = e.distanceEntry = true; }), K::Number, {}, 7},
      {"DistanceAlongTheDirection", "7",
       with(plain, [](EntrySettings& e) { e.distanceEntry = true; e.direction = kPi / 2; }), K::Point, {1, 9}, 0},
      {"NumberNotAccepted", "7", plain, K::Nothing, {}, 0},
      {"TextReference", "$door 1", plain, K::TextReference, {}, 0},
      {"NotANumber", "abc", with(plain, [](EntrySettings& e) { e.numberAllowed = true; }), K::Nothing, {}, 0},
      {"BadSecondPart", "1,x", plain, K::Nothing, {}, 0},
      {"BadThirdPart", "1,2,x", plain, K::Nothing, {}, 0},
      {"BadAngle", "5<", plain, K::Nothing, {}, 0},
      {"Empty", "", plain, K::Nothing, {}, 0},
  };
}

class Entry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(Entry, DeliversWhatTheTextSays) {
  const EntryCase& c = GetParam();
  const TypedEntry e = parseTypedEntry(c.text, c.settings);
  // Fatal, because the values checked below mean something only when the kind is right.
  ASSERT_EQ(e.kind, c.kind);
  if (c.kind == K::Point) {
    // A tolerance is needed since polar entries pass through sine and cosine, which do not give
    // exact zeros at 90 or 180 degrees.
    EXPECT_NEAR(e.point.x, c.point.x, 1e-9);
    EXPECT_NEAR(e.point.y, c.point.y, 1e-9);
  }
  if (c.kind == K::Number) {
    EXPECT_EQ(e.number, c.number);
  }
  if (c.kind == K::TextReference) {
    // The reference is the text without its leading $ sign, with the blank inside kept.
    EXPECT_EQ(e.reference, "door 1");
  }
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(CommandLine, Entry, ::testing::ValuesIn(entryCases()),
                         [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

// ---- Enter and Escape in a session ----

// The user types lines into the command line (Enter after each; "\x1b" is Escape) or clicks points, one
// at each event wait.
class TypingToolkit : public ScriptedInputToolkit {
 public:
  std::deque<std::string> typed;
  std::vector<std::string> shown;  // every prompt
  // Keeps the history in addition to what the base class records, because a later prompt replaces
  // the earlier one there.
  void setPrompt(std::string_view t) override {
    ScriptedInputToolkit::setPrompt(t);
    shown.emplace_back(t);
  }
  // Waiting typed lines count as possible input too; the scripted clicks alone would not show that
  // a request can still be answered.
  bool requestInputPossible() override { return !typed.empty() || ScriptedInputToolkit::requestInputPossible(); }
  // Clicks go first: a typed line is used only once the scripted inputs have run out. Each wait
  // takes one line off the queue before acting on it, so an action that waits again from inside
  // sees the following line.
  void waitForEvents(int ms) override {
    if (typed.empty() || !inputs.empty()) return ScriptedInputToolkit::waitForEvents(ms);
    const std::string t = typed.front();
    typed.pop_front();
    if (t == "\x1b") return commandLineEscape(*session);
    // A line such as "tool 57" starts that tool from inside the wait of the command that is
    // pending, as a click on its button would.
    if (t.rfind("tool ", 0) == 0) return runDrawingTool(*session, std::stoi(t.substr(5)), false);
    session->commandLine.text = t;
    commandLineEnter(*session);
  }
};

class CommandLine : public BasicSessionTest<TypingToolkit> {
 protected:
  CommandLine() {
    // The toolkit acts on the session from inside its waits, so it needs the pointer before any
    // test runs a command.
    toolkit_.session = session_.get();
    // Off by default so that a tool ends after one drawing; the tests of repetition switch it on
    // themselves.
    s().sv.setSw(Sw::RepeatMode, false);
  }
  void type(std::vector<std::string> lines) { toolkit_.typed.assign(lines.begin(), lines.end()); }
  void click(std::vector<RecordedInput> in) { toolkit_.inputs.assign(in.begin(), in.end()); }
  // The entities that are not erased, in list order from the head. The tests rely on the newest
  // coming first, so index 0 is the last one drawn.
  std::vector<EntityId> ids() {
    std::vector<EntityId> out;
    for (EntityId e = s().drawing.head; e != kNoEntity; e = s().drawing.next(e)) {
      if (!s().drawing.isErased(e)) out.push_back(e);
    }
    return out;
  }
  // The vertices flattened to x, y, x, y, so that a line from (0, 0) to (10, 5) compares as {0, 0,
  // 10, 5}. The entity must be a polyline.
  std::vector<double> vertices(EntityId id) {
    const ConstPolylineView v(s().drawing.bytes(id));
    std::vector<double> out;
    for (int i = 0; i < v.vertexCount(); ++i) {
      out.push_back(v.vertex(i).x);
      out.push_back(v.vertex(i).y);
    }
    return out;
  }
  void expectNewest(const std::vector<double>& want) {
    // A fatal check in a helper leaves only the helper, yet it prevents the index below from
    // reading an empty list.
    ASSERT_FALSE(ids().empty());
    const std::vector<double> got = vertices(ids()[0]);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << "coordinate " << i;
  }
};

TEST_F(CommandLine, TypedAndClickedPointsAnswerTheEditingForms) {
  struct Case {
    const char* statement;
    std::vector<std::string> typed;
    std::vector<double> newest;
    size_t entities;
  };
  // Each case moves the line (0, 0)-(10, 5). The copy's second point is relative to the first, so
  // the shift is (3, 4); the polar point 2<90 shifts by (0, 2); a turn of 90 degrees about zero
  // takes (10, 5) to (-5, 10). Only the copy leaves two entities.
  const Case cases[] = {
      {"copy", {"1,1", "R3,4"}, {3, 4, 13, 9}, 2},
      {"move", {"0,0", "2<90"}, {0, 2, 10, 7}, 1},
      {"rotate", {"0,0", "90"}, {0, 0, -5, 10}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    run({"kill", "line 0 0 10 5", "sel 1"});
    type(c.typed);
    run({c.statement});
    // An empty queue shows that every typed line was asked for.
    EXPECT_TRUE(toolkit_.typed.empty());
    EXPECT_EQ(ids().size(), c.entities);
    expectNewest(c.newest);
    EXPECT_EQ(s().commandLine.text, "");
  }
}

TEST_F(CommandLine, ClickedBaseAndTypedRelativeSecondPoint) {
  run({"line 0 0 10 5", "sel 1"});
  // The clicked point becomes the base of the relative entry: R1,0 after (1, 1) means (2, 1), a
  // shift of (1, 0).
  click({pointInput(1, 1)});
  type({"R1,0"});
  run({"move"});
  expectNewest({1, 0, 11, 5});
}

TEST_F(CommandLine, ATextReferenceGivesTheTextsInsertionPointOrNothing) {
  run({"line 0 0 10 5", "sel 1", "text 7 8 1 1 0 0 \"door\""});
  // Drawing the text has not added it to the selection, so the move below concerns the line alone.
  ASSERT_EQ(s().drawing.selectionCount, 1);
  type({"$window", "$door", "0,0"});
  run({"move"});
  EXPECT_EQ(toolkit_.commandText, "");
  // "$window" stayed in the line and delivered nothing; "$door" gave the base point.
  ASSERT_EQ(ids().size(), 2u);
  // The line is second because the text is newer. Its shift runs from the insertion point (7, 8)
  // to (0, 0), that is (-7, -8).
  EXPECT_EQ(vertices(ids()[1]), (std::vector<double>{-7, -8, 3, -3}));
}

TEST_F(CommandLine, EmptyEnterAndEscapeEndTheCommandWithoutItsPoints) {
  for (const char* key : {"", "\x1b"}) {
    run({"kill", "line 0 0 10 5", "sel 1"});
    // The key comes after the base point, when the move still lacks its second point; "5,5" is
    // there to show whether anything is asked afterwards.
    type({"1,1", key, "5,5"});
    run({"move", "X = fptp"});
    // One line is left over, so the ended command did not go on to take 5,5 as its point.
    EXPECT_EQ(toolkit_.typed.size(), 1u);
    expectNewest({0, 0, 10, 5});
    EXPECT_EQ(s().drawing.selectionCount, 0);
    EXPECT_EQ(var('X'), 0);
  }
}

TEST_F(CommandLine, EscapeDropsThePickedHighlightAndAnAnswerWaitStopsTheRun) {
  run({"line 0 0 10 5"});
  startRequest(s(), kRequestSelect, 0, {}, {"pick"});
  // The highlight is set by hand in place of a real pick, so that the Escape has something to
  // drop.
  s().drawing.highlighted = s().drawing.head;
  commandLineEscape(s());
  EXPECT_EQ(s().drawing.highlighted, kNoEntity);
  EXPECT_TRUE(pendingRequest(s())->complete);
  // Escape completes a selection request without stopping the run; only the answer wait below
  // turns it into a stop.
  EXPECT_FALSE(s().run.stopRequest);
  cancelRequestsTo(s(), 0);
  for (const char* key : {"", "\x1b"}) {
    // Both keys complete the answer wait without marking it cancelled. The difference is the stop
    // request, which Escape sets and Enter does not, so it is cleared before the next round.
    startRequest(s(), kRequestWait, 0, {}, {"answer"});
    s().commandLine.text = "typed";
    if (*key == 0) {
      commandLineEnter(s());
    } else {
      commandLineEscape(s());
    }
    EXPECT_TRUE(pendingRequest(s())->complete);
    EXPECT_FALSE(pendingRequest(s())->cancelled);
    EXPECT_EQ(s().run.stopRequest, *key != 0);
    cancelRequestsTo(s(), 0);
    s().run.stopRequest = false;
  }
}

TEST_F(CommandLine, AnEntryTheCommandDoesNotTakeStaysInTheLine) {
  run({"line 0 0 10 5", "sel 1"});
  // The move takes neither a bare number nor a word, so both base and second point come from the
  // last two lines, a shift of (1, 0).
  type({"5", "nonsense", "0,0", "1,0"});
  run({"move"});
  expectNewest({1, 0, 11, 5});
  EXPECT_EQ(toolkit_.commandText, "");
}

TEST_F(CommandLine, TypedWordRunsItsProgramOrCommand) {
  // Two programs with separate counters show which one ran: DRAW has a program of its own name,
  // while "nosuch" has none and goes to COMMAND.
  home_.write("DRAW.VKP", "A = A + 1\n");
  home_.write("COMMAND.VKP", "B = B + 1\n");
  s().commandLine.text = "DRAW";
  commandLineEnter(s());
  EXPECT_EQ(var('A'), 1);
  EXPECT_EQ(s().shell.lastActionKind, '!');
  EXPECT_EQ(s().shell.lastCommandText, "DRAW");
  EXPECT_EQ(s().commandLine.text, "");
  s().commandLine.text = "nosuch";
  commandLineEnter(s());
  EXPECT_EQ(var('B'), 1);
  EXPECT_EQ(s().shell.lastCommandText, "nosuch");
  // An empty Enter runs the last typed command again.
  commandLineEnter(s());
  EXPECT_EQ(var('B'), 2);
  EXPECT_EQ(var('A'), 1);
}

TEST_F(CommandLine, ATypedCommandIsKeptTo127Characters) {
  home_.write("COMMAND.VKP", "B = 1\n");
  // Longer than the limit, so that the stored command has to be cut; the cut does not keep COMMAND
  // from running.
  s().commandLine.text = std::string(200, 'x');
  commandLineEnter(s());
  EXPECT_EQ(s().shell.lastCommandText, std::string(127, 'x'));
  EXPECT_EQ(var('B'), 1);
}

TEST_F(CommandLine, EmptyEnterRepeatsTheMenuLine) {
  // This kind makes an empty Enter run the stored text itself as a statement, so two Enters add 2
  // twice and give 4.
  s().shell.lastActionKind = '"';
  s().shell.lastCommandText = "C = C + 2";
  commandLineEnter(s());
  commandLineEnter(s());
  EXPECT_EQ(var('C'), 4);
  EXPECT_EQ(s().programName, "VKM");
}

TEST_F(CommandLine, NothingRunsWhileAProgramRunsOrForAnUnknownKind) {
  home_.write("COMMAND.VKP", "B = B + 1\n");
  // The line is empty here, so Enter tries to repeat the last action and finds a kind it does not
  // know. The second Enter has a text, but a running program holds it back; otherwise COMMAND
  // would have raised B.
  s().shell.lastActionKind = 'q';
  commandLineEnter(s());
  s().run.running = true;
  s().commandLine.text = "x";
  commandLineEnter(s());
  s().run.running = false;
  EXPECT_EQ(var('B'), 0);
}

// ---- the drawing tools ----

TEST_F(CommandLine, LinesByClicksFinishAtTheSegmentLimitAndUndoOneAtATime) {
  // With two segments allowed, the third click finishes the first polyline at (2, 0), and the next
  // one starts from that same point. There (3, 0) is added and taken back by its repetition, then
  // (3, 1) and (4, 1) fill the two segments.
  s().sv.setI(Int::PolylineSegmentLimit, 2);
  click({pointInput(0, 0), pointInput(1, 0), pointInput(2, 0), pointInput(3, 0), pointInput(3, 0), pointInput(3, 1),
         pointInput(4, 1), endInput()});
  runDrawingTool(s(), 56, false);
  ASSERT_EQ(ids().size(), 2u);
  expectNewest({2, 0, 3, 1, 4, 1});  // the repeated point took (3, 0) back
  EXPECT_EQ(vertices(ids()[1]), (std::vector<double>{0, 0, 1, 0, 2, 0}));
  // The button goes down once and up once, although two polylines were drawn in between.
  EXPECT_EQ(toolkit_.buttons, (std::vector<std::pair<int, bool>>{{56, true}, {56, false}}));
  EXPECT_EQ(requestLevel(s()), 0);
  // One undo removes one polyline, not everything the tool drew.
  run({"u"});
  ASSERT_EQ(ids().size(), 1u);
  expectNewest({0, 0, 1, 0, 2, 0});
}

TEST_F(CommandLine, LinesTakeTypedPointsAndRepeatFromAnEmptyEnter) {
  // The empty line ends the polyline; R2,0 is measured from the point typed just before.
  type({"0,0", "R2,0", ""});
  runDrawingTool(s(), 56, false);
  expectNewest({0, 0, 2, 0});
  EXPECT_EQ(s().shell.lastActionKind, 11);
  type({"5,5", "6,6", ""});
  // The line is empty, so this Enter starts the lines tool again, and that tool then takes the
  // newly typed points from its waits.
  commandLineEnter(s());
  ASSERT_EQ(ids().size(), 2u);
  expectNewest({5, 5, 6, 6});
}

TEST_F(CommandLine, RepeatModeDrawsLinesUntilAnEmptyStartThenTheIdleProgramRunsOnce) {
  home_.write("UCSWAIT.VKP", "U = U + 1\n");
  s().sv.setSw(Sw::RepeatMode, true);
  // The first two empty lines each end a polyline and repeat mode asks for another. The last one
  // comes where a start point is asked and ends the repetition.
  type({"0,0", "1,0", "", "5,5", "6,5", "", ""});
  runDrawingTool(s(), 56, false);
  EXPECT_TRUE(toolkit_.typed.empty());
  EXPECT_EQ(ids().size(), 2u);
  EXPECT_EQ(var('U'), 1);
}

TEST_F(CommandLine, AToolClickedWhileAnotherToolWaitsTakesOverOnceItHasUnwound) {
  home_.write("UCSWAIT.VKP", "U = U + 1\n");
  s().sv.setSw(Sw::RepeatMode, true);
  // Lines with two points, then the circle tool (repeat mode would have asked for the next polyline),
  // a circle, and the empty Enter that ends its repetition.
  type({"0,0", "1,0", "tool 57", "5,5", "2", ""});
  runDrawingTool(s(), 56, false);
  EXPECT_TRUE(toolkit_.typed.empty());
  ASSERT_EQ(ids().size(), 2u);
  EXPECT_EQ(vertices(ids()[1]), (std::vector<double>{0, 0, 1, 0}));
  const ConstArcView circle(s().drawing.bytes(ids()[0]));
  // Centre (5, 5) and typed radius 2 put the start of the circle at (7, 5).
  EXPECT_DOUBLE_EQ(circle.start().x, 7);
  EXPECT_DOUBLE_EQ(circle.start().y, 5);
  EXPECT_EQ(s().shell.lastActionKind, 5) << "an empty Enter at idle repeats the circles";
  EXPECT_EQ(var('U'), 1) << "the idle program runs once, when the last command ends";
  EXPECT_EQ(requestLevel(s()), 0);
  // Back to zero, so the tool started inside the other tool's wait has left no level behind.
  EXPECT_EQ(s().requests.toolDepth, 0);
}

TEST_F(CommandLine, CirclesByCentreAndPointOrTypedRadius) {
  // From (1, 1) to (4, 5) is 3 across and 4 up, so the radius is 5 and the start lies at (6, 1).
  click({pointInput(1, 1), pointInput(4, 5)});
  runDrawingTool(s(), 57, false);
  type({"0,0", "2"});
  runDrawingTool(s(), 57, false);
  ASSERT_EQ(ids().size(), 2u);
  const ConstArcView newest(s().drawing.bytes(ids()[0])), first(s().drawing.bytes(ids()[1]));
  EXPECT_DOUBLE_EQ(first.start().x, 6);
  EXPECT_DOUBLE_EQ(first.start().y, 1);
  EXPECT_DOUBLE_EQ(newest.start().x, 2);
  EXPECT_EQ(toolkit_.status, "2");
  EXPECT_EQ(s().shell.lastActionKind, 5);
}

TEST_F(CommandLine, RightClickEditsTheToolsSettingWithinItsRange) {
  struct Case {
    int tool;
    Int cell;
    std::vector<std::string> typed;
    int want;
  };
  // Both cells are set back to 64 and 0 before each case, so a refused entry shows as that value.
  // Zero, a fraction and Escape leave the segment limit at 64. The arc segments take 0 and 255,
  // while 256 is refused and leaves 0.
  const Case cases[] = {
      {56, Int::PolylineSegmentLimit, {"12"}, 12},   {56, Int::PolylineSegmentLimit, {"0"}, 64},
      {56, Int::PolylineSegmentLimit, {"2.5"}, 64},  {56, Int::PolylineSegmentLimit, {"\x1b"}, 64},
      {57, Int::FixedArcSegments, {"0"}, 0},         {57, Int::FixedArcSegments, {"255"}, 255},
      {57, Int::FixedArcSegments, {"256"}, 0},
  };
  for (const Case& c : cases) {
    s().sv.setI(Int::PolylineSegmentLimit, 64);
    s().sv.setI(Int::FixedArcSegments, 0);
    type(c.typed);
    // The last argument stands for the right click: the tool edits its setting and draws nothing,
    // as the empty drawing at the end confirms.
    runDrawingTool(s(), c.tool, true);
    EXPECT_EQ(s().sv.i(c.cell), c.want) << c.tool << " " << c.typed[0];
  }
  EXPECT_TRUE(ids().empty());
}

TEST_F(CommandLine, EditingToolsSelectThenAskThePoints) {
  run({"line 0 0 10 5", "sel 1"});
  // The first input ends the selection step, which keeps the line already selected; the other two
  // are the base and second point.
  click({endInput(), pointInput(0, 0), pointInput(1, 0)});
  std::vector<int> kinds;
  toolkit_.onWait = [&] { kinds.push_back(s().requests.commandKind); };
  runDrawingTool(s(), 61, false);
  toolkit_.onWait = nullptr;
  expectNewest({1, 0, 11, 5});
  EXPECT_EQ(s().shell.lastActionKind, 29);
  // The kind was set during all three waits, the selection step included, and is zero again once
  // the tool has ended.
  EXPECT_EQ(kinds, std::vector<int>(3, 29));
  EXPECT_EQ(s().requests.commandKind, 0);
  EXPECT_EQ(toolkit_.prompts.front(), s().message(93));
  // Nothing selected: the points are not asked.
  click({endInput(), pointInput(0, 0), pointInput(1, 0)});
  runDrawingTool(s(), 61, false);
  // The move has cleared the selection, so only the ending input was used and both points are
  // still queued.
  EXPECT_EQ(toolkit_.inputs.size(), 2u);
  expectNewest({1, 0, 11, 5});
}

TEST_F(CommandLine, StretchToolSelectsByItsWindow) {
  run({"line 0 0 10 5"});
  // The window from (9, 4) to (11, 6) holds only the vertex (10, 5). The shift from (0, 0) to (2,
  // 1) therefore takes that end to (12, 6) and leaves the other in place.
  click({pointInput(9, 4), pointInput(11, 6), pointInput(0, 0), pointInput(2, 1)});
  runDrawingTool(s(), 59, false);
  expectNewest({0, 0, 12, 6});
}

TEST_F(CommandLine, EraseToolsAndTheirRepeat) {
  run({"line 0 0 10 5", "line 1 1 2 2", "sel 12"});
  // Tool 63 has a selection step that needs an ending input; tool 64 below gets no input and
  // erases what is left at once.
  click({endInput()});
  runDrawingTool(s(), 63, false);
  ASSERT_EQ(ids().size(), 1u);
  expectNewest({0, 0, 10, 5});
  EXPECT_EQ(s().shell.lastActionKind, 25);
  runDrawingTool(s(), 64, false);
  EXPECT_TRUE(ids().empty());
  toolkit_.boxes.clear();
  runDrawingTool(s(), 64, false);
  // With nothing left to erase the tool shows one information box; the list was cleared first so
  // that earlier boxes do not count.
  EXPECT_EQ(toolkit_.lines(), (std::vector<std::string>{"[info] " + s().message(103)}));
}

TEST_F(CommandLine, ToolsEndARunningProgramInstead) {
  run({"line 0 0 10 5", "sel 1"});
  s().run.running = true;
  for (int tool = 56; tool <= 64; ++tool) {
    // Cleared in each round, since otherwise the stop set by the first tool would make all the
    // later ones pass.
    s().run.stopRequest = false;
    runDrawingTool(s(), tool, false);
    EXPECT_TRUE(s().run.stopRequest) << tool;
  }
  s().run.running = false;
  s().run.stopRequest = false;
  EXPECT_EQ(ids().size(), 1u);
  // No tool got as far as pressing its button, and the selected line was not erased.
  EXPECT_TRUE(toolkit_.buttons.empty());
}

// ---- the step wait ----

TEST_F(CommandLine, StepWaitWatchesAndEditsAValueThenGoesOnAtAnEmptyEnter) {
  // At the first wait "A" picks the variable to watch, "7" gives it a new value and the empty line
  // lets the program go on. The edit comes before B = A is run, so B receives 7 and not 5.
  type({"A", "7", "", "", ""});
  run({"A = 5", "sv 43 1", "B = A", "sv 43 0"});
  EXPECT_EQ(var('B'), 7);
  // The whole prompt history is searched because the prompt with the old value is replaced as soon
  // as the edit is made.
  EXPECT_NE(std::find(toolkit_.shown.begin(), toolkit_.shown.end(), "A = 5"), toolkit_.shown.end());
  EXPECT_NE(std::find(toolkit_.shown.begin(), toolkit_.shown.end(), "A = 7"), toolkit_.shown.end());
  EXPECT_EQ(s().requests.watchName, "A");
}

TEST_F(CommandLine, StepWaitShowsSystemVariablesAndEscapeStops) {
  // A number names a system variable to show; Escape then stops the program before B = 1 is run,
  // so B stays 0.
  type({"430", "\x1b"});
  run({"sv 43 1", "B = 1"});
  EXPECT_EQ(toolkit_.prompt, "430. SV = 64");
  EXPECT_EQ(var('B'), 0);
}

}  // namespace
}  // namespace vk::test
