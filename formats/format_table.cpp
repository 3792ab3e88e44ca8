/*
 * Holds one constant table of raster formats and finds a row by id, by file name or by leading
 * bytes. The two searches by name and by bytes take the first match in table order and return a
 * pointer into the table, or null when nothing fits. A null function in a row means the table
 * offers no whole-image conversion that way, so test it before calling.
 */
#include "formats/format_table.h"

#include <algorithm>
#include <array>

#include "formats/bmp.h"
#include "formats/pcx.h"
#include "formats/png.h"
#include "support/paths.h"

namespace vk {

namespace {

constexpr uint8_t kPcxManufacturer = 10;
constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Manufacturer byte and an encoding the row decoder knows (none or run-length).
bool probePcx(std::span<const uint8_t> h) { return h.size() >= 3 && h[0] == kPcxManufacturer && h[2] < 2; }
bool probeBmp(std::span<const uint8_t> h) { return h.size() >= 2 && h[0] == 'B' && h[1] == 'M'; }
// The size test comes first because std::equal reads eight bytes of h without knowing its length.
bool probePng(std::span<const uint8_t> h) {
  return h.size() >= std::size(kPngSignature) && std::equal(std::begin(kPngSignature), std::end(kPngSignature), h.begin());
}

constexpr std::string_view kPcxExtensions[] = {".PCX"};
constexpr std::string_view kBmpExtensions[] = {".BMP"};
constexpr std::string_view kPngExtensions[] = {".PNG"};

// PCX images are read row by row through their row index (formats/pcx.h), never whole.
const FileFormat kFormats[] = {
    {FormatId::Pcx, FormatKind::Raster, "PCX", kPcxExtensions, 3, probePcx, nullptr, nullptr},
    {FormatId::Bmp, FormatKind::Raster, "BMP", kBmpExtensions, 2, probeBmp, decodeBmp24, encodeBmp24},
    {FormatId::Png, FormatKind::Raster, "PNG", kPngExtensions, std::size(kPngSignature), probePng, nullptr, encodePng},
};

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Only a is folded to capitals, so a table entry written in lower case would never match.
bool sameExtension(std::string_view a, std::string_view upper) {
  return a.size() == upper.size() &&
         std::equal(a.begin(), a.end(), upper.begin(), [](char x, char y) { return upperAscii(x) == y; });
}

}  // namespace

std::span<const FileFormat> fileFormats() { return kFormats; }

// The id must have a row in kFormats, since the search result is dereferenced directly.
const FileFormat& fileFormat(FormatId id) {
  return *std::find_if(std::begin(kFormats), std::end(kFormats), [&](const FileFormat& f) { return f.id == id; });
}

const FileFormat* formatByExtension(std::string_view name) {
  std::string_view ext;
  // Scanning from the end picks the last dot, so "plan.bmp.png" yields ".png"; stopping at a
  // separator keeps a dot in a directory name from counting.
  for (size_t i = name.size(); i-- > 0;) {
    if (isPathSeparator(name[i])) break;
    if (name[i] == '.') {
      ext = name.substr(i);
      break;
    }
  }
  if (ext.empty()) return nullptr;
  for (const FileFormat& f : kFormats)
    for (std::string_view e : f.extensions)
      if (sameExtension(ext, e)) return &f;
  return nullptr;
}

// A short head rules out only the rows that need more: two bytes "BM" still match BMP.
const FileFormat* formatByMagic(std::span<const uint8_t> head) {
  for (const FileFormat& f : kFormats)
    if (head.size() >= f.magicSize && f.probe(head)) return &f;
  return nullptr;
}

}  // namespace vk
