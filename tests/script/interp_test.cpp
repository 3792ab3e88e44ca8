// Control flow, conditions, subroutines and the error report of the interpreter.
#include <gtest/gtest.h>

#include <utility>

#include "tests/recording_hosts.h"
#include "tests/session_fixture.h"

namespace vk::test {
namespace {

// Runs short programs through the interpreter and reads the result from the letter variables, the
// numbered text lines and the message boxes. Letters keep their values from one run to the next,
// so a test that runs several programs builds on what the earlier ones left. Conditions feeds a
// table of if lines through the same fixture. DataLines puts imported text into the program area
// and checks that it is not executed. FastForms, at the end, runs statements in two modes and
// compares the outcomes.
class Interp : public SessionTest {};

TEST_F(Interp, CommentsAndLabelsAreSkipped) {
  // A comment reaches to the end of its line, across semicolons, so neither X = 1 nor A = 2 runs.
  run({"/ a comment line;X = 1", "@start", "A = 1;/ rest ignored;A = 2", "B = 3"});
  EXPECT_EQ(var('X'), 0);
  EXPECT_EQ(var('A'), 1);
  EXPECT_EQ(var('B'), 3);
}

TEST_F(Interp, LabelsMatchWholeNamesOnly) {
  // The label @xy stands first and begins with @x, so a search by prefix would stop there with A
  // at 1.
  run({"jmp @x", "@xy;A = 1;stop", "@x;A = 2"});
  EXPECT_EQ(var('A'), 2);
}

TEST_F(Interp, SignedLabelsSearchFromTheCurrentLine) {
  // "-@l" searches downwards (towards line 1), "+@l" upwards.
  run({"@l;B += 1;if B == 2;stop", "A += 1", "jmp -@l"});
  EXPECT_EQ(var('A'), 1);
  EXPECT_EQ(var('B'), 2);
  run({"C = 0", "jmp +@m", "@m;C = 5"});
  EXPECT_EQ(var('C'), 5);
}

// Lines run from 1 to 999, so 1000 and 0 both lie outside. The second number in the message counts
// the statements on the line, which is why jmp 0 after A = 1 is reported at 1:2.
TEST_F(Interp, JumpErrors) {
  EXPECT_EQ(output({"jmp 1000"}), std::vector<std::string>{"[err] Jump out of VKP area\r\non VKP line 1:1"});
  EXPECT_EQ(output({"A = 1;jmp 0"}), std::vector<std::string>{"[err] Jump out of VKP area\r\non VKP line 1:2"});
  EXPECT_EQ(output({"jmp @nowhere"}),
            std::vector<std::string>{"[err] Jump to undeclared label @nowhere\r\non VKP line 1:1"});
}

TEST_F(Interp, JmprRepeatsLines) {
  run({"A = 0", "A = A + 1;if A < 10;jmpr 0", "B = 1;jmpr 2", "B = 2", "C = B"});
  EXPECT_EQ(var('A'), 10);
  EXPECT_EQ(var('C'), 1);
  run({"D = 0", "D = D + 1", "if D < 3;jmpr -1"});
  EXPECT_EQ(var('D'), 3);
}

// The values a and b go into A and B before the line runs, and expectX is what X must hold
// afterwards.
struct ConditionCase {
  const char* name;
  double a, b;
  const char* line;
  double expectX;
};

class Conditions : public Interp, public ::testing::WithParamInterface<ConditionCase> {};

TEST_P(Conditions, SetX) {
  const ConditionCase& c = GetParam();
  s().vars.letters[0] = c.a;
  s().vars.letters[1] = c.b;
  // X starts at 0, so a line that assigns nothing can be told from one that does.
  s().vars.letters[23] = 0;
  run({c.line});
  EXPECT_EQ(var('X'), c.expectX) << c.line;
}

// An else belongs to the nearest if, also when that if is skipped: in NestedIfSkipsItsElse the
// first else goes with the inner if, and the outer one sets X to 3. A false condition without an
// else skips the whole rest of the line, not just the next statement, so RestOfLineAfterFalse
// leaves X at 0.
INSTANTIATE_TEST_SUITE_P(
    Interp, Conditions,
    ::testing::Values(
        ConditionCase{"AndBothTrue", 1, 2, "if A == 1 and B == 2;X = 1;else;X = 2", 1},
        ConditionCase{"AndSecondFalse", 1, 3, "if A == 1 and B == 2;X = 1;else;X = 2", 2},
        ConditionCase{"AndFirstFalse", 0, 2, "if A == 1 and B == 2;X = 1;else;X = 2", 2},
        ConditionCase{"OrFirstTrue", 1, 0, "if A == 1 or B == 2;X = 1;else;X = 2", 1},
        ConditionCase{"OrSecondTrue", 0, 2, "if A == 1 or B == 2;X = 1;else;X = 2", 1},
        ConditionCase{"OrNone", 0, 0, "if A == 1 or B == 2;X = 1;else;X = 2", 2},
        ConditionCase{"InFirst", 1, 0, "if A in 1 2 3;X = 1", 1},
        ConditionCase{"InLast", 3, 0, "if A in 1 2 3;X = 1", 1},
        ConditionCase{"InNone", 4, 0, "if A in 1 2 3;X = 1;else;X = 7", 7},
        ConditionCase{"NotEqual", 1, 2, "if A != B;X = 1", 1},
        ConditionCase{"LessEqual", 2, 2, "if A <= B;X = 1", 1},
        ConditionCase{"Greater", 2, 2, "if A > B;X = 1;else;X = 3", 3},
        ConditionCase{"ElseRunsInlineStatement", 0, 0, "if A == 1;X = 1;else X = 4", 4},
        ConditionCase{"NestedIfSkipsItsElse", 0, 0, "if A == 1;if B == 0;X = 1;else;X = 2;else;X = 3", 3},
        ConditionCase{"TrueSkipsElsePart", 1, 0, "if A == 1;X = 5;else;X = 6", 5},
        ConditionCase{"RestOfLineAfterFalse", 0, 0, "if A == 1;X = 5;X = 6", 0}),
    [](const auto& info) { return info.param.name; });

TEST_F(Interp, TextComparisons) {
  s().program.set(500, "abc");
  // The iq test looks for a whole item in a list separated by commas. "bc" is an item of
  // "ab,bc,cd", but "b" merely occurs inside the items of "ab,bc", so W stays 0.
  run({"if 500$ == \"abc\";X = 1", "if \"b\" > 500$;Y = 1", "if \"bc\" iq \"ab,bc,cd\";Z = 1",
       "if \"b\" iq \"ab,bc\";W = 1"});
  EXPECT_EQ(var('X'), 1);
  EXPECT_EQ(var('Y'), 1);
  EXPECT_EQ(var('Z'), 1);
  EXPECT_EQ(var('W'), 0);
}

TEST_F(Interp, ConditionErrors) {
  EXPECT_EQ(output({"if A =="}), std::vector<std::string>{"[err] Invalid condition\r\non VKP line 1:1"});
  // A single = does not count as a comparison.
  EXPECT_EQ(output({"if A = 1"}), std::vector<std::string>{"[err] Invalid condition\r\non VKP line 1:1"});
  EXPECT_EQ(output({"A = 1;else"}), std::vector<std::string>{"[err] else without if\r\non VKP line 1:2"});
}

TEST_F(Interp, ElseIsCountedInTheStatementNumber) {
  // Skipped statements are counted too: the if is 1, the two assignments are 2 and 3, else is 4
  // and jmp is 5.
  EXPECT_EQ(output({"if 1 == 2;A = 1;B = 2;else;jmp 0"}),
            std::vector<std::string>{"[err] Jump out of VKP area\r\non VKP line 1:5"});
}

TEST_F(Interp, OnJumpsByValue) {
  for (int k : {1, 2, 3}) {
    s().vars.letters[10] = k;  // K
    s().vars.letters[23] = 0;
    run({"on K 1 @a 2 @b;X = 9", "stop", "@a;X = 1;stop", "@b;X = 2"});
    EXPECT_EQ(var('X'), k == 1 ? 1 : k == 2 ? 2 : 0) << k;
  }
  run({"on 2 2 2", "X = 7;stop", "X = 8"});
  EXPECT_EQ(var('X'), 8);  // a numeric target is relative to the current line
}

TEST_F(Interp, CallRestoresLowercaseVariablesJsrDoesNot) {
  run({"a = 1;A = 1;call @sub;B = 99", "b = a", "jsr @sub", "c = a;stop", "@sub;a = 5;A = 5;ret"});
  EXPECT_EQ(var('b'), 1);
  EXPECT_EQ(var('c'), 5);
  EXPECT_EQ(var('A'), 5);
  EXPECT_EQ(var('B'), 0);  // statements after a call on its line are not run after ret
}

TEST_F(Interp, CallDepthIsLimitedTo16) {
  auto out = output({"@r;N = N + 1;jsr @r"});
  // Sixteen nested jsr succeed. The seventeenth pass still adds 1 to N before its own jsr fails,
  // and since the label counts as a statement, that jsr is number 3.
  EXPECT_EQ(var('N'), 17);
  EXPECT_EQ(out, std::vector<std::string>{"[err] Too many nested call/jsr\r\non VKP line 1:3"});
}

TEST_F(Interp, RetWithoutCall) {
  EXPECT_EQ(output({"ret"}), std::vector<std::string>{"[err] ret without call/jsr\r\non VKP line 1:1"});
}

TEST_F(Interp, RunningPastTheEndOfTheArea) {
  s().program.set(999, "A = 1");
  auto out = output({"jmp 999"});
  EXPECT_EQ(out, std::vector<std::string>{"[err] End of VKP area\r\non VKP line 999:1"});
  // Reads 1 after a run that ended with an error; DataLinePaths checks the same.
  EXPECT_EQ(s().sv.get(37), 1);
}

TEST_F(Interp, UnknownCommandAndFunction) {
  EXPECT_EQ(output({"frobnicate 1 2"}), std::vector<std::string>{"[err] Unknown command frobnicate\r\non VKP line 1:1"});
  EXPECT_EQ(output({"X = frob 1"}), std::vector<std::string>{"[err] Unknown function frob\r\non VKP line 1:1"});
}

TEST_F(Interp, ErrorEndsTheRunAfterTheStatement) {
  run({"A = 1;B = 1 / 0;C = 1", "D = 1"});
  EXPECT_EQ(var('A'), 1);
  EXPECT_EQ(var('C'), 0);
  EXPECT_EQ(var('D'), 0);
  EXPECT_FALSE(s().run.running);
}

TEST_F(Interp, StopOnErrorSwitchIsSilent) {
  // With the value 1 the error shows no box and the application goes on; with 2, in the next test,
  // there is no box either but the application ends.
  s().shell.errorSwitches = 1;
  EXPECT_TRUE(output({"bogus"}).empty());
  EXPECT_FALSE(toolkit_.quit);
}

TEST_F(Interp, HaltOnErrorSwitchEndsTheApplication) {
  s().shell.errorSwitches = 2;
  EXPECT_TRUE(output({"bogus", "A = 1"}).empty());
  EXPECT_TRUE(toolkit_.quit);
  EXPECT_EQ(toolkit_.exitCode, kExitHaltedOnError);
  EXPECT_EQ(var('A'), 0);
}

TEST_F(Interp, UcswaitRunsAfterEveryRunButNotAfterItself) {
  // W counts how often this file ran. It grows by exactly one after a run, also after a failed
  // one, which would not hold if the file were followed by itself. The run ended by stop null
  // leaves W unchanged.
  home_.write("UCSWAIT.VKP", "W = W + 1\r\n");
  run({"A = 1"});
  EXPECT_EQ(var('W'), 1);
  run({"bogus"});
  EXPECT_EQ(var('W'), 2);
  run({"stop null"});
  EXPECT_EQ(var('W'), 2);
  run({"A = 2"});
  EXPECT_EQ(var('W'), 3);
}

TEST_F(Interp, StopPutsItsTextIntoTheCommandLine) {
  // The arguments are joined without a space, text and number alike.
  run({"stop \"ab\" 5"});
  EXPECT_EQ(toolkit_.commandText, "ab5");
}

TEST_F(Interp, QuitEndsTheApplication) {
  run({"quit"});
  EXPECT_TRUE(toolkit_.quit);
  EXPECT_EQ(toolkit_.exitCode, 0);
}

// What a run asks of its host, in order, with the shell replaced by a recording host.
TEST_F(Interp, ARunCallsItsHost) {
  struct Case {
    const char* name;
    uint8_t errorSwitches;
    std::vector<std::string> program;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"plain", 0, {"A = 1"}, {"idle"}},
      {"null", 0, {"null"}, {"cancel", "idle"}},
      {"end", 0, {"end"}, {"save", "end 0"}},
      {"quit", 0, {"quit"}, {"end 0"}},
      // The recording host does not end the application: the run then ends as a failed one does.
      {"error, halt switch", 2, {"bogus", "A = 1"}, {"end 3", "cancel", "idle"}},
      {"script write", 0, {"sv 394 50"}, {"sysvar 394", "idle"}},
  };
  for (const Case& c : cases) {
    RecordingInterpreterHost host;
    // The old host is kept so that it can be put back. That has to happen before the end of this
    // pass, when the local host is destroyed and the session would be left with a dangling
    // pointer.
    InterpreterHost* const shell = std::exchange(s().host, &host);
    s().shell.errorSwitches = c.errorSwitches;
    run(c.program);
    s().host = shell;
    EXPECT_EQ(host.calls, c.want) << c.name;
  }
}

TEST_F(Interp, AnErrorBoxNamesTheLine) {
  RecordingInterpreterHost host;
  InterpreterHost* const shell = std::exchange(s().host, &host);
  run({"A = 1", "bogus"});
  // Put back before the ASSERT, which would leave the test at once and skip it.
  s().host = shell;
  // The checks below index three calls, so a shorter record must end the test here.
  ASSERT_EQ(host.calls.size(), 3u);
  EXPECT_TRUE(host.calls[0].starts_with("error ")) << host.calls[0];
  EXPECT_TRUE(host.calls[0].ends_with("\r\non VKP line 2:1")) << host.calls[0];
  EXPECT_EQ(host.calls[1], "cancel");
  EXPECT_EQ(host.calls[2], "idle");
}

TEST_F(Interp, NoStatementRunsAfterEventsEndedTheApplication) {
  double atEnd = -1;
  // The loop in the program has no end of its own; this callback ends it. At the first call it
  // notes A and ends the application, and -1 marks that this has not happened yet, as A does not
  // go below 0. If A still equals the noted value afterwards, no further pass has added to it.
  toolkit_.onProcessEvents = [&] {
    if (atEnd >= 0) return;
    atEnd = var('A');
    endApplication(s(), 0);
  };
  run({"@l;A = A + 1;B = A;jmp @l"});
  EXPECT_GE(atEnd, 1);
  EXPECT_EQ(var('A'), atEnd);
  EXPECT_FALSE(s().run.running);
}

TEST_F(Interp, CloseRequestSwitchesToHalt) {
  home_.write("HALT.VKP", "H = 1\r\n");
  s().run.shutdown = 1;
  s().program.set(1, "A = 1");
  interpreter(s()).run(s());
  EXPECT_EQ(var('A'), 0);
  EXPECT_EQ(var('H'), 1);
  EXPECT_TRUE(toolkit_.quit);
}

TEST_F(Interp, CallLoadsAnotherFileAndRetRestoresTheProgram) {
  home_.write("SUB.VKP", "@s;T = 7;ret\r\n");
  s().programName = "MAIN";
  run({"call @s 500 \"SUB.VKP\"", "U = T"});
  EXPECT_EQ(var('U'), 7);
  EXPECT_EQ(s().programName, "MAIN");
  EXPECT_EQ(str(500), "");  // line 500 restored to what it held
  EXPECT_EQ(output({"call @s 500 \"NOPE.VKP\""}),
            std::vector<std::string>{"[err] Can't load NOPE.VKP\r\non VKP line 1:1"});
}

TEST_F(Interp, RunLoadsAndStartsAFreshProgram) {
  home_.write("NEXT.VKP", "R = 1\r\n@go;R = 2\r\n");
  // The run statement is reached inside a subroutine. It starts the new program at @go and drops
  // the pending return, so the stack is empty afterwards.
  run({"jsr @x", "@x;run @go 1 \"NEXT.VKP\""});
  EXPECT_EQ(var('R'), 2);
  EXPECT_TRUE(s().run.stack.empty());
}

TEST_F(Interp, SelfModifyingLinesRunTheirNewText) {
  run({"3$ = \"A = 42\"", "jmp 3", "A = 1"});
  EXPECT_EQ(var('A'), 42);
}

TEST_F(Interp, ShiftCtrlAltAfterABoxSwitchesStepModeOn) {
  toolkit_.chordDown = true;
  // The box gives the chord its chance to act, so sv 43 already reads 1 in the statement after it.
  run({"msg info \"x\"", "A = sv 43"});
  EXPECT_EQ(var('A'), 1);
  EXPECT_EQ(s().sv.get(43), 0);  // switched off at the end of the run
  toolkit_.chordDown = true;
  // With sv 42 at 0 the same chord has no effect.
  run({"sv 42 0", "msg info \"x\"", "A = sv 43"});
  EXPECT_EQ(var('A'), 0);
}

// ---- data lines: values an import put into the program area ----

class DataLines : public Interp {
 protected:
  // Runs lines 1.. as the program, with entry 10 holding the imported value "A = 99".
  std::vector<std::string> runOverData(const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) s().program.set(static_cast<int>(i) + 1, normaliseLine(lines[i]));
    // Stored after the program, so it would replace the tenth line of a longer one.
    s().program.setData(10, "A = 99");
    // Boxes from an earlier run would otherwise appear in the returned lines.
    toolkit_.boxes.clear();
    s().run.shutdown = -1;
    interpreter(s()).run(s());
    return toolkit_.lines();
  }
};

