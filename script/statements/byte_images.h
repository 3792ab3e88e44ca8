// The byte images of numbers that the functions bin (numeric: unpack, text: pack) share. Every image is
// little-endian:
//   1, -1   one byte, read back unsigned / signed
//   2, -2   16 bits, read back unsigned / signed
//   4, -4   32 bits, read back unsigned / signed
//   s       IEEE single precision, 4 bytes
//   d       IEEE double precision, 8 bytes
#pragma once
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/numbers.h"

namespace vk {

struct ByteImage {
  enum class Kind : uint8_t { None, Integer, Single, Double };
  Kind kind = Kind::None;
  int size = 0;  // bytes
  bool isSigned = false;
};

// The size argument as written ("s", "d") or as its integer value.
inline ByteImage byteImageOf(std::string_view word, int32_t value) {
  if (word == "s") return {ByteImage::Kind::Single, 4, false};
  if (word == "d") return {ByteImage::Kind::Double, 8, false};
  for (int n : {1, 2, 4})
    if (value == n || value == -n) return {ByteImage::Kind::Integer, n, value < 0};
  return {};
}

inline void appendLittleEndian(std::string& out, uint64_t bits, int size) {
  for (int i = 0; i < size; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

// The image of x; an integer image holds the low bytes of x's 32-bit integer value.
inline std::string packByteImage(const ByteImage& img, double x) {
  std::string out;
  switch (img.kind) {
    case ByteImage::Kind::Integer:
      appendLittleEndian(out, static_cast<uint32_t>(truncToInt(x)), img.size);
      break;
    case ByteImage::Kind::Single:
      appendLittleEndian(out, std::bit_cast<uint32_t>(static_cast<float>(x)), 4);
      break;
    case ByteImage::Kind::Double:
      appendLittleEndian(out, std::bit_cast<uint64_t>(x), 8);
      break;
    case ByteImage::Kind::None:
      break;
  }
  return out;
}

// Reads the image from the first bytes of data; false when data is shorter than the image.
inline bool unpackByteImage(const ByteImage& img, std::string_view data, double& out) {
  if (img.kind == ByteImage::Kind::None || data.size() < static_cast<size_t>(img.size)) return false;
  uint64_t bits = 0;
  for (int i = 0; i < img.size; ++i) bits |= uint64_t{static_cast<uint8_t>(data[static_cast<size_t>(i)])} << (8 * i);
  switch (img.kind) {
    case ByteImage::Kind::Single: out = std::bit_cast<float>(static_cast<uint32_t>(bits)); break;
    case ByteImage::Kind::Double: out = std::bit_cast<double>(bits); break;
    default:
      if (!img.isSigned) {
        out = static_cast<double>(bits);
      } else {
        const int shift = 64 - 8 * img.size;  // sign-extend from the image's top bit
        out = static_cast<double>(static_cast<int64_t>(bits << shift) >> shift);
      }
      break;
  }
  return true;
}

}  // namespace vk
