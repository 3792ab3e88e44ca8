// The toolkit without a window: an offscreen raster, message boxes written to standard output and
// answered from the command line, and a message loop of its own for the timers.
#pragma once
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/event_player.h"
#include "app/platform/toolkit.h"

namespace vk {

struct Session;
class PlatformFonts;

// SIGINT, SIGTERM and SIGHUP as the user closing the main window. They are blocked in the thread that
// creates this (and in threads it starts afterwards) and read from a descriptor; programs that scripts
// start begin with an empty mask (the system services clear it). After the first one arrives they act
// as usual, so a second one ends the process at once.
class CloseSignals {
 public:
  CloseSignals();
  ~CloseSignals();
  CloseSignals(const CloseSignals&) = delete;
  CloseSignals& operator=(const CloseSignals&) = delete;

  int fd() const { return fd_; }
  // True when a close signal has arrived (once).
  bool take();

 private:
  int fd_ = -1;
};

class HeadlessToolkit : public platform::Toolkit, public PlaybackFrontEnd {
 public:
  struct Options {
    int width = 800, height = 600;
    std::deque<int> answers;
    double timeoutSeconds = 0;  // 0: none
    FILE* out = stdout;
    CloseSignals* closeSignals = nullptr;
  };

  explicit HeadlessToolkit(Options options);
  ~HeadlessToolkit() override;
  void attach(Session* session) { session_ = session; }
  // Events played in at the moments the program takes user input (--events).
  void setPlayer(EventPlayer* player) { player_ = player; }
  // Lets ms milliseconds pass with the timers running (a wait event).
  void passTime(int ms) override;
  // The user closes the main window.
  void closeWindow() override;
  bool ended() const override { return quit_; }
  std::string shownStatus() override { return status_; }
  std::string shownPrompt() override { return prompt_; }
  std::string shownCaption() override { return caption_; }

  // Runs the message loop from the first paint until the application ends, it is idle with no script
  // timer running, or the timeout passes. Returns the exit code.
  int exec();

  // One line on the output; the answer is the next one given, else the default button. An answer that
  // names no button of the box closes it without one (0). After the timeout no box is shown and every
  // one answers 0, so that no dialogue outlives it.
  int showMessageBox(const platform::MessageBox& box) override;
  void processEvents() override;
  void waitForEvents(int timeoutMs) override;
  void setTimer(Timer timer, int intervalMs) override;
  bool requestInputPossible() override;
  bool shiftCtrlAltDown() override;
  int16_t keyState(int key) override;
  // A popup can be answered while events remain.
  bool openPopup(int x, int y) override;
  // The name of a pending file event (as a host path), or nothing (cancelled).
  std::optional<std::string> chooseFileToOpen(std::string_view title, std::string_view filter) override;
  std::optional<std::string> chooseFileToSave(std::string_view title, std::string_view filter,
                                              std::string_view defaultName) override;
  void setPrompt(std::string_view text) override { prompt_ = text; }
  void setCommandText(std::string_view text) override { commandText_ = text; }
  void setStatusText(std::string_view text) override { status_ = text; }
  void setCaption(std::string_view text) override { caption_ = text; }
  platform::WindowGeometry windowGeometry() override { return geometry_; }
  void setWindowGeometry(const platform::WindowGeometry& g) override { geometry_ = g; }
  void setWindowState(int state) override { windowState_ = state; }
  int screenWidth() override { return 1920; }
  int screenHeight() override { return 1080; }
  void quitApplication(int exitCode) override;

  // Text in the fonts fontconfig finds, rendered by FreeType.
  bool measureText(const platform::FontSpec& font, std::string_view text, int& width, int& height) override;
  void drawText(Canvas& canvas, int x, int y, const platform::FontSpec& font, std::string_view text,
                PlatformColour colour, bool opaque, PlatformColour background) override;
  // No pointer moves by itself: it stays where it was put.
  platform::ScreenPoint cursorPosition() override { return cursor_; }
  void setCursorPosition(int x, int y) override { cursor_ = {x, y}; }
  void setDrawingCursorVisible(bool visible) override { drawingCursorVisible_ = visible; }
  void setDrawingCursorShownAfterRun(bool on) override { drawingCursorAfterRun_ = on; }

  // What the window would show; none of it goes to the output.
  const std::string& prompt() const { return prompt_; }
  const std::string& status() const { return status_; }
  const std::string& commandText() const { return commandText_; }
  const std::string& caption() const { return caption_; }
  int windowState() const { return windowState_; }
  int width() const { return width_; }
  int height() const { return height_; }
  bool timedOut() const { return timedOut_; }
  bool drawingCursorVisible() const { return drawingCursorVisible_; }
  bool drawingCursorShownAfterRun() const { return drawingCursorAfterRun_; }

 private:
  using Clock = std::chrono::steady_clock;
  struct TimerState {
    bool enabled = false;
    int intervalMs = 0;
    Clock::time_point due;
  };

  void fireDueTimers();
  bool playing() const;
  std::optional<std::string> chooseFile();
  bool checkTimeout();
  void checkCloseSignal();
  // Sleeps until the time given or a close signal, whichever comes first.
  void waitUntil(Clock::time_point until);
  PlatformFonts& fonts();

  Session* session_ = nullptr;
  EventPlayer* player_ = nullptr;
  Options options_;
  int width_, height_;
  TimerState script_, blink_, flash_, animation_;
  Clock::time_point deadline_;
  bool hasDeadline_ = false;
  bool quit_ = false;
  bool timedOut_ = false;
  bool inTimer_ = false;
  bool closing_ = false;
  int exitCode_ = 0;
  int windowState_ = 0;
  std::string prompt_, commandText_, status_, caption_;
  platform::WindowGeometry geometry_;
  platform::ScreenPoint cursor_;
  bool drawingCursorVisible_ = true, drawingCursorAfterRun_ = true;
  std::unique_ptr<PlatformFonts> fonts_;  // made on first use: loading the font list takes a while
};

}  // namespace vk
