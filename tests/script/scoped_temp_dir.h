// A temporary folder of its own (TMPDIR) for one test, so that files left behind show.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tests/support/temp_dir.h"

namespace vk::test {

class ScopedTempDir {
 public:
  explicit ScopedTempDir(std::string_view base = "/tmp") : dir_(base) {
    if (const char* old = getenv("TMPDIR")) old_ = old;
    setenv("TMPDIR", dir_.path().c_str(), 1);
  }
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  ~ScopedTempDir() {
    if (old_)
      setenv("TMPDIR", old_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  const std::string& path() const { return dir_.path(); }
  bool empty() const { return std::filesystem::is_empty(dir_.path()); }

 private:
  TempDir dir_;
  std::optional<std::string> old_;
};

}  // namespace vk::test
