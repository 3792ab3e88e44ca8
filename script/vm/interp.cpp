/*
 * Parses program lines into cached statements and runs them. A run builds a RunLoop, applies the
 * three start stages and alternates between runLines, which executes until the program ends, and
 * finish, which cleans up and may start a continuation program. Each statement runs either as a
 * precomputed fast form on the variables or through evaluated arguments and dispatch, and the Flow
 * it returns says where to go next. Line pointer, condition state, call stack and queued errors
 * live in the session's RunState. Raised errors are reported after the statement that caused them,
 * and then end the run.
 */
#include "script/vm/interp.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "session/pointer_preview.h"
#include "session/session.h"
#include "session/request.h"
#include "drawing/selection.h"
#include "render/view.h"
#include "script/vm/assign.h"
#include "script/vm/loader.h"
#include "support/numbers.h"
#include "support/text.h"

namespace vk {

namespace {

struct ControlWord {
  std::string_view name;
  Control control;
};
// Control words come before the statement tables; the ending words after them.
constexpr ControlWord kControlWords[] = {
    {"if", Control::If},     {"else", Control::Else},   {"on", Control::On},   {"jmp", Control::Jmp},
    {"jmpr", Control::Jmpr}, {"call", Control::Call},   {"jsr", Control::Jsr}, {"ret", Control::Ret},
    {"run", Control::Run},   {"sleep", Control::Sleep},
};
constexpr ControlWord kEndingWords[] = {
    {"stop", Control::Stop}, {"end", Control::End},         {"quit", Control::Quit},
    {"null", Control::Null}, {"compile", Control::Compile},
};

Control lookupWord(std::span<const ControlWord> words, std::string_view w) {
  for (const ControlWord& c : words)
    if (c.name == w) return c.control;
  return Control::None;
}

// Polls the toolkit's events at most every few milliseconds: the check runs before every line.
constexpr int kPollEveryLines = 64;
constexpr int64_t kPollIntervalMs = 3;

std::string dataLineMessage(int line) { return "Line " + std::to_string(line) + " holds imported data"; }

// A steady clock, so that setting the system time neither stalls nor floods the event polling.
int64_t steadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// The order of the tests fixes the meaning. A second word ending in "=" makes an assignment
// whatever the first word is, so "if = 3" assigns and tests nothing. fn is set together with
// Control::Table and is null for every other control.
void resolveDispatch(const StatementTable& table, ParsedStatement& st) {
  st.fn = nullptr;
  if (st.tokens.empty()) {
    st.control = Control::None;
    return;
  }
  if (st.tokens.size() >= 2 && !st.tokens[1].text.empty() && st.tokens[1].text.back() == '=') {
    st.control = Control::Assign;
    return;
  }
  const std::string& w = st.tokens[0].text;
  st.control = lookupWord(kControlWords, w);
  if (st.control != Control::None) return;
  if ((st.fn = table.statement(w)) != nullptr) {
    st.control = Control::Table;
    return;
  }
  st.control = lookupWord(kEndingWords, w);
  if (st.control == Control::None) st.control = Control::Unknown;
}

namespace {

// A constant or a letter variable (optionally negated): its value needs no number reader and can
// raise no error.
bool plainOperand(const Token& t) {
  return !t.dollar && !t.hash && !t.endsText &&
         (t.kind == Token::Kind::Constant || t.kind == Token::Kind::Letter);
}

// A constant leaves the letter field at its default, and value() takes a negative letter as the
// sign to use the constant.
FastForm::Operand operandOf(const Token& t) {
  FastForm::Operand o;
  if (t.kind == Token::Kind::Constant) {
    o.constant = t.constant;
  } else {
    o.letter = static_cast<int8_t>(t.letter);
    o.negate = t.negate;
  }
  return o;
}

// The text of a word as a part of a joined text, when it needs no number reader and no function.
bool textOperandOf(const Token& t, FastForm::TextOperand& o) {
  if (t.text.size() >= 2 && t.text.front() == '"' && t.text.back() == '"') {
    o.kind = FastForm::TextOperand::Kind::Literal;
    // This view points into the token's own string. Moving a ParsedStatement hands over the token
    // vector's buffer without moving the tokens, so the view stays valid; copying the statement or
    // editing its tokens would break that link.
    o.literal = std::string_view(t.text).substr(1, t.text.size() - 2);
    return true;
  }
  if (t.dollar && !t.hash && !t.negate) {
    double n;
    if (t.kind == Token::Kind::Letter) {
      o.kind = FastForm::TextOperand::Kind::StringByLetter;
      o.number = operandOf(t);
      return true;
    }
    // Covers forms such as 5$ with a fixed index. An index outside the store is left to the
    // general path.
    if (t.kind == Token::Kind::Parsed && parseDecimal(t.core, n) && n >= 0 && n < ProgramStore::kEntries) {
      o.kind = FastForm::TextOperand::Kind::String;
      o.index = static_cast<int16_t>(truncToInt(n));
      return true;
    }
    return false;
  }
  if (plainOperand(t)) {
    o.kind = FastForm::TextOperand::Kind::Number;
    o.number = operandOf(t);
    return true;
  }
  return false;
}

bool isTextOperand(const FastForm::TextOperand& o) {
  return o.kind != FastForm::TextOperand::Kind::Number;
}

FastForm textFastFormOf(const ParsedStatement& st) {
  FastForm f;
  const std::vector<Token>& t = st.tokens;
  size_t n = t.size();
  if (st.control == Control::Assign && n >= 3 && t[1].text == "=" &&
      textOperandOf(t[0], f.textTarget) && isTextOperand(f.textTarget) &&
      f.textTarget.kind != FastForm::TextOperand::Kind::Literal) {
    for (size_t k = 2; k < n; ++k) {
      FastForm::TextOperand o;
      // One operand that needs a number reader or a function sends the whole statement to the
      // general path.
      if (!textOperandOf(t[k], o)) return FastForm{};
      f.parts.push_back(o);
    }
    // A plain number or variable in front makes a joined text as well; a word would name a function.
    f.kind = FastForm::Kind::TextAssign;
  } else if (st.control == Control::If && n == 4 && t[2].word >= Token::Word::Eq && t[2].word <= Token::Word::Ge) {
    FastForm::TextOperand a, b;
    // Two plain numbers are refused here, as fastFormOf turns them into a numeric comparison.
    if (!textOperandOf(t[1], a) || !textOperandOf(t[3], b) || !(isTextOperand(a) || isTextOperand(b))) return f;
    f.kind = FastForm::Kind::TextIf;
    f.compare = t[2].word;
    f.parts = {a, b};
  }
  return f;
}

// Recognises statements whose operands can be settled at parse time. Kind None is no error: the
// statement then takes the general path, which also produces the messages for malformed ones. That
// is why a doubtful shape is better refused than guessed.
FastForm fastFormOf(const ParsedStatement& st) {
  FastForm f = textFastFormOf(st);
  if (f.kind != FastForm::Kind::None) return f;
  const std::vector<Token>& t = st.tokens;
  size_t n = t.size();
  // Three words are X = a, five are X = a op b. The first word must name a letter variable.
  if (st.control == Control::Assign && (n == 3 || n == 5) && t[0].target >= 0 && plainOperand(t[2])) {
    const std::string& eq = t[1].text;
    if (eq.size() > 2) return f;
    // A fourth word that names a target makes a list of assignments, not an operation.
    if (n == 5 && (t[3].text.size() != 1 || t[3].target >= 0 || t[3].text == "#" || !plainOperand(t[4]))) return f;
    f.kind = FastForm::Kind::Assign;
    f.target = t[0].target;
    f.compound = eq.size() == 2 ? eq[0] : 0;
    f.a = operandOf(t[2]);
    if (n == 5) {
      f.op = t[3].text[0];
      f.b = operandOf(t[4]);
    }
  } else if (st.control == Control::If && n == 4 && plainOperand(t[1]) && plainOperand(t[3]) &&
             t[2].word >= Token::Word::Eq && t[2].word <= Token::Word::In) {
    f.kind = FastForm::Kind::If;
    f.a = operandOf(t[1]);
    f.compare = t[2].word;
    f.b = operandOf(t[3]);
  } else if ((st.control == Control::Jmp || st.control == Control::Jmpr) && n == 2 &&
             plainOperand(t[1]) && !t[1].label) {
    f.kind = FastForm::Kind::Jump;
    f.relative = st.control == Control::Jmpr;
    f.a = operandOf(t[1]);
    f.constantJump = t[1].kind == Token::Kind::Constant;
    // Truncated once here, so that a constant jump costs no conversion when it runs.
    f.jump = truncToInt(t[1].constant);
  }
  return f;
}

}  // namespace

Interpreter::Interpreter() = default;

// Replaces the cached form of line n and stamps it with the program's version of that line.
const ParsedLine& Interpreter::reparse(const ProgramStore& program, int n) {
  std::unique_ptr<ParsedLine>& slot = cache_[static_cast<size_t>(n)];
  uint32_t version = program.version(n);
  auto pl = std::make_unique<ParsedLine>();
  pl->version = version;
  pl->isProtected = program.isProtected(n);
  pl->isData = program.isData(n);
  std::string_view text = program.line(n);
  // A quick test over the raw line, which also finds " and " inside quotes or a comment. Such a
  // false hit merely leads to the slower path.
  pl->hasAnd = text.find(" and ") != std::string_view::npos;
  if (!text.empty() && text.front() == '!') {
    pl->bang = true;
    text.remove_prefix(1);
  }
  for (;;) {
    size_t sep = text.find(kStatementSeparator);
    ParsedStatement st;
    st.text = std::string(text.substr(0, sep));
    // An empty statement counts as a comment, and a comment ends the line. After two separators in
    // a row, nothing more is parsed.
    st.comment = st.text.empty() || st.text.front() == '/';
    st.label = !st.comment && st.text.front() == '@';
    if (!st.comment && !st.label) {
      st.tokens = splitStatement(st.text);
      resolveDispatch(table_, st);
      // Needs the control set by resolveDispatch just before.
      st.fast = fastFormOf(st);
    }
    bool stop = st.comment || sep == std::string_view::npos;
    pl->statements.push_back(std::move(st));
    if (stop) break;
    text.remove_prefix(sep + 1);
  }
  // The loop above stores at least one statement even for an empty line, so this is not true by
  // default, and runFastLine can count on a first statement.
  pl->allFast = std::all_of(pl->statements.begin(), pl->statements.end(),
                            [](const ParsedStatement& st) { return st.fast.kind != FastForm::Kind::None; });
  // The old form is kept until the next reparse, so tokens a running statement still points to
  // survive this replacement.
  retired_ = std::move(slot);
  slot = std::move(pl);
  return *slot;
}

// The interpreter is created on first use and stays with the session, so parsed lines remain
// cached from one run to the next.
Interpreter& interpreter(Session& s) {
  if (!s.engine) s.engine = std::make_unique<Interpreter>();
  // Only this function fills the slot.
  return static_cast<Interpreter&>(*s.engine);
}

// Queues the message without interrupting: the caller must return by itself. The flag is set at
// once, which is what stops the fast loops, while reportPending shows the message later.
void Interpreter::raise(Session& s, std::string message) {
  s.run.errorFlag = true;
  s.run.pendingErrors.push_back(std::move(message));
}

void Interpreter::report(Session& s, const std::string& message) {
  RunState& r = s.run;
  r.errorFlag = true;
  uint8_t sw = s.shell.errorSwitches;
  if (sw == 0) {
    std::string text = message + "\r\non VKP line " + std::to_string(r.linePtr) + ":" +
                       std::to_string(r.statementNo);
    s.host->showError(text);
  } else if (sw >= 2) {
    s.host->endApplication(kExitHaltedOnError);
  }
}

// One run of the program area, with its continuations (UCSWAIT.VKP, HALT.VKP).
struct RunLoop {
  // Next goes to the following statement and NextLine drops the rest of the line. Jump fetches the
  // line r.linePtr now names, Reevaluate runs the shortened view again, ContinueAt goes on at the
  // statement continueAt, and EndRun ends the run normally.
  enum class Flow { Next, NextLine, Jump, Reevaluate, ContinueAt, EndRun };
  enum class End { Normal, Error, Stop };
  // Stages of one start sequence: a new run passes through all three in this order, the
  // UCSWAIT.VKP continuation through the last two, and a run statement through the last alone.
  enum class StartPoint { Full, Ucswait, Run };

