// A BMP encoder for 32-bit rasters: uncompressed 24 bits per pixel, rows bottom-up.
//
//   OFFSET SIZE DESCRIPTION
//        0    2 "BM"
//        2    4 file size
//       10    4 offset of the pixels (54)
//       14    4 header size (40)
//       18    4 width
//       22    4 height (positive: the last row comes first)
//       26    2 planes (1)
//       28    2 bits per pixel (24)
//       34    4 size of the pixels
//       38    8 pixels per metre (2835 = 72 dpi)
//       54  var rows of blue, green, red bytes, each padded to a multiple of 4 bytes
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace vk {

// pixels: width * height values 0x00RRGGBB, row by row from the top. Empty for a size that does not fit
// the pixels or the format.
std::string encodeBmp24(int width, int height, std::span<const uint32_t> pixels);

}  // namespace vk
