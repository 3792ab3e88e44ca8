/*
 * Turns lines of event text into Event values and Event values back into lines. A line is split
 * into words, and LineParser picks a branch by the first word, checks the argument count and
 * ranges, and fills the event; the first check that fails ends the branch. parseEvents does this
 * for a whole text, numbers the lines and stops at the first bad one. formatEvent goes the other
 * way, so a change to the syntax of a word has to be made both in the parser and there. Key,
 * button and modifier names ignore case, while event words and control names must match exactly.
 */
#include "app/models/event_file.h"

#include <array>
#include <cctype>
#include <charconv>
#include <climits>

namespace vk {

namespace {

struct NamedKey {
  const char* name;
  int code;
};

// Read in both directions: keyCodeOfName ignores case, and keyNameOfCode returns the spelling
// given here. Letters, digits and F1 to F12 are not listed because both functions compute them.
constexpr std::array<NamedKey, 19> kNamedKeys = {{
    {"Enter", key::kEnter},       {"Escape", key::kEscape},     {"Tab", key::kTab},
    {"Space", key::kSpace},       {"Backspace", key::kBackspace}, {"Left", key::kLeft},
    {"Right", key::kRight},       {"Up", key::kUp},             {"Down", key::kDown},
    {"PageUp", key::kPageUp},     {"PageDown", key::kPageDown}, {"Home", key::kHome},
    {"End", key::kEnd},           {"Insert", key::kInsert},     {"Delete", key::kDelete},
    {"Decimal", key::kNumpadDecimal}, {"Add", key::kNumpadAdd}, {"Subtract", key::kNumpadSubtract},
    {"Shift", key::kShift},
}};

// The casts matter: std::tolower is undefined for negative values, which a plain char can hold for
// bytes above 127.
bool sameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

bool space(char c) { return c == ' ' || c == '\t'; }

// The words of a line, and where each one starts (for "the rest of the line").
struct Words {
  // The words are views into the caller's text, so a Words must not outlive the line it was split
  // from.
  std::vector<std::string_view> w;
  std::vector<size_t> at;
  std::string_view line;
  // The text after word i and the one blank that follows it.
  std::string_view restAfter(size_t i) const {
    // Only one blank is dropped and any others belong to the text. In "type  a" word 0 ends at 4,
    // p moves to 5 and the rest is " a", with its leading blank.
    size_t p = at[i] + w[i].size();
    if (p < line.size()) ++p;
    return line.substr(p);
  }
};

Words split(std::string_view line) {
  Words out;
  out.line = line;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && space(line[i])) ++i;
    // Trailing blanks end the loop here without adding a word. So no word is ever empty, which
    // parseEventLine relies on when it reads the first character of the first word.
    if (i >= line.size()) break;
    size_t j = i;
    while (j < line.size() && !space(line[j])) ++j;
    out.w.push_back(line.substr(i, j - i));
    out.at.push_back(i);
    i = j;
  }
  return out;
}

// Accepts a word only if all of it is a decimal number from lo to hi; "12x", "+5" and values too
// big for a long fail. The output is left alone on failure. The bounds must fit an int, since the
// value is narrowed after the check.
bool number(std::string_view s, long lo, long hi, int& out) {
  long v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

// Reads names joined by '+', as in "shift+ctrl", and combines their bits. On failure the output
// may already hold the bits of the names before the bad one.
bool modifiers(std::string_view s, unsigned& out) {
  out = 0;
  size_t i = 0;
  // The comparison is <= so that a '+' at the end is still looked at: in "shift+" the second part
  // starts at 6, the size, is empty and matches no name, so the word is refused.
  while (i <= s.size()) {
    size_t j = s.find('+', i);
    std::string_view part = s.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i);
    if (sameWord(part, "shift")) {
      out |= kShift;
    } else if (sameWord(part, "ctrl")) {
      out |= kCtrl;
    } else if (sameWord(part, "alt")) {
      out |= kAlt;
    } else {
      return false;
    }
    if (j == std::string_view::npos) return true;
    i = j + 1;
  }
  return false;
}

// Leaves the output alone when the word is no button. The "label" branch depends on this to keep
// the default button when the word turns out to be modifiers.
bool buttonWord(std::string_view s, MouseButton& out) {
  if (sameWord(s, "left")) {
    out = MouseButton::Left;
  } else if (sameWord(s, "right")) {
    out = MouseButton::Right;
  } else if (sameWord(s, "middle")) {
    out = MouseButton::Middle;
  } else {
    return false;
  }
  return true;
}

