// The stroke font reader: the input is a whole .VKF file. A font that reads must have a consistent
// character index (one start per code and a sentinel, rising, inside the point array) and advances that
// are the largest x of each character; a fault must name a line.
#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "render/font.h"

namespace {

bool consistent(const vk::Font& f) {
  size_t codes = static_cast<size_t>(f.last - vk::kFirstFontCode + 1);
  if (f.start.size() != codes + 1 || f.advance.size() != codes) return false;
  if (f.start.front() != 0 || f.start.back() != f.points.size()) return false;
  if (f.points.size() > vk::kMaxFontPoints) return false;
  for (int code = vk::kFirstFontCode; code <= f.last; ++code) {
    size_t i = static_cast<size_t>(code - vk::kFirstFontCode);
    if (f.start[i] > f.start[i + 1]) return false;
    int widest = 0;
    for (vk::FontPoint p : f.glyph(code)) widest = std::max(widest, p.gridX());
    if (widest != f.advanceOf(code)) return false;
  }
  return f.glyph(f.last + 1).empty() && f.glyph(vk::kFirstFontCode - 1).empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vk::FontRead read = vk::readFont(std::string_view(reinterpret_cast<const char*>(data), size));
  if (read.ok()) {
    if (!consistent(read.font)) abort();
  } else if (read.line < 1 || vk::describeFontError(read).empty()) {
    abort();
  }
  return 0;
}
