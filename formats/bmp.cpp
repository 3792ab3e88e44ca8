/*
 * Converts between rasters of 0x00RRGGBB values, top row first, and uncompressed 24-bit BMP bytes.
 * Both directions share the side limit and the row padding, and reach header fields by byte offset
 * through put and get. Those two copy in the machine's own byte order and check no bounds, so each
 * function settles its buffer's size before the first access.
 */
#include "formats/bmp.h"

#include <cstring>

namespace vk {

namespace {

constexpr size_t kHeaderSize = 54;
constexpr int32_t kPixelsPerMetre = 2835;
constexpr int kMaxSide = 32768;

template <class T>
void put(std::string& out, size_t at, T v) {
  std::memcpy(out.data() + at, &v, sizeof v);
}

template <class T>
T get(std::span<const uint8_t> b, size_t at) {
  T v{};
  std::memcpy(&v, b.data() + at, sizeof v);
  return v;
}

}  // namespace

std::string encodeBmp24(int width, int height, std::span<const uint32_t> pixels) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return {};
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  if (pixels.size() < w * h) return {};
  // Rounds a row up to a multiple of 4: width 3 needs 9 bytes, and (9 + 3) & ~3 gives 12. The 3
  // spare bytes keep the zeros the string is filled with.
  const size_t stride = (w * 3 + 3) & ~size_t{3};
  std::string out(kHeaderSize + stride * h, '\0');
  out[0] = 'B';
  out[1] = 'M';
  // Even at 32768 by 32768 the total is 98304 * 32768 + 54 = 3221225526, which fits the unsigned
  // 32-bit field.
  put(out, 2, static_cast<uint32_t>(out.size()));
  put(out, 10, static_cast<uint32_t>(kHeaderSize));
  put(out, 14, uint32_t{40});
  put(out, 18, static_cast<int32_t>(width));
  put(out, 22, static_cast<int32_t>(height));
  put(out, 26, uint16_t{1});
  put(out, 28, uint16_t{24});
  put(out, 34, static_cast<uint32_t>(stride * h));
  put(out, 38, kPixelsPerMetre);
  put(out, 42, kPixelsPerMetre);
  for (size_t y = 0; y < h; ++y) {
    char* row = out.data() + kHeaderSize + (h - 1 - y) * stride;
    for (size_t x = 0; x < w; ++x) {
      const uint32_t c = pixels[y * w + x];
      row[3 * x] = static_cast<char>(c & 0xFF);
      row[3 * x + 1] = static_cast<char>((c >> 8) & 0xFF);
      row[3 * x + 2] = static_cast<char>((c >> 16) & 0xFF);
    }
  }
  return out;
}

std::optional<RasterImage> decodeBmp24(std::span<const uint8_t> b) {
  if (b.size() < kHeaderSize || b[0] != 'B' || b[1] != 'M') return std::nullopt;
  const uint32_t pixelsAt = get<uint32_t>(b, 10);
  const int32_t width = get<int32_t>(b, 18), height = get<int32_t>(b, 22);
  const uint16_t bits = get<uint16_t>(b, 28);
  const uint32_t compression = get<uint32_t>(b, 30);
  if (get<uint32_t>(b, 14) < 40 || bits != 24 || compression != 0) return std::nullopt;
  const bool topDown = height < 0;
  // Widened before negating, because the lowest int32_t has no positive counterpart in 32 bits.
  const int64_t rows = topDown ? -int64_t{height} : height;
  if (width <= 0 || width > kMaxSide || rows <= 0 || rows > kMaxSide) return std::nullopt;
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(rows);
  const size_t stride = (w * 3 + 3) & ~size_t{3};
  // The first test keeps the subtraction from wrapping. The last row's padding must be present
  // too.
  if (pixelsAt > b.size() || (b.size() - pixelsAt) / stride < h) return std::nullopt;
  RasterImage img{width, static_cast<int>(rows), std::vector<uint32_t>(w * h)};
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* row = b.data() + pixelsAt + (topDown ? y : h - 1 - y) * stride;
    for (size_t x = 0; x < w; ++x)
      img.pixels[y * w + x] = uint32_t{row[3 * x]} | uint32_t{row[3 * x + 1]} << 8 | uint32_t{row[3 * x + 2]} << 16;
  }
  return img;
}

}  // namespace vk
