// Shared by the fuzz targets: one temporary home directory per process, a fresh session over it for
// every input, and a toolkit that ends runs once their small budget is spent.
#pragma once
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/null_toolkit.h"
#include "app/platform/posix_system.h"
#include "session/session.h"
#include "app/shell.h"
#include "drawing/check.h"
#include "drawing/store.h"
#include "support/files.h"
#include "support/paths.h"

namespace vk::fuzz {

// The drawing check, saying what is wrong before the target aborts.
inline bool soundDrawing(const Drawing& d) {
  const std::string fault = checkDrawing(d);
  if (!fault.empty()) fprintf(stderr, "unsound drawing: %s\n", fault.c_str());
  return fault.empty();
}

inline std::string makeHomeDirectory() {
  std::string pattern = tempDirectory() + "vkfuzz.XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    perror("mkdtemp");
    abort();
  }
  return buf.data();
}

inline const std::string& homeDirectory();

inline void removeHomeDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(homeDirectory(), ignored);
}

// Created on first use and removed when the process exits normally. The removal is registered after
// the name is complete, so it runs before the name is destroyed.
inline const std::string& homeDirectory() {
  static const std::string dir = makeHomeDirectory();
  static const bool removalRegistered = std::atexit(removeHomeDirectory) == 0;
  (void)removalRegistered;
  return dir;
}

// Temporary files of the scripts (name tmp, the loader's copies) go to the home directory as well, so
// that they are removed with it.
inline void keepTemporaryFilesAtHome() { setenv("TMPDIR", homeDirectory().c_str(), 1); }

// Writes one file of the home directory, replacing the previous input.
inline void writeHomeFile(std::string_view name, std::string_view bytes) {
  std::ofstream out(homeDirectory() + "/" + std::string(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    perror("writing the fuzz input");
    abort();
  }
}

// Ends a run after a few event polls or 50 ms, whichever comes first. The interpreter polls at most
// every 64 lines and 3 ms, so the poll count alone bounds only loops of cheap lines.
class BudgetToolkit : public platform::NullToolkit {
 public:
  static constexpr int kMaxPolls = 5;
  static constexpr std::chrono::milliseconds kMaxRun{50};

  void begin(RunState& run) {
    run_ = &run;
    polls_ = 0;
    start_ = std::chrono::steady_clock::now();
  }
  void processEvents() override { spend(1); }
  void waitForEvents(int) override { spend(1); }
  // Step mode waits before every statement: only the clock counts there.
  void waitForStepRelease() override { spend(0); }

 private:
  void spend(int polls) {
    if (!run_) return;
    polls_ += polls;
    if (polls_ > kMaxPolls || std::chrono::steady_clock::now() - start_ > kMaxRun) run_->stopRequest = true;
  }

  RunState* run_ = nullptr;
  int polls_ = 0;
  std::chrono::steady_clock::time_point start_{};
};

// The host system without a registry, and one that starts no programs: a fuzzed command line could
// be anything.
class FuzzSystem : public platform::PosixSystem {
 public:
  static constexpr int32_t kStartFailed = 2;
  FuzzSystem() : PosixSystem("/nonexistent") {}
  int32_t startProgram(std::string_view) override { return kStartFailed; }
};

// A session whose home is the process's temporary directory, with no registry and no windows.
struct FuzzSession {
  FuzzSession() : s(toolkit, system) {
    installShellHost(s);
    s.shell.home = scriptPathFromHost(homeDirectory() + "/");
  }

  BudgetToolkit toolkit;
  FuzzSystem system;
  Session s;
};

// The load arguments taken from the first three input bytes: bit 0 of byte 0 chooses the whole file,
// bytes 1 and 2 give the first line in -15 .. 1014, so that lines below 1 and past 999 are reached.
struct LoadArgs {
  bool whole = true;
  int firstLine = 1;
  std::string_view body;
};
constexpr size_t kLoadArgsBytes = 3;

inline bool splitLoadArgs(const uint8_t* data, size_t size, LoadArgs& out) {
  if (size < kLoadArgsBytes) return false;
  out.whole = (data[0] & 1) != 0;
  out.firstLine = static_cast<int>(((data[1] << 8) | data[2]) % 1030) - 15;
  out.body = std::string_view(reinterpret_cast<const char*>(data) + kLoadArgsBytes, size - kLoadArgsBytes);
  return true;
}

// The inverse, for the seed writer.
inline std::string encodeLoadArgs(bool whole, int firstLine) {
  const unsigned v = static_cast<unsigned>(firstLine + 15);
  return {static_cast<char>(whole ? 1 : 0), static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
}

}  // namespace vk::fuzz
