// Interpreter core cases that span the store, the loader, assignment and the run loop: transfer slots
// across runs, list assignments in their stored order, scrambled files whose check value starts at
// zero, and statements re-read after a word was removed.
#include <gtest/gtest.h>

#include "tests/session_fixture.h"
#include "tools/scramble_writer.h"

namespace vk::test {
namespace {

class Core : public SessionTest {};

TEST_F(Core, TransferSlotsBelongToOneRun) {
  run({"set 5 \"t\""});
  s().program.set(10, "old");
  run({"get X 10$"});
  EXPECT_EQ(var('X'), 0);
  EXPECT_EQ(str(10), "");
  // They carry values across run, which continues the same run.
  home_.write("NEXT.VKP", "get Y\r\nstop\r\n");
  run({"set 9", "run 1 1 \"NEXT.VKP\""});
  EXPECT_EQ(var('Y'), 9);
}

struct ListCase {
  const char* name;
  const char* line;
  double x, y;
};
class ListAssignments : public Core, public ::testing::WithParamInterface<ListCase> {};

// Targets are stored in order, each with the compound operator applied to its value at that moment.
TEST_P(ListAssignments, StoreInOrder) {
  const ListCase& c = GetParam();
  run({"X = 10", "Y = 20", c.line});
  EXPECT_EQ(var('X'), c.x) << c.line;
  EXPECT_EQ(var('Y'), c.y) << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    Core, ListAssignments,
    ::testing::Values(ListCase{"SameTargetTwice", "X = 1 X 2", 2, 20},
                      ListCase{"CompoundSeesEarlierStore", "X += 2 X 3", 15, 20},
                      ListCase{"SvReadsInOrder", "X = sv 47 X 391", -1, 20},
                      ListCase{"SvCompoundOnEveryTarget", "X += sv 47 Y 47", 11, 21},
                      ListCase{"SvNegatesOnlyTheFirst", "X = -sv 47 Y 391", -1, -1},
                      ListCase{"SvWithoutListValue", "X = sv 47 Y", 1, 20}),
    [](const auto& info) { return info.param.name; });

class ScrambledCheck : public Core {
 protected:
  // A scrambled file of the given lines whose stored check value is zero.
  std::string zeroCheck(const std::vector<std::string>& lines) {
    const std::string header = "VKP";
    std::string bytes = tools::writeScrambled(lines, 9, header);
    const size_t table = 2 + header.size();
    for (int i = 0; i < 4; ++i)
      bytes[table + 256 + static_cast<size_t>(i)] = bytes[table + static_cast<size_t>(scrambled::kCheckMask[i])];
    return bytes;
  }
};

TEST_F(ScrambledCheck, FirstLineIsReadEvenWithAZeroCheck) {
  // The check is tested after each line: a line with characters takes it below zero.
  home_.write("Z.VKP", zeroCheck({"A = 1"}));
  s().program.set(1, "old");
  EXPECT_FALSE(loadProgram(s(), true, 1, "Z.VKP"));
  EXPECT_EQ(toolkit_.lines(), std::vector<std::string>{"[info] VKP file is corrupt"});
  EXPECT_EQ(s().program.line(1), "A = 1");
  // An empty first line keeps it at zero: that line is stored and the rest is not read.
  home_.write("E.VKP", zeroCheck({"", "B = 2"}));
  s().program.set(2, "two");
  EXPECT_TRUE(loadProgram(s(), true, 1, "E.VKP"));
  EXPECT_EQ(s().program.line(1), "");
  EXPECT_TRUE(s().program.isProtected(1));
  EXPECT_EQ(s().program.line(2), "two");
}

TEST_F(Core, ReReadStatementMayBeginWithAnEmptyWord) {
  // Lines stored through string variables keep their blanks: after "else" is removed the statement
  // begins with an empty word, which is no command.
  s().program.set(5, std::string("if 1 == 2") + kStatementSeparator + "else  A = 5");
  EXPECT_EQ(output({"jmp 5"}), std::vector<std::string>{"[err] Unknown command \r\non VKP line 5:2"});
  EXPECT_EQ(var('A'), 0);
}

}  // namespace
}  // namespace vk::test