struct DataPathCase {
  const char* name;
  std::vector<std::string> lines;
};
class DataLinePaths : public DataLines, public ::testing::WithParamInterface<DataPathCase> {};

// However the run gets there, the line is not run and the run ends with the error at that line.
TEST_P(DataLinePaths, EndTheRunAtTheLine) {
  home_.write("P.VKP", "B = 2\r\n");
  // The statement number is 0 because the run stops before the line's first statement.
  EXPECT_EQ(runOverData(GetParam().lines),
            std::vector<std::string>{"[err] Line 10 holds imported data\r\non VKP line 10:0"});
  EXPECT_EQ(var('A'), 0);
  EXPECT_EQ(s().sv.get(37), 1);
  EXPECT_FALSE(s().run.running);
}

INSTANTIATE_TEST_SUITE_P(
    Interp, DataLinePaths,
    ::testing::Values(DataPathCase{"NextLine", {"B = 1", "", "", "", "", "", "", "", "/ on into line 10"}},
                      DataPathCase{"Jmp", {"jmp 10"}}, DataPathCase{"JmpByVariable", {"L = 10;jmp L"}},
                      DataPathCase{"Jmpr", {"B = 1;jmpr 9"}}, DataPathCase{"On", {"on 2 1 3 2 9"}},
                      DataPathCase{"Jsr", {"jsr 10"}}, DataPathCase{"Call", {"call 10"}},
                      DataPathCase{"Ret", {"jmp 9", "@s;ret", "", "", "", "", "", "", "jsr @s"}},
                      DataPathCase{"Run", {"run 10 1 \"P.VKP\""}}),
    [](const auto& info) { return info.param.name; });

