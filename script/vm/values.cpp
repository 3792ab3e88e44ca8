/*
 * Turns statement text into classified tokens and gives statements numeric and text access to
 * them. splitStatement cuts the text into words and passes each to classifyToken, which settles
 * once whatever does not depend on session state. Args::evaluate then works out one number per
 * token from the session's variables, and the reading and storing methods build on those results,
 * so it has to run first. Args keeps pointers to the tokens, which must outlive its use.
 */
#include "script/vm/values.h"

#include "session/session.h"
#include "script/vm/interp.h"
#include "support/numbers.h"
#include "support/paths.h"
#include "support/text.h"

namespace vk {

namespace {
constexpr size_t kJoinLimit = 255;
constexpr size_t kVariableLimit = 127;

std::string rangeMessage(int32_t n, char kind) {
  return formatNumber(n) + kind + " out of range";
}
}  // namespace

namespace {
// The match is exact and case-sensitive: "and" gives And, while "AND" gives None.
Token::Word wordOf(std::string_view s) {
  struct Entry {
    std::string_view text;
    Token::Word word;
  };
  static constexpr Entry kWords[] = {
      {"==", Token::Word::Eq}, {"!=", Token::Word::Ne}, {"<", Token::Word::Lt},  {">", Token::Word::Gt},
      {"<=", Token::Word::Le}, {">=", Token::Word::Ge}, {"in", Token::Word::In}, {"iq", Token::Word::Iq},
      {"and", Token::Word::And}, {"or", Token::Word::Or},
  };
  for (const Entry& e : kWords)
    if (e.text == s) return e.word;
  return Token::Word::None;
}
}  // namespace

Token classifyToken(std::string text) {
  Token t;
  t.text = std::move(text);
  const std::string& s = t.text;
  t.endsText = !s.empty() && (s.back() == '"' || s.back() == '$');
  t.label = (!s.empty() && s[0] == '@') || (s.size() > 1 && s[1] == '@');
  t.word = wordOf(s);
  // Taken from the whole text, before any stripping, so "-a" can be read as a letter but is no
  // target to store into.
  t.target = static_cast<int8_t>(letterIndex(s));
  if (parseDecimal(s, t.constant)) {
    t.kind = Token::Kind::Constant;
    return t;
  }
  // Suffixes come off from the outside in, "$" before "#", then the sign. "-n#" leaves "n" with
  // hash and negate set and letter 39; "n#$" sets both dollar and hash, a string entry whose
  // number is held in an array element.
  std::string_view core = s;
  if (!core.empty() && core.back() == '$') {
    t.dollar = true;
    core.remove_suffix(1);
  }
  if (!core.empty() && core.back() == '#') {
    t.hash = true;
    core.remove_suffix(1);
  }
  if (!core.empty() && (core.front() == '+' || core.front() == '-')) {
    t.negate = core.front() == '-';
    core.remove_prefix(1);
  }
  int letter = letterIndex(core);
  if (letter >= 0) {
    t.kind = Token::Kind::Letter;
    t.letter = static_cast<uint8_t>(letter);
  } else if (!core.empty() && core.front() != '"') {
    t.kind = Token::Kind::Parsed;
    t.core = std::string(core);
  } else {
    // A word with nothing left after stripping also ends here: "$" evaluates to 0 and so names
    // string entry 0.
    t.kind = Token::Kind::Word;
  }
  return t;
}

std::vector<Token> splitStatement(std::string_view st) {
  std::vector<Token> out;
  std::string text(st);
  size_t at = 0;
  // The cap matches the size of the argument array in Args; words beyond it are dropped. Two
  // blanks in a row yield an empty word, which takes up an argument position.
  while (at < text.size() && out.size() < static_cast<size_t>(Args::kMax)) {
    size_t end;
    if (text[at] == '"') {
      size_t close = text.find('"', at + 1);
      if (close == std::string::npos) {
        text.push_back('"');
        close = text.size() - 1;
      }
      end = close + 1;
      out.push_back(classifyToken(text.substr(at, end - at)));
      at = end + 1;  // the character after the closing quote goes with it
    } else {
      end = text.find(' ', at);
      if (end == std::string::npos) end = text.size();
      out.push_back(classifyToken(text.substr(at, end - at)));
      at = end + 1;
    }
  }
  return out;
}

void Args::evaluate(const Token* const* tokens, int n) {
  count_ = n - 1;
  for (int k = 0; k < n; ++k) {
    Arg& a = a_[k];
    a.token = tokens[k];
    // Slots are reused between statements; an element left from an earlier one would let setNum
    // write to the wrong place.
    a.element = -1;
    evalOne(a);
  }
}

void Args::evalOne(Arg& a) {
  const Token& t = *a.token;
  double v = 0;
  switch (t.kind) {
    case Token::Kind::Constant:
      a.num = t.constant;
      return;
    case Token::Kind::Word:
      a.num = 0;
      return;
    case Token::Kind::Letter:
      v = s_.vars.letters[t.letter];
      break;
    case Token::Kind::Parsed: {
      uint32_t epoch = s_.sv.numberReaderEpoch();
      // The parsed number is cached in the token and read again only when the epoch has changed.
      // The initial ~0u makes the first evaluation parse.
      if (t.epoch != epoch) {
        t.parsedOk = readNumberFromText(t.core, s_.numberSettings(), t.parsedValue);
        t.epoch = epoch;
      }
      if (!t.parsedOk) {
        a.num = 0;
        return;
      }
      v = t.parsedValue;
      break;
    }
  }
  // The index is applied before the sign: with n = 3, "-n#" is minus element 3, not element -3.
  // Out of range, element stays -1 and the index itself remains as the value.
  if (t.hash) {
    int32_t n = truncToInt(v);
    if (n < 0 || n >= Variables::kArraySize) {
      interpreter(s_).raise(s_, rangeMessage(n, '#'));
    } else {
      v = s_.vars.array[static_cast<size_t>(n)];
      a.element = static_cast<int16_t>(n);
    }
  }
  if (t.negate) v = -v;
  a.num = v;
}

int32_t Args::integer(int k) const { return has(k) ? truncToInt(a_[k].num) : 0; }

std::string_view Args::word(int k) const {
  return has(k) ? std::string_view(a_[k].token->text) : std::string_view();
}

bool Args::isNumeric(int k) const {
  if (!has(k)) return false;
  const Token& t = *a_[k].token;
  if (t.endsText) return false;
  switch (t.kind) {
    case Token::Kind::Constant:
    case Token::Kind::Letter:
      return true;
    case Token::Kind::Parsed:
      // Nothing is parsed here; the result counts only if evaluation obtained it under the current
      // epoch.
      return t.epoch == s_.sv.numberReaderEpoch() && t.parsedOk;
    case Token::Kind::Word:
      return false;
  }
  return false;
}

bool Args::stringIndex(int k, int& n) const {
  n = integer(k);
  if (n < 0 || n >= ProgramStore::kEntries) {
    interpreter(s_).raise(s_, rangeMessage(n, '$'));
    return false;
  }
  return true;
}

std::string Args::text(int k) const {
  if (!has(k)) return {};
  const Token& t = *a_[k].token;
  const std::string& w = t.text;
  if (!w.empty() && w.front() == '"') return w.size() >= 2 ? w.substr(1, w.size() - 2) : std::string();
  if (t.dollar) {
    int n;
    if (!stringIndex(k, n)) return {};
    return std::string(s_.program.text(n));
  }
  // An unquoted word that the number reader rejects has the value 0, so its text is a formatted 0;
  // word() gives the characters as written.
  return formatNumber(a_[k].num, s_.sv.i(Int::NumberFormat));
}

std::string Args::joined(int k) const {
  std::string out;
  for (int i = k; i <= count_; ++i) {
    out += text(i);
    // Stopping here also leaves later arguments unconverted, so their string index errors are not
    // raised.
    if (out.size() >= kJoinLimit) {
      out.resize(kJoinLimit);
      break;
    }
  }
  return out;
}

std::string Args::joinedLines(int k) const { return expandLineBreaks(joined(k)); }

std::string Args::joinedPath(int k) const { return resolvePath(s_.shell.home, "", joined(k)); }

bool Args::isNumTarget(int k) const {
  if (!has(k)) return false;
  const Token& t = *a_[k].token;
  return t.target >= 0 || (!t.text.empty() && t.text.back() == '#');
}

double Args::current(int k) const {
  if (!has(k)) return 0;
  const Token& t = *a_[k].token;
  if (t.target >= 0) return s_.vars.letters[static_cast<size_t>(t.target)];
  if (a_[k].element < 0) return a_[k].num;
  double v = s_.vars.array[static_cast<size_t>(a_[k].element)];
  return t.negate ? -v : v;
}

void Args::setNum(int k, double v) {
  if (!has(k)) return;
  const Token& t = *a_[k].token;
  if (t.target >= 0) {
    s_.vars.letters[static_cast<size_t>(t.target)] = v;
    return;
  }
  // "n#$" has an element too but names a string, so the last character decides.
  if (t.text.empty() || t.text.back() != '#') return;
  // The element number was checked (and a range error reported) when the argument was evaluated.
  if (a_[k].element >= 0) s_.vars.array[static_cast<size_t>(a_[k].element)] = v;
}

void Args::setText(int k, std::string_view s) {
  if (!has(k) || !a_[k].token->dollar) return;
  int n;
  if (!stringIndex(k, n)) return;
  s_.program.set(n, s.substr(0, kVariableLimit));
}

}  // namespace vk
