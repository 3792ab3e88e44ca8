// The user's actions in the window written as an event file (--record), so that the session replays
// headless. Moves are kept to those that matter: the last one before a button, key or wheel event, and
// every one while a button is held; a press and a release at one place make a click; keys that type a
// character make type lines, the others key lines; the time between events is written as waits while a
// script timer runs.
#pragma once
#include <QObject>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/models/event_file.h"
#include "app/qt/model_calls.h"

namespace vk::qt {

class Recorder : public QObject {
 public:
  // Writes to `out` (not closed here); every finished line is flushed at once.
  explicit Recorder(FILE* out);
  ~Recorder() override;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // True while the session's timers run: the time between events matters then.
  std::function<bool()> timersRunning;
  // The home as a host path (ending with '/'): file names under it are written relative to it.
  std::string homeHostPath;

  // An event of a played file, written as it is (show lines are not the user's).
  void played(const Event& e);

  // The user's actions.
  void pointerMove(int x, int y, unsigned mods);
  void buttonDown(MouseButton b, unsigned mods);
  void buttonUp(MouseButton b, unsigned mods);
  void wheel(int notches, unsigned mods);
  void keyDown(int vk, unsigned mods);
  void keyPress(char ch1250);
  void keyUp(int vk, unsigned mods);
  // A slot click, a box's answer, a file dialog's choice (nothing: cancelled) or the close.
  void slot(const Event& e);
  void panelText(std::string_view kind, int row, std::string_view text1250);
  void answer(int button, unsigned mods);
  void file(const std::optional<std::string>& hostPath);
  void close();
  // Watches the main window for the user closing it.
  void watch(QObject* mainWindow);
  // Writes what is still held back (a typed text, a press without its release).
  void finish();

  // While one is alive the window's close is the playback's own, not the user's.
  class Quiet {
   public:
    explicit Quiet(Recorder* r) : r_(r) {
      if (r_) ++r_->quiet_;
    }
    ~Quiet() {
      if (r_) --r_->quiet_;
    }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

   private:
    Recorder* r_;
  };

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  using Clock = std::chrono::steady_clock;
  struct Point {
    int x, y;
    unsigned mods;
  };
  struct Press {
    Point at;
    MouseButton button;
  };
  struct Key {
    int vk;
    unsigned mods;
    bool written;  // as a type or key line already: its release adds nothing
  };

  // Before an event of the user: what is held back and the time since the last line.
  void begin(bool keepTyping = false);
  void flushMove();
  void flushPress();
  void flushTyping();
  void flushKey();
  void flushPanelText();
  void write(const std::string& line);

  FILE* out_;
  std::optional<Point> move_;
  std::optional<Press> press_;
  std::optional<Key> key_;
  std::string typed_;  // UTF-8
  std::string panelText_;  // the last edit of a panel control's text, written when something else comes
  int buttonsDown_ = 0;
  int quiet_ = 0;
  Clock::time_point last_ = Clock::now();
};

// The window's calls to the event logic, each recorded before it goes in.
class RecordingCalls : public ModelCalls {
 public:
  explicit RecordingCalls(Recorder& r) : r_(r) {}

  void clickMenuItem(Session& s, int menu, int item) override;
  void choosePopupItem(Session& s, int item) override;
  void clickIconButton(Session& s, int button) override;
  void clickPanelControl(Session& s, PanelControl kind, int row) override;
  void setPanelText(Session& s, PanelControl kind, int row, std::string_view text) override;
  void choosePanelComboEntry(Session& s, int row, int index) override;
  void pointerMove(Session& s, int x, int y, unsigned mods) override;
  void buttonDown(Session& s, MouseButton b, unsigned mods) override;
  void buttonUp(Session& s, MouseButton b, unsigned mods) override;
  void wheel(Session& s, int notches, unsigned mods) override;
  bool keyDown(Session& s, int virtualKey, unsigned mods) override;
  void keyPress(Session& s, char ch1250) override;
  void keyUp(Session& s, int virtualKey, unsigned mods) override;
  void clickTopLabel(Session& s, std::string_view name, MouseButton b, unsigned mods) override;
  void clickFixedTool(Session& s, int tool, bool rightButton, unsigned mods) override;
  void clickStatusPanel(Session& s, int panel, MouseButton b) override;

 private:
  Recorder& r_;
};

}  // namespace vk::qt