TEST_F(DataLines, ErrorSwitchesApply) {
  home_.write("UCSWAIT.VKP", "W = 1\r\n");
  s().shell.errorSwitches = 1;
  EXPECT_TRUE(runOverData({"jmp 10"}).empty());
  // The run after a failed run still takes place when the message is switched off.
  EXPECT_EQ(var('W'), 1);
  s().shell.errorSwitches = 2;
  EXPECT_TRUE(runOverData({"jmp 10"}).empty());
  EXPECT_TRUE(toolkit_.quit);
  EXPECT_EQ(toolkit_.exitCode, kExitHaltedOnError);
  EXPECT_EQ(var('A'), 0);
}

TEST_F(DataLines, ReadAsBeforeAndRunAfterAnOrdinaryStore) {
  runOverData({"20$ = 10$;21$ = \"x\";21$ += 10$", "if 10$ == \"A = 99\";B = 1", "C = len 10$", "10$ = 10$",
               "11$ = \"stop\"", "jmp 10"});
  EXPECT_EQ(str(20), "A = 99");
  EXPECT_EQ(str(21), "xA = 99");
  EXPECT_EQ(var('B'), 1);
  EXPECT_EQ(var('C'), 6);
  EXPECT_TRUE(toolkit_.boxes.empty());
  EXPECT_EQ(var('A'), 99);
}

