// The statement and function tables: one handler signature each, looked up by the first word
// (statements) or by the name after "=" (functions). Keywords are lower case and compared exactly.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vk {

struct Session;
class Args;

using StatementFn = void (*)(Session&, Args&);
using NumericFn = double (*)(Session&, Args&);
using TextFn = std::string (*)(Session&, Args&);

struct StatementEntry {
  std::string_view name;
  StatementFn fn;
};
struct NumericFunctionEntry {
  std::string_view name;
  NumericFn fn;
};
struct TextFunctionEntry {
  std::string_view name;
  TextFn fn;
};

// Each group of statements or functions lives beside its subject and is listed here.
std::span<const StatementEntry> variableStatements();    // sv set get swp (assign.cpp)
std::span<const StatementEntry> shellStatements();       // form msg print (script/statements/shell_statements.cpp)
std::span<const StatementEntry> fileStatements();        // ropen ... os (script/statements/file_statements.cpp)
std::span<const NumericFunctionEntry> numericFunctions();  // script/functions*.cpp
std::span<const TextFunctionEntry> textFunctions();
std::span<const NumericFunctionEntry> fileNumericFunctions();  // exist ... (script/statements/file_functions.cpp)
std::span<const TextFunctionEntry> fileTextFunctions();        // read, cd (same)
std::span<const StatementEntry> drawingStatements();   // point line ... kill toplist (script/statements/drawing_statements.cpp)
std::span<const StatementEntry> displayStatements();   // draw cursor layer info (script/statements/display_statements.cpp)
std::span<const StatementEntry> viewStatements();      // z+ z- zall zprev cls redraw layzoom (script/statements/view_statements.cpp)
std::span<const StatementEntry> selectStatements();    // sel osnap hcp (script/statements/select_statements.cpp)
std::span<const StatementEntry> entityStatements();    // etsv svte etext edim edraw eunsel sort udsl (script/statements/entity_statements.cpp)
std::span<const StatementEntry> blockStatements();     // block insert purge bren ebatr ebname (script/statements/block_statements.cpp)
std::span<const StatementEntry> undoStatements();      // u ud (script/statements/undo_statements.cpp)
std::span<const StatementEntry> editStatements();      // erase move copy rotate scale stretch change explode (script/statements/edit_statements.cpp)
std::span<const StatementEntry> fileDrawingStatements();  // dxfin load save (script/statements/file_drawing_statements.cpp)
std::span<const StatementEntry> slotStatements();        // pdmenu pumenu icon pnl (script/statements/slot_statements.cpp)
std::span<const NumericFunctionEntry> slotNumericFunctions();  // pumenu (same)
std::span<const NumericFunctionEntry> entityNumericFunctions();  // off offlock nreb ... (script/statements/entity_functions.cpp)
std::span<const TextFunctionEntry> entityTextFunctions();        // etext edim ebname ... (same)
// The forms name file and name tmp of the text function name.
std::string nameFileForm(Session& s, Args& a);

// Sorted lookup tables built once per interpreter from the groups above.
class StatementTable {
 public:
  StatementTable();
  StatementFn statement(std::string_view name) const;
  NumericFn numeric(std::string_view name) const;
  TextFn text(std::string_view name) const;
  // Every entry, sorted by name.
  std::span<const StatementEntry> statementEntries() const { return statements_; }
  std::span<const NumericFunctionEntry> numericEntries() const { return numeric_; }
  std::span<const TextFunctionEntry> textEntries() const { return text_; }

 private:
  std::vector<StatementEntry> statements_;
  std::vector<NumericFunctionEntry> numeric_;
  std::vector<TextFunctionEntry> text_;
};

}  // namespace vk
