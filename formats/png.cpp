/*
 * Encodes a raster as a PNG in memory: the signature, then the IHDR, IDAT and IEND chunks. The
 * rows are first gathered in one string, which zlibStored wraps uncompressed as a zlib stream;
 * chunk then frames it with length and CRC. The CRC table is built anew for each image and passed
 * down, so calls share no state.
 */
#include "formats/png.h"

#include <algorithm>
#include <array>

namespace vk {

namespace {

std::array<uint32_t, 256> crcTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[n] = c;
  }
  return t;
}

void put32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// The length counts data alone, while the CRC covers type and data: IEND has length 0 but a CRC
// over its 4 type bytes.
void chunk(std::string& out, const char* type, const std::string& data, const std::array<uint32_t, 256>& crc) {
  put32(out, static_cast<uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : body) c = crc[(c ^ b) & 0xFF] ^ (c >> 8);
  out += body;
  put32(out, c ^ 0xFFFFFFFFu);
}

// zlib stream of stored blocks (at most 65535 bytes each) with its Adler-32.
std::string zlibStored(const std::string& raw) {
  std::string z = "\x78\x01";
  size_t at = 0;
  // Runs at least once, so empty input still gets its final block. 70000 bytes give a block of
  // 65535 with flag 0, then one of 4465 with flag 1.
  do {
    size_t n = std::min<size_t>(65535, raw.size() - at);
    bool last = at + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(static_cast<char>(n & 0xFF));
    z.push_back(static_cast<char>(n >> 8));
    z.push_back(static_cast<char>(~n & 0xFF));
    z.push_back(static_cast<char>((~n >> 8) & 0xFF));
    z.append(raw, at, n);
    at += n;
  } while (at < raw.size());
  uint32_t a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  put32(z, (b << 16) | a);
  return z;
}

}  // namespace

std::string encodePng(int width, int height, std::span<const uint32_t> pixels) {
  const std::array<uint32_t, 256> crc = crcTable();
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string header;
  put32(header, static_cast<uint32_t>(width));
  put32(header, static_cast<uint32_t>(height));
  // The explicit length keeps the zero bytes, at which the literal would otherwise end.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  chunk(out, "IHDR", header, crc);
  std::string raw;
  raw.reserve(static_cast<size_t>(height) * (1 + 3 * static_cast<size_t>(width)));
  for (int y = 0; y < height; ++y) {
    // Each row starts with its filter type; 0 leaves the bytes unfiltered.
    raw.push_back(0);
    for (int x = 0; x < width; ++x) {
      uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
      raw.push_back(static_cast<char>((p >> 16) & 0xFF));
      raw.push_back(static_cast<char>((p >> 8) & 0xFF));
      raw.push_back(static_cast<char>(p & 0xFF));
    }
  }
  chunk(out, "IDAT", zlibStored(raw), crc);
  chunk(out, "IEND", "", crc);
  return out;
}

}  // namespace vk
