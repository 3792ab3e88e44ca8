// PCX files built for tests: a header with the fields the readers look at, then packed rows as given.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/pcx.h"

namespace vk::test {

struct PcxLayout {
  uint8_t manufacturer = 10, encoding = 1, bitsPerPixel = 1, planes = 1;
  uint16_t ymin = 0, ymax = 0, bytesPerLine = 2, paletteInfo = 1;
};

// A PCX file: the 128-byte header, then the packed rows as given.
inline std::string pcxFile(const PcxLayout& p, const std::vector<std::vector<uint8_t>>& rows) {
  std::string h(kPcxHeaderSize, '\0');
  auto put16 = [&](size_t off, int v) {
    h[off] = static_cast<char>(v & 0xFF);
    h[off + 1] = static_cast<char>(v >> 8);
  };
  h[0] = static_cast<char>(p.manufacturer);
  h[1] = 5;
  h[2] = static_cast<char>(p.encoding);
  h[3] = static_cast<char>(p.bitsPerPixel);
  put16(6, p.ymin);
  put16(8, p.bytesPerLine * 8 - 1);
  put16(10, p.ymax);
  h[65] = static_cast<char>(p.planes);
  put16(66, p.bytesPerLine);
  put16(68, p.paletteInfo);
  for (const auto& r : rows) h.append(r.begin(), r.end());
  return h;
}

}  // namespace vk::test
