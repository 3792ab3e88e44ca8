// The shell: VK.VKT, the switches, the script timer, the close query and the shutdown clean-up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/files.h"
#include "tests/session_fixture.h"

namespace vk::test {
namespace {

// Lines L1 .. Ln, each ended by the given line end.
std::string numberedLines(int n, const char* end = "\r\n") {
  std::string out;
  for (int i = 1; i <= n; ++i) out += "L" + std::to_string(i) + end;
  return out;
}

// Writes VK.VKT into the test's home directory, lets the shell read it, and looks at the two
// tables and the mismatch flag that result.
class ShellConfiguration : public SessionTest {
 protected:
  void read(const std::string& content) {
    home_.write("VK.VKT", content);
    readConfiguration(s());
  }
  // Line n of the file as the shell keeps it: a message for 1..175, a hint for 176..267.
  const std::string& line(int n) const {
    const MessageTable& m = session_->messages;
    return n <= MessageTable::kMessages ? m.texts[static_cast<size_t>(n - 1)]
                                        : m.hints[static_cast<size_t>(n - 1 - MessageTable::kMessages)];
  }
  // The flag is 0 when the file had the expected number of lines and 1 when it did not.
  int sv5() { return static_cast<int>(s().sv.get(5)); }
};

struct LineCountCase {
  const char* name;
  std::string content;
  int sv5;
  // May be empty, and then the case checks the flag alone.
  std::vector<std::pair<int, std::string>> lines;  // line number, text expected there
};

class ShellConfigurationLines : public ShellConfiguration,
                                public ::testing::WithParamInterface<LineCountCase> {};

TEST_P(ShellConfigurationLines, FillsTheTablesAndTellsWhetherTheFileMatched) {
  const LineCountCase& c = GetParam();
  read(c.content);
  EXPECT_EQ(sv5(), c.sv5);
  for (const auto& [n, text] : c.lines) EXPECT_EQ(line(n), text) << "line " << n;
}

INSTANTIATE_TEST_SUITE_P(
    Shell, ShellConfigurationLines,
    ::testing::Values(
        LineCountCase{"Empty", "", 1, {{1, "vkt1"}, {176, "vkt176"}, {267, "vkt267"}}},
        LineCountCase{"OneLineShort", numberedLines(266), 1, {{266, "L266"}, {267, "vkt267"}}},
        LineCountCase{"Exact", numberedLines(267), 0,
                      {{1, "L1"}, {175, "L175"}, {176, "L176"}, {187, "L187"}, {267, "L267"}}},
        LineCountCase{"ExactWithoutFinalLineEnd", numberedLines(267).substr(0, numberedLines(267).size() - 2), 0,
                      {{267, "L267"}}},
        LineCountCase{"ThreeEmptyLinesAfter", numberedLines(267) + "\r\n\r\n\r\n", 0, {{267, "L267"}}},
        LineCountCase{"NonEmptyLine268", numberedLines(267) + "extra\r\n", 1, {{267, "L267"}}},
        LineCountCase{"NonEmptyLineAfterEmptyOnes", numberedLines(267) + "\r\n\r\nx", 1, {}},
        LineCountCase{"BlankLine268IsNotEmpty", numberedLines(267) + " \r\n", 1, {}},
        LineCountCase{"LineFeedsOnly", numberedLines(267, "\n") + "\n", 0, {{1, "L1"}, {267, "L267"}}},
        LineCountCase{"EmptyLinesInsideCount", "\r\n\r\nthird\r\n", 1, {{1, ""}, {2, ""}, {3, "third"}, {4, "vkt4"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellConfiguration, MissingFileReadsAsEmpty) {
  // The stale text shows that reading fills the whole table anew: a missing file must not leave
  // messages from an earlier read in place.
  s().messages.texts[0] = "stale";
  readConfiguration(s());
  EXPECT_EQ(line(1), "vkt1");
  EXPECT_EQ(line(267), "vkt267");
  EXPECT_EQ(sv5(), 1);
}

TEST_F(ShellConfiguration, FileNameIsFoundWhateverItsLetterCase) {
  // On a case-sensitive file system this name differs from VK.VKT, so opening the fixed name
  // directly would miss it.
  home_.write("vk.vkt", "found\r\n");
  readConfiguration(s());
  EXPECT_EQ(line(1), "found");
}

struct LineTextCase {
  const char* name;
  std::string raw;
  std::string used;
};

class ShellConfigurationText : public ShellConfiguration, public ::testing::WithParamInterface<LineTextCase> {};

// Each case is line 1 of an otherwise complete file; line 2 shows that nothing of line 1 spilled over.
TEST_P(ShellConfigurationText, QuotesLineBreaksAndLength) {
  read(GetParam().raw + "\r\n" + numberedLines(267).substr(4));
  EXPECT_EQ(line(1), GetParam().used);
  EXPECT_EQ(line(2), "L2");
  EXPECT_EQ(sv5(), 0);
}

// A line is first cut to 255 bytes. Then one pair of outer quotes is removed, provided that both
// are still there and are two separate characters. Two percent signs become CR LF, taken from the
// left, so three of them give a line break and one percent sign. A quoted line of 1 + 253 + 1
// bytes just fits and loses its quotes, while a lone carriage return is ordinary text and does not
// end the line.
INSTANTIATE_TEST_SUITE_P(
    Shell, ShellConfigurationText,
    ::testing::Values(
        LineTextCase{"SingleQuoteStays", "\"", "\""},
        LineTextCase{"TwoQuotesGiveEmpty", "\"\"", ""},
        LineTextCase{"QuotesAndLineBreak", "\"a%%b\"", "a\r\nb"},
        LineTextCase{"QuotesKeepBlanks", "\"Colour: \"", "Colour: "},
        LineTextCase{"LineBreakUnquoted", "a%%b%%", "a\r\nb\r\n"},
        LineTextCase{"ThreePercentSigns", "%%%", "\r\n%"},
        LineTextCase{"OpeningQuoteOnly", "\"abc", "\"abc"},
        LineTextCase{"ClosingQuoteOnly", "abc\"", "abc\""},
        LineTextCase{"InnerQuoteStays", "\"a\"b\"", "a\"b"},
        LineTextCase{"CarriageReturnInsideStays", "a\rb", "a\rb"},
        LineTextCase{"Windows1250Bytes", "\x8a\x9a\xe8", "\x8a\x9a\xe8"},
        LineTextCase{"CutAt255", std::string(300, 'x'), std::string(255, 'x')},
        // The cut comes first, so the closing quote is gone and the opening one stays.
        LineTextCase{"CutBeforeQuotes", "\"" + std::string(300, 'x') + "\"", "\"" + std::string(254, 'x')},
        LineTextCase{"QuotedLineOfExactly255", "\"" + std::string(253, 'y') + "\"", std::string(253, 'y')}),
    [](const auto& info) { return std::string(info.param.name); });

// Line 1 runs on, most of it a hole: what is kept of it is cut as any long line. The lines after it are
// found while they start within the first 64 MiB; further on the file counts as ending, and short.
TEST_F(ShellConfiguration, ALongLineIsCutAndTheNextLinesFoundWithinTheBound) {
  const std::string path = home_ / "VK.VKT";
  const std::string rest = "\r\n" + numberedLines(267).substr(4);
  // The first offset is 32 MiB, inside the bound, and the second is 1 GiB, beyond it. The gap is a
  // hole that takes up little disk space and reads as zero bytes.
  for (const off_t far : {off_t{32} << 20, off_t{1} << 30}) {
    const bool within = far < (off_t{64} << 20);
    // Truncating matters in the second round: otherwise the lines written at 32 MiB would still be
    // there and would be found within the bound.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const bool made = ::write(fd, "Error", 5) == 5 &&
                      ::pwrite(fd, rest.data(), rest.size(), far) == static_cast<ssize_t>(rest.size());
    ::close(fd);
    // A file system or a size limit may refuse the far write; that says nothing about the shell,
    // so the test is skipped.
    if (!made) GTEST_SKIP() << "no sparse files here";
    readConfiguration(s());
    EXPECT_EQ(line(1), "Error" + std::string(250, '\0')) << far;
    EXPECT_EQ(line(2), within ? "L2" : "vkt2") << far;
    EXPECT_EQ(line(267), within ? "L267" : "vkt267") << far;
    EXPECT_EQ(sv5(), within ? 0 : 1) << far;
  }
}

TEST_F(ShellConfiguration, ADeviceReadsAsAMissingFile) {
  // /dev/zero has neither an end nor a line break, so reading it like a regular file would not
  // finish by itself. The result must be the filled-in texts and the flag, as with no file.
  ASSERT_EQ(::symlink("/dev/zero", (home_ / "VK.VKT").c_str()), 0);
  readConfiguration(s());
  EXPECT_EQ(line(1), "vkt1");
  EXPECT_EQ(sv5(), 1);
}

TEST_F(ShellConfiguration, MainWindowCreationReadsItAndMarksTheStart) {
  home_.write("VK.VKT", "Error\r\n");
  // Cleared first, so that what is checked below comes from the call and not from the state the
  // test started in.
  s().sv.setSw(Sw::MainWindowCreated, false);
  mainWindowCreated(s());
  EXPECT_EQ(line(1), "Error");
  EXPECT_EQ(s().sv.get(0), 1);
  EXPECT_TRUE(s().shell.started);
  EXPECT_EQ(toolkit_.caption, "Vektrina");
}

TEST_F(ShellConfiguration, ScriptsCannotWriteTheMismatchFlag) {
  read(numberedLines(10));
  // The program goes on after the attempt to write, and the flag still reads 1 because the file
  // had 10 lines in place of 267.
  run({"sv 5 0", "A = sv 5"});
  EXPECT_EQ(var('A'), 1);
}

// ---- Switches ----

class ShellSwitches : public SessionTest {
 protected:
  // The layout a set of switches leaves, as one comparable text.
  std::string layoutAfter(const std::vector<std::string>& args) {
    // A new session keeps the switches of one call from leaking into the next. The toolkit is
    // shared by all of them, which is why its geometry is set back here before the switches are
    // applied.
    Session fresh(toolkit_, system_);
    installShellHost(fresh);
    toolkit_.geometry = {10, 20, 800, 600};
    applySwitches(fresh, args);
    const ShellState& sh = fresh.shell;
    const platform::WindowGeometry& g = toolkit_.geometry;
    // The text starts with seven digits: overlay, border style, menus, top panel, right panel,
    // left panel and status bar. Then come the error switches, and last left, top and width x
    // height.
    return std::to_string(sh.overlay) + std::to_string(sh.borderStyle) + std::to_string(sh.menusVisible) +
           std::to_string(sh.topPanelVisible) + std::to_string(sh.rightPanelVisible) +
           std::to_string(sh.leftPanelVisible) + std::to_string(sh.statusBarVisible) + " " +
           std::to_string(sh.errorSwitches) + " " + std::to_string(g.left) + "," + std::to_string(g.top) + "," +
           std::to_string(g.width) + "x" + std::to_string(g.height);
  }
};

TEST_F(ShellSwitches, EachSwitchAlone) {
  // No overlay, border style 2, all five parts shown, no error switch and the geometry untouched.
  const std::string none = "0211111 0 10,20,800x600";
  EXPECT_EQ(layoutAfter({}), none);
  EXPECT_EQ(layoutAfter({"/bsNone"}), "0011111 0 10,20,800x600");
  EXPECT_EQ(layoutAfter({"/fBlank"}), "0200001 0 10,20,800x600");
  EXPECT_EQ(layoutAfter({"/HaltOnVKPError"}), "0211111 2 10,20,800x600");
  EXPECT_EQ(layoutAfter({"/StopOnVKPError"}), "0211111 1 10,20,800x600");
  // The error switches add up as bits: 1 for stop and 2 for halt give 3 together.
  EXPECT_EQ(layoutAfter({"/StopOnVKPError", "/HaltOnVKPError"}), "0211111 3 10,20,800x600");
  // The overlay covers the screen; the command line (24), the gap (3) and the status bar (20) lie below.
  EXPECT_EQ(layoutAfter({"/fOverlay"}), "1000001 0 0,0,1024x815");
}

TEST_F(ShellSwitches, OverlayGivesTheSameResultWhereverItStands) {
  const std::string alone = layoutAfter({"/fOverlay"});
  EXPECT_EQ(layoutAfter({"/fBlank", "/bsNone", "/fOverlay"}), alone);
  // The switch given twice must not add the 47 rows below the screen a second time, and the blank
  // and borderless switches have nothing left to change.
  EXPECT_EQ(layoutAfter({"/fOverlay", "/fBlank", "x", "/bsNone", "/fOverlay"}), alone);
}

TEST_F(ShellSwitches, OnlyExactTextsMatch) {
  const std::string none = layoutAfter({});
  // The comparison covers letter case, the leading slash and trailing blanks. A text that does not
  // match is passed over without any effect on the layout.
  EXPECT_EQ(layoutAfter({"/fblank", "/BSNONE", "fOverlay", "/fOverlay ", "-fBlank", "/haltonvkperror", ""}), none);
}

// ---- Script timer ----

class ShellTimer : public SessionTest {
 protected:
  // The interval last requested for the script timer, in milliseconds; 0 means that it is off.
  int scriptTimer() const { return toolkit_.timerMs[0]; }
};

TEST_F(ShellTimer, FirstPaintArmsItOnceAndTheFirstTickRunsTheStartUpScript) {
  home_.write("VK.VKP", "V = V + 1\r\nstop\r\n");
  home_.write("TIMER.VKP", "T = T + 1\r\nstop\r\n");
  onPaint(s());
  EXPECT_EQ(scriptTimer(), 1);
  // Zeroed by hand, so that a second arming by a later paint would show up as 1.
  toolkit_.timerMs[0] = 0;
  onPaint(s());
  EXPECT_EQ(scriptTimer(), 0);  // later paints leave the timer alone
  // The test calls the tick itself. This one belongs to VK.VKP, so V is counted and T is not.
  onScriptTimer(s());
  EXPECT_EQ(var('V'), 1);
  EXPECT_EQ(var('T'), 0);
  EXPECT_FALSE(s().shell.startupPending);
  EXPECT_EQ(scriptTimer(), 0);  // stays off until a program sets 394
  onPaint(s());
  EXPECT_EQ(scriptTimer(), 0);
}

TEST_F(ShellTimer, LaterTicksRunTimerScriptOnlyWhenIdle) {
  // The start-up script turns the timer on itself by setting 394; without that no timer script
  // would follow.
  home_.write("VK.VKP", "sv 394 250\r\nstop\r\n");
  home_.write("TIMER.VKP", "T = T + 1\r\nif T == 2;sv 394 0\r\nstop\r\n");
  onScriptTimer(s());
  EXPECT_EQ(scriptTimer(), 250);
  onScriptTimer(s());
  EXPECT_EQ(var('T'), 1);
  // A tick during a run is dropped, not kept for later: T stays 1 here, and the next idle tick
  // makes it 2. At 2 the script sets 394 to 0 and so stops its own timer.
  s().run.running = true;
  onScriptTimer(s());
  EXPECT_EQ(var('T'), 1);
  s().run.running = false;
  onScriptTimer(s());
  EXPECT_EQ(var('T'), 2);
  EXPECT_EQ(scriptTimer(), 0);
}

TEST_F(ShellTimer, MissingStartUpScriptGoesIdleQuietly) {
  home_.write("TIMER.VKP", "T = 1\r\nstop\r\n");
  onPaint(s());
  onScriptTimer(s());
  EXPECT_TRUE(toolkit_.boxes.empty());
  EXPECT_EQ(var('T'), 0);  // the first tick is VK.VKP's even when there is none
  EXPECT_EQ(scriptTimer(), 0);
  EXPECT_FALSE(s().run.running);
}

TEST_F(ShellTimer, NegativeIntervalStopsTheTimer) {
  run({"sv 394 40"});
  EXPECT_EQ(scriptTimer(), 40);
  run({"sv 394 -5"});
  // Whether the negative value is passed on or replaced by 0 is left open; a value above 0 would
  // keep the timer going.
  EXPECT_LE(scriptTimer(), 0);
}

TEST_F(ShellTimer, RunScriptFileRefusesWhileAProgramRuns) {
  home_.write("X.VKP", "X = 1\r\nstop\r\n");
  s().run.running = true;
  // The running check refuses the call even though X.VKP exists. The second call fails for lack of
  // a file. Names are given without the extension.
  EXPECT_FALSE(runScriptFile(s(), "X"));
  s().run.running = false;
  EXPECT_FALSE(runScriptFile(s(), "NONE"));
  EXPECT_TRUE(runScriptFile(s(), "X"));
  EXPECT_EQ(var('X'), 1);
}

// ---- Close query ----

class ShellClose : public SessionTest {
 protected:
  // Indexes 132 to 134 are messages 133 to 135: the question during a run, the save question and
  // the last confirmation. The shell is marked as started because unsaved changes are not asked
  // about before that. The sound switch is turned on so that a test can see whether closing turned
  // it off.
  ShellClose() {
    s().shell.started = true;
    s().messages.texts[132] = "Running. Quit?";
    s().messages.texts[133] = "Save?";
    s().messages.texts[134] = "Quit?";
    s().sv.setSw(Sw::Sounds, true);
  }
  bool close(std::deque<int> answers) {
    // Answers are used up in the order of the boxes. 1 is yes and 2 is no; 0 and 3 keep the window
    // open. In these tests an empty list lets the last confirmation pass as a yes. Old boxes are
    // cleared so that asked() reports this query alone.
    toolkit_.answers = std::move(answers);
    toolkit_.boxes.clear();
    return closeQuery(s());
  }
  // The boxes shown, each as its text and default button.
  std::vector<std::string> asked() const {
    std::vector<std::string> out;
    for (const auto& b : toolkit_.boxes) {
      // Checked here, so a box of another kind fails any test that looks at the questions.
      EXPECT_EQ(b.kind, platform::BoxKind::Confirmation);
      out.push_back(b.text + " " + std::to_string(b.defaultButton));
    }
    return out;
  }
  using Texts = std::vector<std::string>;
};

TEST_F(ShellClose, IdleWithoutChangesConfirmsAndCloses) {
  // A position set by a script must not decide where the closing question appears, so both values
  // start away from -1.
  s().sv.setI(Int::BoxLeft, 200);
  s().sv.setI(Int::BoxTop, 100);
  EXPECT_TRUE(close({}));
  EXPECT_EQ(asked(), Texts{"Quit? 1"});
  EXPECT_EQ(toolkit_.boxes[0].caption, "Vektrina");
  EXPECT_EQ(toolkit_.boxes[0].buttonCount, 3);
  EXPECT_EQ(s().sv.get(384), -1);  // centred on the screen
  EXPECT_EQ(s().sv.get(385), -1);
  // 35 is the sound switch: it goes off once the close is accepted and stays on when the user
  // refuses.
  EXPECT_EQ(s().sv.get(35), 0);
  EXPECT_FALSE(toolkit_.quit);  // the window closes; the front end ends the loop
}

TEST_F(ShellClose, ConfirmationsCarryTheWindowCaption) {
  run({"form \"Plan\" \" 2\""});
  close({});
  EXPECT_EQ(toolkit_.boxes.at(0).caption, "Plan 2");
}

TEST_F(ShellClose, AnythingButYesToTheLastConfirmationKeepsTheWindow) {
  for (int answer : {0, 2, 3}) {
    EXPECT_FALSE(close({answer})) << answer;
    EXPECT_EQ(asked(), Texts{"Quit? 1"});
    EXPECT_EQ(s().sv.get(35), 1);
  }
}

TEST_F(ShellClose, FailedSaveAsksAgainUntilTheUserGoesOnWithoutSaving) {
  s().sv.setSw(Sw::DrawingModified, true);
  // A directory sits where the save wants to write its temporary file. The first answer tries to
  // save and fails, the second goes on without saving, and the third confirms the close.
  std::filesystem::create_directory(home_ / "NONAME.VKD.~vk");  // the save cannot write
  EXPECT_TRUE(close({1, 2, 1}));
  EXPECT_EQ(asked(), (Texts{"Save? 1", "Save? 1", "Quit? 1"}));
  EXPECT_FALSE(fileExists(home_ / "NONAME.VKD"));
}

TEST_F(ShellClose, ASuccessfulSaveClosesWithoutTheLastQuestion) {
  s().sv.setSw(Sw::DrawingModified, true);
  EXPECT_TRUE(close({1}));
  // The yes to saving already counts as the wish to close, so the last confirmation is left out.
  EXPECT_EQ(asked(), Texts{"Save? 1"});
  EXPECT_TRUE(fileExists(home_ / "NONAME.VKD"));
}

TEST_F(ShellClose, EndSavesTheDrawingUnderItsNameFirst) {
  // The first save gives the drawing its name, and the second line changes it again. "end" then
  // saves under that name, so the new file holds two lines and the backup one, which is why the
  // new file must be larger.
  run({"line 0 0 10 10", "save \"\" \"plan\"", "line 0 0 5 5", "end"});
  EXPECT_TRUE(toolkit_.quit);
  EXPECT_TRUE(fileExists(home_ / "plan.VKD~"));  // the second save rotated the first
  EXPECT_GT(slurp(home_ / "plan.VKD").size(), slurp(home_ / "plan.VKD~").size());
}

TEST_F(ShellClose, CancellingTheSaveQuestionKeepsTheWindow) {
  s().sv.setSw(Sw::DrawingModified, true);
  for (int answer : {0, 3}) {
    EXPECT_FALSE(close({answer})) << answer;
    EXPECT_EQ(asked(), Texts{"Save? 1"});
    EXPECT_EQ(s().sv.get(35), 1);
  }
}

TEST_F(ShellClose, UnsavedChangesAreAskedAboutOnlyOnceStarted) {
  s().sv.setSw(Sw::DrawingModified, true);
  // Before the start is complete the modified switch is ignored, and the query goes straight to
  // the last confirmation.
  s().shell.started = false;
  EXPECT_TRUE(close({}));
  EXPECT_EQ(asked(), Texts{"Quit? 1"});
}

TEST_F(ShellClose, DecliningWhileAProgramRunsLeavesEverythingAsItWas) {
  s().run.running = true;
  EXPECT_FALSE(close({2}));
  // During a run the default button is 2, so pressing Enter without reading does not stop the
  // program. -1 in shutdown means that no close has been requested.
  EXPECT_EQ(asked(), Texts{"Running. Quit? 2"});
  EXPECT_EQ(s().run.shutdown, -1);
  EXPECT_EQ(s().sv.get(35), 1);
  EXPECT_TRUE(s().run.running);
  EXPECT_FALSE(toolkit_.quit);
}

TEST_F(ShellClose, ConfirmingWhileAProgramRunsRequestsTheClose) {
  home_.write("HALT.VKP", "H = 1\r\nstop\r\n");
  s().run.running = true;
  // False although the user agreed twice: the window has to stay until the running program stops.
  // The wish is recorded in shutdown, and the sound switch is already off.
  EXPECT_FALSE(close({1, 1}));
  EXPECT_EQ(asked(), (Texts{"Running. Quit? 2", "Quit? 1"}));
  EXPECT_EQ(s().run.shutdown, 1);
  EXPECT_EQ(var('H'), 0);  // HALT.VKP waits for the running program's next statement
  EXPECT_EQ(s().sv.get(35), 0);
}

TEST_F(ShellClose, HaltScriptRunsAndEndsTheApplication) {
  home_.write("HALT.VKP", "H = sv 43\r\nmsg info \"bye\"\r\nstop\r\n");
  s().sv.setSw(Sw::StepMode, true);
  // False again, but for another reason: HALT.VKP ran inside the query and ended the application
  // through the toolkit, so the window must not be closed a second time by the caller.
  EXPECT_FALSE(close({1}));
  EXPECT_EQ(var('H'), 0);  // step mode is off for it
  EXPECT_EQ(toolkit_.lines().back(), "[info] bye");
  EXPECT_TRUE(toolkit_.quit);
  EXPECT_EQ(toolkit_.exitCode, 0);
  EXPECT_FALSE(s().run.running);
}

TEST_F(ShellClose, HaltScriptEndingInAnErrorStillEndsTheApplication) {
  home_.write("HALT.VKP", "bogus\r\n");
  EXPECT_FALSE(close({1}));
  // The error is shown like that of any program, but it must not leave the application open after
  // the user confirmed.
  EXPECT_EQ(toolkit_.lines().back(), "[err] Unknown command bogus\r\non VKP line 1:1");
  EXPECT_TRUE(toolkit_.quit);
}

TEST_F(ShellClose, EmptyMessagesCloseWithoutAsking) {
  // An empty message text shows no box and counts as consent, so the window closes even with a
  // modified drawing.
  s().messages.texts[134] = "";
  s().sv.setSw(Sw::DrawingModified, true);
  s().messages.texts[133] = "";
  EXPECT_TRUE(close({}));
  EXPECT_TRUE(toolkit_.boxes.empty());
}

TEST_F(ShellClose, EveryConfirmationSilencesTheSound) {
  s().run.running = true;
  close({2});
  EXPECT_EQ(toolkit_.sounds, Texts{"stop"});
}

// The sound switch: switching it off silences a sound that plays; switching it on plays nothing.
TEST_F(ShellClose, SoundSwitchOffSilencesTheSound) {
  s().sv.set(35, 1);
  EXPECT_TRUE(toolkit_.sounds.empty());
  s().sv.set(35, 0);
  EXPECT_EQ(toolkit_.sounds, Texts{"stop"});
}

// With the beep switch on, an error box beeps the exclamation and a confirmation the question; the
// other boxes, empty texts (no box) and the switch off never beep.
struct BeepCase {
  const char* name;
  bool beepSwitch;
  // A plain function pointer, so the lambdas in the cases cannot capture anything and get the
  // session as their argument.
  void (*show)(Session&);
  std::vector<std::string> sounds;
};

class ShellBeep : public SessionTest, public ::testing::WithParamInterface<BeepCase> {};

TEST_P(ShellBeep, FollowsTheBoxKindAndTheSwitch) {
  s().sv.setSw(Sw::BeepBeforeMessages, GetParam().beepSwitch);
  GetParam().show(s());
  EXPECT_EQ(toolkit_.sounds, GetParam().sounds);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, ShellBeep,
    ::testing::Values(
        BeepCase{"Error", true, [](Session& s) { showErrorBox(s, "e"); }, {"beep exclamation"}},
        BeepCase{"Confirmation", true, [](Session& s) { askConfirmation(s, "c", "q", 1); }, {"beep question"}},
        BeepCase{"Info", true, [](Session& s) { showInfoBox(s, "i"); }, {}},
        BeepCase{"Question", true, [](Session& s) { askQuestion(s, "q"); }, {}},
        BeepCase{"EmptyError", true, [](Session& s) { showErrorBox(s, ""); }, {}},
        BeepCase{"EmptyConfirmation", true, [](Session& s) { askConfirmation(s, "c", "", 1); }, {}},
        BeepCase{"ErrorSwitchOff", false, [](Session& s) { showErrorBox(s, "e"); }, {}},
        BeepCase{"ConfirmationSwitchOff", false, [](Session& s) { askConfirmation(s, "c", "q", 1); }, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellClose, ShiftCtrlAltOutsideARunLeavesStepModeOff) {
  // The keys are held down while the box is shown and no program runs; they must not switch on
  // step mode, which sv 43 reports.
  toolkit_.chordDown = true;
  close({2});
  EXPECT_EQ(s().sv.get(43), 0);
}

// ---- Shutdown clean-up and ending ----

class ShellCleanup : public SessionTest {};

TEST_F(ShellCleanup, ClosesScriptFilesAndClearsTheLastResult) {
  const std::string path = home_ / "OUT.TXT";
  ASSERT_EQ(s().files.channels[1].create(path), kIoOk);
  s().files.channels[1].write("kept");
  ASSERT_EQ(s().files.bytes.create(home_ / "B.BIN"), kIoOk);
  // A leftover error code must not survive the clean-up, so sv 77 has to read 0 afterwards.
  s().setIoResult(103);
  shutdownCleanup(s());
  EXPECT_FALSE(s().files.channels[1].isOpen());
  EXPECT_FALSE(s().files.bytes.isOpen());
  EXPECT_EQ(s().sv.get(77), 0);
  // Reading the file back shows that closing the channel also brought the written text to the
  // disk.
  EXPECT_EQ(slurp(path), "kept");
}

TEST_F(ShellCleanup, ApplicationEndsOnceWithTheFirstExitCode) {
  endApplication(s(), 3);
  // The second call must change nothing: the code of whoever ended the application first is the
  // one reported.
  endApplication(s(), 0);
  EXPECT_TRUE(s().shell.ended);
  EXPECT_EQ(toolkit_.exitCode, 3);
  EXPECT_EQ(s().shell.exitCode, 3);
}

TEST_F(ShellCleanup, ExitNotificationNeedsExactlyFiveArguments) {
  // A reference into the session, so it shows the state after each run below.
  const ExitNotification& e = s().shell.exitNotification;
  // The word sendmsg and four numbers make the five arguments. The values are kept as unsigned
  // 32-bit numbers, so -1 becomes FFFFFFFF, and 49152 is hexadecimal C000.
  run({"msg sendmsg 4294967295 49152 7 -1"});
  EXPECT_TRUE(e.registered);
  EXPECT_EQ(e.window, 0xFFFFFFFFu);
  EXPECT_EQ(e.message, 49152u);
  EXPECT_EQ(e.wparam, 7u);
  EXPECT_EQ(e.lparam, 0xFFFFFFFFu);
  run({"msg sendmsg 1 2 3"});
  // A wrong number of arguments, too few or too many, withdraws an earlier registration and shows
  // no error box.
  EXPECT_FALSE(e.registered);
  run({"msg sendmsg 1 2 3 4"});
  EXPECT_TRUE(e.registered);
  run({"msg sendmsg 1 2 3 4 5"});
  EXPECT_FALSE(e.registered);
  EXPECT_TRUE(toolkit_.boxes.empty());
}

}  // namespace
}  // namespace vk::test
