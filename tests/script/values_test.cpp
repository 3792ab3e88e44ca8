// Argument evaluation, assignment and the data-moving statements.
#include <gtest/gtest.h>

#include "tests/session_fixture.h"

namespace vk::test {
namespace {

// Adds nothing to SessionTest but the suite name, and serves NumericAssign as its base.
class Values : public SessionTest {};

TEST_F(Values, LetterCaseNamesDifferentVariables) {
  run({"A = 5", "a = 7", "B = A", "C = -A"});
  EXPECT_EQ(var('A'), 5);
  EXPECT_EQ(var('a'), 7);
  EXPECT_EQ(var('B'), 5);
  EXPECT_EQ(var('C'), -5);
}

TEST_F(Values, ArrayElements) {
  run({"3# = 2", "X = 3# * 4", "I = 3", "Y = I#", "Z = -I#"});
  EXPECT_EQ(var('X'), 8);
  EXPECT_EQ(var('Y'), 2);
  EXPECT_EQ(var('Z'), -2);
  // Errors arrive as message boxes, so output() compares the box text. The position in it is line
  // and statement: the read after the semicolon below fails at 1:2.
  EXPECT_EQ(output({"1000# = 1"}), std::vector<std::string>{"[err] 1000# out of range\r\non VKP line 1:1"});
  EXPECT_EQ(output({"I = -1;X = I#"}), std::vector<std::string>{"[err] -1# out of range\r\non VKP line 1:2"});
  run({"1# = 4", "X = -1#"});  // the sign negates the element; it is not part of the number
  EXPECT_EQ(var('X'), -4);
}

TEST_F(Values, StringVariablesAreProgramLines) {
  run({"5$ = \"abc\"", "X$ = 5$ \"d\""});
  EXPECT_EQ(str(5), "abc");
  // The range check on the line number comes out the same whether the line is read as a number or
  // as text.
  EXPECT_EQ(output({"X = 1200$"}), std::vector<std::string>{"[err] 1200$ out of range\r\non VKP line 1:1"});
  EXPECT_EQ(output({"X$ = 1200$"}), std::vector<std::string>{"[err] 1200$ out of range\r\non VKP line 1:1"});
}

TEST_F(Values, TextAssignmentForms) {
  s().vars.letters[23] = 100;  // X selects 100$
  // The program itself fills the first dozen lines, so the targets from 100$ up stay clear of it.
  // The same 2.5 is stored as "2.5" before the sv statement and as "2.500" after it. += appends
  // and -= puts in front, so "a" becomes "ab" and then "cab"; /= and *= do the same with a line
  // break between the parts.
  run({"X$ = Hello", "101$ = 2.5", "sv 391 515", "102$ = 2.5", "103$ = \"a\"", "103$ += \"b\"", "103$ -= \"c\"",
       "104$ = \"x\"", "104$ /= \"y\"", "105$ = \"x\"", "105$ *= \"y\""});
  EXPECT_EQ(str(100), "0");
  EXPECT_EQ(str(101), "2.5");
  EXPECT_EQ(str(102), "2.500");
  EXPECT_EQ(str(103), "cab");
  EXPECT_EQ(str(104), "x\r\ny");
  EXPECT_EQ(str(105), "y\r\nx");
}

TEST_F(Values, TextIsCutAt127Characters) {
  // Three times 60 characters would make 180. Both targets are lines of the running program: each
  // is overwritten by its own statement, and the run still goes on to the next line.
  run({"1$ = \"" + std::string(60, 'a') + "\"", "2$ = 1$ 1$ 1$"});
  EXPECT_EQ(str(2).size(), 127u);
}

// One row of the table: the test's suffix, the single statement to run and the value X must have
// afterwards.
struct AssignCase {
  const char* name;
  const char* line;
  double expect;
};
class NumericAssign : public Values, public ::testing::WithParamInterface<AssignCase> {};

TEST_P(NumericAssign, StoresX) {
  // X starts at 10 so that the compound forms have something to work on: += 5 gives 15 and *= 3
  // gives 30.
  s().vars.letters[23] = 10;
  run({GetParam().line});
  // EXPECT_EQ compares doubles exactly, so even pi has to match to the last bit.
  EXPECT_EQ(var('X'), GetParam().expect) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Values, NumericAssign,
    ::testing::Values(AssignCase{"OneOperatorOnly", "X = 1 + 2 + 3", 3}, AssignCase{"Sub", "X = 7 - 9", -2},
                      AssignCase{"Mul", "X = 1.5 * 4", 6}, AssignCase{"Div", "X = 7 / 2", 3.5},
                      AssignCase{"Mod", "X = -7 % 3", -1}, AssignCase{"IntDiv", "X = -7 \\ 2", -3},
                      AssignCase{"And", "X = 4294967295 & 255", 255}, AssignCase{"Or", "X = 5 | 2", 7},
                      AssignCase{"Xor", "X = 6 ^ 3", 5}, AssignCase{"Compound", "X += 5", 15},
                      AssignCase{"CompoundMul", "X *= 3", 30}, AssignCase{"Hex", "X = 1AH", 26},
                      AssignCase{"TextToNumber", "X = \"2*3\"", 6}, AssignCase{"BadText", "X = \"zz\"", 0},
                      AssignCase{"InList", "X = 3 in 1 2 3", 3}, AssignCase{"InNone", "X = 5 in 1 2", 0},
                      AssignCase{"NegFunction", "X = -pi", -3.14159265358979323846}, AssignCase{"Pi", "X = pi", 3.14159265358979323846},
                      AssignCase{"IntegerWraps", "X = 4294967295 | 0", -1}),
    [](const auto& info) { return info.param.name; });

TEST_F(Values, ListAssignment) {
  // One operator serves the whole list: the second line adds 1 to X and to Y, and leaves Z alone.
  run({"X = 1 Y 2 Z 3", "X += 1 Y 1"});
  EXPECT_EQ(var('X'), 2);
  EXPECT_EQ(var('Y'), 3);
  EXPECT_EQ(var('Z'), 3);
}

TEST_F(Values, ConversionStatus) {
  // sv 89 tells about the latest conversion only, so the good "12" resets what "zz" had set.
  run({"X = \"zz\"", "A = sv 89", "X = \"12\"", "B = sv 89"});
  EXPECT_EQ(var('A'), 1);
  EXPECT_EQ(var('B'), 0);
}

TEST_F(Values, FunctionNamesOfTheOtherKindAreUnknown) {
  EXPECT_EQ(output({"X$ = sv 4"}), std::vector<std::string>{"[err] Unknown function sv\r\non VKP line 1:1"});
  EXPECT_EQ(output({"X = Hello"}), std::vector<std::string>{"[err] Unknown function Hello\r\non VKP line 1:1"});
}

TEST_F(Values, OperatorErrors) {
  EXPECT_EQ(output({"X = 1 / 0"}), std::vector<std::string>{"[err] Division by zero\r\non VKP line 1:1"});
  // The divisor 0.5 becomes zero as an integer, so the remainder fails like a division by zero.
  EXPECT_EQ(output({"X = 1 % 0.5"}), std::vector<std::string>{"[err] Division by zero\r\non VKP line 1:1"});
  EXPECT_EQ(output({"X = 1 ? 2"}), std::vector<std::string>{"[err] Invalid operator\r\non VKP line 1:1"});
  EXPECT_EQ(output({"X ++= 1"}), std::vector<std::string>{"[err] Invalid operator\r\non VKP line 1:1"});
  EXPECT_EQ(output({"X = 1 ab 2"}), std::vector<std::string>{"[err] Invalid operator\r\non VKP line 1:1"});
  // The product exceeds the range of a double and is reported instead of being stored as infinity.
  EXPECT_EQ(output({"X = 1E300 * 1E300"}), std::vector<std::string>{"[err] Math error\r\non VKP line 1:1"});
  EXPECT_EQ(output({"X$ ^= \"a\""}), std::vector<std::string>{"[err] Invalid operator\r\non VKP line 1:1"});
}

TEST_F(Values, SetAndGetTransferSlots) {
  run({"set 1 2", "get X Y Z"});
  EXPECT_EQ(var('X'), 1);
  EXPECT_EQ(var('Y'), 2);
  // Only two slots were set, so the third target gets 0.
  EXPECT_EQ(var('Z'), 0);
  // The slots now hold 5, "t", 7 and 8. Reading from slot 3 gives 7 and 8, and reading from the
  // start gives 5 and "t".
  run({"set 5 \"t\"", "set from 3 7 8", "get from 3 P Q", "get A 10$ C"});
  EXPECT_EQ(var('P'), 7);
  EXPECT_EQ(var('Q'), 8);
  EXPECT_EQ(var('A'), 5);
  EXPECT_EQ(str(10), "t");
}

TEST_F(Values, GetFieldsFromText) {
  s().program.set(7, "1 \"x y\" 2");
  run({"get A 20$ C from 7$", "N = sv 90", "get B 21$ from 7$"});
  EXPECT_EQ(var('A'), 1);
  EXPECT_EQ(str(20), "x y");
  EXPECT_EQ(var('C'), 2);
  EXPECT_EQ(var('N'), 3);
  EXPECT_EQ(str(21), "\"x y\" 2");  // the last string target takes the rest
}

TEST_F(Values, GetDateTimeParts) {
  // 36526.75 is 1 January 2000, 18:00, a Saturday.
  run({"get dt Y M D W H I S Z from 36526.75"});
  EXPECT_EQ(var('Y'), 2000);
  EXPECT_EQ(var('M'), 1);
  EXPECT_EQ(var('D'), 1);
  // Weekdays count from Sunday as 1, which makes Saturday 7.
  EXPECT_EQ(var('W'), 7);
  EXPECT_EQ(var('H'), 18);
  EXPECT_EQ(var('I'), 0);
}

TEST_F(Values, Swap) {
  run({"A = 1", "B = 2", "swp A B", "1$ = \"x\"", "2$ = \"y\"", "swp 1$ 2$"});
  EXPECT_EQ(var('A'), 2);
  EXPECT_EQ(var('B'), 1);
  EXPECT_EQ(str(1), "y");
  s().program.set(600, "a");
  s().program.set(601, "b");
  s().program.setProtected(602, "c");
  run({"swp vkp 600 602", "swp vkp 700 690"});
  EXPECT_EQ(str(600), "");
  EXPECT_EQ(str(601), "b");
  EXPECT_EQ(str(602), "a");
}

TEST_F(Values, SvStatementAndFunction) {
  // The statement takes pairs of number and value. A value need not read back as written: 10 was
  // given 5 and reads 1, while 761 keeps its 7.
  run({"sv 10 5 761 7 3 1 5000 1", "A = sv 10 B 761 C 3"});
  EXPECT_EQ(var('A'), 1);
  EXPECT_EQ(var('B'), 7);
  EXPECT_EQ(var('C'), 0);
  // The closing "on" is accepted after a number and value pair in the same statement, and
  // liveRefresh is set when the run ends.
  run({"sv off", "L = 1", "sv 761 2 on"});
  EXPECT_TRUE(s().shell.liveRefresh);
}

TEST_F(Values, ProtectedLinesReadAsEmptyText) {
  s().program.setProtected(50, "secret");
  // The protected line adds nothing to the joined text, but the rest of the expression is kept.
  run({"X$ = 50$ \"!\"", "51$ = X$"});
  EXPECT_EQ(str(51), "!");
  // A plain assignment lifts the protection, so the new text can be read back.
  run({"50$ = \"open\""});
  EXPECT_FALSE(s().program.isProtected(50));
  EXPECT_EQ(str(50), "open");
}

}  // namespace
}  // namespace vk::test
