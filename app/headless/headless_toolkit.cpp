#include "app/headless/headless_toolkit.h"

#include <thread>

#include "app/session.h"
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

// One line per box: a CR LF inside the text is written as the two characters \n.
std::string boxLine(const platform::MessageBox& box) {
  std::string text = toUtf8(box.text);
  std::string out = std::string("[") + boxTag(box.kind) + "] ";
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += "\\n";
      ++i;
    } else {
      out += text[i];
    }
  }
  out += '\n';
  return out;
}

}  // namespace

HeadlessToolkit::HeadlessToolkit(Options options)
    : options_(std::move(options)), width_(options_.width), height_(options_.height) {
  geometry_ = {0, 0, width_, height_};
  if (options_.timeoutSeconds > 0) {
    hasDeadline_ = true;
    deadline_ = Clock::now() + std::chrono::microseconds(static_cast<int64_t>(options_.timeoutSeconds * 1e6));
  }
}

int HeadlessToolkit::showMessageBox(const platform::MessageBox& box) {
  std::string line = boxLine(box);
  fwrite(line.data(), 1, line.size(), options_.out);
  fflush(options_.out);
  if (!options_.answers.empty()) {
    int a = options_.answers.front();
    options_.answers.pop_front();
    return a;
  }
  return box.defaultButton;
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

void HeadlessToolkit::processEvents() {
  if (checkTimeout()) return;
  fireDueTimers();
}

void HeadlessToolkit::waitForEvents(int timeoutMs) {
  std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs > 0 ? std::min(timeoutMs, 10) : 1));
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
    bool running = session_->run.running;
    if (!script_.enabled && !running) break;  // idle, and no script timer will wake it
    Clock::time_point next = script_.due;
    if (hasDeadline_ && deadline_ < next) next = deadline_;
    if (next > Clock::now()) std::this_thread::sleep_until(next);
    fireDueTimers();
  }
  return exitCode_;
}

}  // namespace vk
