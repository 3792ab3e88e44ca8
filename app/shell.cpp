#include "app/shell.h"

#include "session/session.h"
#include "script/vm/interp.h"
#include "session/autosave.h"
#include "files/backups.h"
#include "session/lock.h"
#include "session/drawing_files.h"
#include "render/view.h"
#include "script/vm/loader.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/text.h"

namespace vk {

namespace {

constexpr int kConfigurationLines = 267;
constexpr int kConfigurationLineLength = 255;
// A configuration is some tens of kilobytes; a file that runs on for gigabytes is read only this far, so
// that it cannot hold up the start.
constexpr uint64_t kConfigurationBytes = uint64_t{64} << 20;
constexpr int kScriptTimerStartMs = 1;
// Remembered position of the message box; negative values centre it on the screen.

std::string picture(Session& s, std::string_view name) {
  return hostPath(resolvePath(s.shell.home, "", name));
}

platform::MessageBox box(platform::BoxKind kind, std::string caption, std::string_view text) {
  platform::MessageBox b;
  b.kind = kind;
  b.caption = std::move(caption);
  b.text = std::string(text);
  return b;
}

// Line n of VK.VKT as used: a missing line is "vkt" + n and marks the file short.
std::string configurationLine(LineScanner& f, int n, bool& shortFile) {
  std::string line;
  if (!f.readLine(line, kConfigurationLineLength)) {
    shortFile = true;
    return "vkt" + std::to_string(n);
  }
  if (line.size() > 1 && line.front() == '"' && line.back() == '"') line = line.substr(1, line.size() - 2);
  return expandLineBreaks(line);
}

// A confirmation of the close query: centred on the screen, titled with the main window's caption,
// and it silences a sound that is playing.
int closeConfirmation(Session& s, int message, int defaultButton) {
  s.sv.setI(Int::BoxLeft, -1);
  s.sv.setI(Int::BoxTop, -1);
  s.toolkit.stopSound();
  return askConfirmation(s, s.shell.caption, s.message(message), defaultButton);
}

// The unsaved drawing, then the final confirmation; false keeps the window open. A failed save asks
// again, except when message 133 is empty: that question answers 1 unasked and would never end.
bool confirmDrawingClose(Session& s) {
  bool saved = false;
  while (s.shell.started && s.sv.drawingModified()) {
    int answer = closeConfirmation(s, 133, 1);
    if (answer == 2) break;
    if (answer != 1) return false;
    saveDrawingOnEnd(s);
    saved = !s.sv.drawingModified();
    if (s.message(133).empty()) break;
  }
  return saved || closeConfirmation(s, 134, 1) == 1;
}

// The shell's side of a session: message boxes over the toolkit, exactly as the box functions show them.
class ShellHost final : public Prompter, public InterpreterHost {
 public:
  explicit ShellHost(Session& s) : s_(s) {}

  bool prompt(Kind kind, int message, std::string_view detail) override {
    std::string text = s_.message(message);
    text += detail;
    switch (kind) {
      case Kind::Info:
        showInfoBox(s_, text);
        return false;
      case Kind::Error:
        showErrorBox(s_, text);
        return false;
      case Kind::Question:
        return askQuestion(s_, text);
    }
    return false;
  }

  void showError(std::string_view text) override { showErrorBox(s_, text); }
  void showInfo(std::string_view text) override { showInfoBox(s_, text); }
  int showBox(const platform::MessageBox& box) override { return showModalBox(s_, box); }
  int askConfirmation(std::string_view caption, std::string_view text, int defaultButton) override {
    return vk::askConfirmation(s_, caption, text, defaultButton);
  }
  void cancelInteractiveCommand() override { vk::cancelInteractiveCommand(s_); }
  void enterIdle() override { vk::enterIdle(s_); }
  void saveDrawingOnEnd() override { vk::saveDrawingOnEnd(s_); }
  void endApplication(int exitCode) override {
    shutdownCleanup(s_);
    vk::endApplication(s_, exitCode);
  }
  void sysVarChanged(int n) override { onSysVarChanged(s_, n); }
  void runIdleProgram() override { runIdleScript(s_); }

