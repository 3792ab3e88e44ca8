/*
 * Gathers the entries of the statement groups into three tables, for statements, numeric functions
 * and text functions, and finds a function by its name. The constructor fills the tables once and
 * keeps them sorted; every lookup is a binary search that relies on that order.
 */
#include "script/statements/statements.h"

#include <algorithm>

namespace vk {

namespace {
template <typename Entry>
void addSorted(std::vector<Entry>& out, std::span<const Entry> group) {
  out.insert(out.end(), group.begin(), group.end());
  // Sorting the whole table after each group makes the order of groups and entries irrelevant.
  // Names must be unique within a table, since the sort leaves the order of equal names open.
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
}

template <typename Entry>
auto find(const std::vector<Entry>& v, std::string_view name) -> decltype(Entry::fn) {
  auto it = std::lower_bound(v.begin(), v.end(), name,
                             [](const Entry& e, std::string_view n) { return e.name < n; });
  // lower_bound gives the first name not below the one sought, so equality must still be checked;
  // an unknown name yields null.
  return it != v.end() && it->name == name ? it->fn : nullptr;
}
}  // namespace

StatementTable::StatementTable() {
  addSorted(statements_, variableStatements());
  addSorted(statements_, shellStatements());
  addSorted(statements_, fileStatements());
  addSorted(statements_, drawingStatements());
  addSorted(statements_, displayStatements());
  addSorted(statements_, viewStatements());
  addSorted(statements_, selectStatements());
  addSorted(statements_, entityStatements());
  addSorted(statements_, blockStatements());
  addSorted(statements_, undoStatements());
  addSorted(statements_, editStatements());
  addSorted(statements_, fileDrawingStatements());
  addSorted(statements_, slotStatements());
  addSorted(numeric_, numericFunctions());
  addSorted(numeric_, fileNumericFunctions());
  addSorted(numeric_, entityNumericFunctions());
  addSorted(numeric_, slotNumericFunctions());
  addSorted(text_, textFunctions());
  addSorted(text_, fileTextFunctions());
  addSorted(text_, entityTextFunctions());
}

StatementFn StatementTable::statement(std::string_view name) const { return find(statements_, name); }
NumericFn StatementTable::numeric(std::string_view name) const { return find(numeric_, name); }
TextFn StatementTable::text(std::string_view name) const { return find(text_, name); }

}  // namespace vk
