// The toolkit without a window: an offscreen raster, message boxes written to standard output and
// answered from the command line, and a message loop of its own for the timers.
#pragma once
#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "app/platform/toolkit.h"

namespace vk {

struct Session;

class HeadlessToolkit : public platform::Toolkit {
 public:
  struct Options {
    int width = 800, height = 600;
    std::deque<int> answers;
    double timeoutSeconds = 0;  // 0: none
    FILE* out = stdout;
  };

  explicit HeadlessToolkit(Options options);
  void attach(Session* session) { session_ = session; }

  // Runs the message loop from the first paint until the application ends, it is idle with no script
  // timer running, or the timeout passes. Returns the exit code.
  int exec();

  int showMessageBox(const platform::MessageBox& box) override;
  void processEvents() override;
  void waitForEvents(int timeoutMs) override;
  void setTimer(Timer timer, int intervalMs) override;
  void setPrompt(std::string_view text) override { prompt_ = text; }
  void setCommandText(std::string_view text) override { commandText_ = text; }
  void setStatusText(std::string_view text) override { status_ = text; }
  void setCaption(std::string_view text) override { caption_ = text; }
  platform::WindowGeometry windowGeometry() override { return geometry_; }
  void setWindowGeometry(const platform::WindowGeometry& g) override { geometry_ = g; }
  void setWindowState(int) override {}
  int screenWidth() override { return 1920; }
  int screenHeight() override { return 1080; }
  int screenPixelsPerInch() override { return 96; }
  void setInterfaceEnabled(bool) override {}
  bool shiftCtrlAltDown() override { return false; }
  int16_t keyState(int) override { return 0; }
  // No user releases a step: each step goes on at once.
  void waitForStepRelease() override {}
  void quitApplication(int exitCode) override;

  const std::string& prompt() const { return prompt_; }
  const std::string& status() const { return status_; }
  const std::string& commandText() const { return commandText_; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool timedOut() const { return timedOut_; }

 private:
  using Clock = std::chrono::steady_clock;
  struct TimerState {
    bool enabled = false;
    int intervalMs = 0;
    Clock::time_point due;
  };

  void fireDueTimers();
  bool checkTimeout();

  Session* session_ = nullptr;
  Options options_;
  int width_, height_;
  TimerState script_, blink_;
  Clock::time_point deadline_;
  bool hasDeadline_ = false;
  bool quit_ = false;
  bool timedOut_ = false;
  bool inTimer_ = false;
  int exitCode_ = 0;
  std::string prompt_, commandText_, status_, caption_;
  platform::WindowGeometry geometry_;
};

}  // namespace vk
