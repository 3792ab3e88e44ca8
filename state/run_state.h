// The state of the one run at a time: the line pointer, the call stack and the requests that end it.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "state/program.h"

namespace vk {

struct CallFrame {
  int returnLine = 0;  // negative when pushed by call
  int firstLine = 0;   // first program line of the saved block
  std::unique_ptr<std::vector<ProgramStore::Saved>> block;  // with the data marks, put back at ret
  std::array<double, 26> locals{};
};

// Run state; one run at a time.
struct RunState {
  static constexpr int kMaxDepth = 16;

  bool running = false;
  int linePtr = 1;
  int statementNo = 0;
  int condition = 0;  // 0 none, 1 last if false, 2 true or else part running
  std::vector<CallFrame> stack;
  bool errorFlag = false;
  bool stopRequest = false;
  int shutdown = -1;  // -1 normal, 1 close request pending, 0 the application ends with the run
  bool waitProgram = false;
  bool waitProgramAtStart = false;
  bool firstLineOfRun = true;
  int64_t lastEventPollMs = 0;
  std::vector<std::string> pendingErrors;
};

}  // namespace vk