  Session& s;
  RunState& r;
  Interpreter& in;
  Args args;
  const ParsedLine* line = nullptr;
  size_t si = 0;  // statement index within the line
  // Pointers to the words of the current statement. Conditions drop words from this list, so the
  // cached tokens stay intact for the next time the line runs.
  std::array<const Token*, Args::kMax> view{};
  int viewCount = 0;
  // True when words were dropped. The parsed statement's control and fast form no longer fit then,
  // and dispatch has to look the words up afresh.
  bool viewModified = false;
  size_t continueAt = 0;
  int pollCounter = 0;
  std::array<bool, kFilterCount> savedFilters{};  // the persistent selection filters before the run

  explicit RunLoop(Session& session) : s(session), r(session.run), in(interpreter(session)), args(session) {}

  void execute() {
    for (;;) {
      End end = runLines();
      if (!finish(end)) return;
    }
  }

  void start(StartPoint point) {
    if (point == StartPoint::Full) {
      endPreviews(s);
      r.running = true;
      r.waitProgramAtStart = r.waitProgram;
      // A request opened before the run (a speed button's command) is not this program's to answer.
      s.requests.idleLevel = requestLevel(s);
      // Slots belong to one run: kept across run and into the UCSWAIT.VKP continuation.
      s.vars.clearSlots();
    }
    // Must happen before the Run stage clears the filters. A run statement skips this stage, so
    // finish still gets the filters from before the whole run.
    if (point == StartPoint::Ucswait) savedFilters = s.selection.filters;
    if (point != StartPoint::Run) {
      s.drawing.current = kNoEntity;
      s.drawing.lastPicked = kNoEntity;
      r.stopRequest = false;
      r.errorFlag = false;
      r.pendingErrors.clear();
      s.sv.setSw(Sw::BreakAllowed, true);
      // The Run stage leaves the line pointer alone, because doRun has already set it to the jump
      // target.
      r.linePtr = 1;
      s.random.seed(static_cast<uint64_t>(s.system.unixTimeMs()) ^ 0x9E3779B97F4A7C15ull);
    }
    s.sv.setSw(Sw::NormUpperCase, true);
    s.sv.setSw(Sw::DrawOnly, false);
    s.sv.setI(Int::NumberFormat, -1);
    if (point == StartPoint::Run) s.selection.filters = {};
    // Return frames belong to the program before, so a ret after a run statement cannot go back
    // into it.
    r.stack.clear();
    r.firstLineOfRun = true;
    s.shell.liveRefresh = true;
  }

