/*
 * Carries out assignments and the statements that move values between variables, slots and program
 * text. assign() splits the second word into "=" and an optional operator letter in front, then
 * sends targets ending in "$" down the text path and the others down the numeric path. Both work
 * out the right-hand side first, combine it with the old value if there is an operator, and store
 * last, so a failed calculation leaves the target as it was. Errors are raised on the interpreter
 * and the function simply returns. The condition statements share compareArgs and applyOperator,
 * so comparisons and arithmetic follow one set of rules.
 */
#include "script/vm/assign.h"

#include <algorithm>
#include <cmath>

#include "session/session.h"
#include "script/vm/interp.h"
#include "support/datetime.h"
#include "support/numbers.h"
#include "support/text.h"

namespace vk {

namespace {

constexpr size_t kUnknownFunctionLimit = 144;

void invalidOperator(Session& s) { interpreter(s).raise(s, "Invalid operator"); }

// Needs exactly 1, because compareArgs also returns -1 for a word that is no comparison operator.
bool memberMatches(const Args& a, int ia, int im, bool iq) {
  return compareArgs(a, ia, iq ? Token::Word::Iq : Token::Word::Eq, im) == 1;
}

void showInStepMode(Session& s, std::string_view text) {
  if (s.sv.on(Sw::StepMode)) s.toolkit.setPrompt(text);
}

void assignText(Session& s, Args& a, char op) {
  // A bare word that names no function is the number 0, like any other word; a numeric function's
  // name is an unknown text function.
  std::string v;
  TextFn fn = nullptr;
  if (a.has(2) && !a.isNumeric(2) && !a.isText(2)) {
    fn = interpreter(s).table().text(a.word(2));
    if (!fn && interpreter(s).table().numeric(a.word(2))) {
      interpreter(s).raise(s, cut("Unknown function " + std::string(a.word(2)), kUnknownFunctionLimit));
      return;
    }
  }
  v = fn ? fn(s, a) : a.joined(2);
  // The four compound forms differ in side and separator: + appends, - puts the new text in front,
  // / and * do the same with a line break between. With "ab" stored, += "c" gives "abc" and -= "c"
  // gives "cab".
  if (op) {
    std::string old = a.text(0);
    switch (op) {
      case '+': v = old + v; break;
      case '/': v = old + "\r\n" + v; break;
      case '-': v = v + old; break;
      case '*': v = v + "\r\n" + old; break;
      default: invalidOperator(s); return;
    }
  }
  showInStepMode(s, v);
  a.setText(0, v);
}

// The further targets of a numeric assignment: X = 1 Y 2 ... (values from the arguments) or
// X = sv n Y m ... (system variables).
enum class List { None, Values, Sv };

// Computes the value of a numeric assignment; false when an error stops it.
bool numericValue(Session& s, Args& a, double& v, List& list) {
  Token::Word w3 = a.has(3) ? a.token(3)->word : Token::Word::None;
  if (w3 == Token::Word::In || w3 == Token::Word::Iq) {
    v = 0;
    // The result is the position of the first matching member, counted from 1, or 0 when none
    // matches. X = 5 in 3 5 9 has its members at arguments 4 to 6; 5 matches at k = 5, so X
    // becomes 2.
    for (int k = 4; k <= a.count(); ++k) {
      if (memberMatches(a, 2, k, w3 == Token::Word::Iq)) {
        v = k - 3;
        break;
      }
    }
    return true;
  }
  if (!a.has(2) || a.isNumeric(2)) {
    v = a.num(2);
    if (!a.has(4)) return true;
    // Tested before the operator, since the name of a variable can also be one character long.
    if (a.isNumTarget(3)) {
      list = List::Values;
      return true;
    }
    // One operation is applied and later arguments are not read: X = 2 + 3 * 4 gives 5.
    if (a.word(3).size() == 1) return applyOperator(s, a.word(3)[0], v, a.num(4), v);
    invalidOperator(s);
    return false;
  }
  if (a.isText(2)) {
    // Status 1 means failure and is cleared after a successful reading. Text that is no number is
    // not an error: the value becomes 0 and the run goes on.
    s.sv.setI(Int::ConversionStatus, 1);
    if (readNumberFromText(a.joined(2), s.numberSettings(), v)) {
      s.sv.setI(Int::ConversionStatus, 0);
    } else {
      v = 0;
    }
    return true;
  }
  std::string_view name = a.word(2);
  bool negate = false;
  // A sign glued to a function name is taken off for the lookup, and a minus is applied to the
  // finished result. A sign standing alone is left as the name.
  if (name.size() > 1 && (name[0] == '-' || name[0] == '+')) {
    negate = name[0] == '-';
    name.remove_prefix(1);
  }
  NumericFn fn = interpreter(s).table().numeric(name);
  if (!fn) {
    interpreter(s).raise(s, cut("Unknown function " + std::string(a.word(2)), kUnknownFunctionLimit));
    return false;
  }
  if (name == "sv" && a.count() >= 5) {
    // The list is stored by the assignment, after X and with its operator, not by the function.
    list = List::Sv;
    v = s.sv.get(a.integer(3));
  } else {
    v = fn(s, a);
  }
  // Stops infinities and NaN from a function or a system variable before they reach a variable.
  if (!std::isfinite(v)) {
    interpreter(s).raise(s, "Math error");
    return false;
  }
  if (negate) v = -v;
  return true;
}

// Stores v into target k, after the compound operator with the target's value at this moment.
bool storeNumber(Session& s, Args& a, char op, int k, double v) {
  if (op && !applyOperator(s, op, a.current(k), v, v)) return false;
  a.setNum(k, v);
  return true;
}

void assignNumber(Session& s, Args& a, char op) {
  double v = 0;
  List list = List::None;
  if (!numericValue(s, a, v, list)) return;
  if (op && !applyOperator(s, op, a.current(0), v, v)) return;
  if (s.sv.on(Sw::StepMode)) s.toolkit.setPrompt(formatNumber(v, s.sv.i(Int::NumberFormat)));
  a.setNum(0, v);
  if (list == List::None) return;
  // Targets and values alternate. X = 1 Y 2 has its first further target at argument 3, X = sv 5 Y
  // 6 at argument 4. If one fails, the targets stored before it keep their new values.
  for (int k = list == List::Values ? 3 : 4; k + 1 <= a.count(); k += 2) {
    double x = list == List::Values ? a.num(k + 1) : s.sv.get(a.integer(k + 1));
    if (!storeNumber(s, a, op, k, x)) return;
  }
}

}  // namespace

int compareArgs(const Args& a, int ia, Token::Word op, int ib) {
  int cmp;
  // One text side is enough to make this a text comparison, which goes byte by byte and so
  // distinguishes case.
  bool texts = a.isText(ia) || a.isText(ib);
  std::string ta, tb;
  if (texts) {
    ta = a.text(ia);
    tb = a.text(ib);
    int c = ta.compare(tb);
    cmp = c < 0 ? -1 : (c > 0 ? 1 : 0);
  } else {
    double x = a.num(ia), y = a.num(ib);
    cmp = x < y ? -1 : (x > y ? 1 : 0);
  }
  if (op == Token::Word::Iq) {
    if (!texts) return cmp == 0;
    // Blanks around both sides make the match a whole word: "b" is found in "a,b,c", read as " a b
    // c ", but "ab" is not found in "abc".
    std::string listText = " " + tb + " ";
    std::replace(listText.begin(), listText.end(), ',', ' ');
    return listText.find(" " + ta + " ") != std::string::npos;
  }
  // Relies on the comparison words lying together in the enumeration, from Eq to In.
  if (op < Token::Word::Eq || op > Token::Word::In) return -1;
  return comparisonHolds(op, cmp);
}

// out is already overwritten when "Math error" is raised, so a caller must not use it after false.
bool applyOperator(Session& s, char op, double a, double b, double& out) {
  int64_t ia = 0, ib = 0;
  if (op == '%' || op == '\\' || op == '&' || op == '|' || op == '^') {
    ia = truncToInt(a);
    ib = truncToInt(b);
  }
  switch (op) {
    case '+': out = a + b; break;
    case '-': out = a - b; break;
    case '*': out = a * b; break;
    case '/':
      if (b == 0) {
        interpreter(s).raise(s, "Division by zero");
        return false;
      }
      out = a / b;
      break;
    case '%':
    case '\\':
      // The divisor is tested after truncation, so 0.5 counts as zero here although "/" accepts
      // it. The remainder takes the sign of the left side: -7 % 3 is -1.
      if (ib == 0) {
        interpreter(s).raise(s, "Division by zero");
        return false;
      }
      out = static_cast<double>(op == '%' ? ia % ib : ia / ib);
      break;
    // The bit operators give a signed 32-bit result, so a set top bit makes it negative.
    case '&': out = static_cast<int32_t>(ia & ib); break;
    case '|': out = static_cast<int32_t>(ia | ib); break;
    case '^': out = static_cast<int32_t>(ia ^ ib); break;
    default: invalidOperator(s); return false;
  }
  if (!std::isfinite(out)) {
    interpreter(s).raise(s, "Math error");
    return false;
  }
  return true;
}

void assign(Session& s, Args& a) {
  std::string_view w = a.word(1);
  char op = 0;
  if (w.size() == 2) {
    op = w[0];
  } else if (w.size() != 1) {
    invalidOperator(s);
    return;
  }
  std::string_view target = a.word(0);
  if (!target.empty() && target.back() == '$') {
    assignText(s, a, op);
  } else {
    assignNumber(s, a, op);
  }
}

namespace {

void svStatement(Session& s, Args& a) {
  for (int k = 1; k <= a.count();) {
    std::string_view w = a.word(k);
    if (w == "on" || w == "off") {
      s.shell.liveRefresh = w == "on";
      ++k;
      continue;
    }
    // Pairs of number and value; an invalid number, or one without a value, is skipped together
    // with its partner.
    int n = a.integer(k);
    if (SysVars::valid(n) && a.has(k + 1)) s.sv.set(n, a.num(k + 1));
    k += 2;
  }
}

// Slots count from 1 and others are ignored. Both readings of the argument are kept, so that a
// later get can fill a number or a text.
void setSlot(Session& s, int slot, const Args& a, int k) {
  if (slot < 1 || slot > Variables::kSlots) return;
  Variables::Slot& sl = s.vars.slots[static_cast<size_t>(slot)];
  sl.num = a.num(k);
  sl.text = cut(a.text(k), ProgramStore::kMaxLength);
}

void setStatement(Session& s, Args& a) {
  if (a.word(1) == "from") {
    int n = a.integer(2);
    for (int k = 3; k <= a.count(); ++k) setSlot(s, n + k - 3, a, k);
    return;
  }
  // Without "from" every slot is rewritten, also those that have no argument.
  for (int i = 1; i <= Variables::kSlots; ++i) setSlot(s, i, a, i);
}

// Stops at the first slot outside the range and leaves the remaining targets alone. get from 5 A B
// reads slots 5 and 6.
void getSlots(Session& s, Args& a, int firstSlot, int firstArg) {
  for (int k = firstArg; k <= a.count(); ++k) {
    int slot = firstSlot + k - firstArg;
    if (slot < 1 || slot > Variables::kSlots) break;
    const Variables::Slot& sl = s.vars.slots[static_cast<size_t>(slot)];
    a.setNum(k, sl.num);
    a.setText(k, sl.text);
  }
}

int findWord(const Args& a, std::string_view w, int from) {
  for (int k = from; k <= a.count(); ++k)
    if (a.word(k) == w) return k;
  return -1;
}

void getDateTime(Session& s, Args& a) {
  int from = findWord(a, "from", 2);
  double t = from > 0 ? a.num(from + 1)
                      : dateTimeFromUnixMs(s.system.unixTimeMs(), s.system.utcOffsetSeconds());
  DateParts d = decomposeDateTime(t);
  // The fourth value is the day of the week, ahead of the hour. Targets after the eighth stay
  // unchanged.
  const int parts[] = {d.year, d.month, d.day, d.dayOfWeek, d.hour, d.minute, d.second, d.millisecond};
  int last = from > 0 ? from - 1 : a.count();
  for (int k = 2; k <= last && k - 2 < 8; ++k) a.setNum(k, parts[k - 2]);
}

// Takes the next field from rest: a quoted text without its quotes, or a word up to a blank or quote.
std::string nextField(std::string_view& rest) {
  rest = trimBlanks(rest);
  if (rest.empty()) return {};
  if (rest.front() == '"') {
    // Without a closing quote the field takes the whole rest.
    size_t close = rest.find('"', 1);
    std::string f(rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    rest = close == std::string_view::npos ? std::string_view() : rest.substr(close + 1);
    return f;
  }
  size_t end = rest.find_first_of(" \"");
  std::string f(rest.substr(0, end));
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  return f;
}

// Fields go to the targets before "from" in turn. From 12 ab cd, get A B$ sets A to 12 and B$ to
// "ab cd", because a text target in last place takes all that is left. Empty fields are not
// counted.
void getFields(Session& s, Args& a, int from) {
  // rest is a view into this copy, which therefore has to live until the last target is stored.
  std::string text = a.joined(from + 1);
  std::string_view rest = text;
  int fields = 0;
  s.sv.setI(Int::ConversionStatus, 0);
  for (int k = 1; k < from; ++k) {
    std::string f;
    if (k == from - 1 && a.isTextTarget(k)) {
      f = std::string(trimBlanks(rest));
      rest = {};
    } else {
      f = nextField(rest);
    }
    if (!f.empty()) ++fields;
    if (a.isTextTarget(k)) {
      a.setText(k, f);
    } else {
      double v = 0;
      if (!readNumberFromText(f, s.numberSettings(), v)) {
        v = 0;
        // Stays at 1 once a field has failed, even if later ones can be read.
        s.sv.setI(Int::ConversionStatus, 1);
      }
      a.setNum(k, v);
    }
  }
  s.sv.setI(Int::FieldCount, fields);
}

void getStatement(Session& s, Args& a) {
  std::string_view w = a.word(1);
  if (w == "from") {
    getSlots(s, a, a.integer(2), 3);
  } else if (w == "dt") {
    // Has to come before the search for "from", which get dt may contain as well.
    getDateTime(s, a);
  } else if (int from = findWord(a, "from", 2); from > 0) {
    getFields(s, a, from);
  } else {
    getSlots(s, a, 1, 1);
  }
}

// Reverses the entries lo to hi by swapping from both ends inwards: for 1 and 4 it swaps 1 with 4,
// then 2 with 3. Entry 0 is allowed; other bounds outside 0 to 999, or not ascending, do nothing.
void swapEntries(Session& s, int lo, int hi) {
  if (lo < 0 || hi > 999 || lo >= hi) return;
  for (; lo < hi; ++lo, --hi) {
    std::string x(s.program.text(lo)), y(s.program.text(hi));
    s.program.set(lo, y);
    s.program.set(hi, x);
  }
}

void swpStatement(Session& s, Args& a) {
  if (a.word(1) == "vkp") {
    for (int k = 2; k + 1 <= a.count(); k += 2) swapEntries(s, a.integer(k), a.integer(k + 1));
    return;
  }
  // Each pair is read completely before either side is written. One text side makes the exchange a
  // text one, and an odd last argument is left out.
  for (int k = 1; k + 1 <= a.count(); k += 2) {
    if (a.isText(k) || a.isText(k + 1)) {
      std::string x = a.text(k), y = a.text(k + 1);
      a.setText(k, y);
      a.setText(k + 1, x);
    } else {
      double x = a.num(k), y = a.num(k + 1);
      a.setNum(k, y);
      a.setNum(k + 1, x);
    }
  }
}

constexpr StatementEntry kVariableStatements[] = {
    {"get", getStatement},
    {"set", setStatement},
    {"sv", svStatement},
    {"swp", swpStatement},
};

}  // namespace

std::span<const StatementEntry> variableStatements() { return kVariableStatements; }

}  // namespace vk
