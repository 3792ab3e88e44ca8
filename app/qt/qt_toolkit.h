// The toolkit over Qt: message boxes, the message loop and its timers, the main window, file dialogs and
// the platform fonts drawn into the raster as the headless front end draws them.
#pragma once
#include <QObject>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/platform/toolkit.h"
#include "app/qt/model_calls.h"

namespace vk {
struct Session;
class PlatformFonts;
}  // namespace vk

namespace vk::qt {

class MainWindow;
class Recorder;
class WindowPlayback;

class QtToolkit : public platform::Toolkit, public QObject {
 public:
  // Needs the QApplication.
  QtToolkit();
  ~QtToolkit() override;

  // Builds the main window over the session; until then the window's answers are the defaults.
  void attach(Session& s);
  // Takes the window down before the session goes; the roles answer as without a window again.
  void detach();
  MainWindow* window() const { return window_.get(); }
  // The blink timer's tick (the blinking inserts); nothing until a subsystem sets it.
  std::function<void()> blinkHook;

  bool quitRequested() const { return quit_; }
  int exitCode() const { return exitCode_; }

  int showMessageBox(const platform::MessageBox& box) override;

  void processEvents() override;
  void waitForEvents(int timeoutMs) override;
  void setTimer(Timer timer, int intervalMs) override;
  void quitApplication(int exitCode) override;
  bool requestInputPossible() override { return true; }
  bool shiftCtrlAltDown() override;
  int16_t keyState(int key) override;

  void setCaption(std::string_view text) override;
  void setPrompt(std::string_view text) override;
  void setCommandText(std::string_view text) override;
  void setStatusText(std::string_view text) override;
  platform::WindowGeometry windowGeometry() override;
  void setWindowGeometry(const platform::WindowGeometry& g) override;
  void setWindowState(int state) override;
  int screenWidth() override;
  int screenHeight() override;
  int screenPixelsPerInch() override;
  void slotsChanged() override;
  bool openPopup(int x, int y) override;
  void setInterfaceEnabled(bool enabled) override;
  void setSpeedButtonDown(int button, bool down) override;
  platform::ScreenPoint cursorPosition() override;
  void setCursorPosition(int x, int y) override;
  void setDrawingCursorVisible(bool visible) override;
  void setDrawingCursorShownAfterRun(bool on) override;

  bool measureText(const platform::FontSpec& font, std::string_view text, int& width, int& height) override;
  void drawText(Canvas& canvas, int x, int y, const platform::FontSpec& font, std::string_view text,
                PlatformColour colour, bool opaque, PlatformColour background) override;

  std::optional<std::string> chooseFileToOpen(std::string_view title, std::string_view filter) override;
  std::optional<std::string> chooseFileToSave(std::string_view title, std::string_view filter,
                                              std::string_view defaultName) override;

  // The event file played in (--events) and the recording of the user's events (--record); each outlives
  // the loop it is set for.
  void setPlayback(WindowPlayback* p) { playback_ = p; }
  void setRecorder(Recorder* r) { recorder_ = r; }
  bool scriptTimerActive() const { return script_.isActive(); }

 protected:
  // Follows the keys as the application receives them, for keyState.
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  PlatformFonts& fonts();
  // The modifiers the playback holds down.
  unsigned playedModifiers() const;
  // A file dialog's answer: from the playback while events remain, else from the user; recorded.
  std::optional<std::string> chooseFile(const std::function<QString()>& dialog);

  Session* session_ = nullptr;
  ModelCalls calls_;
  std::unique_ptr<MainWindow> window_;
  QTimer script_, blink_;
  QTimer flash_, animation_;  // the display timers of the drawing area
  bool inScriptTick_ = false;
  bool quit_ = false;
  int exitCode_ = 0;
  std::array<bool, 256> keyDown_{}, keyToggled_{};
  quint64 lastKeyStamp_ = 0;
  int lastKeyType_ = 0, lastKey_ = 0;
  std::unique_ptr<PlatformFonts> fonts_;
  WindowPlayback* playback_ = nullptr;
  Recorder* recorder_ = nullptr;
};

}  // namespace vk::qt
