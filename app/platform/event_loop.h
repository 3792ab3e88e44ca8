// The toolkit's message loop: pending events, modal waits, the two timers, the end of the loop, and the
// keyboard as the delivered events leave it. Without a loop nothing ever arrives: every wait returns at
// once and no key is down.
#pragma once
#include <cstdint>

namespace vk::platform {

class EventLoop {
 public:
  virtual ~EventLoop() = default;

  // Lets the toolkit deliver pending events (paints, timers, keys); handlers run inside this call.
  virtual void processEvents() {}
  // Blocks until an event arrives or the timeout passes (used by waiting statements).
  virtual void waitForEvents(int /*timeoutMs*/) {}

  // The script timer, the blink timer, the rectangle flash and the two-image animation: interval in
  // milliseconds, 0 or less stops it.
  enum class Timer { Script, Blink, Flash, Animation };
  virtual void setTimer(Timer /*timer*/, int /*intervalMs*/) {}

  // Step mode: waits until the user releases the step (or the stop request is set). With no user, each
  // step goes on at once.
  virtual void waitForStepRelease() {}

  // Ends the message loop with the given process exit code.
  virtual void quitApplication(int /*exitCode*/) {}

  // True when the user can answer an input request: a front end with a drawing area and a command line
  // delivers the points through deliver() of drawing/request.h from inside processEvents and
  // waitForEvents. Without a source of input a request ends at once as cancelled.
  virtual bool requestInputPossible() { return false; }

  // True while Shift, Ctrl and Alt are all held down.
  virtual bool shiftCtrlAltDown() { return false; }
  // The system's 16-bit key state of a key code (negative while held down, bit 0 = toggled).
  virtual int16_t keyState(int /*key*/) { return 0; }
};

}  // namespace vk::platform
