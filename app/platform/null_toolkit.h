// A toolkit that shows nothing and answers every box with its default button: for benchmarks, fuzz
// targets and batch use inside other programs.
#pragma once
#include "app/platform/toolkit.h"

namespace vk::platform {

class NullToolkit : public Toolkit {
 public:
  int showMessageBox(const MessageBox& box) override { return box.defaultButton; }
  void processEvents() override {}
  void waitForEvents(int) override {}
  void setTimer(Timer, int) override {}
  void setPrompt(std::string_view) override {}
  void setCommandText(std::string_view) override {}
  void setStatusText(std::string_view) override {}
  void setCaption(std::string_view) override {}
  WindowGeometry windowGeometry() override { return {}; }
  void setWindowGeometry(const WindowGeometry&) override {}
  void setWindowState(int) override {}
  int screenWidth() override { return 1024; }
  int screenHeight() override { return 768; }
  int screenPixelsPerInch() override { return 96; }
  void setInterfaceEnabled(bool) override {}
  bool shiftCtrlAltDown() override { return false; }
  int16_t keyState(int) override { return 0; }
  void waitForStepRelease() override {}
  void quitApplication(int) override {}
};

}  // namespace vk::platform