TEST_F(DataLines, AParsedLineMarkedLaterIsNotRunAgain) {
  s().program.set(10, "A = A + 1");
  s().program.set(11, "stop");
  run({"jmp 10"});
  ASSERT_EQ(var('A'), 1);
  s().program.setData(10, "A = A + 1");  // the same text
  EXPECT_EQ(output({"jmp 10"}), std::vector<std::string>{"[err] Line 10 holds imported data\r\non VKP line 10:0"});
  EXPECT_EQ(var('A'), 1);
}

TEST_F(DataLines, HoldNoLabels) {
  s().program.setData(10, normaliseLine("@x;A = 99"));
  s().program.set(12, normaliseLine("@x;B = 2"));
  s().program.set(13, "stop");
  EXPECT_TRUE(output({"jmp @x"}).empty());
  EXPECT_EQ(var('B'), 2);
  s().program.setData(12, normaliseLine("@x;B = 3"));
  EXPECT_EQ(output({"jmp @x"}), std::vector<std::string>{"[err] Jump to undeclared label @x\r\non VKP line 1:1"});
  EXPECT_EQ(var('A'), 0);
}

// A subroutine loaded over data lines gives them back as data at ret.
TEST_F(DataLines, RetPutsTheMarksBack) {
  home_.write("SUB.VKP", "@s;ret\r\n");
  s().program.setData(500, "A = 99");
  EXPECT_EQ(output({"call @s 500 \"SUB.VKP\"", "jmp 500"}),
            std::vector<std::string>{"[err] Line 500 holds imported data\r\non VKP line 500:0"});
  EXPECT_TRUE(s().program.isData(500));
  EXPECT_EQ(var('A'), 0);
}