constexpr std::array<const char*, 6> kLabels = {"scale", "colour", "width", "sline", "tline", "layer"};
constexpr std::array<const char*, 5> kPanelKinds = {"label", "edit", "button", "check", "combo"};
constexpr std::array<const char*, 8> kDlgKinds = {"button", "check", "radio", "group",
                                                  "label",  "bevel", "edit",  "combo"};

// Exact comparison, unlike sameWord, because the word is stored in the event as written and later
// compared with == by formatEvent and the player.
template <size_t N>
bool oneOf(std::string_view s, const std::array<const char*, N>& names) {
  for (const char* n : names) {
    if (s == n) return true;
  }
  return false;
}

constexpr long kMaxPixel = 1000000;
// 24 hours: 24 * 60 * 60 * 1000 ms.
constexpr long kMaxWaitMs = 86400000;

// Parses one split line into one event. It only keeps references, so the words, the event and the
// error string must live as long as the parser. After a failure the event may be partly filled and
// must be dropped, as parseEventLine does.
class LineParser {
 public:
  LineParser(const Words& w, Event& e, std::string& error) : w_(w), e_(e), error_(error) {}

  bool parse() {
    // Needs at least one word; parseEventLine returns before this for blank lines.
    const std::string_view word = w_.w[0];
    const size_t n = w_.w.size();
    // Each step returns false after storing its message, so && stops at the first fault. Counts
    // include the event word itself: need(3, 4) is "move X Y" with optional modifiers, which are
    // then word 3. set always returns true so that it can start the chain.
    if (word == "move") return set(EventKind::Move) && need(3, 4) && pixel(1, e_.a) && pixel(2, e_.b) && mods(3);
    if (word == "click") {
      return set(EventKind::Click) && need(4, 5) && pixel(1, e_.a) && pixel(2, e_.b) && button(3) && mods(4);
    }
    if (word == "down" || word == "up") {
      return set(word == "down" ? EventKind::Down : EventKind::Up) && need(2, 3) && button(1) && mods(2);
    }
    if (word == "wheel") return set(EventKind::Wheel) && need(2, 3) && num(1, -1000, 1000, e_.a) && mods(2);
    if (word == "hold" || word == "release") {
      return set(word == "hold" ? EventKind::Hold : EventKind::Release) && need(2, 2) && mods(1);
    }
    if (word == "key") {
      if (!set(EventKind::Key) || !need(2, 3)) return false;
      e_.a = keyCodeOfName(w_.w[1]);
      // Shift has a code in the table but is refused as a key of its own; it is given as a
      // modifier or through "hold" and "release".
      if (e_.a == 0 || e_.a == key::kShift) return bad("unknown key " + std::string(w_.w[1]));
      // Stores the table's spelling instead of the typed one, so "key f5" and "key F5" give equal
      // events.
      e_.word = keyNameOfCode(e_.a);
      return mods(2);
    }
    if (word == "type") return set(EventKind::Type) && rest(0, true);
    if (word == "menu") return set(EventKind::Menu) && need(3, 3) && num(1, 1, 12, e_.a) && num(2, 1, 32, e_.b);
    if (word == "popup") return set(EventKind::Popup) && need(2, 2) && num(1, 0, 32, e_.a);
    if (word == "icon") return set(EventKind::Icon) && need(2, 2) && num(1, 1, 168, e_.a);
    if (word == "tool") {
      if (!set(EventKind::Tool) || !need(2, 4) || !num(1, 1, 80, e_.a)) return false;
      size_t i = 2;
      if (i < n && w_.w[i] == "right") {
        e_.right = true;
        ++i;
      }
      if (i < n && !mods(i)) return false;
      // i is the word taken as modifiers, if there is one, so a word after it is too many. "tool 5
      // right shift" ends with i = 3 and n = 4 and passes; "tool 5 shift ctrl" ends with i = 2 and
      // is refused.
      return i + 1 >= n || bad("too many arguments");
    }
    if (word == "panel") return panel();
    if (word == "label") {
      if (!set(EventKind::Label) || !need(2, 4)) return false;
      if (!oneOf(w_.w[1], kLabels)) return bad("unknown label " + std::string(w_.w[1]));
      e_.word = w_.w[1];
      size_t i = 2;
      // The button may be left out: in "label scale shift" the third word is no button, i stays 2
      // and the word is read as modifiers.
      if (i < n && buttonWord(w_.w[i], e_.button)) ++i;
      if (i < n && !mods(i)) return false;
      return i + 1 >= n || bad("too many arguments");
    }
    if (word == "status") return set(EventKind::Status) && need(3, 3) && num(1, 0, 3, e_.a) && button(2);
    if (word == "answer") return set(EventKind::Answer) && need(2, 3) && num(1, 0, 1000, e_.a) && mods(2);
    if (word == "pick") {
      // Has to be tested before the numeric form, where "at" would be reported as a bad number.
      if (n >= 2 && w_.w[1] == "at") {
        return set(EventKind::PickAt) && need(4, 4) && pixel(2, e_.a) && pixel(3, e_.b);
      }
      if (!set(EventKind::Pick) || !need(2, 3) || !num(1, 0, 100000, e_.a)) return false;
      // With one number a counts entries; with two, a is the column and b the row, and hasB tells
      // the forms apart.
      e_.hasB = n == 3;
      return !e_.hasB || num(2, 1, 100000, e_.b);
    }
    if (word == "dlg") return dlg();
    if (word == "focus") {
      if (!set(EventKind::Focus) || !need(3, 3)) return false;
      if (!oneOf(w_.w[1], kDlgKinds)) return bad("unknown control kind " + std::string(w_.w[1]));
      e_.word = w_.w[1];
      return num(2, 1, 10000, e_.a);
    }
    if (word == "field") return set(EventKind::Field) && n >= 2 && num(1, 1, 2, e_.a) && rest(1, false);
    if (word == "file") return set(EventKind::File) && rest(0, true);
    if (word == "show") return show();
    if (word == "wait") return set(EventKind::Wait) && need(2, 2) && num(1, 0, kMaxWaitMs, e_.a);
    if (word == "close") return set(EventKind::Close) && need(1, 1);
    return bad("unknown event " + std::string(word));
  }

