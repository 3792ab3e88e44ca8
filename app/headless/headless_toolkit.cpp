/*
 * Runs the program's main loop without a window: pending events are played in first, then due
 * timers are fired until the application quits, goes idle or times out. Whatever drives it, exec,
 * processEvents, waitForEvents or passTime, goes through the same helpers: checkTimeout and
 * checkCloseSignal decide whether to end, waitUntil sleeps in poll, and fireDueTimers calls the
 * handlers. They share quit_, which quitApplication and the timeout set and the loops test, and
 * the guards inTimer_ and closing_, which stop handlers from re-entering. A session must be
 * attached before exec, which paints it at once.
 */
#include "app/headless/headless_toolkit.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>

#include "app/models/input.h"
#include "app/platform_fonts.h"
#include "session/display_timers.h"
#include "session/session.h"
#include "app/shell.h"
#include "support/paths.h"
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
  return std::string("[") + boxTag(box.kind) + "] " + oneLineUtf8(box.text) + '\n';
}

// The one list of close signals, used for blocking, for the descriptor and for unblocking, so the
// three cannot drift apart.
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

// The signals are blocked before the descriptor is made, because one arriving in between would
// otherwise take its default action and end the process. If either step fails, fd_ stays negative
// and the signals keep their usual effect.
CloseSignals::CloseSignals() {
  sigset_t set = closeSignalSet();
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
  fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd_ < 0) unblockCloseSignals();
}

CloseSignals::~CloseSignals() {
  if (fd_ >= 0) ::close(fd_);
}

// The descriptor is non-blocking, so with no signal waiting the read fails and this returns false
// at once. The first success closes the descriptor and lifts the block, after which fd() gives -1
// and later calls return false.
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
    // Counted in microseconds so that fractions survive: 0.5 s becomes 500000.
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

// The answer is sought in a fixed order: a playback event, the next command-line answer, the
// default button. The line is flushed before any answer is taken, so a reader of the output sees
// the box first.
int HeadlessToolkit::showMessageBox(const platform::MessageBox& box) {
  if (checkTimeout()) return 0;
  std::string line = boxLine(box);
  fwrite(line.data(), 1, line.size(), options_.out);
  fflush(options_.out);
  // The box takes an answer event; any other event leaves it to the answers of the command line.
  if (player_) {
    if (const std::optional<int> a = player_->boxAnswer(box.buttonCount, *this)) return *a;
  }
  if (options_.answers.empty()) return box.defaultButton;
  int a = options_.answers.front();
  options_.answers.pop_front();
  // With two buttons, 0, 1 and 2 pass through, and 3 becomes 0.
  return a >= 0 && a <= box.buttonCount ? a : 0;
}

bool HeadlessToolkit::playing() const { return player_ && !player_->done(); }

std::optional<std::string> HeadlessToolkit::chooseFile() {
  if (!player_) return std::nullopt;
  return player_->chosenFile(hostPath(session_ ? session_->shell.home : std::string()), *this);
}

std::optional<std::string> HeadlessToolkit::chooseFileToOpen(std::string_view, std::string_view) {
  return chooseFile();
}

std::optional<std::string> HeadlessToolkit::chooseFileToSave(std::string_view, std::string_view, std::string_view) {
  return chooseFile();
}

bool HeadlessToolkit::requestInputPossible() { return playing(); }

bool HeadlessToolkit::openPopup(int, int) { return playing(); }

bool HeadlessToolkit::shiftCtrlAltDown() {
  const unsigned all = kShift | kCtrl | kAlt;
  return player_ && (player_->held() & all) == all;
}

int16_t HeadlessToolkit::keyState(int key) {
  const unsigned held = player_ ? player_->held() : 0;
  const bool down = (key == key::kShift && (held & kShift)) || (key == key::kCtrl && (held & kCtrl)) ||
                    (key == key::kAlt && (held & kAlt));
  // -32768 is the 16-bit value with just the top bit set, so the result is negative while the key
  // is down.
  return down ? static_cast<int16_t>(-32768) : 0;
}

// Sleeps in steps to the nearest of the end, the script timer and the blink timer. The end is
// tested after the timers have run, so even 0 ms gives due timers one turn.
void HeadlessToolkit::passTime(int ms) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
  while (!quit_ && !checkTimeout()) {
    Clock::time_point next = end;
    if (script_.enabled && script_.due < next) next = script_.due;
    if (blink_.enabled && blink_.due < next) next = blink_.due;
    waitUntil(next);
    checkCloseSignal();
    fireDueTimers();
    if (Clock::now() >= end) break;
  }
}

void HeadlessToolkit::closeWindow() {
  // closing_ covers the close query too, so a second close asked for while the first is still
  // being handled does nothing.
  if (closing_ || !session_) return;
  closing_ = true;
  if (closeQuery(*session_)) endApplication(*session_, 0);
  closing_ = false;
}