TEST_F(Interp, RunStateIsResetAtStartAndEnd) {
  s().sv.setI(Int::NumberFormat, 515);
  // Inside the run sv 391 reads -1 in spite of the 515 set before it. The 0 the program gives to
  // sv 44 is gone again after the run.
  run({"A = sv 391", "B = sv 47", "sv 44 0"});
  EXPECT_EQ(var('A'), -1);
  EXPECT_EQ(var('B'), 1);
  EXPECT_EQ(s().sv.get(44), 1);
}

}  // namespace
}  // namespace vk::test

namespace vk::test {
namespace {

// Step mode takes every statement through the general path; the fast forms must agree with it.
class FastForms : public SessionTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(FastForms, AgreeWithTheGeneralPath) {
  auto once = [&](bool stepMode) {
    auto session = makeShellSession(toolkit_, system_);
    // Must come before the swap, while s() still means the previous session, whose home directory
    // the new one takes over.
    session->shell.home = s().shell.home;
    std::swap(session_, session);
    // Gives A to E the values -2, -1, 0, 1, 2 and repeats them, so the cases meet negative, zero
    // and positive operands.
    for (int i = 0; i < 26; ++i) s().vars.letters[static_cast<size_t>(i)] = i % 5 - 2;
    toolkit_.boxes.clear();
    run({stepMode ? "sv 43 1" : "sv 43 0", GetParam(), "stop"});
    std::vector<double> letters(s().vars.letters.begin(), s().vars.letters.end());
    std::vector<std::string> lines = toolkit_.lines();
    for (int n : {10, 11, 12}) lines.push_back(str(n));
    return std::make_pair(letters, lines);
  };
  auto fast = once(false);
  auto general = once(true);
  EXPECT_EQ(fast.first, general.first);
  EXPECT_EQ(fast.second, general.second);
}

// Failing statements are part of the list, as both ways must give the same message as well as the
// same values. In the comparison with 11$, A is -2, so 10$ is "ab-2c2.5" and 11$ holds it twice.
// The last case joins 3, 140 and 140 characters into a text of 283.
INSTANTIATE_TEST_SUITE_P(Interp, FastForms,
                         ::testing::Values(std::string("X = A + B;Y = -C * 2.5;Z -= 3;W /= 2"),
                                           "X = 1 # 2", "X = 1 / 0;Y = 1", "X = A \\ 0", "X = 7 % 3;Y = B & 6",
                                           "X = 1E300 * 1E300", "if A < B;X = 1;else;X = 2",
                                           "if A == -2;X = 1;Y = 2", "if C >= 0 and D > 0;X = 1;else;X = 2",
                                           "X = X + 1;if X < 50;jmpr 0", "jmpr 999", "jmp 0", "X = 5 Y 6",
                                           "if 1 == 2;X = 1;else X = 3;Y = 4",
                                           "10$ = \"ab\" A \"c\" 2.5;11$ = 10$ 10$;if 11$ == \"ab-2c2.5ab-2c2.5\";X = 1",
                                           "sv 391 515;10$ = 1.25 A", "10$ = \"x\";if 10$ < \"y\";X = 1;else;X = 2",
                                           "X = 10;X$ = \"q\";if X$ != 10$;Y = 1", "X = 1200;X$ = \"q\";Y = 1",
                                           "X = -3;10$ = X$", "if 10$ == 11$;X = 5",
                                           "X += 2 X 3;Y = A Y B", "Y += sv 47 Z 47;X = -sv 391 X 47",
                                           "10$ = \"a b\" \"" + std::string(140, 'z') + "\" \"" + std::string(140, 'y') + "\""));

}  // namespace
}  // namespace vk::test
