// Functions and file statements checked against the rules that scripts rely on where the obvious
// reading of a form is not the whole story.
#include <gtest/gtest.h>

#include "tests/session_fixture.h"

namespace vk::test {
namespace {

// --- X op= sv n Y m ...: every target of the list takes the operator ------------------------------

struct SvListCase {
  const char* name;
  const char* statement;  // over X = 1, Y = 10, system variable 761 = 2 and 762 = 4
  double x, y;
  const char* error;  // the one report, or "" for none
};

void PrintTo(const SvListCase& c, std::ostream* os) { *os << c.name; }

class FunctionsSvList : public SessionTest, public ::testing::WithParamInterface<SvListCase> {};

TEST_P(FunctionsSvList, AppliesTheOperatorToEachTargetInTurn) {
  const SvListCase& c = GetParam();
  auto out = output({"X = 1;Y = 10;sv 761 2 762 4", c.statement});
  EXPECT_EQ(var('X'), c.x);
  EXPECT_EQ(var('Y'), c.y);
  std::vector<std::string> expected;
  if (*c.error) expected.push_back("[err] " + std::string(c.error) + "\r\non VKP line 2:1");
  EXPECT_EQ(out, expected);
}

const SvListCase kSvListCases[] = {
    {"Add", "X += sv 761 Y 762", 3, 14, ""},
    {"Remainder", "X %= sv 761 Y 762", 1, 2, ""},
    // The first target fails: the statement ends before the list.
    {"FirstTargetFails", "X /= sv 770 Y 762", 1, 10, "Division by zero"},
    // A later target fails: the ones before it are stored.
    {"LaterTargetFails", "X /= sv 761 Y 770", 0.5, 10, "Division by zero"},
    {"InvalidOperatorLeavesAll", "X ?= sv 761 Y 762", 1, 10, "Invalid operator"},
};

INSTANTIATE_TEST_SUITE_P(Functions, FunctionsSvList, ::testing::ValuesIn(kSvListCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vk::test