  // Loads HALT.VKP for the close request; false when it cannot be loaded.
  bool switchToHalt() {
    // Value 1 is a close request still to be served, and 0 tells finish to end the application.
    // Clearing it first keeps runLines from switching again at the next statement, and ends the
    // application whether HALT.VKP runs through or cannot be loaded.
    r.shutdown = 0;
    s.sv.setSw(Sw::StepMode, false);
    if (!loadProgram(s, true, 1, "HALT.VKP")) return false;
    startAll();
    return true;
  }

  void startAll() {
    start(StartPoint::Full);
    start(StartPoint::Ucswait);
    start(StartPoint::Run);
  }

  // Runs lines until the program ends. Apart from the batched fast statements, each pass of the
  // inner loop handles one statement or one shortened form of it.
  End runLines() {
    for (;;) {
      if (!fetch()) return fetchEnd();
      bool increment = true;
      si = 0;
      for (;;) {
        if (si >= line->statements.size()) break;
        // Not counted again after Reevaluate, which repeats the same statement, or ContinueAt,
        // whose target findElse has already counted.
        if (increment) ++r.statementNo;
        increment = true;
        if (r.shutdown == 1) {
          if (!switchToHalt()) return End::Normal;
          if (!fetch()) return fetchEnd();
          si = 0;
          continue;
        }
        if (s.render.context.routing.pending && !s.render.context.routing.suppressed) redraw(s.renderer());
        const ParsedStatement& st = line->statements[si];
        Flow f;
        // Step mode rules out both fast paths, since it has to wait before each statement and show
        // assigned values.
        if (si == 0 && line->allFast && !viewModified && !s.sv.on(Sw::StepMode)) {
          f = runFastLine();
        } else if (!viewModified && st.fast.kind != FastForm::Kind::None && !s.sv.on(Sw::StepMode)) {
          f = runFast(st.fast);
          // Fast statements touch only letter variables (no box, no event, no end of the
          // application), so a run of them needs none of the checks between statements.
          while (f == Flow::Next && !r.errorFlag) {
            if (si + 1 >= line->statements.size()) {
              f = Flow::NextLine;
              break;
            }
            const ParsedStatement& next = line->statements[si + 1];
            if (next.fast.kind == FastForm::Kind::None) break;
            ++si;
            ++r.statementNo;
            f = runFast(next.fast);
          }
        } else {
          if (!viewModified) loadView(st);
          if (s.sv.on(Sw::StepMode) && !line->isProtected) {
            waitInStep(s);
            if (r.stopRequest) return End::Stop;
          }
          // A re-read statement may begin with an empty word (a line stored with two blanks in a row).
          char first = viewModified && viewCount > 0 && !view[0]->text.empty() ? view[0]->text.front() : 0;
          bool comment = viewModified ? viewCount == 0 || first == '/' : st.comment;
          if (comment) break;  // the rest of the line
          if (viewModified ? first == '@' : st.label) {
            nextStatement();
            continue;
          }
          args.evaluate(view.data(), viewCount);
          // A null statement makes dispatch resolve the control from the shortened view.
          f = dispatch(viewModified ? nullptr : &st);
        }
        // Reporting comes before the test of the flag, so that the message appears while line and
        // statement number still point at the cause.
        reportPending();
        if (r.errorFlag) {
          s.host->cancelInteractiveCommand();
          return End::Error;
        }
        if (s.shell.ended) return End::Normal;
        switch (f) {
          case Flow::Next:
            nextStatement();
            continue;
          case Flow::Reevaluate:
            viewModified = true;
            increment = false;
            continue;
          case Flow::ContinueAt:
            viewModified = false;
            si = continueAt;
            increment = false;
            continue;
          case Flow::NextLine:
            break;
          case Flow::Jump:
            if (!fetch()) return fetchEnd();
            si = 0;
            continue;
          case Flow::EndRun:
            return End::Normal;
        }
        // Reached by NextLine alone: its break above left just the switch, and this one leaves the
        // statement loop.
        break;
      }
      if (r.linePtr >= 999) {
        in.report(s, "End of VKP area");
        s.host->cancelInteractiveCommand();
        return End::Error;
      }
      ++r.linePtr;
    }
  }

