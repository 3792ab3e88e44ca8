// Shared by the .VKD reader and writer: the settings blocks as bytes, little-endian helpers.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vk {

struct Session;

namespace vkd {

// Settings blocks 6..10 (without their length words), as the session holds them now.
std::string switchesBlock(const Session& s);
std::string integersBlock(const Session& s);
std::string realsBlock(const Session& s);
std::string lineStylesBlock(const Session& s);
std::string layerZoomBlock(const Session& s);

// The inverse: each takes exactly its block size.
void applySwitches(Session& s, std::string_view b);
void applyIntegers(Session& s, std::string_view b);
void applyReals(Session& s, std::string_view b);
void applyLineStyles(Session& s, std::string_view b);
void applyLayerZoom(Session& s, std::string_view b);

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
