// The shell's statements: form (window layout), msg (message boxes), print (prompt and status text).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/session_fixture.h"
#include "tests/slot_toolkit.h"

namespace vk::test {
namespace {

// ---- form ----

class FormStatement : public SessionTest {
 protected:
  // The values `form get` returns, as one text.
  std::string got() {
    // The eight letters receive, in this order, the window state, left, top, width and height,
    // then the left panel's visibility and width, and last the screen figure, which is 96
    // throughout these tests.
    run({"form get S L T W H V P D"});
    std::string out;
    // The cast cuts any fraction off, so a value of 5.9 would compare as 5.
    for (char c : std::string("SLTWHVPD")) out += (out.empty() ? "" : " ") + std::to_string(static_cast<int>(var(c)));
    return out;
  }
};

// These are the starting values of the session, and the tests below count on them for whatever
// they do not set themselves.
TEST_F(FormStatement, GetReportsStateGeometryPanelAndScreen) {
  EXPECT_EQ(got(), "0 10 20 800 600 1 40 96");
}

// The steps share one session, so each expected text carries forward what the earlier statements
// left.
TEST_F(FormStatement, SetChangesOnlyWhatIsGivenAndNotNegative) {
  run({"form set 0 5 6 700 500"});
  EXPECT_EQ(got(), "0 5 6 700 500 1 40 96");
  // The two -1 skip state and left, so 7 lands on top; width and height are missing and stay at
  // 700 and 500.
  run({"form set -1 -1 7"});
  EXPECT_EQ(got(), "0 5 7 700 500 1 40 96");
  run({"form set -1 -1 -1 -1 -1 0 55"});
  EXPECT_EQ(got(), "0 5 7 700 500 0 55 96");
  run({"form set 3 1 1 1 1"});  // a state above 2 is not taken; the window is still normal
  EXPECT_EQ(got(), "0 1 1 1 1 0 55 96");
}

// Geometry given along with state 1 is dropped, not kept for later: back in state 0 the window
// still has 10 20 and height 600. The state is taken before the geometry, since the width 300
// given together with state 0 does apply.
TEST_F(FormStatement, GeometryIsAppliedOnlyWhileTheWindowIsNormal) {
  run({"form set 1 100 100 300 300"});
  EXPECT_EQ(got(), "1 10 20 800 600 1 40 96");
  run({"form set 0 -1 -1 300"});
  EXPECT_EQ(got(), "0 10 20 300 600 1 40 96");
}

TEST_F(FormStatement, PriorityIsTheSystemsClass) {
  run({"form get prior P"});
  EXPECT_EQ(var('P'), system_.priorityClass());
}

// The arguments are joined without a blank between them, so the blank in the result is the one
// inside the quotes. Both the front end and the session state must get the text.
TEST_F(FormStatement, AnyOtherWordSetsTheCaption) {
  run({"form \"Drafting \" 2"});
  EXPECT_EQ(toolkit_.caption, "Drafting 2");
  EXPECT_EQ(s().shell.caption, "Drafting 2");
}

struct FormNullCase {
  const char* name;
  // Bits 1 to 32 each take away one part. Bits 64 and 128 are read as a pair: 64 alone gives size
  // 0 by 0, 128 alone 1024 by 768, and both together (192) an overlay placed at 0,0.
  int bits;
  // The border digit is 2 with a border and 0 without; the others are 1 for shown and 0 for
  // hidden.
  std::string layout;  // top right left status menus border
  platform::WindowGeometry geometry;
};

class FormNull : public SessionTest, public ::testing::WithParamInterface<FormNullCase> {};

TEST_P(FormNull, LaysTheWindowOutByItsBits) {
  const FormNullCase& c = GetParam();
  // The window leaves the normal state first, so the later check for state 0 proves that form null
  // itself brings it back.
  run({"form set 1", "form null " + std::to_string(c.bits)});
  const ShellState& sh = s().shell;
  std::string layout = std::to_string(sh.topPanelVisible) + std::to_string(sh.rightPanelVisible) +
                       std::to_string(sh.leftPanelVisible) + std::to_string(sh.statusBarVisible) +
                       std::to_string(sh.menusVisible) + std::to_string(sh.borderStyle);
  EXPECT_EQ(layout, c.layout);
  EXPECT_EQ(sh.windowState, 0);
  const platform::WindowGeometry& g = toolkit_.geometry;
  EXPECT_EQ(std::vector<int>({g.left, g.top, g.width, g.height}),
            std::vector<int>({c.geometry.left, c.geometry.top, c.geometry.width, c.geometry.height}));
}

// With 255 every part is hidden and the overlay is 795 high, 20 less than the 815 of case 192,
// where all parts are shown.
INSTANTIATE_TEST_SUITE_P(
    Form, FormNull,
    ::testing::Values(FormNullCase{"AllShown", 0, "111112", {10, 20, 800, 600}},
                      FormNullCase{"TopPanel", 1, "011112", {10, 20, 800, 600}},
                      FormNullCase{"RightPanel", 2, "101112", {10, 20, 800, 600}},
                      FormNullCase{"LeftPanel", 4, "110112", {10, 20, 800, 600}},
                      FormNullCase{"StatusBar", 8, "111012", {10, 20, 800, 600}},
                      FormNullCase{"Menus", 16, "111102", {10, 20, 800, 600}},
                      FormNullCase{"Border", 32, "111110", {10, 20, 800, 600}},
                      FormNullCase{"SizeZero", 64, "111112", {10, 20, 0, 0}},
                      FormNullCase{"SizeScreen", 128, "111112", {10, 20, 1024, 768}},
                      FormNullCase{"SizeOverlay", 192, "111112", {0, 0, 1024, 815}},
                      FormNullCase{"OverlayWithoutStatusBar", 255, "000000", {0, 0, 1024, 795}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormStatement, StatusBarHiddenWithoutBorderStaysHidden) {
  run({"form null 8", "form null 0"});
  EXPECT_TRUE(s().shell.statusBarVisible);  // hidden with a border: still allowed
  // 40 is 8 + 32, so status bar and border go together. This also clears statusBarAllowed, and a
  // later form null 0 can no longer bring the bar back.
  run({"form null 40", "form null 0"});
  EXPECT_FALSE(s().shell.statusBarVisible);
  EXPECT_FALSE(s().shell.statusBarAllowed);
}

// What form set does to the left panel reaches the front end; giving up room redraws the drawing area
// whole, and the mouse cursor is shown afterwards in every case.
struct FormPanelCase {
  const char* name;
  bool startVisible;
  // The sixth number is the panel's visibility and the seventh its width; the -1 before them leave
  // state and geometry alone.
  std::string args;
  bool redraw;
  int layoutChanges;
};

class FormLeftPanel : public SlotSessionTest, public ::testing::WithParamInterface<FormPanelCase> {};

TEST_P(FormLeftPanel, ReachesTheFrontEnd) {
  const FormPanelCase& c = GetParam();
  // The state is written directly rather than by a statement, so no layout change is counted
  // before the one under test.
  s().shell.leftPanelVisible = c.startVisible;
  // Both flags start as false, so a true found afterwards can only come from the statement.
  s().render.redraw.viewChanged = false;
  toolkit_.drawingCursorVisible = false;
  run({"form set " + c.args});
  EXPECT_EQ(s().render.redraw.viewChanged, c.redraw);
  EXPECT_EQ(toolkit_.layoutChanges, c.layoutChanges);
  EXPECT_TRUE(toolkit_.drawingCursorVisible);
}

// The panel starts 40 wide, so 30 narrows it, 60 widens it and 40 changes nothing. In
// HiddenWhileHidden the visibility stays as it was and only the width goes from 40 to 30, yet a
// redraw and one layout change are still expected.
INSTANTIATE_TEST_SUITE_P(
    Form, FormLeftPanel,
    ::testing::Values(FormPanelCase{"Hidden", true, "-1 -1 -1 -1 -1 0", true, 1},
                      FormPanelCase{"Narrowed", true, "-1 -1 -1 -1 -1 -1 30", true, 1},
                      FormPanelCase{"HiddenWhileHidden", false, "-1 -1 -1 -1 -1 0 30", true, 1},
                      FormPanelCase{"Shown", false, "-1 -1 -1 -1 -1 1", false, 1},
                      FormPanelCase{"Widened", true, "-1 -1 -1 -1 -1 1 60", false, 1},
                      FormPanelCase{"Unchanged", true, "-1 -1 -1 -1 -1 1 40", false, 0},
                      FormPanelCase{"GeometryOnly", true, "0 5 5 100 100", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SlotSessionTest, FormNullReachesTheFrontEnd) {
  run({"form null 4"});
  EXPECT_EQ(toolkit_.layoutChanges, 1);
  // Reading values and setting the caption must leave the layout count where form null put it.
  run({"form get prior P", "form get S", "form \"caption\""});
  EXPECT_EQ(toolkit_.layoutChanges, 1);
}

// ---- msg ----

class ShellMsg : public SessionTest {
 protected:
  // Each message text is replaced by its own number, so an expected "m3" shows which text a box
  // used: m0 to m2 are captions, m3 the single button, m4 to m6 the three buttons of a
  // confirmation.
  ShellMsg() {
    for (int n = 0; n <= 7; ++n) s().messages.texts[static_cast<size_t>(n)] = "m" + std::to_string(n);
  }
  // Call this after exactly one box was shown: a failed size check is recorded but does not stop
  // the test, and back() needs an element. The reference points into the toolkit's list, so read
  // it before another box is added or the list is cleared.
  const platform::MessageBox& only() {
    EXPECT_EQ(toolkit_.boxes.size(), 1u);
    return toolkit_.boxes.back();
  }
  std::vector<std::string> buttons(const platform::MessageBox& b) {
    return std::vector<std::string>(b.buttons, b.buttons + b.buttonCount);
  }
  std::string homeFile(const std::string& name) { return home_.path() + "/" + name; }
  using Texts = std::vector<std::string>;
};

TEST_F(ShellMsg, ErrorBox) {
  // The pieces are joined without blanks and %% becomes a line break: a, 5 and %%b give "a5\r\nb".
  // The output line carries the same text after the kind in brackets.
  EXPECT_EQ(output({"msg err \"a\" 5 \"%%b\""}), Texts{"[err] a5\r\nb"});
  const platform::MessageBox& b = only();
  EXPECT_EQ(b.caption, "m0");
  EXPECT_EQ(buttons(b), Texts{"m3"});
  EXPECT_EQ(b.picture, homeFile("BMP/MSG_ERR.BMP"));
}

TEST_F(ShellMsg, InformationBox) {
  EXPECT_EQ(output({"msg info \"x\""}), Texts{"[info] x"});
  const platform::MessageBox& b = only();
  EXPECT_EQ(b.caption, "m1");
  EXPECT_EQ(buttons(b), Texts{"m3"});
  EXPECT_EQ(b.picture, homeFile("BMP/MSG_INF.BMP"));
}

TEST_F(ShellMsg, ConfirmationReturnsTheAnswerInItsSecondArgument) {
  // A is read and written: on entry it names the default button, on return it holds the answer. No
  // answer is queued here, so the default, 2, comes back.
  EXPECT_EQ(output({"A = 2", "msg cnf A \"q\""}), Texts{"[cnf] q"});
  const platform::MessageBox& b = only();
  EXPECT_EQ(b.caption, "m2");
  EXPECT_EQ(buttons(b), (Texts{"m4", "m5", "m6"}));
  EXPECT_EQ(b.defaultButton, 2);
  EXPECT_EQ(var('A'), 2);
  // The queued answer 3 differs from the default 1, so the result must be the user's choice and
  // not the default.
  toolkit_.answers = {3};
  run({"A = 1", "msg cnf A \"q\""});
  EXPECT_EQ(var('A'), 3);
  for (const char* d : {"0", "4", "-1"}) {
    run({"A = " + std::string(d), "msg cnf A \"q\""});
    EXPECT_EQ(var('A'), 1) << d;  // an invalid default is button 1
  }
}

TEST_F(ShellMsg, EmptyTextsShowNothing) {
  // No box appears for an empty text, yet a confirmation still sets its variable: A goes from 3 to
  // 1.
  EXPECT_TRUE(output({"msg err", "msg info \"\"", "A = 3", "msg cnf A", "msg cnf A \"\" \"\""}).empty());
  EXPECT_EQ(var('A'), 1);
}

TEST_F(ShellMsg, GeneralBoxTakesItsPartsByPosition) {
  // The file is stored as Pic.bmp but asked for as PIC.BMP; the lookup ignores case and the box
  // gets the name as it is on disk.
  home_.write("Pic.bmp", "");
  EXPECT_EQ(output({"A = 2", "msg \"t%%u\" \"PIC.BMP\" \"cap\" \"hi%%nt\" \"Yes\" A \"No\""}), Texts{"[msg] t\r\nu"});
  const platform::MessageBox& b = only();
  EXPECT_EQ(b.kind, platform::BoxKind::Message);
  EXPECT_EQ(b.caption, "cap");
  EXPECT_EQ(b.hint, "hi\r\nnt");
  EXPECT_EQ(b.picture, homeFile("Pic.bmp"));
  EXPECT_EQ(buttons(b), (Texts{"Yes", "No"}));
  EXPECT_EQ(b.defaultButton, 2);
  EXPECT_EQ(var('A'), 2);  // Enter presses the default
}

// Buttons count up to the first empty or missing text, and a default beyond that count becomes 1.
// In the third case the empty second text also drops "3", so one button is left and the default 2
// turns into 1. With an empty first text there are no buttons and the answer is 0.
TEST_F(ShellMsg, GeneralBoxButtonsNeedEveryOneBefore) {
  struct Case {
    std::string line;
    Texts buttons;
    int defaultButton;
  } cases[] = {
      {"A = 3;msg \"t\" \"\" \"\" \"\" \"1\" A \"2\" \"3\"", {"1", "2", "3"}, 3},
      {"A = 3;msg \"t\" \"\" \"\" \"\" \"1\" A \"2\"", {"1", "2"}, 1},
      {"A = 2;msg \"t\" \"\" \"\" \"\" \"1\" A \"\" \"3\"", {"1"}, 1},
      {"A = 1;msg \"t\" \"\" \"\" \"\" \"\" A \"2\" \"3\"", {}, 0},
  };
  for (const Case& c : cases) {
    // only() expects a single box, so those of the previous case must go.
    toolkit_.boxes.clear();
    run({c.line});
    const platform::MessageBox& b = only();
    EXPECT_EQ(buttons(b), c.buttons) << c.line;
    EXPECT_EQ(b.defaultButton, c.defaultButton) << c.line;
    EXPECT_EQ(var('A'), c.defaultButton) << c.line;
    EXPECT_TRUE(b.picture.empty());
  }
}

TEST_F(ShellMsg, GeneralBoxAnswerGoesOnlyIntoAVariable) {
  toolkit_.answers = {0};
  run({"A = 5", "msg \"t\" \"\" \"\" \"\" \"Ok\" A"});
  EXPECT_EQ(var('A'), 0);
  // A plain number stands where the variable belongs: the answer is dropped and the program runs
  // on, as B shows.
  run({"msg \"t\" \"\" \"\" \"\" \"Ok\" 1", "B = 1"});
  EXPECT_EQ(var('B'), 1);
}

// ---- print ----

class ShellPrint : public SessionTest {};

TEST_F(ShellPrint, PromptAndStatusText) {
  run({"print \"Point\" 1 \":\""});
  EXPECT_EQ(toolkit_.prompt, "Point1:");
  run({"print status \"saved \" 3"});
  EXPECT_EQ(toolkit_.status, "saved 3");
  EXPECT_EQ(toolkit_.prompt, "Point1:");
  // Without any text each form clears its own line.
  run({"print status", "print"});
  EXPECT_EQ(toolkit_.status, "");
  EXPECT_EQ(toolkit_.prompt, "");
  EXPECT_TRUE(toolkit_.boxes.empty());
}

}  // namespace
}  // namespace vk::test
