// The file formats the byte codecs know, in one table: each with its name, its file extensions, a probe
// over its first bytes, and the codec functions it has (null where it has none). Whoever picks a codec by
// a file's extension or its first bytes asks here, so a new format is one more entry.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/raster_image.h"

namespace vk {

// What an entry's codec produces; rasters only today. Plot, slide and table formats come as kinds of
// their own with codec slots of their own.
enum class FormatKind : uint8_t { Raster };

enum class FormatId : uint8_t { Pcx, Bmp, Png };

using RasterDecoder = std::optional<RasterImage> (*)(std::span<const uint8_t> bytes);
using RasterEncoder = std::string (*)(int width, int height, std::span<const uint32_t> pixels);

struct FileFormat {
  FormatId id;
  FormatKind kind;
  std::string_view name;
  // With the dot, in upper case; the first is the one a writer appends.
  std::span<const std::string_view> extensions;
  // The bytes needed for a sure answer; fewer never match.
  size_t magicSize;
  bool (*probe)(std::span<const uint8_t> head);
  RasterDecoder decode;
  RasterEncoder encode;
};

std::span<const FileFormat> fileFormats();
const FileFormat& fileFormat(FormatId id);
// The format of a file name or path by its extension (from the last '.' after the last separator),
// whatever the letter case; null for none or an unknown one.
const FileFormat* formatByExtension(std::string_view name);
// The format whose probe accepts the first bytes of a file; null when none does.
const FileFormat* formatByMagic(std::span<const uint8_t> head);

}  // namespace vk