  // A line made only of fast statements, from its first statement (already counted). A jump to the
  // line itself starts it again here, doing what a line fetch does, until events are due.
  // Aligned so that the speed of the tightest loop does not depend on where the linker places it.
  [[gnu::aligned(64)]] Flow runFastLine() {
    const ParsedStatement* st = line->statements.data();
    const size_t n = line->statements.size();
    const int self = r.linePtr;
    for (;;) {
      Flow f = Flow::Next;
      for (si = 0;; ++si) {
        if (si) ++r.statementNo;
        f = runFast(st[si].fast);
        if (f != Flow::Next || r.errorFlag) break;
        if (si + 1 == n) return Flow::NextLine;
      }
      // Anything but a clean jump back to this same line is handed to runLines.
      if (f != Flow::Jump || r.errorFlag || r.linePtr != self) return f;
      if (s.sv.on(Sw::BreakAllowed) && ++pollCounter >= kPollEveryLines) {
        --pollCounter;  // the fetch counts this line again
        return f;
      }
      // Starts at 1 where a fetch gives 0, because the loop above counts from the second statement
      // on.
      r.statementNo = 1;
      r.condition = 0;
    }
  }

  double value(const FastForm::Operand& o) const {
    if (o.letter < 0) return o.constant;
    double v = s.vars.letters[static_cast<size_t>(o.letter)];
    return o.negate ? -v : v;
  }