 private:
  bool set(EventKind k) {
    e_.kind = k;
    return true;
  }
  bool bad(std::string m) {
    error_ = std::move(m);
    return false;
  }
  bool need(size_t lo, size_t hi) {
    const size_t n = w_.w.size();
    if (n < lo) return bad("missing argument");
    if (n > hi) return bad("too many arguments");
    return true;
  }
  // Checks that the word exists before reading it, so callers may pass an index that need has not
  // covered. The message gives the allowed range: "panel label 20" yields "bad number 20 (1 to
  // 16)".
  bool num(size_t i, long lo, long hi, int& out) {
    if (i >= w_.w.size()) return bad("missing argument");
    if (!number(w_.w[i], lo, hi, out)) {
      return bad("bad number " + std::string(w_.w[i]) + " (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
    }
    return true;
  }
  bool pixel(size_t i, int& out) { return num(i, -kMaxPixel, kMaxPixel, out); }
  bool button(size_t i) {
    if (i >= w_.w.size()) return bad("missing argument");
    return buttonWord(w_.w[i], e_.button) || bad("bad button " + std::string(w_.w[i]));
  }
  // Optional modifiers as word i.
  bool mods(size_t i) {
    // Leaving the modifiers out is valid and keeps the event's initial value of 0.
    if (i >= w_.w.size()) return true;
    return modifiers(w_.w[i], e_.mods) || bad("bad modifiers " + std::string(w_.w[i]));
  }
  // Takes everything after word i as text, inner blanks included. hasText is set even when the
  // text is empty, so that emptying a field differs from giving no text at all.
  bool rest(size_t i, bool required) {
    e_.hasText = true;
    e_.text = i < w_.w.size() ? std::string(w_.restAfter(i)) : std::string();
    // If no word follows, what remains can only be blanks, and these do not count as text.
    if (i + 1 >= w_.w.size()) e_.text.clear();
    if (required && e_.text.empty()) return bad("missing text");
    return true;
  }
  bool panel() {
    if (!set(EventKind::Panel) || !need(3, SIZE_MAX)) return false;
    if (!oneOf(w_.w[1], kPanelKinds)) return bad("unknown panel control " + std::string(w_.w[1]));
    e_.word = w_.w[1];
    if (!num(2, 1, 16, e_.a)) return false;
    const size_t n = w_.w.size();
    // "panel edit 3" alone carries no text and is delivered as a click; with more words the rest
    // of the line becomes the new text.
    if (e_.word == "edit") return n == 3 || rest(2, false);
    if (e_.word == "combo" && n >= 4) {
      // The "=" separates text from an index: "panel combo 2 = 5" sets the text "5", while "panel
      // combo 2 5" chooses entry 5. "panel combo 2 =" sets an empty text.
      if (w_.w[3] == "=") return rest(3, false);
      e_.hasB = true;
      return need(4, 4) && num(3, 0, 100000, e_.b);
    }
    return need(3, 3);
  }
  bool dlg() {
    // Only the lower bound counts here, since an edit text may have any number of words. Each kind
    // checks its own upper bound below, and num reports a missing index.
    if (!set(EventKind::Dlg) || !need(2, SIZE_MAX)) return false;
    const std::string_view kind = w_.w[1];
    e_.word = kind;
    if (kind == "background" || kind == "move") return need(4, 4) && pixel(2, e_.a) && pixel(3, e_.b);
    if (!oneOf(kind, kDlgKinds)) return bad("unknown control kind " + std::string(kind));
    if (!num(2, 1, 10000, e_.a)) return false;
    if (kind == "edit") return w_.w.size() == 3 || rest(2, false);
    if (kind == "combo" && w_.w.size() == 4) {
      e_.hasB = true;
      return num(3, 0, 100000, e_.b);
    }
    return need(3, 3);
  }
  bool show() {
    if (!set(EventKind::Show) || !need(2, 3)) return false;
    const std::string_view what = w_.w[1];
    e_.word = what;
    if (what == "status") return need(3, 3) && num(2, 0, 3, e_.a);
    if (what == "label") {
      if (!need(3, 3)) return false;
      if (!oneOf(w_.w[2], kLabels)) return bad("unknown label " + std::string(w_.w[2]));
      // The word field already holds "label", so the name of the label goes into text. hasText
      // stays false; formatEvent and the player read text directly for this kind.
      e_.text = w_.w[2];
      return true;
    }
    if (what == "prompt" || what == "command" || what == "caption") return need(2, 2);
    return bad("cannot show " + std::string(what));
  }

  const Words& w_;
  Event& e_;
  std::string& error_;
};

const char* buttonName(MouseButton b) {
  switch (b) {
    case MouseButton::Left: return "left";
    case MouseButton::Right: return "right";
    case MouseButton::Middle: return "middle";
  }
  // Reached only for a value outside the enumerators.
  return "left";
}

std::string modsText(unsigned m) {
  std::string out;
  // The order is fixed, so "ctrl+shift" is written back as "shift+ctrl".
  for (auto [bit, name] : {std::pair{kShift, "shift"}, std::pair{kCtrl, "ctrl"}, std::pair{kAlt, "alt"}}) {
    if (!(m & bit)) continue;
    if (!out.empty()) out += '+';
    out += name;
  }
  return out;
}

// Adds nothing for 0, not even a blank, which matches the parser's optional last word.
std::string withMods(std::string s, unsigned m) { return m ? s + " " + modsText(m) : s; }

}  // namespace

