// Statements of the shell: form (window layout), msg (message boxes), print (prompt and status text).
#include "session/pointer_preview.h"
#include "session/session.h"
#include "script/vm/interp.h"
#include "script/statements/statements.h"
#include "support/paths.h"
#include "support/text.h"

namespace vk {

namespace {

void formGet(Session& s, Args& a) {
  if (a.word(2) == "prior") {
    a.setNum(3, s.system.priorityClass());
    return;
  }
  platform::WindowGeometry g = s.toolkit.windowGeometry();
  a.setNum(2, s.shell.windowState);
  a.setNum(3, g.left);
  a.setNum(4, g.top);
  a.setNum(5, g.width);
  a.setNum(6, g.height);
  a.setNum(7, s.shell.leftPanelVisible ? 1 : 0);
  a.setNum(8, s.shell.leftPanelWidth);
  a.setNum(9, s.toolkit.screenPixelsPerInch());
}

// Every argument that is missing or negative leaves its setting unchanged.
bool given(const Args& a, int k) { return a.has(k) && a.num(k) >= 0; }

void formSet(Session& s, Args& a) {
  if (a.word(2) == "prior") {
    int p = a.integer(3);
    s.system.setPriorityClass(p == 1 || p == 3 || p == 4 ? p : 2);
    return;
  }
  ShellState& sh = s.shell;
  if (given(a, 2) && a.integer(2) <= 2) {
    sh.windowState = a.integer(2);
    s.toolkit.setWindowState(sh.windowState);
  }
  if (sh.windowState == 0) {
    platform::WindowGeometry g = s.toolkit.windowGeometry();
    if (given(a, 3)) g.left = a.integer(3);
    if (given(a, 4)) g.top = a.integer(4);
    if (given(a, 5)) g.width = a.integer(5);
    if (given(a, 6)) g.height = a.integer(6);
    s.toolkit.setWindowGeometry(g);
  }
  const bool wasVisible = sh.leftPanelVisible;
  const int wasWidth = sh.leftPanelWidth;
  if (given(a, 7)) sh.leftPanelVisible = a.integer(7) != 0;
  if (given(a, 8)) sh.leftPanelWidth = a.integer(8);
  // The drawing area grows into what the panel gave up, so all of it is drawn anew.
  if ((wasVisible && !sh.leftPanelVisible) || sh.leftPanelWidth < wasWidth) s.render.redraw.viewChanged = true;
  if (sh.leftPanelVisible != wasVisible || sh.leftPanelWidth != wasWidth) s.toolkit.layoutChanged();
  setDrawingCursorVisible(s, true);
}

// Bits 0 to 5 hide the top, right and left panels, the status bar, the menus and the border; bits 6
// and 7 size the window: 0 keeps it, 1 empty, 2 the screen, 3 the overlay geometry.
void formNull(Session& s, Args& a) {
  ShellState& sh = s.shell;
  int f = a.integer(2);
  sh.windowState = 0;
  s.toolkit.setWindowState(0);
  sh.topPanelVisible = !(f & 1);
  sh.rightPanelVisible = !(f & 2);
  sh.leftPanelVisible = !(f & 4);
  sh.statusBarVisible = !(f & 8) && sh.statusBarAllowed;
  sh.menusVisible = !(f & 16);
  sh.borderStyle = (f & 32) ? 0 : 2;
  if (sh.borderStyle == 0 && !sh.statusBarVisible) sh.statusBarAllowed = false;
  s.toolkit.layoutChanged();
  int size = (f >> 6) & 3;
  if (size == 0) return;
  platform::WindowGeometry g = s.toolkit.windowGeometry();
  g.width = s.toolkit.screenWidth();
  g.height = s.toolkit.screenHeight();
  if (size == 1) g.width = g.height = 0;
  if (size == 3) g = overlayGeometry(s);
  s.toolkit.setWindowGeometry(g);
}

void formStatement(Session& s, Args& a) {
  std::string_view w = a.word(1);
  if (w == "get") return formGet(s, a);
  if (w == "set") return formSet(s, a);
  if (w == "null") return formNull(s, a);
  s.shell.caption = a.joined(1);
  s.toolkit.setCaption(s.shell.caption);
}

// msg text picture caption hint b1 d b2 b3: a button is shown only when it and every button before it
// have a text; the default must be a shown button.
void msgGeneral(Session& s, Args& a) {
  platform::MessageBox b;
  b.kind = platform::BoxKind::Message;
  b.text = expandLineBreaks(a.text(1));
  std::string picture = resolvePath(s.shell.home, "", a.text(2));
  b.picture = picture.empty() ? std::string() : hostPath(picture);
  b.caption = a.text(3);
  b.hint = expandLineBreaks(a.text(4));
  const int buttonArgs[3] = {5, 7, 8};
  b.buttonCount = 0;
  for (int i = 0; i < 3 && b.buttonCount == i; ++i) {
    b.buttons[i] = a.text(buttonArgs[i]);
    if (!b.buttons[i].empty()) b.buttonCount = i + 1;
  }
  int d = a.integer(6);
  b.defaultButton = b.buttonCount == 0 ? 0 : d >= 1 && d <= b.buttonCount ? d : 1;
  a.setNum(6, s.host->showBox(b));
}

void msgStatement(Session& s, Args& a) {
  std::string_view w = a.word(1);
  if (w == "err") return s.host->showError(a.joinedLines(2));
  if (w == "info") return s.host->showInfo(a.joinedLines(2));
  if (w == "cnf") {
    a.setNum(2, s.host->askConfirmation(s.message(2), a.joinedLines(3), a.integer(2)));
    return;
  }
  if (w == "sendmsg") {
    ExitNotification& e = s.shell.exitNotification;
    e.registered = a.count() == 5;
    if (e.registered) {
      e.window = static_cast<uint32_t>(a.integer(2));
      e.message = static_cast<uint32_t>(a.integer(3));
      e.wparam = static_cast<uint32_t>(a.integer(4));
      e.lparam = static_cast<uint32_t>(a.integer(5));
    }
    return;
  }
  msgGeneral(s, a);
}

void printStatement(Session& s, Args& a) {
  if (a.word(1) == "status") {
    s.toolkit.setStatusText(a.joined(2));
    return;
  }
  s.toolkit.setPrompt(a.joined(1));
}

constexpr StatementEntry kShellStatements[] = {
    {"form", formStatement},
    {"msg", msgStatement},
    {"print", printStatement},
};

}  // namespace

std::span<const StatementEntry> shellStatements() { return kShellStatements; }

}  // namespace vk
