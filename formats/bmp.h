// BMP for 32-bit rasters: uncompressed 24 bits per pixel, rows bottom-up as written, either way as read.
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
#include <optional>
#include <span>
#include <string>

#include "formats/raster_image.h"

namespace vk {

// pixels: width * height values 0x00RRGGBB, row by row from the top. Empty for a size that does not fit
// the pixels or the format.
std::string encodeBmp24(int width, int height, std::span<const uint32_t> pixels);
// Reads an uncompressed 24-bit file (a negative height: rows top-down); none for any other kind, a size
// the encoder would refuse, or pixels the bytes do not hold.
std::optional<RasterImage> decodeBmp24(std::span<const uint8_t> bytes);

}  // namespace vk