int keyCodeOfName(std::string_view name) {
  if (name.size() == 1) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    // For letters and digits the key code equals the character code of the capital letter or
    // digit, so 'a' gives 65. A lone "F" is taken here as the letter, before the function keys are
    // tried.
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
  }
  if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f')) {
    int n = 0;
    // "F5" gives kF1 + 4. "F13" is out of range, falls through to the table, is not found there
    // and ends as 0.
    if (number(name.substr(1), 1, 12, n)) return key::kF1 + n - 1;
  }
  for (const NamedKey& k : kNamedKeys) {
    if (sameWord(name, k.name)) return k.code;
  }
  return 0;
}

std::string keyNameOfCode(int vk) {
  if ((vk >= key::kLetterA && vk <= key::kLetterZ) || (vk >= key::kDigit0 && vk <= key::kDigit9)) {
    return std::string(1, static_cast<char>(vk));
  }
  if (vk >= key::kF1 && vk <= key::kF12) return "F" + std::to_string(vk - key::kF1 + 1);
  for (const NamedKey& k : kNamedKeys) {
    if (k.code == vk) return k.name;
  }
  return {};
}

char keyCharacter(int vk, unsigned mods) {
  if (vk >= key::kLetterA && vk <= key::kLetterZ) {
    // Only Shift is looked at; Ctrl and Alt do not change the result. Without Shift, code 66
    // becomes 66 - 65 + 97 = 98, 'b'.
    return static_cast<char>((mods & kShift) ? vk : vk - 'A' + 'a');
  }
  if (vk >= key::kDigit0 && vk <= key::kDigit9) return static_cast<char>(vk);
  switch (vk) {
    case key::kEnter: return '\r';
    case key::kEscape: return 27;
    case key::kTab: return '\t';
    case key::kSpace: return ' ';
    case key::kBackspace: return 8;
    case key::kNumpadDecimal: return ',';  // as the numpad of a decimal-comma layout types it
    case key::kNumpadAdd: return '+';
    case key::kNumpadSubtract: return '-';
    default: return 0;
  }
}