  [[gnu::always_inline]] Flow runFast(const FastForm& f) {
    switch (f.kind) {
      case FastForm::Kind::Assign: {
        // The right side is finished before the compound operator is applied: with X at 10, X += 2
        // * 3 gives 16. If either step fails, X keeps its value and the error flag stops the loop.
        double v = value(f.a);
        if (f.op && !operate(f.op, v, value(f.b), v)) return Flow::Next;
        double& target = s.vars.letters[static_cast<size_t>(f.target)];
        if (f.compound && !operate(f.compound, target, v, v)) return Flow::Next;
        target = v;
        return Flow::Next;
      }
      case FastForm::Kind::If: {
        double a = value(f.a), b = value(f.b);
        return fastCondition(comparisonHolds(f.compare, a < b ? -1 : (a > b ? 1 : 0)));
      }
      case FastForm::Kind::Jump: {
        int64_t n = f.constantJump ? f.jump : truncToInt(value(f.a));
        if (f.relative) n += r.linePtr;
        if (n < 1 || n > 999) return jumpOutOfArea();
        r.linePtr = static_cast<int>(n);
        return Flow::Jump;
      }
      case FastForm::Kind::TextAssign:
        return textAssign(f);
      case FastForm::Kind::TextIf:
        return textIf(f);
      case FastForm::Kind::None:
        break;
    }
    return Flow::Next;
  }

  // The text of an operand; numbers are formatted into scratch. False after a range error.
  bool textOf(const FastForm::TextOperand& o, std::string& scratch, std::string_view& out) {
    switch (o.kind) {
      case FastForm::TextOperand::Kind::Literal:
        out = o.literal;
        return true;
      case FastForm::TextOperand::Kind::String:
        // A view into the program store, usable until that entry is set again.
        out = s.program.text(o.index);
        return true;
      case FastForm::TextOperand::Kind::StringByLetter: {
        int32_t n = truncToInt(value(o.number));
        if (n < 0 || n >= ProgramStore::kEntries) {
          in.raise(s, formatNumber(n) + "$ out of range");
          out = {};
          return false;
        }
        out = s.program.text(n);
        return true;
      }
      case FastForm::TextOperand::Kind::Number:
        scratch = formatNumber(value(o.number), s.sv.i(Int::NumberFormat));
        out = scratch;
        return true;
    }
    return false;
  }

  [[gnu::noinline]] Flow textAssign(const FastForm& f) {
    // The parts are collected here before anything is stored, because the target may be one of
    // them, as in 1$ = 1$ "x". At most 255 characters fit: after 250, a part of 10 adds its first
    // 5.
    char joined[256];
    size_t len = 0;
    std::string scratch;
    for (const FastForm::TextOperand& part : f.parts) {
      std::string_view t;
      textOf(part, scratch, t);
      size_t take = std::min(t.size(), sizeof joined - 1 - len);
      t.copy(joined + len, take);
      len += take;
    }
    int32_t target = f.textTarget.index;
    if (f.textTarget.kind == FastForm::TextOperand::Kind::StringByLetter) {
      target = truncToInt(value(f.textTarget.number));
      if (target < 0 || target >= ProgramStore::kEntries) {
        in.raise(s, formatNumber(target) + "$ out of range");
        return Flow::Next;
      }
    }
    s.program.set(target, std::string_view(joined, len));
    return Flow::Next;
  }

  [[gnu::noinline]] Flow textIf(const FastForm& f) {
    // Two buffers, since both operands may need formatting and both views must be valid at the
    // same time.
    std::string sa, sb;
    std::string_view a, b;
    textOf(f.parts[0], sa, a);
    textOf(f.parts[1], sb, b);
    int c = a.compare(b);
    return fastCondition(comparisonHolds(f.compare, c < 0 ? -1 : (c > 0 ? 1 : 0)));
  }

  Flow fastCondition(bool holds) {
    if (holds) {
      // A true comparison looks for a following "and" only in the general path.
      if (line->hasAnd) return slowIf();
      // The condition is 0 before any if on the line, 1 after a false one and 2 once a branch has
      // been taken; doElse decides by it.
      r.condition = 2;
      return Flow::Next;
    }
    r.condition = 1;
    return findElse();
  }

  [[gnu::noinline]] Flow jumpOutOfArea() {
    in.raise(s, "Jump out of VKP area");
    return Flow::Next;
  }

  // The operators of the hot loops inline; the rest and every error through the shared operator.
  bool operate(char op, double a, double b, double& out) {
    double x;
    switch (op) {
      case '+': x = a + b; break;
      case '-': x = a - b; break;
      case '*': x = a * b; break;
      default: return operateSlow(op, a, b, out);
    }
    // The shared operator repeats the calculation and raises the error, so the message has a
    // single source. out is not written here.
    if (!std::isfinite(x)) return operateSlow(op, a, b, out);
    out = x;
    return true;
  }

