// The program loader on the scrambled form: the input follows the marker byte 26 in the file. Input:
// three bytes of load arguments (fuzz_support.h), then the bytes after the marker. Loading only; the
// loader's result and lines must match a direct descrambling of the same bytes.
#include <cstdlib>
#include <cstring>
#include <span>

#include "fuzz/fuzz_support.h"
#include "script/vm/loader.h"

namespace {

bool sameEntries(const vk::ProgramStore& a, const vk::ProgramStore& b) {
  for (int n = 0; n < vk::ProgramStore::kEntries; ++n) {
    const vk::ProgramStore::Entry& x = a.raw(n);
    const vk::ProgramStore::Entry& y = b.raw(n);
    if (x.lengthByte != y.lengthByte || std::memcmp(x.data, y.data, x.lengthByte & 0x7F) != 0) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vk::fuzz::LoadArgs load;
  if (!vk::fuzz::splitLoadArgs(data, size, load)) return 0;
  std::string file(1, static_cast<char>(vk::scrambled::kMarker));
  file += load.body;
  vk::fuzz::writeHomeFile("FUZZ.VKP", file);

  vk::fuzz::FuzzSession f;
  const bool loaded = vk::loadProgram(f.s, load.whole, load.firstLine, "FUZZ.VKP");

  auto direct = std::make_unique<vk::ProgramStore>();
  std::span<const uint8_t> bytes(data + vk::fuzz::kLoadArgsBytes, size - vk::fuzz::kLoadArgsBytes);
  const bool ok = vk::scrambled::read(bytes, load.firstLine, *direct) == vk::scrambled::Result::Ok;

  if (loaded != (ok && load.whole)) abort();
  if (!sameEntries(f.s.program, *direct)) abort();
  return 0;
}