bool parseEventLine(std::string_view line, std::optional<Event>& out, std::string& error) {
  // Cleared first, so neither a bad line nor a comment leaves the caller with an earlier event.
  out.reset();
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  const Words w = split(line);
  // Blanks before the '#' are allowed, because the test is on the first word and not on the first
  // character of the line.
  if (w.w.empty() || w.w[0][0] == '#') return true;
  Event e;
  if (!LineParser(w, e, error).parse()) return false;
  out = std::move(e);
  return true;
}

std::optional<std::vector<Event>> parseEvents(std::string_view text, std::string& error) {
  std::vector<Event> events;
  int lineNo = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // The last line need not end in a newline; a newline at the very end of the text does not add
    // another line.
    std::string_view line = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    at = end == std::string_view::npos ? text.size() : end + 1;
    // Blank and comment lines are counted too, so the numbers match what an editor shows.
    ++lineNo;
    std::optional<Event> e;
    std::string why;
    if (!parseEventLine(line, e, why)) {
      error = "line " + std::to_string(lineNo) + ": " + why + ": " + std::string(line);
      while (!error.empty() && error.back() == '\r') error.pop_back();
      return std::nullopt;
    }
    if (!e) continue;
    e->line = lineNo;
    events.push_back(std::move(*e));
  }
  return events;
}

// Writes the fields in the order LineParser reads them. Optional parts appear only when their flag
// or bits are set, because the number of words decides how the line is read back.
std::string formatEvent(const Event& e) {
  const std::string a = std::to_string(e.a), b = std::to_string(e.b);
  switch (e.kind) {
    case EventKind::Move: return withMods("move " + a + " " + b, e.mods);
    case EventKind::Click: return withMods("click " + a + " " + b + " " + buttonName(e.button), e.mods);
    case EventKind::Down: return withMods(std::string("down ") + buttonName(e.button), e.mods);
    case EventKind::Up: return withMods(std::string("up ") + buttonName(e.button), e.mods);
    case EventKind::Wheel: return withMods("wheel " + a, e.mods);
    case EventKind::Hold: return "hold " + modsText(e.mods);
    case EventKind::Release: return "release " + modsText(e.mods);
    case EventKind::Key: return withMods("key " + keyNameOfCode(e.a), e.mods);
    case EventKind::Type: return "type " + e.text;
    case EventKind::Menu: return "menu " + a + " " + b;
    case EventKind::Popup: return "popup " + a;
    case EventKind::Icon: return "icon " + a;
    case EventKind::Tool: return withMods("tool " + a + (e.right ? " right" : ""), e.mods);
    case EventKind::Panel:
      // The combo needs its "=" here, otherwise its text would be read back as an entry index.
      if (e.hasText) return "panel " + e.word + " " + a + (e.word == "combo" ? " = " : " ") + e.text;
      return "panel " + e.word + " " + a + (e.hasB ? " " + b : "");
    case EventKind::Label: return withMods("label " + e.word + " " + buttonName(e.button), e.mods);
    case EventKind::Status: return "status " + a + " " + buttonName(e.button);
    case EventKind::Answer: return withMods("answer " + a, e.mods);
    case EventKind::Pick: return "pick " + a + (e.hasB ? " " + b : "");
    case EventKind::PickAt: return "pick at " + a + " " + b;
    case EventKind::Dlg:
      if (e.word == "background" || e.word == "move") return "dlg " + e.word + " " + a + " " + b;
      if (e.hasText) return "dlg " + e.word + " " + a + " " + e.text;
      return "dlg " + e.word + " " + a + (e.hasB ? " " + b : "");
    case EventKind::Focus: return "focus " + e.word + " " + a;
    case EventKind::Field: return "field " + a + " " + e.text;
    case EventKind::File: return "file " + e.text;
    case EventKind::Show:
      if (e.word == "status") return "show status " + a;
      if (e.word == "label") return "show label " + e.text;
      return "show " + e.word;
    case EventKind::Wait: return "wait " + a;
    case EventKind::Close: return "close";
  }
  return {};
}

}  // namespace vk