  [[gnu::noinline]] bool operateSlow(char op, double a, double b, double& out) {
    return applyOperator(s, op, a, b, out);
  }

  // Repeats the comparison with evaluated arguments, because doIf reads those and the word view,
  // which a fast form does not fill.
  [[gnu::noinline]] Flow slowIf() {
    loadView(line->statements[si]);
    args.evaluate(view.data(), viewCount);
    return doIf();
  }

  void nextStatement() {
    ++si;
    viewModified = false;
  }

  void loadView(const ParsedStatement& st) {
    viewCount = static_cast<int>(st.tokens.size());
    for (int k = 0; k < viewCount; ++k) view[static_cast<size_t>(k)] = &st.tokens[static_cast<size_t>(k)];
  }

  // Removes view entries [from, to) and re-reads the statement.
  Flow dropWords(int from, int to) {
    std::copy(view.begin() + to, view.begin() + viewCount, view.begin() + from);
    viewCount -= to - from;
    return Flow::Reevaluate;
  }

  // Line fetch; false when the run ends here: by the stop request, or at a line that holds data.
  bool fetch() {
    line = &in.parsed(s.program, r.linePtr);
    viewModified = false;
    r.statementNo = 0;
    // Whatever the path here (the next line, a jump, a return, a loaded program), an import's value
    // is never run: a file read into the string variables could otherwise program the run.
    if (line->isData) {
      in.report(s, dataLineMessage(r.linePtr));
      s.host->cancelInteractiveCommand();
      return false;
    }
    if (r.firstLineOfRun) {
      r.firstLineOfRun = false;
      // The interface is locked for the run unless its first line starts with "!".
      if (!line->bang) setInterfaceEnabled(s, false);
    }
    // With breaks switched off, neither events nor a stop request are looked at here.
    if (s.sv.on(Sw::BreakAllowed)) {
      pollEvents();
      // Events may have ended the application (a timeout, a signal): no further statement runs.
      if (r.stopRequest || s.shell.ended) return false;
    }
    // Conditions hold within one line, so an else cannot answer an if on an earlier one.
    r.condition = 0;
    return true;
  }

  // A data line has set the error flag through report; the other reasons to stop leave it clear.
  End fetchEnd() const { return r.errorFlag ? End::Error : End::Stop; }

  void pollEvents() {
    // Two gates: the clock is read once in 64 calls, and events are handled if 3 ms have passed
    // since the last time.
    if (++pollCounter < kPollEveryLines) return;
    pollCounter = 0;
    int64_t now = steadyMs();
    if (now - r.lastEventPollMs < kPollIntervalMs) return;
    r.lastEventPollMs = now;
    s.toolkit.processEvents();
  }

  void reportPending() {
    if (r.pendingErrors.empty()) return;
    std::vector<std::string> errors;
    // Emptied before showing, so that anything raised meanwhile goes into a fresh list.
    errors.swap(r.pendingErrors);
    for (const std::string& e : errors) {
      if (s.shell.ended) break;
      in.report(s, e);
    }
  }

  Flow dispatch(const ParsedStatement* st) {
    Control c;
    StatementFn fn = nullptr;
    if (st) {
      c = st->control;
      fn = st->fn;
    } else {
      ParsedStatement tmp;
      // Two words are enough, as resolveDispatch looks at no more.
      for (int k = 0; k < std::min(viewCount, 2); ++k) tmp.tokens.push_back(*view[static_cast<size_t>(k)]);
      resolveDispatch(in.table_, tmp);
      c = tmp.control;
      fn = tmp.fn;
    }
    switch (c) {
      case Control::Assign:
        assign(s, args);
        return Flow::Next;
      case Control::Table:
        fn(s, args);
        return Flow::Next;
      case Control::If:
        return doIf();
      case Control::Else:
        return doElse();
      case Control::On:
        return doOn();
      case Control::Jmp:
        return jump(1, false);
      case Control::Jmpr:
        return jump(1, true);
      case Control::Call:
      case Control::Jsr:
        return doCall(c == Control::Call);
      case Control::Ret:
        return doRet();
      case Control::Run:
        return doRun();
      case Control::Sleep:
        // Widened before abs, because the smallest 32-bit integer has no positive counterpart in
        // 32 bits. A negative time waits as long as its positive one.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::abs(static_cast<int64_t>(args.integer(1)))));
        return Flow::Next;
      case Control::Stop:
        return doStop();
      case Control::End:
        s.host->saveDrawingOnEnd();
        // Makes finish end the application. quit does the same without saving the drawing first.
        r.shutdown = 0;
        return Flow::EndRun;
      case Control::Quit:
        r.shutdown = 0;
        return Flow::EndRun;
      case Control::Null:
        s.host->cancelInteractiveCommand();
        return Flow::Next;
      case Control::Compile:
      case Control::None:
        return Flow::Next;
      case Control::Unknown:
      default:
        in.raise(s, cut("Unknown command " + std::string(args.word(0)), 143));
        return Flow::Next;
    }
  }