 private:
  Session& s_;
};

}  // namespace

void installShellHost(Session& s) {
  auto host = std::make_unique<ShellHost>(s);
  s.prompter = host.get();
  s.host = host.get();
  s.ownedHost = std::move(host);
}

std::unique_ptr<Session> makeShellSession(platform::Toolkit& toolkit, platform::SystemServices& system) {
  auto s = std::make_unique<Session>(toolkit, system);
  installShellHost(*s);
  return s;
}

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
  if (sh.overlay) s.toolkit.setWindowGeometry(overlayGeometry(s));
}

void readConfiguration(Session& s) {
  LineScanner f;
  f.open(hostPath(resolvePath(s.shell.home, "", "VK.VKT")), kConfigurationBytes);
  bool shortFile = false;
  for (int n = 1; n <= kConfigurationLines; ++n) {
    std::string text = configurationLine(f, n, shortFile);
    if (n <= MessageTable::kMessages) {
      s.messages.texts[static_cast<size_t>(n - 1)] = std::move(text);
    } else {
      s.messages.hints[static_cast<size_t>(n - 1 - MessageTable::kMessages)] = std::move(text);
    }
  }
  // After the last expected line only empty lines may follow.
  s.sv.setSw(Sw::ConfigurationLengthMismatch, shortFile || f.textFollows());
}

void mainWindowCreated(Session& s) {
  s.toolkit.setCaption(s.shell.caption);
  readConfiguration(s);
  // An autosave of the unnamed drawing that a crash cut short leaves its temporary file in the home
  // directory; a drawing saved under another name drops its own at its next save.
  removeLeftoverFile(saveTemporaryName(hostPath(resolvePath(s.shell.home, ".VKD", s.drawing.fileName))));
  s.sv.setSw(Sw::MainWindowCreated, true);
  s.shell.started = true;
}

void onPaint(Session& s) {
  if (!s.shell.startupPending || s.shell.startupTimerArmed) return;
  s.shell.startupTimerArmed = true;
  // The autosave period counts from the start.
  noteSaveTime(s);
  s.toolkit.setTimer(platform::EventLoop::Timer::Script, kScriptTimerStartMs);
}

void onScriptTimer(Session& s) {
  if (s.shell.startupPending) {
    s.shell.startupPending = false;
    s.toolkit.setTimer(platform::EventLoop::Timer::Script, 0);
    if (!runScriptFile(s, "VK")) enterIdle(s);
    s.drawingFiles.autosaveEnabled = true;
    return;
  }
  if (!s.run.running) runScriptFile(s, "TIMER");
}

bool runScriptFile(Session& s, std::string_view base) {
  if (s.run.running) return false;
  if (!loadProgram(s, true, 1, std::string(base) + ".VKP")) return false;
  interpreter(s).run(s);
  return true;
}

bool closeQuery(Session& s) {
  if (s.run.running && closeConfirmation(s, 132, 2) != 1) return false;
  if (!confirmDrawingClose(s)) return false;
  s.sv.set(number(Sw::Sounds), 0);
  resetDrawing(s);
  if (s.run.running) {
    s.run.shutdown = 1;
    return false;
  }
  if (loadProgram(s, true, 1, "HALT.VKP")) {
    s.run.shutdown = 0;
    s.sv.setSw(Sw::StepMode, false);
    interpreter(s).run(s);
    return false;
  }
  shutdownCleanup(s);
  return true;
}

// The exit notification comes last: it tells another program that this one has finished.
void shutdownCleanup(Session& s) {
  s.files.closeAll();
  s.setIoResult(kIoOk);
  releaseAllDrawingLocks(s);
  // The VKP dialog and the script images join here, in that order, as their subsystems arrive.
  stopAnimation(s);
  resetDrawing(s);
  if (const ExitNotification& e = s.shell.exitNotification; e.registered) {
    uint32_t answer = 0;
    s.system.sendWindowMessage(e.window, {s.system.windowHandle(), e.message, e.wparam, e.lparam}, answer);
  }
}

