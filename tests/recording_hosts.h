// A Prompter and an InterpreterHost that record what the core asked of them, for sessions with no shell.
#pragma once
#include <deque>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "state/interpreter_host.h"
#include "state/prompter.h"

namespace vk::test {

struct Prompt {
  Prompter::Kind kind = Prompter::Kind::Info;
  int message = 0;
  std::string detail;
  bool operator==(const Prompt&) const = default;
};

inline std::ostream& operator<<(std::ostream& o, const Prompt& p) {
  static constexpr const char* kinds[] = {"info", "error", "ask"};
  return o << kinds[static_cast<int>(p.kind)] << ' ' << p.message << " \"" << p.detail << '"';
}

// Questions are answered from answers in order, no once they run out.
struct RecordingPrompter : Prompter {
  std::vector<Prompt> prompts;
  std::deque<bool> answers;

  bool prompt(Kind kind, int message, std::string_view detail) override {
    prompts.push_back({kind, message, std::string(detail)});
    if (kind != Kind::Question || answers.empty()) return false;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
};

// Each call as a line: "error TEXT", "info TEXT", "cancel", "idle", "save", "end CODE", "sysvar N",
// "idle program".
struct RecordingInterpreterHost : InterpreterHost {
  std::vector<std::string> calls;

  void showError(std::string_view text) override { calls.push_back("error " + std::string(text)); }
  void showInfo(std::string_view text) override { calls.push_back("info " + std::string(text)); }
  int showBox(const platform::MessageBox& box) override {
    calls.push_back("box " + box.text);
    return 0;
  }
  int askConfirmation(std::string_view, std::string_view text, int) override {
    calls.push_back("confirm " + std::string(text));
    return 0;
  }
  void cancelInteractiveCommand() override { calls.push_back("cancel"); }
  void enterIdle() override { calls.push_back("idle"); }
  void saveDrawingOnEnd() override { calls.push_back("save"); }
  void endApplication(int exitCode) override { calls.push_back("end " + std::to_string(exitCode)); }
  void sysVarChanged(int n) override { calls.push_back("sysvar " + std::to_string(n)); }
  void runIdleProgram() override { calls.push_back("idle program"); }
};

}  // namespace vk::test
