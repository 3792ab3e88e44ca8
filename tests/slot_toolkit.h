// A recording toolkit that also notes what the slots tell the front end: slot and layout changes, the
// interface's enabled state, the popup it is asked to show, and a screen resolution of the test's own.
#pragma once
#include <functional>
#include <vector>

#include "tests/session_fixture.h"

namespace vk::test {

class SlotToolkit : public RecordingToolkit {
 public:
  int slotsChanges = 0, layoutChanges = 0;
  std::vector<bool> interfaceRequests;  // the enabled states the front end was asked for, in order
  int pixelsPerInch = 96;
  // openPopup's answer, and where it was asked to show the popup.
  bool popupShown = true;
  std::vector<platform::ScreenPoint> popups;
  // Runs inside waitForEvents, as the user's answer would arrive.
  std::function<void()> onWait;
  int waits = 0;

  void slotsChanged() override { ++slotsChanges; }
  void layoutChanged() override { ++layoutChanges; }
  void setInterfaceEnabled(bool enabled) override { interfaceRequests.push_back(enabled); }
  int screenPixelsPerInch() override { return pixelsPerInch; }
  bool openPopup(int x, int y) override {
    popups.push_back({x, y});
    return popupShown;
  }
  void waitForEvents(int ms) override {
    RecordingToolkit::waitForEvents(ms);
    ++waits;
    if (onWait) onWait();
  }
};

using SlotSessionTest = BasicSessionTest<SlotToolkit>;

}  // namespace vk::test
