#include "app/headless/headless_toolkit.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>

#include "app/platform_fonts.h"
#include "session/session.h"
#include "app/shell.h"
#include "support/text.h"

namespace vk {

namespace {

const char* boxTag(platform::BoxKind kind) {
  switch (kind) {
    case platform::BoxKind::Error: return "err";
    case platform::BoxKind::Info: return "info";
    case platform::BoxKind::Question: return "question";
    case platform::BoxKind::Confirmation: return "cnf";
    case platform::BoxKind::Message: return "msg";
  }
  return "msg";
}

// One line per box: a line break inside the text (CR LF, or a CR or LF alone) is written as the two
// characters \n, so that every box stays one line.
std::string boxLine(const platform::MessageBox& box) {
  std::string text = toUtf8(box.text);
  std::string out = std::string("[") + boxTag(box.kind) + "] ";
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      out += "\\n";
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  out += '\n';
  return out;
}

sigset_t closeSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

void unblockCloseSignals() {
  sigset_t set = closeSignalSet();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace

CloseSignals::CloseSignals() {
  sigset_t set = closeSignalSet();
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
  fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd_ < 0) unblockCloseSignals();
}

CloseSignals::~CloseSignals() {
  if (fd_ >= 0) ::close(fd_);
}

bool CloseSignals::take() {
  if (fd_ < 0) return false;
  signalfd_siginfo info;
  if (::read(fd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) return false;
  ::close(fd_);
  fd_ = -1;
  unblockCloseSignals();
  return true;
}

HeadlessToolkit::HeadlessToolkit(Options options)
    : options_(std::move(options)), width_(options_.width), height_(options_.height) {
  geometry_ = {0, 0, width_, height_};
  if (options_.timeoutSeconds > 0) {
    hasDeadline_ = true;
    deadline_ = Clock::now() + std::chrono::microseconds(static_cast<int64_t>(options_.timeoutSeconds * 1e6));
  }
}

HeadlessToolkit::~HeadlessToolkit() = default;

PlatformFonts& HeadlessToolkit::fonts() {
  if (!fonts_) fonts_ = std::make_unique<PlatformFonts>(screenPixelsPerInch());
  return *fonts_;
}

bool HeadlessToolkit::measureText(const platform::FontSpec& font, std::string_view text, int& width, int& height) {
  return fonts().measure(font, text, width, height);
}

void HeadlessToolkit::drawText(Canvas& canvas, int x, int y, const platform::FontSpec& font, std::string_view text,
                               PlatformColour colour, bool opaque, PlatformColour background) {
  fonts().draw(canvas, x, y, font, text, colour, opaque, background);
}

int HeadlessToolkit::showMessageBox(const platform::MessageBox& box) {
  if (checkTimeout()) return 0;
  std::string line = boxLine(box);
  fwrite(line.data(), 1, line.size(), options_.out);
  fflush(options_.out);
  if (options_.answers.empty()) return box.defaultButton;
  int a = options_.answers.front();
  options_.answers.pop_front();
  return a >= 0 && a <= box.buttonCount ? a : 0;
}

void HeadlessToolkit::setTimer(Timer timer, int intervalMs) {
  TimerState& t = timer == Timer::Script ? script_ : blink_;
  t.enabled = intervalMs > 0;
  t.intervalMs = intervalMs;
  t.due = Clock::now() + std::chrono::milliseconds(intervalMs > 0 ? intervalMs : 0);
}

bool HeadlessToolkit::checkTimeout() {
  if (!hasDeadline_ || timedOut_ || Clock::now() < deadline_) return timedOut_;
  timedOut_ = true;
  if (session_) endApplication(*session_, 0);
  quit_ = true;
  return true;
}

void HeadlessToolkit::fireDueTimers() {
  // A timer's handler may start a program that polls events again; ticks do not nest.
  if (inTimer_ || !session_) return;
  Clock::time_point now = Clock::now();
  if (script_.enabled && now >= script_.due) {
    script_.due = now + std::chrono::milliseconds(script_.intervalMs);
    inTimer_ = true;
    onScriptTimer(*session_);
    inTimer_ = false;
  }
  if (blink_.enabled && now >= blink_.due) blink_.due = now + std::chrono::milliseconds(blink_.intervalMs);
}

// The user closes the main window. Closing can run HALT.VKP, whose own event polls must not close again.
void HeadlessToolkit::checkCloseSignal() {
  if (closing_ || !session_ || !options_.closeSignals || !options_.closeSignals->take()) return;
  closing_ = true;
  if (closeQuery(*session_)) endApplication(*session_, 0);
  closing_ = false;
}

void HeadlessToolkit::processEvents() {
  if (checkTimeout()) return;
  checkCloseSignal();
  fireDueTimers();
}

void HeadlessToolkit::waitUntil(Clock::time_point until) {
  Clock::time_point now = Clock::now();
  if (until <= now) return;
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
  pollfd p{options_.closeSignals ? options_.closeSignals->fd() : -1, POLLIN, 0};
  ::poll(&p, 1, static_cast<int>(std::min<int64_t>(ms, 1000)));
}

void HeadlessToolkit::waitForEvents(int timeoutMs) {
  waitUntil(Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? std::min(timeoutMs, 10) : 1));
  processEvents();
}

void HeadlessToolkit::quitApplication(int exitCode) {
  quit_ = true;
  exitCode_ = exitCode;
}

int HeadlessToolkit::exec() {
  onPaint(*session_);
  while (!quit_) {
    if (checkTimeout()) break;
    checkCloseSignal();
    if (quit_) break;
    if (!script_.enabled) break;  // idle, and no script timer will wake it
    Clock::time_point next = script_.due;
    if (hasDeadline_ && deadline_ < next) next = deadline_;
    waitUntil(next);
    fireDueTimers();
  }
  return exitCode_;
}

}  // namespace vk
