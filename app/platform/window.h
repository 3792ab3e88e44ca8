// The main window as the system sees it: caption, layout, the screen it stands on, the command line and
// the status bar, the panels' state and the pointers. Without a window every change is dropped and the
// answers are those of a plain screen of 1024 x 768 pixels at 96 per inch.
#pragma once
#include <string_view>

namespace vk::platform {

struct WindowGeometry {
  int left = 0, top = 0, width = 800, height = 600;
};

struct ScreenPoint {
  int x = 0, y = 0;
};

class Window {
 public:
  virtual ~Window() = default;

  virtual void setCaption(std::string_view /*text*/) {}
  // The command-line prompt, the command line's text and the status-bar text.
  virtual void setPrompt(std::string_view /*text*/) {}
  virtual void setCommandText(std::string_view /*text*/) {}
  virtual void setStatusText(std::string_view /*text*/) {}

  // Main window layout (form statement).
  virtual WindowGeometry windowGeometry() { return {}; }
  virtual void setWindowGeometry(const WindowGeometry& /*g*/) {}
  virtual void setWindowState(int /*state*/) {}  // 0 normal, 1 minimised, 2 minimised and hidden
  virtual int screenWidth() { return 1024; }
  virtual int screenHeight() { return 768; }
  virtual int screenPixelsPerInch() { return 96; }

  // The script-built slots (Session::slots) or the command line changed: a front end shows them anew.
  virtual void slotsChanged() {}
  // Shows the popup (Session::slots.popup) at screen position x, y; false when no popup can be shown and
  // answered, so the choice is none at once. The choice arrives through choosePopupItem.
  virtual bool openPopup(int /*x*/, int /*y*/) { return false; }

  // The window's layout (Session::shell: panels, menus, status bar, border) changed: a front end shows it.
  virtual void layoutChanged() {}
  // Before the command line's Enter acts: lets the window finish its current paint, then pauses for the
  // given time. Without a window there is nothing to wait for.
  virtual void settleBeforeEnter(int /*pauseMs*/) {}

  // Enables or disables the menus and panels while a program runs.
  virtual void setInterfaceEnabled(bool /*enabled*/) {}
  // Shows a speed button of the right panel (1..80) down or up while its command runs.
  virtual void setSpeedButtonDown(int /*button*/, bool /*down*/) {}

  // The mouse pointer in screen pixels.
  virtual ScreenPoint cursorPosition() { return {}; }
  virtual void setCursorPosition(int /*x*/, int /*y*/) {}
  // The drawing cursor (the cross hair of the drawing area). While the after-run switch is on (the
  // default), the front end shows the drawing cursor again whenever a run ends.
  virtual void setDrawingCursorVisible(bool /*visible*/) {}
  virtual void setDrawingCursorShownAfterRun(bool /*on*/) {}
};

}  // namespace vk::platform
