// The format table's probes and decoders: the input is the start of any file. A probe never reads past
// the bytes; a decoded raster holds exactly width * height pixels, and what its format's encoder writes
// of it is found by magic and decodes to the same raster.
#include <cstdlib>
#include <span>
#include <string>

#include "formats/format_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  vk::formatByMagic(bytes);
  for (const vk::FileFormat& f : vk::fileFormats()) {
    if (f.decode == nullptr) continue;
    const std::optional<vk::RasterImage> img = f.decode(bytes);
    if (!img) continue;
    if (img->width <= 0 || img->height <= 0 ||
        img->pixels.size() != static_cast<size_t>(img->width) * static_cast<size_t>(img->height))
      abort();
    if (f.encode == nullptr) continue;
    const std::string again = f.encode(img->width, img->height, img->pixels);
    const std::span<const uint8_t> out(reinterpret_cast<const uint8_t*>(again.data()), again.size());
    if (vk::formatByMagic(out) != &f) abort();
    const std::optional<vk::RasterImage> back = f.decode(out);
    if (!back || back->pixels != img->pixels) abort();
  }
  return 0;
}
