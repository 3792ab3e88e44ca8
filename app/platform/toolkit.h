// What the shell and the core need of the window toolkit. The window front end implements it over Qt;
// the headless one over an offscreen raster and standard output.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "render/canvas.h"

namespace vk::platform {

enum class BoxKind { Error, Info, Question, Confirmation, Message };

struct MessageBox {
  BoxKind kind = BoxKind::Message;
  std::string caption;  // Windows-1250
  std::string text;     // Windows-1250, CR LF for line breaks
  std::string picture;  // host path of the picture, may be empty
  std::string hint;     // Windows-1250, CR LF for line breaks
  std::string buttons[3];
  int buttonCount = 1;
  int defaultButton = 1;
};

struct WindowGeometry {
  int left = 0, top = 0, width = 800, height = 600;
};

// A font of the platform (not one of the stroke fonts of the drawing): what the draw statement's fnt form
// sets.
struct FontSpec {
  static constexpr int kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8;

  std::string name = "Arial";  // Windows-1250
  int size = 10;               // points
  int style = 0;               // kBold | kItalic | kUnderline | kStrikeOut
  int escapement = 0;          // baseline angle in tenths of a degree, counter-clockwise
  int quality = 0;             // 0 default, 1 draft, 2 proof, 4 antialiased
};

struct ScreenPoint {
  int x = 0, y = 0;
};

class Toolkit {
 public:
  virtual ~Toolkit() = default;

  // Shows a modal box and returns the button pressed (1..3), or 0 when it was dismissed.
  virtual int showMessageBox(const MessageBox& box) = 0;

  // Lets the toolkit deliver pending events (paints, timers, keys); handlers run inside this call.
  virtual void processEvents() = 0;
  // Blocks until an event arrives or the timeout passes (used by waiting statements).
  virtual void waitForEvents(int timeoutMs) = 0;

  // The script timer and the blink timer: interval in milliseconds, 0 or less stops it.
  enum class Timer { Script, Blink };
  virtual void setTimer(Timer timer, int intervalMs) = 0;

  // The command-line prompt, the command line's text and the status-bar text.
  virtual void setPrompt(std::string_view text) = 0;
  virtual void setCommandText(std::string_view text) = 0;
  virtual void setStatusText(std::string_view text) = 0;
  virtual void setCaption(std::string_view text) = 0;

  // Main window layout (form statement).
  virtual WindowGeometry windowGeometry() = 0;
  virtual void setWindowGeometry(const WindowGeometry& g) = 0;
  virtual void setWindowState(int state) = 0;  // 0 normal, 1 minimised, 2 minimised and hidden
  virtual int screenWidth() = 0;
  virtual int screenHeight() = 0;
  virtual int screenPixelsPerInch() = 0;

  // Enables or disables the menus and panels while a program runs.
  virtual void setInterfaceEnabled(bool enabled) = 0;

  // True while Shift, Ctrl and Alt are all held down.
  virtual bool shiftCtrlAltDown() = 0;
  // The system's 16-bit key state of a key code (negative while held down, bit 0 = toggled).
  virtual int16_t keyState(int key) = 0;

  // Step mode: waits until the user releases the step (or the stop request is set).
  virtual void waitForStepRelease() = 0;

  // Ends the message loop with the given process exit code.
  virtual void quitApplication(int exitCode) = 0;

  // Text in a platform font (Windows-1250). The measure is the text's advance width and the font's cell
  // height in pixels, unrotated; false with 0 x 0 when no font can be had, and then drawing draws nothing.
  virtual bool measureText(const FontSpec& /*font*/, std::string_view /*text*/, int& width, int& height) {
    width = height = 0;
    return false;
  }
  // (x, y) is the top-left corner of the text's cell; an escapement turns the text about that point.
  // Opaque text first fills its cell with the background colour.
  virtual void drawText(Canvas& /*canvas*/, int /*x*/, int /*y*/, const FontSpec& /*font*/,
                        std::string_view /*text*/, PlatformColour /*colour*/, bool /*opaque*/,
                        PlatformColour /*background*/) {}

  // The mouse pointer in screen pixels.
  virtual ScreenPoint cursorPosition() { return {}; }
  virtual void setCursorPosition(int /*x*/, int /*y*/) {}
  // The drawing cursor (the cross hair of the drawing area). While the after-run switch is on (the
  // default), the front end shows the drawing cursor again whenever a run ends.
  virtual void setDrawingCursorVisible(bool /*visible*/) {}
  virtual void setDrawingCursorShownAfterRun(bool /*on*/) {}

  // True when the user can answer an input request: a front end with a drawing area and a command line
  // delivers the points through deliver() of drawing/request.h from inside processEvents and
  // waitForEvents. Without a source of input a request ends at once as cancelled.
  virtual bool requestInputPossible() { return false; }
  // Shows a speed button of the right panel (1..80) down or up while its command runs.
  virtual void setSpeedButtonDown(int /*button*/, bool /*down*/) {}

  // The open-file dialog: the file the user chose (a host path), or nothing when cancelled. The filter is
  // "description|pattern" (Windows-1250, as the title). Without a window it answers as cancelled.
  virtual std::optional<std::string> chooseFileToOpen(std::string_view /*title*/, std::string_view /*filter*/) {
    return std::nullopt;
  }
};

}  // namespace vk::platform