void HeadlessToolkit::setTimer(Timer timer, int intervalMs) {
  TimerState& t = timer == Timer::Script  ? script_
                  : timer == Timer::Blink ? blink_
                  : timer == Timer::Flash ? flash_
                                          : animation_;
  // Zero or a negative interval switches the timer off. Setting a running timer again starts a
  // full interval from now.
  t.enabled = intervalMs > 0;
  t.intervalMs = intervalMs;
  t.due = Clock::now() + std::chrono::milliseconds(intervalMs > 0 ? intervalMs : 0);
}

// timedOut_ is set before endApplication, so a box or event poll made while ending gets true back
// at once and does not start the ending again.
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
    // The next tick is set before the handler runs, so a setTimer call inside the handler wins. It
    // counts from now, so missed ticks are dropped: at an interval of 100 ms, a tick due at 0 but
    // handled at 350 runs once and comes next at 450.
    script_.due = now + std::chrono::milliseconds(script_.intervalMs);
    inTimer_ = true;
    onScriptTimer(*session_);
    inTimer_ = false;
  }
  if (blink_.enabled && now >= blink_.due) {
    blink_.due = now + std::chrono::milliseconds(blink_.intervalMs);
    inTimer_ = true;
    onBlinkTimer(*session_);
    inTimer_ = false;
  }
  // The display timers' handlers set their own next interval.
  if (flash_.enabled && now >= flash_.due) {
    flash_.due = now + std::chrono::milliseconds(flash_.intervalMs);
    inTimer_ = true;
    onFlashTimer(*session_);
    inTimer_ = false;
  }
  if (animation_.enabled && now >= animation_.due) {
    animation_.due = now + std::chrono::milliseconds(animation_.intervalMs);
    inTimer_ = true;
    onAnimationTimer(*session_);
    inTimer_ = false;
  }
}

// The user closes the main window. Closing can run HALT.VKP, whose own event polls must not close again.
void HeadlessToolkit::checkCloseSignal() {
  // take() comes last because it uses the signal up; while a close is under way the signal stays
  // in the descriptor for a later check.
  if (closing_ || !session_ || !options_.closeSignals || !options_.closeSignals->take()) return;
  closeWindow();
}

// Between the statements of a run no event is taken, and while events remain the timers wait for the
// wait events.
void HeadlessToolkit::processEvents() {
  if (checkTimeout()) return;
  checkCloseSignal();
  if (session_) session_->system.serveWindowMessages();
  if (!playing()) fireDueTimers();
}

// May return before the time given, after 1000 ms at the latest, so callers must look at the clock
// again.
void HeadlessToolkit::waitUntil(Clock::time_point until) {
  Clock::time_point now = Clock::now();
  if (until <= now) return;
  // Rounded up: with 0.4 ms left, truncation would give a poll of 0 ms and the caller would spin
  // until the time came.
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
  // Window messages of other instances wake the wait too.
  pollfd p[2] = {{options_.closeSignals ? options_.closeSignals->fd() : -1, POLLIN, 0},
                 {session_ ? session_->system.windowMessageFd() : -1, POLLIN, 0}};
  ::poll(p, 2, static_cast<int>(std::min<int64_t>(ms, 1000)));
  // poll skips a negative descriptor and leaves its revents at 0, so this bit implies that there
  // is a session.
  if (p[1].revents & POLLIN) session_->system.serveWindowMessages();
}

// During playback a wait delivers the next event instead of sleeping. Otherwise it sleeps 10 ms at
// most, whatever was asked (500 gives 10, 0 gives 1), and the caller is expected to call again.
void HeadlessToolkit::waitForEvents(int timeoutMs) {
  if (playing()) {
    if (checkTimeout()) return;
    checkCloseSignal();
    if (!quit_) player_->deliverNext(*session_, *this);
    return;
  }
  waitUntil(Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? std::min(timeoutMs, 10) : 1));
  processEvents();
}

// Sets the flag and returns; the loops notice it on their next test, and exec then returns the
// code.
void HeadlessToolkit::quitApplication(int exitCode) {
  quit_ = true;
  exitCode_ = exitCode;
}

int HeadlessToolkit::exec() {
  onPaint(*session_);
  // The start-up script runs first; then the events go in at idle one by one.
  while (!quit_ && playing()) {
    if (checkTimeout()) break;
    checkCloseSignal();
    if (quit_) break;
    // Events are held back until the pending start-up script has had its timer tick. A signal may
    // cut the wait short; then no timer is due and the loop comes round again.
    if (session_->shell.startupPending && script_.enabled) {
      waitUntil(script_.due);
      fireDueTimers();
      continue;
    }
    player_->deliverNext(*session_, *this);
  }
  while (!quit_) {
    if (checkTimeout()) break;
    checkCloseSignal();
    if (quit_) break;
    if (!script_.enabled) break;  // idle, and no script timer will wake it
    Clock::time_point next = script_.due;
    // Without this bound, a script timer set far ahead would delay the timeout by up to one sleep.
    if (hasDeadline_ && deadline_ < next) next = deadline_;
    waitUntil(next);
    fireDueTimers();
  }
  return exitCode_;
}

}  // namespace vk
