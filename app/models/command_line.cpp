/*
 * Turns what is typed in the command line into input for a waiting command, a watch on a variable,
 * or a new command to run. commandLineEnter picks the route from the session's state, testing for
 * a pending request first, then a step wait, then a running program. For a request, entrySettings
 * gathers the markers, axis switches and last point, and parseTypedEntry reads the text with them
 * without touching the session, so parsing stays apart from delivery. The command text and the
 * last action live in the session, which lets an empty Enter repeat the action.
 */
#include "app/models/command_line.h"

#include <cctype>
#include <cmath>
#include <optional>
#include <utility>

#include "app/models/tool_commands.h"
#include "app/shell.h"
#include "drawing/entity.h"
#include "drawing/store.h"
#include "script/vm/interp.h"
#include "session/request.h"
#include "session/session.h"
#include "support/text.h"

namespace vk {

namespace {

constexpr int kEnterPauseMs = 55;
constexpr size_t kCommandTextLimit = 127;
constexpr size_t kWatchNameLimit = 6;

// The cast matters where char is signed: std::tolower and std::toupper are undefined for negative
// values other than EOF.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
bool sameLetter(char a, char b) { return lower(a) == lower(b); }

std::optional<double> readNumber(std::string_view t, const EntrySettings& e) {
  double v = 0;
  if (!readNumberFromText(t, e.numbers, v)) return std::nullopt;
  return v;
}

Point2 along(Point2 from, double r, double radians) {
  return {from.x + r * std::cos(radians), from.y + r * std::sin(radians)};
}

// Keeps the session's copy and the text shown by the toolkit the same; code here changes the line
// through this function.
void setCommandText(Session& s, std::string text) {
  s.commandLine.text = std::move(text);
  s.toolkit.setCommandText(s.commandLine.text);
}

// The insertion point of the first text on a visible layer whose text is `name`.
std::optional<Point2> findTextReference(const Session& s, std::string_view name) {
  for (EntityId e = s.drawing.head; e != kNoEntity; e = s.drawing.next(e)) {
    // Erased entities are still linked in the list, so they have to be passed over here.
    if (s.drawing.isErased(e)) continue;
    const ConstTextView v(s.drawing.bytes(e));
    if (!v.is(EntityClass::Text) || layerInvisible(layerWord(s.sv, v.layer()))) continue;
    if (v.text() == name) return v.alignmentPoint();
  }
  return std::nullopt;
}

// Enter or Escape while a command waits for input.
void enterPending(Session& s, std::string_view text) {
  const RequestRecord* r = pendingRequest(s);
  // The caller has checked that a request is pending, so r is not null. In a plain wait, Enter
  // ends the wait and the typed text is ignored.
  if (r->mode == kRequestWait) {
    deliver(s, kDeliverEnd, false);
    return;
  }
  if (text.empty()) {
    deliver(s, kDeliverEnd, false);
    return;
  }
  const TypedEntry e = parseTypedEntry(text, entrySettings(s));
  bool delivered = false;
  switch (e.kind) {
    case TypedEntry::Kind::Nothing: break;
    case TypedEntry::Kind::Number: delivered = deliver(s, kDeliverPoint, true, e.number); break;
    case TypedEntry::Kind::Point: delivered = deliverPoint(s, e.point); break;
    case TypedEntry::Kind::TextReference:
      // An unknown name delivers nothing, so the line keeps the text.
      if (const std::optional<Point2> p = findTextReference(s, e.reference)) delivered = deliverPoint(s, *p);
      break;
  }
  // What the command did not take stays in the line to be corrected.
  if (delivered) setCommandText(s, "");
}

// The value of a watched name, or nothing when the name is none of the watchable forms.
struct Watched {
  enum class Kind { Letter, Array, Text, SysVar } kind;
  int index;
};

std::optional<Watched> watchedTarget(std::string_view name) {
  if (const int l = letterIndex(name); l >= 0) return Watched{Watched::Kind::Letter, l};
  if (name.empty()) return std::nullopt;
  Watched::Kind kind = Watched::Kind::SysVar;
  std::string_view digits = name;
  if (name.back() == '#' || name.back() == '$') {
    kind = name.back() == '#' ? Watched::Kind::Array : Watched::Kind::Text;
    digits.remove_suffix(1);
  }
  if (digits.empty() || digits.size() > 4) return std::nullopt;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  const bool valid = kind == Watched::Kind::Array   ? n < Variables::kArraySize
                     : kind == Watched::Kind::Text  ? ProgramStore::valid(n)
                                                    : SysVars::valid(n);
  if (!valid) return std::nullopt;
  return Watched{kind, n};
}

std::string watchedValue(Session& s, const Watched& w) {
  switch (w.kind) {
    case Watched::Kind::Letter: return formatNumber(s.vars.letters[static_cast<size_t>(w.index)]);
    case Watched::Kind::Array: return formatNumber(s.vars.array[static_cast<size_t>(w.index)]);
    case Watched::Kind::Text: return std::string(s.program.line(w.index));
    case Watched::Kind::SysVar: return formatNumber(s.sv.get(w.index));
  }
  return {};
}

void storeWatched(Session& s, const Watched& w, std::string_view text) {
  if (w.kind == Watched::Kind::Text) {
    s.program.set(w.index, cut(text, ProgramStore::kMaxLength));
    return;
  }
  double v = 0;
  // Text that is not a number leaves the old value as it was; showWatch then displays that value
  // again.
  if (!readNumberFromText(text, s.numberSettings(), v)) return;
  switch (w.kind) {
    case Watched::Kind::Letter: s.vars.letters[static_cast<size_t>(w.index)] = v; break;
    case Watched::Kind::Array: s.vars.array[static_cast<size_t>(w.index)] = v; break;
    case Watched::Kind::SysVar:
      // The host hears of the change just when set reports success.
      if (s.sv.set(w.index, v)) s.host->sysVarChanged(w.index);
      break;
    case Watched::Kind::Text: break;
  }
}

void showWatch(Session& s, const Watched& w) {
  const char* joint = w.kind == Watched::Kind::SysVar ? ". SV = " : " = ";
  s.toolkit.setPrompt(s.requests.watchName + joint + watchedValue(s, w));
}

// Enter in the step wait: a name starts watching it, with its value put in the line for editing; the
// edited value is stored back; an empty line lets the program go on.
void enterStepWait(Session& s, std::string text) {
  RequestState& st = s.requests;
  // Enter alternates between two stages, told apart by watchEditing: first a name, then its value.
  // After the value the name goes back into the line, so another Enter watches the same variable
  // again. An empty value stores nothing, and it does not release the program; that takes an empty
  // line in the name stage.
  if (st.watchEditing) {
    st.watchEditing = false;
    const std::optional<Watched> w = watchedTarget(st.watchName);
    if (w && !text.empty()) {
      storeWatched(s, *w, text);
      showWatch(s, *w);
    }
    setCommandText(s, st.watchName);
    return;
  }
  if (text.empty()) {
    releaseStepWait(s);
    return;
  }
  const std::optional<Watched> w = watchedTarget(text);
  // An unknown name changes nothing, so the text stays in the line to be corrected.
  if (!w) return;
  st.watchName = cut(text, kWatchNameLimit);
  showWatch(s, *w);
  st.watchEditing = true;
  setCommandText(s, watchedValue(s, *w));
}

// A typed command: its own program, or COMMAND.VKP, which reads the line itself.
void runTypedCommand(Session& s, const std::string& text) {
  // The line is emptied before the command's own program runs, so that program does not find its
  // name there. If there is no such program to run, the text is put back, because COMMAND takes it
  // from the line.
  setCommandText(s, "");
  if (runScriptFile(s, text)) return;
  setCommandText(s, text);
  runScriptFile(s, "COMMAND");
}

}  // namespace

// Forms are tried from the most marked to the plainest: text reference, relative marker, then a
// split at a comma or the polar separator. Text that fits none returns the default TypedEntry,
// which the caller leaves in the line.
TypedEntry parseTypedEntry(std::string_view text, const EntrySettings& e) {
  TypedEntry out;
  if (text.empty()) return out;
  if (sameLetter(text.front(), e.textReferenceMarker)) {
    out.kind = TypedEntry::Kind::TextReference;
    out.reference = std::string(text.substr(1));
    return out;
  }
  const bool relative = sameLetter(text.front(), e.relativeMarker);
  if (relative) text.remove_prefix(1);

  bool polar = false;
  size_t sep = text.find(',');
  // A comma takes precedence, so the polar separator is looked for only without one. It may be a
  // letter, hence the search in both cases.
  if (sep == std::string_view::npos) {
    sep = text.find(lower(e.polarSeparator));
    if (sep == std::string_view::npos) sep = text.find(upper(e.polarSeparator));
    polar = sep != std::string_view::npos;
  }

  if (sep == std::string_view::npos) {
    const std::optional<double> v = readNumber(text, e);
    if (!v) return out;
    // A lone number goes to a command that accepts numbers before it is read as a distance. As a
    // distance it runs from the last point towards the pointer: 5 from (2,3) at direction 0 gives
    // (7,3).
    if (e.numberAllowed) {
      out.kind = TypedEntry::Kind::Number;
      out.number = *v;
    } else if (e.distanceEntry) {
      out.kind = TypedEntry::Kind::Point;
      out.point = along(e.last, *v, e.direction);
    }
    return out;
  }

  const std::string_view first = text.substr(0, sep), second = text.substr(sep + 1);
  const std::optional<double> a = readNumber(first, e);
  if (!a) return out;

  if (polar) {
    const std::optional<double> degrees = readNumber(second, e);
    if (!degrees) return out;
    out.kind = TypedEntry::Kind::Point;
    // Distance and angle in degrees, reduced to one turn first: 450 becomes 90. The axis switches
    // and the user origin are not applied to polar points.
    out.point = along(relative ? e.last : Point2{}, *a, std::fmod(*degrees, 360.0) * kPi / 180);
    return out;
  }

  Point2 p{*a, 0};
  if (const std::optional<double> b = readNumber(second, e)) {
    p.y = *b;
  } else {
    // x,y,z: a point in space, seen in the current view.
    const size_t sep2 = second.find(',');
    if (sep2 == std::string_view::npos) return out;
    const std::optional<double> y = readNumber(second.substr(0, sep2), e);
    const std::optional<double> z = readNumber(second.substr(sep2 + 1), e);
    if (!y || !z) return out;
    out.kind = TypedEntry::Kind::Point;
    // With no view to project through, z is dropped. Points in space also skip the relative
    // marker, the axis switches and the user origin.
    if (e.view == nullptr) {
      out.point = {*a, *y};
    } else {
      const Projected q = project3D(*e.view, *a, *y, *z);
      out.point = {q.x, q.y};
    }
    return out;
  }
  // The exchange comes before the signs, so the order matters: 3,4 with exchange and a negated X
  // becomes (4,3) and then (-4,3). A relative entry adds the last point after that, so from
  // (10,10) it lands on (6,13). The user origin is added for absolute entries alone.
  if (e.exchangeXY) std::swap(p.x, p.y);
  if (e.negateX) p.x = -p.x;
  if (e.negateY) p.y = -p.y;
  if (relative) {
    p.x += e.last.x;
    p.y += e.last.y;
  } else if (e.addUserOrigin) {
    p.x += e.userOrigin.x;
    p.y += e.userOrigin.y;
  }
  out.kind = TypedEntry::Kind::Point;
  out.point = p;
  return out;
}

EntrySettings entrySettings(const Session& s) {
  EntrySettings e;
  e.polarSeparator = static_cast<char>(s.sv.i(Int::PolarSeparator));
  e.relativeMarker = static_cast<char>(s.sv.i(Int::RelativeMarker));
  e.textReferenceMarker = static_cast<char>(s.sv.i(Int::TextReferenceMarker));
  e.negateX = s.sv.on(Sw::NegateX);
  e.negateY = s.sv.on(Sw::NegateY);
  e.exchangeXY = s.sv.on(Sw::ExchangeXY);
  e.addUserOrigin = s.sv.on(Sw::UserOrigin);
  e.userOrigin = {s.sv.r(Real::UserOriginX), s.sv.r(Real::UserOriginY)};
  e.numbers = s.numberSettings();
  // Points into the session, so the settings must not outlive it.
  e.view = &s.render.context.view;
  // With no request pending, these fields keep their defaults.
  if (const RequestRecord* r = pendingRequest(s)) {
    e.numberAllowed = r->numberAllowed;
    e.distanceEntry = r->distanceEntry;
    e.last = r->last;
    const Point2 to = s.requests.pointer;
    // In radians, from the last point to the pointer.
    e.direction = std::atan2(to.y - r->last.y, to.x - r->last.x);
  }
  return e;
}

void commandLineEnter(Session& s) {
  // Comes before the text is read, so that the toolkit can settle first. The text is then copied,
  // because the branches below overwrite the line.
  s.toolkit.settleBeforeEnter(kEnterPauseMs);
  const std::string text = s.commandLine.text;
  if (requestPending(s)) return enterPending(s, text);
  if (s.requests.stepWait) return enterStepWait(s, text);
  // A running program that asks for nothing leaves Enter without effect, so no second program
  // starts inside it.
  if (s.run.running) return;
  if (text.empty()) return repeatLastAction(s);
  s.shell.lastActionKind = '!';
  // Remembered before it runs. The shortened text is also what gets run, so a repeat does the same
  // as the first time.
  s.shell.lastCommandText = cut(text, kCommandTextLimit);
  runTypedCommand(s, s.shell.lastCommandText);
}

void commandLineEscape(Session& s) {
  if (requestPending(s)) {
    if (pendingRequest(s)->mode == kRequestWait) {
      // Escape in a wait stops the program too, while at a request for input it just ends the
      // request. The flag is set before the delivery below, so it already stands when the program
      // goes on.
      s.run.stopRequest = true;
    } else if (const EntityId h = std::exchange(s.drawing.highlighted, kNoEntity); h != kNoEntity) {
      s.display.draw(h, false);  // the picked entity loses its highlight
    }
    deliver(s, kDeliverEnd, false);
    setCommandText(s, "");
    return;
  }
  if (s.requests.stepWait) {
    // Set before the release, so the program finds the stop request when it resumes.
    s.run.stopRequest = true;
    releaseStepWait(s);
  }
}

void repeatLastAction(Session& s) {
  if (s.run.running) return;
  const char kind = s.shell.lastActionKind;
  if (kind == '!') {
    setCommandText(s, s.shell.lastCommandText);
    runTypedCommand(s, s.shell.lastCommandText);
    return;
  }
  if (kind == '"') {
    s.programName = "VKM";
    s.program.set(1, s.shell.lastCommandText);
    interpreter(s).run(s);
    return;
  }
  // Other kinds stand for drawing tools; one that maps to no tool gives 0 and nothing is repeated.
  if (const int tool = toolOfActionKind(kind); tool != 0) runDrawingTool(s, tool, false);
}

}  // namespace vk