  // Rebuilds the text from the current view, since words already dealt with must not count, and
  // adds the statements that follow.
  bool workingLineHas(std::string_view needle) const {
    if (!line->hasAnd) return false;
    std::string text;
    for (int k = 0; k < viewCount; ++k) {
      if (k) text += ' ';
      text += view[static_cast<size_t>(k)]->text;
    }
    for (size_t j = si + 1; j < line->statements.size(); ++j) {
      text += kStatementSeparator;
      text += line->statements[j].text;
    }
    return text.find(needle) != std::string::npos;
  }

  Flow doIf() {
    if (args.count() < 3) {
      in.raise(s, "Invalid condition");
      return Flow::Next;
    }
    Token::Word op = args.token(2)->word;
    int result = compareArgs(args, 1, op, 3);
    if (result < 0) {
      in.raise(s, "Invalid condition");
      return Flow::Next;
    }
    if (result == 1) {
      if (workingLineHas(" and ")) {
        // Everything up to the first "and" is settled, including unused list members and "or"
        // parts, so the statement is read again from there. If the " and " belonged to a later
        // statement, no such word is found here and the condition is true.
        for (int k = 4; k <= args.count(); ++k)
          if (args.token(k)->word == Token::Word::And) return dropWords(1, k + 1);
      }
      r.condition = 2;
      return Flow::Next;
    }
    r.condition = 1;
    if (args.has(4) && args.token(4)->word == Token::Word::Or) return dropWords(1, 5);
    // The next member of an in/iq list decides; when none is left the condition is false.
    if ((op == Token::Word::In || op == Token::Word::Iq) && args.has(4)) return dropWords(3, 4);
    return findElse();
  }

  // Finds the else that belongs to a false if. Each if on the way claims one else: after "if a",
  // with "if b", "else" and "else" following, the second else is the match. Statements passed over
  // are counted, so error positions stay right.
  [[gnu::noinline]] Flow findElse() {
    int level = 0;
    for (size_t j = si + 1; j < line->statements.size(); ++j) {
      ++r.statementNo;
      const ParsedStatement& st = line->statements[j];
      if (st.tokens.empty()) continue;
      const std::string& w = st.tokens[0].text;
      if (w == "if") {
        ++level;
      } else if (w == "else") {
        if (level == 0) {
          continueAt = j;
          return Flow::ContinueAt;
        }
        --level;
      }
    }
    return Flow::NextLine;
  }

  Flow doElse() {
    if (r.condition == 0) {
      in.raise(s, "else without if");
      return Flow::Next;
    }
    // The true branch has already run, so the remainder of the line belongs to the else and is
    // skipped.
    if (r.condition == 2) return Flow::NextLine;
    // Marks the branch as taken, so that another else further on is skipped. "else X = 5" then
    // runs as "X = 5".
    r.condition = 2;
    if (args.count() >= 1) return dropWords(0, 1);
    return Flow::Next;
  }

  Flow doOn() {
    if (args.count() < 3) {
      in.raise(s, "Invalid condition");
      return Flow::Next;
    }
    bool equal = (args.isText(1) || args.isText(2)) ? args.text(1) == args.text(2) : args.num(1) == args.num(2);
    // Pairs of value and distance follow the tested value. With X at 2, "on X 1 5 2 9" drops the
    // pair 1 5 and jumps 9 lines ahead. Without a match the rest of the line is skipped.
    if (equal) return jump(3, true);
    if (args.has(4)) return dropWords(2, 4);
    return Flow::NextLine;
  }

  // Resolves the jump target of argument k into the line pointer.
  bool target(int k, bool relative, int& out) {
    std::string t;
    bool isLabel = args.token(k) && args.token(k)->label;
    if (args.isText(k)) {
      t = args.text(k);
      isLabel = (!t.empty() && t[0] == '@') || (t.size() > 1 && t[1] == '@');
    } else if (isLabel) {
      t = std::string(args.word(k));
    }
    if (!isLabel) {
      int64_t n = args.integer(k);
      if (relative) n += r.linePtr;
      if (n < 1 || n > 999) {
        in.raise(s, "Jump out of VKP area");
        return false;
      }
      out = static_cast<int>(n);
      return true;
    }
    int step = 1, from = 1;
    if (t[0] == '+' || t[0] == '-') {
      step = t[0] == '+' ? 1 : -1;
      from = r.linePtr;
      t.erase(0, 1);
    }
    for (int n = from; n >= 1 && n <= 999; n += step) {
      if (s.program.isData(n)) continue;  // an imported value is no statement, so no label either
      std::string_view l = s.program.line(n);
      // The label must open the line and end there or at a separator, so @a does not match @ab.
      if (l.substr(0, t.size()) == t && (l.size() == t.size() || l[t.size()] == kStatementSeparator)) {
        out = n;
        return true;
      }
    }
    in.raise(s, "Jump to undeclared label " + t);
    return false;
  }

  Flow jump(int k, bool relative) {
    int to;
    if (!target(k, relative, to)) return Flow::Next;
    r.linePtr = to;
    return Flow::Jump;
  }

