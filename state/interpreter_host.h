// What the interpreter and the session ask of the front end that runs them: its boxes with texts of their
// own, the end of the interactive command, idle, the end of the application, and the side effects of
// writes to system variables that the front end owns.
#pragma once
#include <string_view>

#include "app/platform/boxes.h"

namespace vk {

// The exit code of an application that a program error ended (the error switches ask for it).
constexpr int kExitHaltedOnError = 3;

struct InterpreterHost {
  virtual ~InterpreterHost() = default;

  // Boxes with the interpreter's own texts (a run-time error and its line); an empty text shows none.
  virtual void showError(std::string_view text) = 0;
  virtual void showInfo(std::string_view text) = 0;
  // A script's boxes: any box shown modally, its answer returned (0 when closed without a button); and
  // the confirmation box with its caption and default button.
  virtual int showBox(const platform::MessageBox& box) = 0;
  virtual int askConfirmation(std::string_view caption, std::string_view text, int defaultButton) = 0;
  // Ends the requests of the interactive command in progress.
  virtual void cancelInteractiveCommand() = 0;
  // Back at idle after a run.
  virtual void enterIdle() = 0;
  // Saves the whole drawing under its current name (the end statement).
  virtual void saveDrawingOnEnd() = 0;
  // The shutdown clean-up, then the application ends with the code.
  virtual void endApplication(int exitCode) = 0;
  // A script wrote system variable n.
  virtual void sysVarChanged(int n) = 0;
  // A request ended at idle: the idle program runs.
  virtual void runIdleProgram() = 0;
};

// Does nothing: a session with no front end.
struct QuietInterpreterHost final : InterpreterHost {
  void showError(std::string_view) override {}
  void showInfo(std::string_view) override {}
  int showBox(const platform::MessageBox&) override { return 0; }
  int askConfirmation(std::string_view, std::string_view, int) override { return 0; }
  void cancelInteractiveCommand() override {}
  void enterIdle() override {}
  void saveDrawingOnEnd() override {}
  void endApplication(int) override {}
  void sysVarChanged(int) override {}
  void runIdleProgram() override {}
};

}  // namespace vk
