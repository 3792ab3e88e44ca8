// Statements of the script-built slots: pdmenu (pull-down menus), pumenu (the popup's items and the
// function that shows it), icon (icon buttons and fixed tools), pnl (the dialog panel). A numeric
// argument that is missing or negative leaves its property as it is; so does a text argument that is
// missing or a negative number. Out-of-range menu, item, button, kind or row numbers do nothing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>

#include "formats/format_table.h"
#include "script/statements/statements.h"
#include "script/vm/interp.h"
#include "session/pointer_preview.h"
#include "session/session.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/text.h"

namespace vk {

namespace {

// Cap in bytes on a text joined from several arguments; blankJoined cuts there.
constexpr size_t kTextLimit = 255;
constexpr size_t kGlyphFileLimit = size_t{16} << 20;

bool given(const Args& a, int k) { return a.has(k) && a.num(k) >= 0; }
// A text passes whatever it holds; only a number is tested for its sign, so -1 can stand in for a
// text that is to stay as it is.
bool textGiven(const Args& a, int k) { return a.has(k) && (a.isText(k) || a.num(k) >= 0); }

void setFlag(const Args& a, int k, bool& v) {
  if (given(a, k)) v = a.num(k) != 0;
}
// A value above max is ignored, not clamped: with max 2, an argument of 3 leaves v as it was.
void setInt(const Args& a, int k, int& v, int max = INT32_MAX) {
  if (given(a, k) && a.integer(k) <= max) v = a.integer(k);
}

// The texts of arguments k onward with a blank between each two.
std::string blankJoined(const Args& a, int k) {
  std::string out;
  for (int i = k; i <= a.count(); ++i) {
    if (i > k) out += ' ';
    out += a.text(i);
    // The blank counts towards the limit. Texts of 200 and 100 bytes make 301, which is cut to
    // 255, so 54 bytes of the second remain and later arguments are not read.
    if (out.size() >= kTextLimit) {
      out.resize(kTextLimit);
      break;
    }
  }
  return out;
}
// Only argument k decides whether v changes, but the value takes in every argument after it, so
// this suits just the last property of a statement.
void setJoined(const Args& a, int k, std::string& v) {
  if (textGiven(a, k)) v = blankJoined(a, k);
}

// ---- pdmenu, pumenu ----------------------------------------------------------------------------------

void readItem(Args& a, const MenuItemSlot& it, int first) {
  // Five arguments from `first` on, beginning with visibility. writeItem begins one property
  // later, at enabled, because popup items are set without a visibility argument.
  a.setNum(first, it.visible);
  a.setNum(first + 1, it.enabled);
  a.setNum(first + 2, it.checked);
  a.setNum(first + 3, it.breakKind);
  a.setText(first + 4, it.caption);
}

// Enabled, checked, break and the caption from argument `first` on.
void writeItem(const Args& a, MenuItemSlot& it, int first) {
  setFlag(a, first, it.enabled);
  setFlag(a, first + 1, it.checked);
  setInt(a, first + 2, it.breakKind, 2);
  setJoined(a, first + 3, it.caption);
}

void pdmenuStatement(Session& s, Args& a) {
  const int m = a.integer(1), k = a.integer(2);
  // Menus count from 1, while item 0 stands for the menu itself. The check has to come before the
  // subscripts below, which subtract 1.
  if (m < 1 || m > UiSlots::kMenus || k < 0 || k > PullDownMenu::kItems) return;
  PullDownMenu& menu = s.slots.menus[static_cast<size_t>(m - 1)];
  const std::string_view w = a.word(3);
  if (w == "get") {
    if (k == 0) {
      a.setNum(4, menu.visible);
      a.setText(5, menu.caption);
    } else {
      readItem(a, menu.items[static_cast<size_t>(k - 1)], 4);
    }
  } else if (w == "set") {
    if (k == 0) {
      setFlag(a, 4, menu.visible);
      setJoined(a, 5, menu.caption);
    } else {
      MenuItemSlot& it = menu.items[static_cast<size_t>(k - 1)];
      setFlag(a, 4, it.visible);
      writeItem(a, it, 5);
    }
    s.toolkit.slotsChanged();
  }
}

void pumenuStatement(Session& s, Args& a) {
  const int k = a.integer(1);
  if (k < 1 || k > PullDownMenu::kItems) return;
  // There is no get or set word here, so the properties start right after the item number, with
  // the caption from argument 5 on. How many items appear is decided by fnPumenu.
  writeItem(a, s.slots.popup.items[static_cast<size_t>(k - 1)], 2);
  s.toolkit.slotsChanged();
}

// X = pumenu n a x y: shows items 1..n with alignment a at (x, y), or at the pointer, and waits for the
// choice; 0 when the popup was dismissed or could not be shown.
double fnPumenu(Session& s, Args& a) {
  PopupMenuSlots& p = s.slots.popup;
  // Arguments 3 to 6 are n, a, x and y. A count outside the popup's range is clamped, while an
  // alignment outside 0 to 2 keeps the previous one.
  p.shownCount = std::clamp(a.integer(3), 0, PullDownMenu::kItems);
  if (a.has(4) && a.integer(4) >= 0 && a.integer(4) <= 2) p.alignment = a.integer(4);
  // The position counts only when y is present too; x alone is ignored and the pointer is used.
  platform::ScreenPoint at = a.has(6) ? platform::ScreenPoint{a.integer(5), a.integer(6)} : s.toolkit.cursorPosition();
  setDrawingCursorVisible(s, true);
  // Both are set before the popup opens, so that an answer recorded while openPopup runs is not
  // overwritten. The wait below ends when the event handling clears `open`.
  p.chosen = 0;
  p.open = true;
  s.toolkit.slotsChanged();
  if (!s.toolkit.openPopup(at.x, at.y)) {
    p.open = false;
    return 0;
  }
  while (p.open && !s.run.stopRequest && !s.shell.ended) s.toolkit.waitForEvents(10);
  // Still open here means that the wait was ended by a stop request or by the shell ending, so the
  // popup is closed and the result is 0.
  if (p.open) {
    p.open = false;
    p.chosen = 0;
    s.toolkit.slotsChanged();
  }
  return p.chosen;
}

// ---- icon --------------------------------------------------------------------------------------------

bool loadGlyph(const std::string& scriptPath, Glyph& g) {
  // Every failure returns before g is written, so the caller's glyph stays whole until a picture
  // has been fully decoded.
  if (scriptPath.empty()) return false;
  std::string bytes;
  if (!readWholeFile(hostPath(scriptPath), bytes, kGlyphFileLimit)) return false;
  const std::span<const uint8_t> b(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  // The format is recognised by the file's leading bytes, not by its name, and only BMP is
  // accepted.
  const FileFormat* f = formatByMagic(b);
  if (!f || f->id != FormatId::Bmp || !f->decode) return false;
  std::optional<RasterImage> img = f->decode(b);
  if (!img || img->pixels.empty()) return false;
  g.width = img->width;
  g.height = img->height;
  g.pixels = std::move(img->pixels);
  return true;
}

void iconStatement(Session& s, Args& a) {
  const int b = a.integer(1);
  // The sign picks the set of slots: 1 and up are icon buttons, -1 and down are fixed tools. Tool
  // -1 lands in slot 0, as -(-1) - 1 = 0.
  if (b == 0 || b < -UiSlots::kFixedTools || b > UiSlots::kIconButtons) return;
  const std::string_view w = a.word(2);
  if (b < 0) {
    FixedToolSlot& t = s.slots.tools[static_cast<size_t>(-b - 1)];
    if (w == "get") {
      a.setNum(3, t.visible);
      a.setNum(4, t.left);
      a.setNum(5, t.top);
    } else if (w == "set") {
      setInt(a, 5, t.top);
      setInt(a, 4, t.left);
      setFlag(a, 3, t.visible);
      s.toolkit.slotsChanged();
    }
    return;
  }
  IconButtonSlot& ib = s.slots.icons[static_cast<size_t>(b - 1)];
  if (w == "get") {
    a.setNum(3, ib.visible);
    a.setNum(4, ib.left);
    a.setNum(5, ib.top);
    a.setNum(6, ib.width);
    a.setNum(7, ib.height);
    a.setText(8, ib.hint);
  } else if (w == "set") {
    const std::string name = blankJoined(a, 9);
    // The name is tried as a picture file first. Clearing the caption on success keeps a button
    // from holding both a glyph and a caption.
    if (loadGlyph(resolvePath(s.shell.home, "", name), ib.glyph)) {
      ib.caption.clear();
    } else {
      // A button without a glyph shows what it was asked to show.
      ib.glyph = Glyph{};
      ib.caption = name;
    }
    // The hint is a single argument here, since the ones after it belong to the name.
    if (textGiven(a, 8)) ib.hint = expandLineBreaks(a.text(8));
    setInt(a, 7, ib.height);
    setInt(a, 6, ib.width);
    setInt(a, 5, ib.top);
    setInt(a, 4, ib.left);
    setFlag(a, 3, ib.visible);
    s.toolkit.slotsChanged();
  }
}

// ---- pnl ---------------------------------------------------------------------------------------------

// Dialog units scale with the screen's resolution, never below 96 pixels per inch.
double unitFactor(Session& s) { return std::max(96, s.toolkit.screenPixelsPerInch()) / 96.0; }
// At 120 pixels per inch the factor is 1.25: 10 units give 12.5, rounded to 13 pixels, and toUnits
// turns 13 / 1.25 = 10.4 back into 10. As the factor is at least 1, whole units survive the round
// trip.
int toPixels(double units, double f) { return static_cast<int>(std::lround(units * f)); }
int toUnits(int pixels, double f) { return static_cast<int>(std::lround(pixels / f)); }

void setColour(const Args& a, int k, int& c) { setInt(a, k, c, 255); }

// Takes one argument only, for texts that are followed by further properties; setJoined would
// swallow those.
void setSingleText(const Args& a, int k, std::string& v) {
  if (textGiven(a, k)) v = a.text(k);
}

// Arguments 4 to 9 mean the same for all kinds, and those from 10 on depend on the kind. The hint
// comes last because it is joined from all that remains.
void pnlSet(Session& s, Args& a, PanelKind kind, PanelControlSlot& c) {
  setFlag(a, 4, c.visible);
  setFlag(a, 5, c.enabled);
  const double f = unitFactor(s);
  int* geometry[] = {&c.left, &c.top, &c.width, &c.height};
  for (int i = 0; i < 4; ++i) {
    if (given(a, 6 + i)) *geometry[i] = toPixels(a.num(6 + i), f);
  }
  switch (kind) {
    case PanelKind::Bevel:
      setInt(a, 10, c.style, 1);
      setJoined(a, 11, c.hint);
      break;
    case PanelKind::Label:
    case PanelKind::Edit:
      setColour(a, 10, c.colour);
      setSingleText(a, 11, c.text);
      setJoined(a, 12, c.hint);
      break;
    case PanelKind::Button:
      // Argument 5 carries two properties for a button: 0 is disabled, 1 enabled, 2 enabled and
      // default. setFlag above has already taken any value but 0 as enabled.
      if (given(a, 5)) c.isDefault = a.num(5) > 1;
      setSingleText(a, 10, c.text);
      setJoined(a, 11, c.hint);
      break;
    case PanelKind::Check:
      setColour(a, 10, c.colour);
      setSingleText(a, 11, c.text);
      setFlag(a, 12, c.checked);
      setJoined(a, 13, c.hint);
      break;
    case PanelKind::Combo: {
      setColour(a, 10, c.colour);
      // The list first, so that the selection below can choose from it. Argument 15 is both the
      // list's end and the start of the hint.
      if (given(a, 14) && given(a, 15)) {
        // The old selection is an index into the old list, so it is dropped along with it.
        c.entries.clear();
        c.selected = -1;
        // Both ends are included: 3 and 5 load program texts 3, 4 and 5. A first number above the
        // last leaves the list empty.
        for (int n = a.integer(14); n <= a.integer(15) && n < ProgramStore::kEntries; ++n) {
          c.entries.emplace_back(s.program.text(n));
        }
      }
      if (given(a, 11)) {
        c.maxLength = a.integer(11);
        // Argument 11 decides how argument 12 is read: above 0 it is the text itself, at 0 it is
        // an index from 0 into the entries. An index past the list changes nothing.
        if (c.maxLength > 0) {
          setSingleText(a, 12, c.text);
        } else if (given(a, 12) && a.integer(12) < static_cast<int>(c.entries.size())) {
          // The text is kept in step with the selection, because pnlGet may report either of them.
          c.selected = a.integer(12);
          c.text = c.entries[static_cast<size_t>(c.selected)];
        }
      }
      setJoined(a, 15, c.hint);
      break;
    }
  }
}

// The positions differ from pnlSet for the kinds with a colour: it is not reported, so what
// follows it moves down by one. A label's text is set at argument 11 but read at 10.
void pnlGet(Session& s, Args& a, PanelKind kind, const PanelControlSlot& c) {
  a.setNum(4, c.visible);
  // Mirrors the 0, 1, 2 coding that pnlSet reads from argument 5.
  a.setNum(5, kind == PanelKind::Button ? int{c.enabled} + int{c.isDefault} : int{c.enabled});
  const double f = unitFactor(s);
  const int geometry[] = {c.left, c.top, c.width, c.height};
  for (int i = 0; i < 4; ++i) a.setNum(6 + i, toUnits(geometry[i], f));
  switch (kind) {
    case PanelKind::Bevel:
      a.setNum(10, c.style);
      a.setText(11, c.hint);
      break;
    case PanelKind::Label:
    case PanelKind::Edit:
    case PanelKind::Button:
      a.setText(10, c.text);
      a.setText(11, c.hint);
      break;
    case PanelKind::Check:
      a.setText(10, c.text);
      a.setNum(11, c.checked);
      a.setText(12, c.hint);
      break;
    case PanelKind::Combo:
      a.setNum(10, c.maxLength > 0 ? c.maxLength : 0);
      // The receiving variable's type picks the answer: a text target gets the text, any other the
      // index, which is -1 after the list was reloaded without a new choice.
      if (a.isTextTarget(11)) {
        a.setText(11, c.text);
      } else {
        a.setNum(11, c.selected);
      }
      a.setText(12, c.hint);
      break;
  }
}

void pnlStatement(Session& s, Args& a) {
  DialogPanelSlots& p = s.slots.panel;
  const std::string_view w = a.word(1);
  if (w == "null") {
    // Controls are only hidden; their geometry, texts and lists stay and return when a later set
    // makes them visible.
    for (auto& row : p.rows) {
      for (PanelControlSlot& c : row) c.visible = false;
    }
    p.status = 0;
    p.font = PanelFont{};
    s.toolkit.slotsChanged();
    return;
  }
  if (w == "fnt") {
    if (a.word(2) == "null") {
      p.font = PanelFont{};
    } else {
      setInt(a, 2, p.font.style, 15);
      setInt(a, 3, p.font.height);
      setColour(a, 4, p.font.colour);
      // Applies even when no property was given, so only `fnt null` brings back the default font.
      p.font.isDefault = false;
    }
    s.toolkit.slotsChanged();
    return;
  }
  if (w == "status") {
    a.setNum(2, p.status);
    // Reading the status consumes it, so a second read gives 0 until it is set again.
    p.status = 0;
    return;
  }
  const int t = a.integer(1), r = a.integer(2);
  if (t < 1 || t > DialogPanelSlots::kKinds || r < 1 || r > DialogPanelSlots::kRows) return;
  // Rows come first, then kinds, both from 0: kind 2 in row 3 is rows[2][1]. The cast below needs
  // the PanelKind values to run from 1 in the same order.
  PanelControlSlot& c = p.rows[static_cast<size_t>(r - 1)][static_cast<size_t>(t - 1)];
  const PanelKind kind = static_cast<PanelKind>(t);
  const std::string_view op = a.word(3);
  if (op == "get") {
    pnlGet(s, a, kind, c);
  } else if (op == "set") {
    pnlSet(s, a, kind, c);
    s.toolkit.slotsChanged();
  }
}

constexpr StatementEntry kSlotStatements[] = {
    {"icon", iconStatement},
    {"pdmenu", pdmenuStatement},
    {"pnl", pnlStatement},
    {"pumenu", pumenuStatement},
};

// The same name is also a statement. The two do not clash, since statements and numeric functions
// are looked up in separate tables.
constexpr NumericFunctionEntry kSlotFunctions[] = {
    {"pumenu", fnPumenu},
};

}  // namespace

std::span<const StatementEntry> slotStatements() { return kSlotStatements; }
std::span<const NumericFunctionEntry> slotNumericFunctions() { return kSlotFunctions; }

}  // namespace vk
