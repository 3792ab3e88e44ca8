// The line-style table: entries 1..255 that a polyline's sline number selects. A style turns the centre
// line into a band with borders, caps, fills, symbols and interruptions. The table belongs to the
// drawing: a loaded drawing replaces every entry, and all entries start as zero (no style).
#pragma once
#include <array>
#include <cstdint>

namespace vk {

// One entry, 20 bytes in a drawing file in this order: flags (16-bit), vertex symbol, element symbol
// (8-bit each), then period, half width, symbol size and gap (floats).
struct LineStyle {
  // Bits 0-1 vertex symbols only; 2 right border, 3 left border; 4-6 border line type; 7 start cap,
  // 8 end cap; 9-10 elements per segment; 11 fit mode; 12-13 symbol orientation; 14 solid symbols;
  // 15 elements aligned to multiples of the period in world coordinates.
  uint16_t flags = 0;
  uint8_t vertexSymbol = 0;   // character code, below 32 = none
  uint8_t elementSymbol = 0;  // character code, below 32 = none
  float period = 0;           // negative: segment-end mode, its absolute value a set of bits
  float halfWidth = 0;        // negative: the band is filled
  float symbolSize = 0;       // 0 = no symbols
  float gap = 0;              // used only when period > gap > 0

  bool empty() const {
    return flags == 0 && vertexSymbol == 0 && elementSymbol == 0 && period == 0 && halfWidth == 0 &&
           symbolSize == 0 && gap == 0;
  }
};

struct LineStyleTable {
  static constexpr int kFirst = 1;
  static constexpr int kLast = 255;

  // Index 0 is never used: sline 0 is the plain line.
  std::array<LineStyle, kLast + 1> entries{};

  static bool valid(int n) { return n >= kFirst && n <= kLast; }
  // Entry n, or nullptr outside 1..255.
  LineStyle* find(int n) { return valid(n) ? &entries[static_cast<size_t>(n)] : nullptr; }
  const LineStyle* find(int n) const { return valid(n) ? &entries[static_cast<size_t>(n)] : nullptr; }
  void clear() { entries.fill(LineStyle{}); }
};

}  // namespace vk
