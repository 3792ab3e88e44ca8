#include "app/shell.h"

#include "app/session.h"
#include "script/loader.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/text.h"

namespace vk {

namespace {

constexpr int kConfigurationLines = 267;
constexpr int kScriptTimerStartMs = 1;

std::string picture(Session& s, std::string_view name) {
  return hostPath(resolvePath(s.shell.home, "", name));
}

// Shows a modal box; afterwards Shift+Ctrl+Alt held down switches step mode on while break is allowed.
int modal(Session& s, const platform::MessageBox& box) {
  int answer = s.toolkit.showMessageBox(box);
  if (s.sv.on(42) && s.toolkit.shiftCtrlAltDown()) s.sv.setSw(43, true);
  return answer;
}

platform::MessageBox box(platform::BoxKind kind, std::string caption, std::string_view text) {
  platform::MessageBox b;
  b.kind = kind;
  b.caption = std::move(caption);
  b.text = std::string(text);
  return b;
}

std::string configurationLine(TextFile& f, int n, bool& shortFile) {
  if (!f.isOpen() || f.eof()) {
    shortFile = true;
    return "vkt" + std::to_string(n);
  }
  std::string line;
  f.readLine(line, 255);
  if (line.size() > 1 && line.front() == '"' && line.back() == '"') line = line.substr(1, line.size() - 2);
  return expandLineBreaks(line);
}

}  // namespace

void applySwitches(Session& s, const std::vector<std::string>& arguments) {
  ShellState& sh = s.shell;
  for (const std::string& arg : arguments) {
    if (arg == "/fOverlay") sh.overlay = true;
    if (sh.overlay || arg == "/bsNone") sh.borderless = true;
    if (sh.overlay || arg == "/fBlank") sh.blank = true;
    if (arg == "/HaltOnVKPError") sh.errorSwitches |= 2;
    if (arg == "/StopOnVKPError") sh.errorSwitches |= 1;
  }
  if (sh.borderless) sh.borderStyle = 0;
  if (sh.blank) {
    sh.menusVisible = sh.topPanelVisible = sh.rightPanelVisible = sh.leftPanelVisible = false;
  }
  if (sh.overlay) {
    platform::WindowGeometry g;
    g.width = s.toolkit.screenWidth();
    g.height = s.toolkit.screenHeight() + 3 + 24 + (sh.statusBarVisible ? 20 : 0);
    s.toolkit.setWindowGeometry(g);
  }
}

void readConfiguration(Session& s) {
  TextFile f;
  f.openRead(hostPath(resolvePath(s.shell.home, "", "VK.VKT")));
  bool shortFile = false;
  for (int n = 1; n <= kConfigurationLines; ++n) {
    std::string text = configurationLine(f, n, shortFile);
    if (n <= ShellState::kMessages) {
      s.shell.messages[static_cast<size_t>(n - 1)] = text;
    } else {
      s.shell.hints[static_cast<size_t>(n - 1 - ShellState::kMessages)] = text;
    }
  }
  bool extra = false;
  while (!shortFile && f.isOpen() && !f.eof() && !extra) {
    std::string line;
    f.readLine(line, 255);
    extra = !line.empty();
  }
  s.sv.setSw(5, shortFile || extra);
}

void mainWindowCreated(Session& s) {
  s.toolkit.setCaption(s.shell.caption);
  readConfiguration(s);
  s.sv.setSw(0, true);
  s.shell.started = true;
}

void onPaint(Session& s) {
  if (!s.shell.startupPending || s.shell.startupTimerArmed) return;
  s.shell.startupTimerArmed = true;
  s.toolkit.setTimer(platform::Toolkit::Timer::Script, kScriptTimerStartMs);
}

void onScriptTimer(Session& s) {
  if (s.shell.startupPending) {
    s.shell.startupPending = false;
    s.toolkit.setTimer(platform::Toolkit::Timer::Script, 0);
    if (!runScriptFile(s, "VK")) enterIdle(s);
    return;
  }
  if (!s.run.running) runScriptFile(s, "TIMER");
}

bool runScriptFile(Session& s, std::string_view base) {
  if (s.run.running) return false;
  if (!loadProgram(s, true, 1, std::string(base) + ".VKP")) return false;
  s.interp.run(s);
  return true;
}

bool closeQuery(Session& s) {
  const std::string caption = s.shell.caption;
  if (s.run.running && askConfirmation(s, caption, s.message(132), 2) != 1) return false;
  bool saved = false;
  while (s.shell.started && s.sv.on(4)) {
    int answer = askConfirmation(s, caption, s.message(133), 1);
    if (answer == 2) break;
    if (answer != 1) return false;
    saveDrawingOnEnd(s);
    saved = !s.sv.on(4);
  }
  if (!saved && askConfirmation(s, caption, s.message(134), 1) != 1) return false;
  s.sv.set(35, 0);
  if (s.run.running) {
    s.run.shutdown = 1;
    return false;
  }
  if (loadProgram(s, true, 1, "HALT.VKP")) {
    s.run.shutdown = 0;
    s.sv.setSw(43, false);
    s.interp.run(s);
    return false;
  }
  shutdownCleanup(s);
  return true;
}

void shutdownCleanup(Session& s) {
  s.files.closeAll();
  s.setIoResult(kIoOk);
  // The drawing's save lock, the VKP dialog, script images and the drawing itself join here as their
  // subsystems arrive. The exit notification goes to another program's window, which this platform
  // reaches through no message queue; it is kept registered but not delivered.
}

void endApplication(Session& s, int exitCode) {
  if (s.shell.ended) return;
  s.shell.ended = true;
  s.shell.exitCode = exitCode;
  s.toolkit.quitApplication(exitCode);
}

void showErrorBox(Session& s, std::string_view text) {
  if (text.empty()) return;
  if (s.sv.on(24)) s.system.beep(0);
  platform::MessageBox b = box(platform::BoxKind::Error, s.message(0), text);
  b.picture = picture(s, "BMP\\MSG_ERR.BMP");
  b.buttons[0] = s.message(3);
  modal(s, b);
}

void showInfoBox(Session& s, std::string_view text) {
  if (text.empty()) return;
  platform::MessageBox b = box(platform::BoxKind::Info, s.message(1), text);
  b.picture = picture(s, "BMP\\MSG_INF.BMP");
  b.buttons[0] = s.message(3);
  modal(s, b);
}

bool askQuestion(Session& s, std::string_view text) {
  if (text.empty()) return true;
  platform::MessageBox b = box(platform::BoxKind::Question, s.message(1), text);
  b.picture = picture(s, "BMP\\MSG_INF.BMP");
  b.buttons[0] = s.message(3);
  b.buttons[1] = s.message(7);
  b.buttonCount = 2;
  return modal(s, b) == 2;
}

int askConfirmation(Session& s, std::string_view caption, std::string_view text, int defaultButton) {
  if (text.empty()) return 1;
  if (s.sv.on(24)) s.system.beep(1);
  s.system.stopSound();
  platform::MessageBox b = box(platform::BoxKind::Confirmation, std::string(caption), text);
  b.picture = picture(s, "BMP\\MSG_CNF.BMP");
  b.buttons[0] = s.message(4);
  b.buttons[1] = s.message(5);
  b.buttons[2] = s.message(6);
  b.buttonCount = 3;
  b.defaultButton = defaultButton >= 1 && defaultButton <= 3 ? defaultButton : 1;
  return modal(s, b);
}

void cancelInteractiveCommand(Session&) {}
void enterIdle(Session&) {}
void saveDrawingOnEnd(Session&) {}

void onSysVarChanged(Session& s, int n) {
  switch (n) {
    case 35:
      if (!s.sv.on(35)) s.system.stopSound();
      break;
    case 394:
      s.toolkit.setTimer(platform::Toolkit::Timer::Script, s.sv.i(394));
      break;
    case 442:
      s.toolkit.setTimer(platform::Toolkit::Timer::Blink, s.sv.i(442));
      break;
    default:
      break;
  }
}

}  // namespace vk
