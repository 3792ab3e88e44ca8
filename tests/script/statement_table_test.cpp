// The statement and function tables: each name has one handler, so lookup never depends on the order
// in which the groups were merged. The checks walk the merged tables, so a group added later is covered.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "script/statements/statements.h"

namespace vk {
namespace {

// Every entry has a name and a handler, no name is registered twice, and looking the name up gives the
// entry's own handler.
template <typename Entry, typename Lookup>
void expectSoundTable(std::span<const Entry> entries, Lookup lookup, const char* kind) {
  EXPECT_FALSE(entries.empty()) << kind;
  std::set<std::string_view> seen;
  for (const Entry& e : entries) {
    EXPECT_FALSE(e.name.empty()) << kind;
    EXPECT_TRUE(seen.insert(e.name).second) << kind << " " << e.name << " is registered twice";
    EXPECT_NE(e.fn, nullptr) << kind << " " << e.name;
    EXPECT_EQ(lookup(e.name), e.fn) << kind << " " << e.name << " does not look up to its handler";
  }
}

TEST(StatementTable, NamesAreUniqueAndLookUpToTheirHandlers) {
  const StatementTable t;
  expectSoundTable(t.statementEntries(), [&](std::string_view n) { return t.statement(n); }, "statement");
  expectSoundTable(t.numericEntries(), [&](std::string_view n) { return t.numeric(n); }, "numeric function");
  expectSoundTable(t.textEntries(), [&](std::string_view n) { return t.text(n); }, "text function");
}

TEST(StatementTable, LooksUpEveryGroup) {
  StatementTable t;
  EXPECT_NE(t.statement("sv"), nullptr);
  EXPECT_NE(t.statement("msg"), nullptr);
  EXPECT_NE(t.statement("ropen"), nullptr);
  EXPECT_NE(t.statement("u"), nullptr);
  EXPECT_NE(t.statement("ud"), nullptr);
  EXPECT_NE(t.statement("dxfin"), nullptr);
  EXPECT_NE(t.statement("save"), nullptr);
  EXPECT_NE(t.statement("pnl"), nullptr);
  EXPECT_NE(t.numeric("pumenu"), nullptr);
  EXPECT_EQ(t.statement("if"), nullptr);  // control words are the interpreter's own
  EXPECT_NE(t.numeric("exist"), nullptr);
  EXPECT_NE(t.text("name"), nullptr);
  EXPECT_EQ(t.numeric("name"), nullptr);
}

}  // namespace
}  // namespace vk