  Flow doCall(bool isCall) {
    if (r.stack.size() >= RunState::kMaxDepth) {
      in.raise(s, "Too many nested call/jsr");
      return Flow::Next;
    }
    CallFrame frame;
    frame.returnLine = isCall ? -(r.linePtr + 1) : r.linePtr + 1;
    // call protects the letters from index 26 on, and ret puts them back. jsr shares them with its
    // caller.
    if (isCall) std::copy(s.vars.letters.begin() + 26, s.vars.letters.end(), frame.locals.begin());
    bool load = args.count() >= 3 && args.num(2) < 1000;
    if (load) {
      int first = std::max(1, args.integer(2));
      frame.firstLine = first;
      frame.block = std::make_unique<std::vector<ProgramStore::Saved>>();
      frame.block->reserve(static_cast<size_t>(1001 - first));
      ProgramStore::Saved nameEntry;
      std::string_view name = std::string_view(s.programName).substr(0, ProgramStore::kMaxLength);
      name.copy(nameEntry.entry.data, name.size());
      nameEntry.entry.lengthByte = static_cast<uint8_t>(name.size());
      frame.block->push_back(nameEntry);
      // Saved before loadProgram runs, which may overwrite these lines.
      for (int n = first; n <= 999; ++n) frame.block->push_back(s.program.save(n));
    }
    r.stack.push_back(std::move(frame));
    if (load) {
      std::string file = args.joined(3);
      if (!loadProgram(s, true, args.integer(2), file)) {
        in.raise(s, "Can't load " + file);
        return Flow::Next;
      }
    }
    // Resolved after loading, so that a label can lie in the loaded lines.
    return jump(1, false);
  }

  Flow doRet() {
    if (r.stack.empty()) {
      in.raise(s, "ret without call/jsr");
      return Flow::Next;
    }
    CallFrame& top = r.stack.back();
    if (top.block) {
      const std::vector<ProgramStore::Saved>& b = *top.block;
      s.programName = std::string(b[0].entry.data, b[0].entry.lengthByte & 0x7F);
      // Entry 0 held the name, so entry 1 goes back to firstLine.
      for (size_t i = 1; i < b.size(); ++i) s.program.restore(top.firstLine + static_cast<int>(i) - 1, b[i]);
    }
    if (top.returnLine < 0) std::copy(top.locals.begin(), top.locals.end(), s.vars.letters.begin() + 26);
    int back = std::abs(top.returnLine);
    // top refers into the stack and is invalid from here on, which is why the line was copied
    // first.
    r.stack.pop_back();
    if (back > 999) {
      in.raise(s, "End of VKP area");
      return Flow::Next;
    }
    r.linePtr = back;
    return Flow::Jump;
  }

  Flow doRun() {
    std::string file = args.joined(3);
    if (!loadProgram(s, true, args.integer(2), file)) {
      in.raise(s, "Can't load " + file);
      return Flow::Next;
    }
    // The target is resolved before the new start, so a bad one raises its error without resetting
    // the run state.
    Flow f = jump(1, false);
    if (f != Flow::Jump) return f;
    start(StartPoint::Run);
    return Flow::Jump;
  }

  Flow doStop() {
    int from = 1;
    if (args.word(1) == "null") {
      // Keeps finish from loading UCSWAIT.VKP after this stop.
      r.waitProgram = true;
      from = 2;
    }
    std::string text = args.joined(from);
    if (!text.empty()) s.toolkit.setCommandText(text);
    return Flow::EndRun;
  }

  // End of a run; true when a continuation (UCSWAIT.VKP or HALT.VKP) starts.
  bool finish(End end) {
    if (s.shell.ended) {
      r.running = false;
      return false;
    }
    if (r.shutdown == 0) {
      r.running = false;
      s.host->endApplication(s.shell.exitCode);
      return false;
    }
    // Lifted first, so that drawing held back by the program appears now.
    s.render.context.routing.suppressed = false;
    if (s.render.context.routing.pending) redraw(s.renderer());
    // The filters a program switched on stay; those it left off come back as they were before the run.
    if (end == End::Normal && !anySelectionFilter(s.selection)) s.selection.filters = savedFilters;
    s.setIoResult(s.files.closeAll());
    r.stack.clear();
    if (end != End::Normal) s.sv.setSw(Sw::DrawingEnabled, true);
    s.sv.setSw(Sw::StepMode, false);
    s.sv.setSw(Sw::BlockListChanged, true);
    s.sv.setSw(Sw::CommandLineKeysPlain, false);
    if (!r.waitProgram && loadProgram(s, true, 1, "UCSWAIT.VKP")) {
      // Set so that the end of UCSWAIT.VKP does not load it once more.
      r.waitProgram = true;
      start(StartPoint::Ucswait);
      start(StartPoint::Run);
      return true;
    }
    r.running = false;
    setInterfaceEnabled(s, true);
    if (!r.waitProgramAtStart) s.host->enterIdle();
    r.waitProgram = false;
    // Serves a close request that runLines did not get to before the program ended.
    if (r.shutdown == 1) {
      if (switchToHalt()) return true;
      s.host->endApplication(s.shell.exitCode);
    }
    return false;
  }
};

void Interpreter::run(Session& s) {
  RunLoop loop(s);
  loop.startAll();
  loop.execute();
}

}  // namespace vk
