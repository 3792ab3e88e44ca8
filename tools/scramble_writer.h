// Writer of the scrambled program form, for tests and for authors who ship protected programs. The
// program itself only reads the form (script/vm/loader.h holds the layout and the shared constants).
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "script/vm/loader.h"

namespace vk::tools {

// lines: the stored program lines (already normalised, at most 127 characters each).
inline std::string writeScrambled(const std::vector<std::string>& lines, uint32_t seed,
                                  const std::string& header = "VKP") {
  std::mt19937 rng(seed);
  uint8_t table[256];
  for (uint8_t& b : table) b = static_cast<uint8_t>(rng());
  uint32_t check = 0;
  for (const std::string& l : lines)
    for (unsigned char c : l) check += c;

  std::string out;
  out.push_back(static_cast<char>(scrambled::kMarker));
  out.push_back(static_cast<char>(header.size()));
  out += header;
  out.append(reinterpret_cast<const char*>(table), 256);
  for (int i = 0; i < 4; ++i) {
    uint8_t b = static_cast<uint8_t>(check >> (24 - 8 * i));
    out.push_back(static_cast<char>(b ^ table[scrambled::kCheckMask[i]]));
  }
  uint8_t w = scrambled::startIndex(std::span<const uint8_t, 256>(table, 256));
  uint8_t d = table[scrambled::kChainStart];
  for (const std::string& l : lines) {
    // The length byte's top bit is free: fill it at random so equal lengths do not show.
    uint8_t next = static_cast<uint8_t>((l.size() & 127) | (rng() & 0x80));
    out.push_back(static_cast<char>(next ^ d ^ w));
    d = next;
    w = table[w];
    for (size_t k = 1; k <= l.size() && k <= 127; ++k) {
      uint8_t c = static_cast<uint8_t>(l[k - 1]);
      out.push_back(static_cast<char>(c ^ d ^ w));
      d = c;
      w = table[(w + k) & 0xFF];
    }
  }
  return out;
}

}  // namespace vk::tools
