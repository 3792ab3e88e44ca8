// A field of /proc/self/status in KiB (VmRSS, VmHWM, ...), for the benchmarks that report memory.
#pragma once
#include <cstring>
#include <fstream>
#include <string>

namespace vk::bench {

inline long statusKib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(in, line)) {
    if (line.compare(0, n, field) == 0) return std::stol(line.substr(n + 1));
  }
  return 0;
}

}  // namespace vk::bench
