// The selection statements: sel (the selection items), sel get|set (the selection keys), osnap (object
// snap mode and keys) and hcp (the snap-on-Enter key).
#include <algorithm>
#include <cmath>
#include <string_view>

#include "session/pointer_preview.h"
#include "session/session.h"
#include "script/vm/interp.h"
#include "drawing/selection.h"
#include "script/statements/statements.h"

namespace vk {

namespace {

// The two points of the selection request as picked (reals 775..778) and the same window normalised
// (779..782).
constexpr int kModeBase = 34;  // a numeric item k selects in mode 34 + k

// The current pick window: the two picked points, normalised into reals 779..782; the fence joins them.
void loadPickWindow(Session& s) {
  SelectionState& sel = s.selection;
  const Point2 p1{s.sv.r(Real::PickedWindow), s.sv.r(Real::PickedWindow + 1)};
  const Point2 p2{s.sv.r(Real::PickedWindow + 2), s.sv.r(Real::PickedWindow + 3)};
  sel.window = {std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::max(p1.x, p2.x), std::max(p1.y, p2.y)};
  sel.fence1 = p1;
  sel.fence2 = p2;
  s.sv.setR(Real::NormalWindow, sel.window.xmin);
  s.sv.setR(Real::NormalWindow + 1, sel.window.ymin);
  s.sv.setR(Real::NormalWindow + 2, sel.window.xmax);
  s.sv.setR(Real::NormalWindow + 3, sel.window.ymax);
}

// One walk in mode 34 + item; the mode byte is restored afterwards.
void walkItem(Session& s, int item) {
  SelectionState& sel = s.selection;
  const int saved = sel.mode;
  sel.mode = kModeBase + item;
  if (sel.mode >= kSelectWindow && sel.mode <= kSelectFence) loadPickWindow(s);
  selectWalk(s.drawingContext(), s.render.context.view, sel.mode);
  sel.mode = saved;
}

void toggleFilter(SelectionState& sel, int k) { setSelectionFilter(sel, k, !sel.filters[static_cast<size_t>(k)]); }

// Items 6 to 11: in filter mode they switch persistent filter 0 to 5, otherwise they select.
void filterItem(Session& s, int item) {
  SelectionState& sel = s.selection;
  if (sel.filterMode) {
    toggleFilter(sel, item - 6);
  } else {
    walkItem(s, item);
  }
}

void resetItem(Session& s, bool mark) {
  SelectionState& sel = s.selection;
  sel.filters.fill(false);
  sel.add = true;
  sel.filterMode = false;
  deselect(s.drawingContext(), mark);
}

// Handles the numeric item at argument k; returns the argument after it and its parameters, or 0 when
// the number is no item (the list ends).
int numericItem(Session& s, Args& a, int k) {
  SelectionState& sel = s.selection;
  const double v = a.num(k);
  if (!(v >= 0 && v <= 15) || v != std::floor(v)) return 0;
  const int item = static_cast<int>(v);
  switch (item) {
    case 0: resetItem(s, a.num(k + 1) != 0); return k + 2;
    case 1: case 2: case 3: case 4: case 5: case 12: walkItem(s, item); return k + 1;
    case 6:
      sel.indexLow = static_cast<float>(a.num(k + 1));
      sel.indexHigh = static_cast<float>(a.num(k + 2));
      filterItem(s, item);
      return k + 3;
    case 7: {
      const double c = a.num(k + 1), whole = std::trunc(c);
      sel.filterClass = static_cast<int>(whole);
      sel.filterSubtype = static_cast<int>(std::lround(std::fabs(c - whole) * 10));
      filterItem(s, item);
      return k + 2;
    }
    case 8: case 9: case 10: case 11: filterItem(s, item); return k + 1;
    case 15:
      sel.countLimit = a.integer(k + 1);
      if (sel.countLimit >= 1) walkItem(s, item);
      return k + 2;
    default: return 0;
  }
}

// "?" (every selection button) or ">" (the pick button only) k prompt...: an interactive selection
// through an input request of the selection mode with k as its option, answered by the drawing area's
// mouse handling and ended by a completion; with no window to deliver points it ends at once as
// cancelled.
void interactiveItem(Session& s, Args& a, int k) {
  SelectionState& sel = s.selection;
  sel.forced = false;
  sel.pickArmed = true;
  const RequestOptions options{a.integer(k + 1), false, kButtonNone};
  waitForRequest(s, startRequest(s, kRequestSelect, 0, options, {a.joined(k + 2)}));
  sel.pickArmed = false;
}

// Handles the one-character item at argument k; false when it ends the list.
bool symbolItem(Session& s, Args& a, int k, char c) {
  SelectionState& sel = s.selection;
  switch (c) {
    case '+': sel.add = true; return true;
    case '-': sel.add = false; return true;
    case '^': sel.filterMode = !sel.filterMode; return true;
    case '!': sel.forced = true; return true;
    case '*': firstSelected(s.drawing); return true;
    case '?':
    case '>': interactiveItem(s, a, k); return false;
    default: return false;
  }
}

void selItems(Session& s, Args& a) {
  for (int k = 1; k <= a.count();) {
    const std::string_view w = a.word(k);
    if (w.size() == 1 && std::string_view("+-^!*?>").find(w[0]) != std::string_view::npos) {
      if (!symbolItem(s, a, k, w[0])) break;
      ++k;
      continue;
    }
    if (!a.isNumeric(k)) break;
    k = numericItem(s, a, k);
    if (k == 0) break;
  }
}

void selStatement(Session& s, Args& a) {
  SelectionState& sel = s.selection;
  const std::string_view w = a.word(1);
  if (w == "get") {
    for (size_t i = 0; i < sel.keys.size(); ++i) a.setNum(2 + static_cast<int>(i), sel.keys[i]);
    return;
  }
  if (w == "set") {
    for (size_t i = 0; i < sel.keys.size(); ++i) {
      const double v = a.num(2 + static_cast<int>(i));
      if (v >= 1 && v <= 0xFFFF) sel.keys[i] = static_cast<uint16_t>(v);
    }
    return;
  }
  selItems(s, a);
  sel.forced = false;
  s.drawing.current = kNoEntity;
}

// osnap get m k0..k12 / osnap set m k0..k12: the snap mode (set only when below 13) and the keys of snap
// modes 0 to 12 (each set when at least 1).
void osnapStatement(Session& s, Args& a) {
  SelectionState& sel = s.selection;
  const std::string_view w = a.word(1);
  if (w == "get") {
    a.setNum(2, sel.snapMode);
    for (size_t i = 0; i < sel.snapKeys.size(); ++i) a.setNum(3 + static_cast<int>(i), sel.snapKeys[i]);
  } else if (w == "set") {
    const double m = a.num(2);
    if (a.has(2) && m >= 0 && m < kSnapModes) {
      snapModeChanged(s, sel.snapMode, static_cast<int>(m));
      sel.snapMode = static_cast<int>(m);
    }
    for (size_t i = 0; i < sel.snapKeys.size(); ++i) {
      const double v = a.num(3 + static_cast<int>(i));
      if (v >= 1 && v <= 0xFFFF) sel.snapKeys[i] = static_cast<uint16_t>(v);
    }
  }
}

void hcpStatement(Session& s, Args& a) {
  SelectionState& sel = s.selection;
  const std::string_view w = a.word(1);
  if (w == "get") {
    a.setNum(2, sel.snapOnEnterKey);
  } else if (w == "set") {
    const double v = a.num(2);
    if (v >= 1 && v <= 0xFFFF) sel.snapOnEnterKey = static_cast<uint16_t>(v);
  }
}

constexpr StatementEntry kSelectStatements[] = {
    {"sel", selStatement},
    {"osnap", osnapStatement},
    {"hcp", hcpStatement},
};

}  // namespace

std::span<const StatementEntry> selectStatements() { return kSelectStatements; }

}  // namespace vk
