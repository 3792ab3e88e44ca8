// Number conversions with the exact rules that scripts and files depend on.
#pragma once
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vk {

// A double in -2147483648 .. 4294967295 truncated towards zero (values above 2147483647 first lose
// 4294967296, so they become negative 32-bit values); anything else, NaN included, gives 0.
int32_t truncToInt(double x);

// True if the whole text is a plain decimal number: optional sign, digits with an optional decimal
// point, optional exponent. No blanks, no hexadecimal.
bool parseDecimal(std::string_view s, double& out);

// Settings the number reader depends on: system variable 443 (sub-unit divisor) and 760 (angle unit).
struct NumberReaderSettings {
  int32_t subUnitDivisor = 0;
  int32_t angleUnit = 0;
};

// The number parser for typed numbers: trims blanks and control characters; decimal; hexadecimal with a
// trailing H or h (1 to 16 digits); a:b when the divisor is set; d.m.s when the angle unit is 0.
bool parseNumber(std::string_view s, const NumberReaderSettings& settings, double& out);

// parseNumber extended by one operator (* + - / preceded by a blank, full stop, digit, H or h, from the
// second character on); the result must not exceed 1e38 in magnitude; division by 0 fails.
bool readNumberFromText(std::string_view s, const NumberReaderSettings& settings, double& out);

// Number format p (system variable 391): p < 0 general (shortest form, up to 15 significant digits,
// full stop as decimal separator, exponent form for very large and small values); otherwise fixed-point
// with p mod 256 decimals right-aligned in a field of at least p div 256 characters.
std::string formatNumber(double x, int32_t format = -1);

// A 24-bit colour (0x00BBGGRR) with its red and blue bytes exchanged when the colour-order setting is 1,
// for devices that expect the other byte order; the top byte is kept.
inline uint32_t colourInOrder(uint32_t colour, int order) {
  if (order != 1) return colour;
  return (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
}

// Two byte blocks (view records, attribute records) are equal when they have the same length and bytes.
inline bool sameBlock(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace vk
