// Small rasters as text, so that pixel expectations read as pictures: one line per row, '.' for white, '#'
// for black, further colours by a legend, '?' for anything else.
#pragma once
#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

#include "render/raster_canvas.h"

namespace vk::test {

constexpr PlatformColour kWhite = 0xFFFFFF;
constexpr PlatformColour kBlack = 0x000000;
constexpr PlatformColour kRed = 0x0000FF;  // platform order: red in the low byte

using Legend = std::initializer_list<std::pair<PlatformColour, char>>;

inline std::string art(const RasterCanvas& c, Legend legend = {}) {
  std::string out;
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      const PlatformColour p = c.pixel(x, y);
      char ch = p == kWhite ? '.' : p == kBlack ? '#' : '?';
      for (const auto& [colour, mark] : legend) {
        if (colour == p) ch = mark;
      }
      out += ch;
    }
    out += '\n';
  }
  return out;
}

inline std::string rows(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* line : lines) (out += line) += '\n';
  return out;
}

inline int countNot(const RasterCanvas& c, PlatformColour background) {
  int n = 0;
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) n += c.pixel(x, y) != background;
  }
  return n;
}

inline bool samePixels(const RasterCanvas& a, const RasterCanvas& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  const size_t n = static_cast<size_t>(a.width()) * a.height();
  return std::equal(a.rgbPixels(), a.rgbPixels() + n, b.rgbPixels());
}

}  // namespace vk::test
