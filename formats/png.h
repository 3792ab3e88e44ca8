// A small PNG encoder for 32-bit rasters (stored deflate blocks, no compression library needed).
#pragma once
#include <cstdint>
#include <string>
#include <span>
#include <vector>

namespace vk {

// pixels: width * height values 0x00RRGGBB, row by row from the top.
std::string encodePng(int width, int height, std::span<const uint32_t> pixels);

}  // namespace vk
