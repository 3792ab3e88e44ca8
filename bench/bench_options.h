// The command line every benchmark takes: --quick for the short run of the test script, --check to exit
// non-zero when a target is missed.
#pragma once
#include <cstring>

namespace vk::bench {

struct Options {
  bool quick = false;
  bool check = false;
};

inline Options parseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--quick")) o.quick = true;
    if (!std::strcmp(argv[i], "--check")) o.check = true;
  }
  return o;
}

}  // namespace vk::bench