void endApplication(Session& s, int exitCode) {
  if (s.shell.ended) return;
  s.shell.ended = true;
  s.shell.exitCode = exitCode;
  s.toolkit.quitApplication(exitCode);
}

void showErrorBox(Session& s, std::string_view text) {
  if (text.empty()) return;
  if (s.sv.on(Sw::BeepBeforeMessages)) s.toolkit.beep(platform::Media::Beep::Exclamation);
  platform::MessageBox b = box(platform::BoxKind::Error, s.message(0), text);
  b.picture = picture(s, "BMP\\MSG_ERR.BMP");
  b.buttons[0] = s.message(3);
  showModalBox(s, b);
}

void showInfoBox(Session& s, std::string_view text) {
  if (text.empty()) return;
  platform::MessageBox b = box(platform::BoxKind::Info, s.message(1), text);
  b.picture = picture(s, "BMP\\MSG_INF.BMP");
  b.buttons[0] = s.message(3);
  showModalBox(s, b);
}

bool askQuestion(Session& s, std::string_view text) {
  if (text.empty()) return true;
  platform::MessageBox b = box(platform::BoxKind::Question, s.message(1), text);
  b.picture = picture(s, "BMP\\MSG_INF.BMP");
  b.buttons[0] = s.message(3);
  b.buttons[1] = s.message(7);
  b.buttonCount = 2;
  return showModalBox(s, b) == 2;
}

int askConfirmation(Session& s, std::string_view caption, std::string_view text, int defaultButton) {
  if (text.empty()) return 1;
  if (s.sv.on(Sw::BeepBeforeMessages)) s.toolkit.beep(platform::Media::Beep::Question);
  platform::MessageBox b = box(platform::BoxKind::Confirmation, std::string(caption), text);
  b.picture = picture(s, "BMP\\MSG_CNF.BMP");
  b.buttons[0] = s.message(4);
  b.buttons[1] = s.message(5);
  b.buttons[2] = s.message(6);
  b.buttonCount = 3;
  b.defaultButton = defaultButton >= 1 && defaultButton <= 3 ? defaultButton : 1;
  return showModalBox(s, b);
}

int showModalBox(Session& s, const platform::MessageBox& box) {
  int answer = s.toolkit.showMessageBox(box);
  if (s.run.running && s.sv.on(Sw::BreakAllowed) && s.toolkit.shiftCtrlAltDown()) s.sv.setSw(Sw::StepMode, true);
  return answer;
}

void cancelInteractiveCommand(Session& s) { cancelRequestsTo(s, s.requests.idleLevel); }
// Back at idle after a run: the end of an interactive command, where an autosave may happen.
void enterIdle(Session& s) { autosaveIfDue(s); }
void saveDrawingOnEnd(Session& s) { saveDrawing(s, "", s.drawing.fileName); }
void resetDrawing(Session&) {}

void onSysVarChanged(Session& s, int n) {
  switch (n) {
    case number(Sw::Sounds):
      if (!s.sv.on(Sw::Sounds)) s.toolkit.stopSound();
      break;
    case number(Int::ScriptTimer):
      s.toolkit.setTimer(platform::EventLoop::Timer::Script, s.sv.i(Int::ScriptTimer));
      break;
    case number(Int::BlinkInterval):
      s.toolkit.setTimer(platform::EventLoop::Timer::Blink, s.sv.i(Int::BlinkInterval));
      break;
    case number(Int::Background):
      s.render.redraw.viewChanged = true;
      redraw(s.renderer());
      break;
    default:
      if (n >= number(Real::CurrentView) && n <= number(Real::ViewsLast)) {
        updateView(s.renderer());
        s.render.redraw.viewChanged = true;
      }
      break;
  }
}

}  // namespace vk
