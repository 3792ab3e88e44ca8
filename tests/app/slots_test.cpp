// Clicks on the script-built slots: which menu line each one runs, what keeps a line from running, the
// panel status, the popup's choice and the menus and panels held disabled through a run.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/models/slots.h"
#include "tests/slot_toolkit.h"

namespace vk::test {
namespace {

// Line n of the file sets A to n, so A tells which line ran.
std::string numberedMenu(int lines) {
  std::string out;
  // For n = 37 the line is "A = 37;stop". The number on the line equals its position in the file,
  // so an error in the numbering shows up as a wrong A.
  for (int n = 1; n <= lines; ++n) out += "A = " + std::to_string(n) + ";stop\r\n";
  return out;
}

class SlotClicks : public SlotSessionTest {
 protected:
  SlotClicks() {
    home_.write("PDMENU.VKM", numberedMenu(384));
    home_.write("ICONMENU.VKM", numberedMenu(168));
    home_.write("PNL.VKM", numberedMenu(95));
    for (IconButtonSlot& b : s().slots.icons) b.visible = true;
    for (auto& row : s().slots.panel.rows) {
      for (PanelControlSlot& c : row) c.visible = true;
    }
  }
  PanelControlSlot& panel(PanelKind kind, int row) {
    // Rows and kinds count from 1 and the arrays from 0, so the button in row 3 is rows[2][3].
    return s().slots.panel.rows[static_cast<size_t>(row - 1)][static_cast<size_t>(static_cast<int>(kind) - 1)];
  }
  // The line the click ran, 0 for none.
  int ran(const std::function<void()>& click) {
    // A and the shutdown request are cleared first, so that neither an earlier result nor a
    // request left by an earlier run can affect this click. 0 is free to mean "no line", as the
    // numbered lines start at 1.
    s().vars.letters[static_cast<size_t>(letterIndex("A"))] = 0;
    s().run.shutdown = -1;
    click();
    return static_cast<int>(var('A'));
  }
};

struct NumberingCase {
  const char* name;
  std::function<void(Session&)> click;
  // The expected line, or 0 when the slot does not exist and nothing may run.
  int line;
};

class SlotNumbering : public SlotClicks, public ::testing::WithParamInterface<NumberingCase> {};

TEST_P(SlotNumbering, RunsTheSlotsLine) {
  EXPECT_EQ(ran([&] { GetParam().click(s()); }), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Slots, SlotNumbering,
    ::testing::Values(
        NumberingCase{"FirstMenuItem", [](Session& s) { clickMenuItem(s, 1, 1); }, 1},
        NumberingCase{"Menu2Item5", [](Session& s) { clickMenuItem(s, 2, 5); }, 37},
        NumberingCase{"LastMenuItem", [](Session& s) { clickMenuItem(s, 12, 32); }, 384},
        NumberingCase{"RightIcon1", [](Session& s) { clickIconButton(s, 1); }, 1},
        NumberingCase{"RightIcon60", [](Session& s) { clickIconButton(s, 60); }, 60},
        NumberingCase{"LeftIcon1", [](Session& s) { clickIconButton(s, 61); }, 61},
        NumberingCase{"LeftIcon108", [](Session& s) { clickIconButton(s, 168); }, 168},
        NumberingCase{"Label3", [](Session& s) { clickPanelControl(s, PanelControl::Label, 3); }, 18},
        NumberingCase{"Edit3", [](Session& s) { clickPanelControl(s, PanelControl::Edit, 3); }, 34},
        NumberingCase{"Button3", [](Session& s) { clickPanelControl(s, PanelControl::Button, 3); }, 50},
        NumberingCase{"Check3", [](Session& s) { clickPanelControl(s, PanelControl::Check, 3); }, 66},
        NumberingCase{"Combo3", [](Session& s) { clickPanelControl(s, PanelControl::Combo, 3); }, 82},
        NumberingCase{"Button16", [](Session& s) { clickPanelControl(s, PanelControl::Button, 16); }, 63},
        NumberingCase{"Combo16", [](Session& s) { clickPanelControl(s, PanelControl::Combo, 16); }, 95},
        NumberingCase{"MenuOutOfRange", [](Session& s) { clickMenuItem(s, 13, 1); }, 0},
        NumberingCase{"ItemOutOfRange", [](Session& s) { clickMenuItem(s, 1, 33); }, 0},
        NumberingCase{"IconOutOfRange", [](Session& s) { clickIconButton(s, 169); }, 0},
        NumberingCase{"RowOutOfRange", [](Session& s) { clickPanelControl(s, PanelControl::Button, 17); }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// What no user could click runs nothing.
struct UnreachableCase {
  const char* name;
  std::function<void(Session&)> hide;
  std::function<void(Session&)> click;
};

class UnreachableSlot : public SlotClicks, public ::testing::WithParamInterface<UnreachableCase> {};

TEST_P(UnreachableSlot, RunsNothing) {
  // Without this first click, a case that could not run in the first place would pass for the
  // wrong reason.
  EXPECT_NE(ran([&] { GetParam().click(s()); }), 0);  // reachable, it runs
  GetParam().hide(s());
  EXPECT_EQ(ran([&] { GetParam().click(s()); }), 0);
}

// The four clicks shared by the cases below. In array terms they are menus[1].items[4], icons[60],
// icons[0] and rows[2][3], which is what the hide functions must address.
void menuItem(Session& s) { clickMenuItem(s, 2, 5); }
void leftIcon(Session& s) { clickIconButton(s, 61); }
void rightIcon(Session& s) { clickIconButton(s, 1); }
void panelButton(Session& s) { clickPanelControl(s, PanelControl::Button, 3); }

INSTANTIATE_TEST_SUITE_P(
    Slots, UnreachableSlot,
    ::testing::Values(
        UnreachableCase{"HiddenItem", [](Session& s) { s.slots.menus[1].items[4].visible = false; }, menuItem},
        UnreachableCase{"DisabledItem", [](Session& s) { s.slots.menus[1].items[4].enabled = false; }, menuItem},
        UnreachableCase{"HiddenMenu", [](Session& s) { s.slots.menus[1].visible = false; }, menuItem},
        UnreachableCase{"MenusHidden", [](Session& s) { s.shell.menusVisible = false; }, menuItem},
        UnreachableCase{"MenusDisabled", [](Session& s) { s.slots.interfaceEnabled = false; }, menuItem},
        UnreachableCase{"HiddenIcon", [](Session& s) { s.slots.icons[60].visible = false; }, leftIcon},
        UnreachableCase{"LeftPanelHidden", [](Session& s) { s.shell.leftPanelVisible = false; }, leftIcon},
        UnreachableCase{"RightPanelHidden", [](Session& s) { s.shell.rightPanelVisible = false; }, rightIcon},
        UnreachableCase{"IconsDisabled", [](Session& s) { s.slots.interfaceEnabled = false; }, rightIcon},
        UnreachableCase{"HiddenButton", [](Session& s) { s.slots.panel.rows[2][3].visible = false; }, panelButton},
        UnreachableCase{"DisabledButton", [](Session& s) { s.slots.panel.rows[2][3].enabled = false; }, panelButton}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SlotClicks, FixedTools56To64AreDisabledWithTheMenus) {
  std::string enabled, disabled;
  // The list goes around both edges of the group 56..64 and one past either end of the valid range
  // 1..80. Tools 0 and 81 are refused in both states, which gives the 0 at both ends of the texts.
  for (int tool : {0, 1, 55, 56, 60, 64, 65, 80, 81}) {
    s().slots.interfaceEnabled = true;
    enabled += fixedToolClickable(s(), tool) ? '1' : '0';
    s().slots.interfaceEnabled = false;
    disabled += fixedToolClickable(s(), tool) ? '1' : '0';
  }
  EXPECT_EQ(enabled, "011111110");
  EXPECT_EQ(disabled, "011000110");
  // Tool 1 is tools[0]. It was still clickable with the menus disabled, so the refusal below comes
  // from its being hidden.
  s().slots.tools[0].visible = false;
  EXPECT_FALSE(fixedToolClickable(s(), 1));
}

TEST_F(SlotClicks, ThePanelStaysUsableWhileTheMenusAreDisabled) {
  s().slots.interfaceEnabled = false;
  EXPECT_EQ(ran([&] { clickPanelControl(s(), PanelControl::Check, 3); }), 66);
}

// Lines that run nothing: the click leaves the program and the repeatable last operation alone.
struct SilentLineCase {
  const char* name;
  std::string file;  // PDMENU.VKM's content; null-free text or damaged bytes
};

class SilentMenuLine : public SlotClicks, public ::testing::WithParamInterface<SilentLineCase> {};

TEST_P(SilentMenuLine, RunsNothingAndIsNotRepeatable) {
  home_.write("PDMENU.VKM", GetParam().file);
  // Values that no run would leave behind, so any change to them shows that the silent line was
  // treated as an operation.
  s().shell.lastCommandText = "earlier";
  s().shell.lastActionKind = 'x';
  EXPECT_EQ(ran([&] { clickMenuItem(s(), 1, 3); }), 0);
  EXPECT_FALSE(s().run.running);
  EXPECT_EQ(s().shell.lastCommandText, "earlier");
  EXPECT_EQ(s().shell.lastActionKind, 'x');
}

INSTANTIATE_TEST_SUITE_P(
    Slots, SilentMenuLine,
    ::testing::Values(SilentLineCase{"Slash", "A = 1\r\nA = 2\r\n/A = 3\r\nA = 4\r\n"},
                      SilentLineCase{"SlashAfterBlanks", "A = 1\r\nA = 2\r\n   /A = 3\r\n"},
                      SilentLineCase{"Empty", "A = 1\r\nA = 2\r\n\r\nA = 4\r\n"},
                      SilentLineCase{"OnlyBlanks", "A = 1\r\nA = 2\r\n \t \r\nA = 4\r\n"},
                      SilentLineCase{"BeyondTheEnd", "A = 1\r\nA = 2\r\n"},
                      SilentLineCase{"EmptyFile", ""},
                      // The scrambled form cut short after its marker and a few bytes of its header.
                      SilentLineCase{"Damaged", std::string("\x1a\x05" "ab", 4)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SlotClicks, AMissingMenuFileRunsNothing) {
  std::filesystem::remove(home_ / "PDMENU.VKM");
  EXPECT_EQ(ran([&] { clickMenuItem(s(), 2, 5); }), 0);
  // The result is false when no line ran, so a caller can tell a missing file from a run.
  EXPECT_FALSE(runMenuLine(s(), "PDMENU.VKM", 37));
}

TEST_F(SlotClicks, ARunLineBecomesTheRepeatableLastOperation) {
  EXPECT_TRUE(runMenuLine(s(), "PDMENU.VKM", 37));
  EXPECT_EQ(var('A'), 37);
  // The text is kept in its normalised form, not as it stands in the file, and the kind is marked
  // with a quote character.
  EXPECT_EQ(s().shell.lastCommandText, normaliseLine("A = 37;stop"));
  EXPECT_EQ(s().shell.lastActionKind, '"');
}

TEST_F(SlotClicks, LeftIconHidesTheLeftPanelFirstWhenAsked) {
  // The line reports whether the left panel was visible while it ran.
  home_.write("ICONMENU.VKM", numberedMenu(60) + "form get S L T W H V;stop\r\n");
  for (bool hide : {false, true}) {
    SCOPED_TRACE(hide);
    s().shell.leftPanelVisible = true;
    s().sv.setSw(Sw::HideLeftPanel, hide);
    // The toolkit's counter runs on through the test, so the difference is what counts: one change
    // when the panel is hidden and none otherwise.
    const int layoutChanges = toolkit_.layoutChanges;
    // Done here by hand because ran() reads A, which this line does not set.
    s().run.shutdown = -1;
    clickIconButton(s(), 61);
    // V is read by the line itself, so 0 shows that the panel was hidden before the line ran and
    // not after it.
    EXPECT_EQ(var('V'), hide ? 0 : 1);
    EXPECT_EQ(s().shell.leftPanelVisible, !hide);
    EXPECT_EQ(toolkit_.layoutChanges - layoutChanges, hide ? 1 : 0);
  }
  // The right panel's buttons never hide the left panel.
  s().shell.leftPanelVisible = true;
  // The hide switch is still on from the last round of the loop, so it is the button's side alone
  // that keeps the panel visible.
  EXPECT_EQ(ran([&] { clickIconButton(s(), 60); }), 60);
  EXPECT_TRUE(s().shell.leftPanelVisible);
}

TEST_F(SlotClicks, IconButtonsComeUpAgain) {
  // Buttons 5 and 71 have the indexes 4 and 70, one on either side. A button left down would look
  // pressed after its line has run.
  s().slots.icons[4].down = true;
  s().slots.icons[70].down = true;
  clickIconButton(s(), 5);
  clickIconButton(s(), 71);
  EXPECT_FALSE(s().slots.icons[4].down);
  EXPECT_FALSE(s().slots.icons[70].down);
}

TEST_F(SlotClicks, PanelButtonSetsTheStatusWhichIsReadOnce) {
  EXPECT_EQ(ran([&] { clickPanelControl(s(), PanelControl::Button, 3); }), 50);
  EXPECT_EQ(s().slots.panel.status, 3);
  run({"pnl status X", "pnl status Y"});
  EXPECT_EQ(var('X'), 3);
  EXPECT_EQ(var('Y'), 0);
  // Other controls leave it.
  clickPanelControl(s(), PanelControl::Button, 7);
  clickPanelControl(s(), PanelControl::Check, 2);
  // The check box in row 2 was clicked after the button in row 7, and the status still names the
  // button.
  EXPECT_EQ(s().slots.panel.status, 7);
}

// Clicks that arrive while a program runs: no line runs, with the menus disabled or not ("!"), but the
// panel button still tells the program that it was pressed.
TEST_F(SlotClicks, ClicksDuringARunRunNoLine) {
  for (const char* first : {"X = kbd", "!X = kbd"}) {
    SCOPED_TRACE(first);
    s().slots.panel.status = 0;
    bool running = false, enabled = false;
    // The hook is called while the program handles events at kbd, so these clicks arrive in the
    // middle of the run. Without "!" the menus are disabled then; with it they stay enabled, and
    // the clicks must be held back by the run itself.
    toolkit_.onProcessEvents = [&] {
      running = s().run.running;
      enabled = s().slots.interfaceEnabled;
      clickMenuItem(s(), 2, 5);
      clickIconButton(s(), 1);
      clickIconButton(s(), 61);
      clickPanelControl(s(), PanelControl::Check, 3);
      clickPanelControl(s(), PanelControl::Button, 3);
    };
    run({first, "pnl status B"});
    // The hook refers to variables of this round of the loop, so it is removed before they go out
    // of scope.
    toolkit_.onProcessEvents = nullptr;
    EXPECT_TRUE(running);
    EXPECT_EQ(enabled, first[0] == '!');
    EXPECT_EQ(var('A'), 0);
    // The button click ran no line, yet its row is there for the program's next statement to read.
    EXPECT_EQ(var('B'), 3);
    EXPECT_EQ(str(1), normaliseLine(first));  // the program was not replaced by a menu line
  }
}

TEST_F(SlotClicks, TheFrontEndHearsOnlyOfChangesOfTheEnabledState) {
  run({"A = 1"});
  // A normal run disables the interface at its start and enables it at its end, which makes two
  // requests. A program that begins with "!" makes none.
  EXPECT_EQ(toolkit_.interfaceRequests, (std::vector<bool>{false, true}));
  EXPECT_TRUE(s().slots.interfaceEnabled);
  toolkit_.interfaceRequests.clear();
  run({"!A = 1"});
  EXPECT_TRUE(toolkit_.interfaceRequests.empty());
  setInterfaceEnabled(s(), true);
  EXPECT_TRUE(toolkit_.interfaceRequests.empty());
  setInterfaceEnabled(s(), false);
  // The second call asks for the state already in force, so one request is recorded for both.
  setInterfaceEnabled(s(), false);
  EXPECT_EQ(toolkit_.interfaceRequests, (std::vector<bool>{false}));
  EXPECT_FALSE(s().slots.interfaceEnabled);
}

TEST_F(SlotClicks, CheckBoxChangesItsStateBeforeItsLineRuns) {
  // The 63 numbered lines put this one at 64, the line of the check box in row 1. K receives the
  // state as the line sees it, so it would lag one click behind if the state changed after the
  // run.
  home_.write("PNL.VKM", numberedMenu(63) + "pnl 5 1 get V E L T W H C K;stop\r\n");
  clickPanelControl(s(), PanelControl::Check, 1);
  EXPECT_TRUE(panel(PanelKind::Check, 1).checked);
  EXPECT_EQ(var('K'), 1);
  clickPanelControl(s(), PanelControl::Check, 1);
  EXPECT_FALSE(panel(PanelKind::Check, 1).checked);
  EXPECT_EQ(var('K'), 0);
}

TEST_F(SlotClicks, ComboChangesRunItsLine) {
  PanelControlSlot& combo = panel(PanelKind::Combo, 2);
  combo.entries = {"a", "b", "c"};
  EXPECT_EQ(ran([&] { choosePanelComboEntry(s(), 2, 1); }), 81);
  EXPECT_EQ(combo.selected, 1);
  EXPECT_EQ(combo.text, "b");
  // An index equal to the number of entries is already outside. The call runs nothing and leaves
  // the selection as it was.
  EXPECT_EQ(ran([&] { choosePanelComboEntry(s(), 2, 3); }), 0);  // no such entry
  EXPECT_EQ(combo.selected, 1);
  // A drop-down list takes no typed text; an editable one does, up to its length.
  EXPECT_EQ(ran([&] { setPanelText(s(), PanelControl::Combo, 2, "typed"); }), 0);
  EXPECT_EQ(combo.text, "b");
  // A length above 0 is what makes this combo box editable here. The typed text is cut to it, so
  // "typed" becomes "typ", and the line runs after the change.
  combo.maxLength = 3;
  EXPECT_EQ(ran([&] { setPanelText(s(), PanelControl::Combo, 2, "typed"); }), 81);
  EXPECT_EQ(combo.text, "typ");
  // An edit box runs its line on a click, not while text is typed.
  EXPECT_EQ(ran([&] { setPanelText(s(), PanelControl::Edit, 2, "text"); }), 0);
  EXPECT_EQ(panel(PanelKind::Edit, 2).text, "text");
}

struct PopupChoiceCase {
  const char* name;
  int item;
  bool closes;
  int chosen;
};

class PopupChoice : public SlotSessionTest, public ::testing::WithParamInterface<PopupChoiceCase> {};

TEST_P(PopupChoice, OnlyAShownEnabledItemOrNoneIsChosen) {
  PopupMenuSlots& p = s().slots.popup;
  p.shownCount = 4;
  // Items count from 1, so this disables item 3. The count of 4 shuts out item 5 even though
  // nothing disabled it.
  p.items[2].enabled = false;
  p.open = true;
  // Starts at -1, which no accepted choice can leave, so a refused choice can be told from a
  // dismissal, which stores 0.
  p.chosen = -1;
  choosePopupItem(s(), GetParam().item);
  EXPECT_EQ(p.open, !GetParam().closes);
  EXPECT_EQ(p.chosen, GetParam().chosen);
}

// A refused item leaves the popup open and waiting for another choice, while 0 closes it with
// nothing chosen.
INSTANTIATE_TEST_SUITE_P(Slots, PopupChoice,
                         ::testing::Values(PopupChoiceCase{"Shown", 2, true, 2},
                                           PopupChoiceCase{"LastShown", 4, true, 4},
                                           PopupChoiceCase{"Dismissed", 0, true, 0},
                                           PopupChoiceCase{"Disabled", 3, false, -1},
                                           PopupChoiceCase{"NotShown", 5, false, -1},
                                           PopupChoiceCase{"Negative", -1, false, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SlotSessionTest, APopupThatIsNotOpenTakesNoChoice) {
  s().slots.popup.shownCount = 4;
  choosePopupItem(s(), 2);
  // Item 2 would be valid in an open popup. Here chosen keeps its initial 0, so a late click
  // cannot leave a result behind.
  EXPECT_EQ(s().slots.popup.chosen, 0);
}

}  // namespace
}  // namespace vk::test
