// The statement and function tables: each name has one handler, so lookup never depends on the order
// in which the groups were merged.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "script/statements.h"

namespace vk {
namespace {

template <typename Entry>
void expectUnique(std::initializer_list<std::span<const Entry>> groups, const char* kind) {
  std::set<std::string_view> seen;
  for (std::span<const Entry> g : groups) {
    for (const Entry& e : g) {
      EXPECT_TRUE(seen.insert(e.name).second) << kind << " " << e.name << " is registered twice";
      EXPECT_NE(e.fn, nullptr) << e.name;
    }
  }
}

TEST(StatementTable, NamesAreUnique) {
  expectUnique<StatementEntry>({variableStatements(), shellStatements(), fileStatements(), drawingStatements(),
                                displayStatements(), viewStatements(), selectStatements(), blockStatements(),
                                entityStatements(), editStatements()},
                               "statement");
  expectUnique<NumericFunctionEntry>({numericFunctions(), fileNumericFunctions(), entityNumericFunctions()},
                                     "numeric function");
  expectUnique<TextFunctionEntry>({textFunctions(), fileTextFunctions(), entityTextFunctions()}, "text function");
}

TEST(StatementTable, LooksUpEveryGroup) {
  StatementTable t;
  EXPECT_NE(t.statement("sv"), nullptr);
  EXPECT_NE(t.statement("msg"), nullptr);
  EXPECT_NE(t.statement("ropen"), nullptr);
  EXPECT_EQ(t.statement("if"), nullptr);  // control words are the interpreter's own
  EXPECT_NE(t.numeric("exist"), nullptr);
  EXPECT_NE(t.text("name"), nullptr);
  EXPECT_EQ(t.numeric("name"), nullptr);
}

}  // namespace
}  // namespace vk
