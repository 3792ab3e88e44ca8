// Shared by the .VKD reader and writer: the settings blocks as bytes, little-endian helpers.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vk {

class SysVars;
struct LayerZoomRanges;
struct LineStyleTable;

namespace vkd {

// Settings blocks 6..10 (without their length words), as the system variables and tables hold them now.
std::string switchesBlock(const SysVars& sv);
std::string integersBlock(const SysVars& sv);
std::string realsBlock(const SysVars& sv);
std::string lineStylesBlock(const LineStyleTable& t);
std::string layerZoomBlock(const LayerZoomRanges& z);

// The inverse: each takes exactly its block size.
void applySwitches(SysVars& sv, std::string_view b);
void applyIntegers(SysVars& sv, std::string_view b);
void applyReals(SysVars& sv, std::string_view b);
void applyLineStyles(LineStyleTable& t, std::string_view b);
void applyLayerZoom(LayerZoomRanges& z, std::string_view b);

template <class T>
void put(std::string& out, T v) {
  char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  out.append(b, sizeof(T));
}

template <class T>
T get(std::string_view in, size_t off) {
  T v{};
  if (off <= in.size() && in.size() - off >= sizeof(T)) std::memcpy(&v, in.data() + off, sizeof(T));
  return v;
}

inline void putI16(std::string& out, int v) { put(out, static_cast<int16_t>(v)); }

}  // namespace vkd
}  // namespace vk
