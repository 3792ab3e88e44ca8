// The number edits of the fixed tools: right-click on the magnifier, grid, angle-snap, step-snap and
// filter tools, and the system-variable editor. Each is answered through the command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>
#include <string>
#include <vector>

#include "app/models/command_line.h"
#include "app/models/input.h"
#include "session/request.h"
#include "tests/session/request_fixture.h"

namespace vk::test {
namespace {

constexpr const char* kEscape = "\x1b";
constexpr const char* kKeep = "";  // Enter on what the command line already holds

// The user types a line at each event wait and presses Enter ("\x1b": Escape; "": Enter on the line as
// it stands); every prompt shown, and the command line and the status text at each wait, are kept.
class TypingToolkit : public ScriptedInputToolkit {
 public:
  std::deque<std::string> typed;
  // One entry goes into lines and statuses per typed answer, taken before the answer has any
  // effect, while shown grows with each setPrompt call, empty texts included.
  std::vector<std::string> shown, lines, statuses;
  void setPrompt(std::string_view t) override {
    ScriptedInputToolkit::setPrompt(t);
    shown.emplace_back(t);
  }
  // Lines still waiting in typed count as input that can come, since the base class knows nothing
  // of that queue.
  bool requestInputPossible() override { return !typed.empty() || ScriptedInputToolkit::requestInputPossible(); }
  void waitForEvents(int ms) override {
    // The base class's own inputs go first: a typed line is used only while inputs is empty, and
    // once typed has run out the base class handles the wait.
    if (typed.empty() || !inputs.empty()) return ScriptedInputToolkit::waitForEvents(ms);
    const std::string t = typed.front();
    typed.pop_front();
    // Taken before the text is replaced, so lines holds what the edit offered for editing, such as
    // "12" for a current value of 12, and not the answer.
    lines.push_back(session->commandLine.text);
    statuses.push_back(status);
    if (t == kEscape) return commandLineEscape(*session);
    // The answer replaces the whole line instead of being appended, so 13 typed over an offered 12
    // is entered as 13 and not as 1213.
    if (!t.empty()) session->commandLine.text = t;
    commandLineEnter(*session);
  }
};

// Everything the edits may change.
struct Settings {
  // These defaults are the state the edits start from. They differ from the values the table's
  // valid answers set, so an edit that did nothing cannot pass for one that worked.
  double magnification = 2;
  double gridX = 12, gridY = 15;
  bool grid = false;
  double angleStep = std::numbers::pi / 12;
  bool angleSnap = false, ortho = true;
  double stepX = 10, stepY = 10;
  bool stepSnap = false;
  double indexLow = 1, indexHigh = 4;
  int filterClass = 1, filterSubtype = 3;
  bool operator==(const Settings&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Settings& v) {
  return o << "mag " << v.magnification << " grid " << v.gridX << "," << v.gridY << (v.grid ? " on" : " off")
           << " angle " << v.angleStep << (v.angleSnap ? " snap" : "") << (v.ortho ? " ortho" : "") << " step "
           << v.stepX << "," << v.stepY << (v.stepSnap ? " on" : " off") << " index " << v.indexLow << ".."
           << v.indexHigh << " class " << v.filterClass << "." << v.filterSubtype;
}

class ToolEdits : public BasicSessionTest<TypingToolkit> {
 protected:
  ToolEdits() {
    toolkit_.session = session_.get();
    resizeDrawingArea(s().renderer(), 200, 100);
  }
  void type(std::vector<std::string> lines) { toolkit_.typed.assign(lines.begin(), lines.end()); }
  void setCell(int n, double v) {
    // Cell numbers run through the switches, then the integers, then the reals, so the number
    // alone decides the type. A nonzero v turns a switch on, and an integer cell drops the
    // fraction of v.
    if (n < SysVars::kFirstInt) return s().sv.setSwAt(n, v != 0);
    if (n < SysVars::kFirstReal) return s().sv.setIntAt(n, static_cast<int32_t>(v));
    s().sv.setRealAt(n, v);
  }

