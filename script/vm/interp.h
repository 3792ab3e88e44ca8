// The interpreter: runs the program area line by line, with the control statements, the error report
// and the switches to UCSWAIT.VKP and HALT.VKP.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "session/session.h"
#include "state/program.h"
#include "state/run_state.h"
#include "script/statements/statements.h"
#include "script/vm/values.h"

namespace vk {

struct Session;

enum class Control : uint8_t {
  // sv, set, get and swp are statements of the variable group (assign.cpp), found through the table.
  None, Assign, If, Else, On, Jmp, Jmpr, Call, Jsr, Ret, Run, Sleep,
  Stop, End, Quit, Null, Compile, Table, Unknown,
};

// A statement of a stored line, split and with its dispatch resolved once.
// The commonest statements over plain numbers and letter variables, run without the argument table.
// Each gives exactly what the general path gives for that shape of statement.
struct FastForm {
  enum class Kind : uint8_t { None, Assign, If, Jump, TextAssign, TextIf };
  Kind kind = Kind::None;
  int8_t target = -1;   // Assign: the letter variable assigned
  char compound = 0;    // Assign: the operator of "op=", 0 for "="
  char op = 0;          // Assign: the operator between the operands, 0 for a single operand
  Token::Word compare = Token::Word::None;  // If
  bool relative = false;                    // Jump: jmpr
  bool constantJump = false;                // Jump: the distance or line is the integer jump
  int32_t jump = 0;
  // A constant (letter < 0) or a letter variable, negated when written with "-".
  struct Operand {
    double constant = 0;
    int8_t letter = -1;
    bool negate = false;
  };
  Operand a, b;
  // A quoted text, a string variable (fixed number, or selected by a letter variable), or a number
  // shown in the number format.
  struct TextOperand {
    enum class Kind : uint8_t { Literal, String, StringByLetter, Number };
    Kind kind = Kind::Literal;
    std::string_view literal;  // into the statement's word
    int16_t index = 0;
    Operand number;
  };
  TextOperand textTarget;
  std::vector<TextOperand> parts;  // TextAssign: the texts joined; TextIf: the two sides
};

struct ParsedStatement {
  std::string text;
  std::vector<Token> tokens;
  bool comment = false;  // empty or beginning with "/": the rest of the line is a comment
  bool label = false;    // beginning with "@"
  Control control = Control::None;
  StatementFn fn = nullptr;
  FastForm fast;
};

struct ParsedLine {
  std::vector<ParsedStatement> statements;
  bool bang = false;  // the line began with "!" (removed)
  bool hasAnd = false;  // the text holds " and ", which a true condition looks for
  bool allFast = false;  // every statement has a fast form
  bool isProtected = false;
  bool isData = false;  // an import's value: reaching the line ends the run
  uint32_t version = 0;
};

class Interpreter : public ScriptEngine {
 public:
  Interpreter();

  // Runs the program area from line 1 until the program ends; callers load first.
  void run(Session& s);

  // Records an error of the running statement; the run loop reports it after the statement.
  void raise(Session& s, std::string message);
  // Reports an error at once (errors outside a statement, and the queue after each statement).
  void report(Session& s, const std::string& message);

  const StatementTable& table() const { return table_; }
  // The parsed form of program line n, parsed again when the line changed. The run loop keeps a
  // pointer to the line it executes: the form replaced last stays alive until the next replacement.
  const ParsedLine& parsed(const ProgramStore& program, int n) {
    const std::unique_ptr<ParsedLine>& slot = cache_[static_cast<size_t>(n)];
    if (slot && slot->version == program.version(n)) return *slot;
    return reparse(program, n);
  }

 private:
  friend struct RunLoop;
  const ParsedLine& reparse(const ProgramStore& program, int n);

  StatementTable table_;
  std::array<std::unique_ptr<ParsedLine>, ProgramStore::kEntries> cache_{};
  // The line replaced last; the run loop may still be executing it.
  std::unique_ptr<ParsedLine> retired_;
};

// The session's interpreter, made on first use.
Interpreter& interpreter(Session& s);

// Resolves the dispatch of a statement's words (exposed for the parser and tests).
void resolveDispatch(const StatementTable& table, ParsedStatement& st);

}  // namespace vk
