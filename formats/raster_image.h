// A decoded raster as the byte codecs hand it over: width * height values 0x00RRGGBB, row by row from
// the top.
#pragma once
#include <cstdint>
#include <vector>

namespace vk {

struct RasterImage {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

}  // namespace vk