  // The settings are spread over the input state, the system variables and the selection. A field
  // added here must also be added to read(), or the comparison would miss changes to it.
  void apply(const Settings& v) {
    s().input.magnification = v.magnification;
    s().sv.setR(Real::GridSpacingX, v.gridX);
    s().sv.setR(Real::GridSpacingY, v.gridY);
    s().sv.setSw(Sw::GridVisible, v.grid);
    s().input.angleStep = v.angleStep;
    s().sv.setSw(Sw::AngleSnap, v.angleSnap);
    s().sv.setSw(Sw::Ortho, v.ortho);
    s().input.stepX = v.stepX;
    s().input.stepY = v.stepY;
    s().sv.setSw(Sw::StepSnap, v.stepSnap);
    s().selection.indexLow = static_cast<float>(v.indexLow);
    s().selection.indexHigh = static_cast<float>(v.indexHigh);
    s().selection.filterClass = v.filterClass;
    s().selection.filterSubtype = v.filterSubtype;
  }
  Settings read() {
    Settings v;
    v.magnification = s().input.magnification;
    v.gridX = s().sv.r(Real::GridSpacingX);
    v.gridY = s().sv.r(Real::GridSpacingY);
    v.grid = s().sv.on(Sw::GridVisible);
    v.angleStep = s().input.angleStep;
    v.angleSnap = s().sv.on(Sw::AngleSnap);
    v.ortho = s().sv.on(Sw::Ortho);
    v.stepX = s().input.stepX;
    v.stepY = s().input.stepY;
    v.stepSnap = s().sv.on(Sw::StepSnap);
    v.indexLow = s().selection.indexLow;
    v.indexHigh = s().selection.indexHigh;
    v.filterClass = s().selection.filterClass;
    v.filterSubtype = s().selection.filterSubtype;
    return v;
  }
};

struct EditCase {
  const char* name;
  int tool;
  std::vector<std::string> typed;
  void (*change)(Settings&);  // what the edit changes; null: nothing
  int angleUnit = 0;
};

TEST_F(ToolEdits, ValidAnswersReplaceTheValueInvalidOnesAndEscapeLeaveIt) {
  // An invalid answer skips just its own value: -1 then 30 for the grid keeps x at 12, sets y to
  // 30 and still turns the grid on, and an angle of 0 keeps the step yet switches angle snap on
  // and ortho off. Escape drops the whole edit, even an x of 20 already entered. Angles follow the
  // unit, so 50 grads are 50 * pi / 200 = pi / 4. A class answer of 2.1 means class 2, subtype 1;
  // a bare 4 gives subtype 0.
  const EditCase cases[] = {
      {"magnification", 22, {"3.5"}, [](Settings& v) { v.magnification = 3.5; }},
      {"magnification zero", 22, {"0"}, nullptr},
      {"magnification negative", 22, {"-2"}, nullptr},
      {"magnification escaped", 22, {kEscape}, nullptr},
      {"magnification by a point", 22, {"1,2"}, nullptr},
      {"grid", 27, {"20", "30"}, [](Settings& v) { v.gridX = 20, v.gridY = 30, v.grid = true; }},
      {"grid one invalid", 27, {"-1", "30"}, [](Settings& v) { v.gridY = 30, v.grid = true; }},
      {"grid escaped at x", 27, {kEscape}, nullptr},
      {"grid escaped at y", 27, {"20", kEscape}, nullptr},
      {"angle in degrees", 29, {"30"},
       [](Settings& v) { v.angleStep = std::numbers::pi / 6, v.angleSnap = true, v.ortho = false; }},
      {"angle in grads", 29, {"50"},
       [](Settings& v) { v.angleStep = std::numbers::pi / 4, v.angleSnap = true, v.ortho = false; }, 1},
      {"angle in radians", 29, {"0.5"}, [](Settings& v) { v.angleStep = 0.5, v.angleSnap = true, v.ortho = false; },
       2},
      {"angle zero", 29, {"0"}, [](Settings& v) { v.angleSnap = true, v.ortho = false; }},
      {"angle escaped", 29, {kEscape}, nullptr},
      {"steps", 30, {"5", "2.5"}, [](Settings& v) { v.stepX = 5, v.stepY = 2.5, v.stepSnap = true; }},
      {"steps one invalid", 30, {"5", "0"}, [](Settings& v) { v.stepX = 5, v.stepSnap = true; }},
      {"steps escaped at y", 30, {"5", kEscape}, nullptr},
      {"index range", 71, {"0", "9"}, [](Settings& v) { v.indexLow = 0, v.indexHigh = 9; }},
      {"index range negative", 71, {"-3", "9"}, [](Settings& v) { v.indexHigh = 9; }},
      {"index range escaped", 71, {"0", kEscape}, nullptr},
      {"class", 72, {"2.1"}, [](Settings& v) { v.filterClass = 2, v.filterSubtype = 1; }},
      {"class of any subtype", 72, {"4"}, [](Settings& v) { v.filterClass = 4, v.filterSubtype = 0; }},
      {"class with two decimals", 72, {"2.15"}, nullptr},
      {"class negative", 72, {"-1"}, nullptr},
      {"class escaped", 72, {kEscape}, nullptr},
  };
  const Settings before;
  for (const EditCase& c : cases) {
    // The cases share one session, so the settings are put back before each. The angle unit is not
    // part of Settings and is set separately.
    apply(before);
    s().sv.setI(Int::AngleUnit, c.angleUnit);
    type(c.typed);
    clickFixedTool(s(), c.tool, true, 0);
    Settings want = before;
    if (c.change) c.change(want);
    const Settings got = read();
    // The step comes out of a unit conversion and may differ in its last bits, so it is compared
    // with a tolerance and then copied into want; the exact comparison below covers the other
    // fields.
    EXPECT_NEAR(got.angleStep, want.angleStep, 1e-12) << c.name;
    want.angleStep = got.angleStep;
    EXPECT_EQ(got, want) << c.name;
    EXPECT_EQ(requestLevel(s()), 0) << c.name;
    EXPECT_TRUE(toolkit_.typed.empty()) << c.name << ": every line was asked for";
  }
}

TEST_F(ToolEdits, PromptsShowTheValueTheyReplace) {
  apply(Settings{});
  s().sv.setI(Int::AngleUnit, 0);
  type({"20", "30"});
  clickFixedTool(s(), 27, true, 0);
  type({"7"});
  clickFixedTool(s(), 29, true, 0);
  type({"2", "8"});
  clickFixedTool(s(), 72, true, 0);
  // The grid spacings 12 and 15 appear as stored, the angle step of pi / 12 is turned back into 15
  // degrees, and class 1 with subtype 3 is joined to 1.3.
  const std::vector<std::string> want = {s().message(51) + " 12", s().message(53) + " 15",
                                         s().message(56) + " 15", s().message(118) + " 1.3"};
  std::vector<std::string> got;
  for (const std::string& p : toolkit_.shown) {
    if (!p.empty()) got.push_back(p);
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(toolkit_.statuses, (std::vector<std::string>{s().message(50), s().message(50), s().message(55),
                                                          s().message(117)}))
      << "each edit's title stands in the status line while it asks";
}

TEST_F(ToolEdits, ALeftClickTogglesTheFiltersAndTheRightClickOnOtherFiltersEditsNothing) {
  apply(Settings{});
  type({"7"});
  clickFixedTool(s(), 73, true, 0);
  // The 7 is bait: an edit opened by the click would have taken it from the queue.
  EXPECT_EQ(toolkit_.typed.size(), 1u) << "no prompt";
  clickFixedTool(s(), 71, true, kCtrl);
  EXPECT_TRUE(s().selection.filters[0]) << "Ctrl+right-click toggles";
  EXPECT_EQ(read(), Settings{});
}

struct SysVarCase {
  const char* name;
  std::vector<std::string> typed;
  // The cell checked afterwards. Where the number is refused or escaped, it is simply one that
  // must stay as it was.
  int cell;
  double before, after;
};

TEST_F(ToolEdits, TheSystemVariableEditorWritesAsAProgramDoes) {
  // The value is asked even for the read-only variable 70, which then keeps its 3, whereas 1499
  // and 24.5 are refused at the number and need no second line. Enter on the offered text enters
  // the old value again, so 430 stays 12.
  const SysVarCase cases[] = {
      {"plain switch", {"24", "1"}, 24, 0, 1},
      {"kept value", {"430", kKeep}, 430, 12, 12},
      {"real", {"1348", "2.5"}, 1348, 12, 2.5},
      {"read-only", {"70", "5"}, 70, 3, 3},
      {"out of its range", {"430", "300"}, 430, 12, 12},
      {"not a number", {"24", "1,1"}, 24, 0, 0},
      {"escaped at the value", {"24", kEscape}, 24, 0, 0},
      {"number out of range", {"1499"}, 24, 0, 0},
      {"number not whole", {"24.5"}, 24, 0, 0},
      {"escaped at the number", {kEscape}, 24, 0, 0},
  };
  for (const SysVarCase& c : cases) {
    setCell(c.cell, c.before);
    type(c.typed);
    toolkit_.lines.clear();
    clickFixedTool(s(), 55, false, 0);
    EXPECT_EQ(s().sv.get(c.cell), c.after) << c.name;
    EXPECT_TRUE(toolkit_.typed.empty()) << c.name << ": every line was asked for";
    EXPECT_EQ(requestLevel(s()), 0) << c.name;
  }
  // The value asked shows the current one, in the prompt and in the line to edit.
  setCell(430, 12);
  type({"430", "13"});
  toolkit_.lines.clear();
  clickFixedTool(s(), 55, false, 0);
  EXPECT_NE(std::find(toolkit_.shown.begin(), toolkit_.shown.end(), "430. SV = 12 " + s().message(66)),
            toolkit_.shown.end());
  // The line is empty when the number is asked and holds the current value when the new one is
  // asked.
  EXPECT_EQ(toolkit_.lines, (std::vector<std::string>{"", "12"}));
  EXPECT_EQ(s().sv.get(430), 13);
}

}  // namespace
}  // namespace vk::test
