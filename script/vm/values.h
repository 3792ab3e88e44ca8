// Values, variables and statement arguments.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "state/variables.h"

namespace vk {

struct Session;

// Index 0..51 of a one-letter variable name, or -1.
inline int letterIndex(std::string_view s) {
  if (s.size() != 1) return -1;
  char c = s[0];
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return 26 + (c - 'a');
  return -1;
}

// One word of a statement as split from the line, classified once so that evaluation is cheap.
struct Token {
  // Words that conditions and assignments test for, recognised once.
  enum class Word : uint8_t { None, Eq, Ne, Lt, Gt, Le, Ge, In, Iq, And, Or };
  enum class Kind : uint8_t {
    Constant,  // the whole text is a decimal number
    Letter,    // after removing $, # and sign: one letter
    Parsed,    // after removing $, # and sign: maybe a number for the number reader (settings-dependent)
    Word,      // a quoted text: never a number
  };
  std::string text;
  Kind kind = Kind::Word;
  bool dollar = false, hash = false, negate = false;
  bool endsText = false;  // last character is a double quote or "$"
  bool label = false;     // a jump target that names a label: "@x", "+@x", "-@x"
  Word word = Word::None;
  int8_t target = -1;     // the whole text is one letter: its variable index
  uint8_t letter = 0;
  double constant = 0;
  std::string core;  // the text after removing $, # and sign (Parsed)
  // The number reader's result for core under the settings of a given epoch.
  mutable uint32_t epoch = ~0u;
  mutable bool parsedOk = false;
  mutable double parsedValue = 0;
};
Token classifyToken(std::string text);

// Whether a comparison result (-1, 0, 1) satisfies the operator ==, !=, <, >, <=, >= (in: ==).
inline bool comparisonHolds(Token::Word op, int cmp) {
  switch (op) {
    case Token::Word::Ne: return cmp != 0;
    case Token::Word::Lt: return cmp < 0;
    case Token::Word::Gt: return cmp > 0;
    case Token::Word::Le: return cmp <= 0;
    case Token::Word::Ge: return cmp >= 0;
    default: return cmp == 0;
  }
}

// Splits a statement text into at most 63 words: a word that begins with a double quote runs to the
// next double quote (one is appended when missing) and drops the character after it; any other word
// runs to the next blank.
std::vector<Token> splitStatement(std::string_view statement);

// The evaluated arguments of the statement being executed. Argument 0 is the first word; count() is
// the index of the last argument.
class Args {
 public:
  static constexpr int kMax = 63;

  struct Arg {
    const Token* token = nullptr;
    double num = 0;
    int16_t element = -1;  // n#: the element number, when in range
  };

  Args(Session& s) : s_(s) {}

  // Evaluates the given words in order (errors such as "# out of range" are raised, evaluation goes on).
  void evaluate(const Token* const* tokens, int n);

  int count() const { return count_; }
  bool has(int k) const { return k >= 0 && k <= count_; }
  std::string_view word(int k) const;
  const Token* token(int k) const { return has(k) ? a_[k].token : nullptr; }
  double num(int k) const { return has(k) ? a_[k].num : 0.0; }
  int32_t integer(int k) const;
  // True if argument k exists and ends with a double quote or "$".
  bool isText(int k) const { return has(k) && a_[k].token->endsText; }
  // True if argument k is a number, a numeric variable, an element or a readable number.
  bool isNumeric(int k) const;

  std::string text(int k) const;
  // Texts of arguments k onward, concatenated (cut at 255 characters).
  std::string joined(int k) const;
  // The same with every "%%" a line break.
  std::string joinedLines(int k) const;
  // The same resolved as a file name against the home directory, no default extension.
  std::string joinedPath(int k) const;

  // Output arguments: store into the variable that argument k names (nothing when it names none).
  void setNum(int k, double v);
  void setText(int k, std::string_view s);
  // The value the variable named by argument k holds now (a letter, or the element chosen when the
  // argument was evaluated, with its sign); the evaluated value for any other argument.
  double current(int k) const;
  // Whether argument k names a numeric (letter or n#) or string (n$) target.
  bool isNumTarget(int k) const;
  bool isTextTarget(int k) const { return has(k) && a_[k].token->dollar; }

  Session& session() const { return s_; }

 private:
  void evalOne(Arg& a);
  bool stringIndex(int k, int& n) const;

  Session& s_;
  std::array<Arg, kMax> a_{};
  int count_ = -1;
};

}  // namespace vk
