// The files that VKP programs keep open across statements: three text channels, one byte file and one
// directory search. The end of a run and the shutdown clean-up close them.
#pragma once
#include <array>

#include "support/files.h"

namespace vk {

struct ScriptFiles {
  std::array<TextFile, 3> channels;
  ByteFile bytes;
  DirSearch search;

  static int channelIndex(int ch) { return ch == 1 || ch == 2 ? ch : 0; }
  // Closes everything that is open; returns the last I/O result of the closes.
  int32_t closeAll() {
    int32_t r = kIoOk;
    for (TextFile& t : channels)
      if (t.isOpen()) r = t.close();
    if (bytes.isOpen()) r = bytes.close();
    search.close();
    return r;
  }
};

}  // namespace vk
