// Platform fonts drawn into the raster, the same in both front ends: faces found by fontconfig and
// rendered by FreeType straight onto a canvas. Glyphs are drawn in one colour with no antialiasing (so that the raster stays exact) unless the
// font asks for antialiased quality.
#pragma once
#include <memory>
#include <string_view>

#include "app/platform/fonts.h"
#include "render/canvas.h"

namespace vk {

class PlatformFonts {
 public:
  explicit PlatformFonts(int pixelsPerInch);
  ~PlatformFonts();
  PlatformFonts(const PlatformFonts&) = delete;
  PlatformFonts& operator=(const PlatformFonts&) = delete;

  // As the toolkit's measureText and drawText: no font (no library, nothing matches, an unreadable face)
  // measures 0 x 0 and draws nothing.
  bool measure(const platform::FontSpec& font, std::string_view text, int& width, int& height);
  void draw(Canvas& canvas, int x, int y, const platform::FontSpec& font, std::string_view text,
            PlatformColour colour, bool opaque, PlatformColour background);

 private:
  struct Engine;
  std::unique_ptr<Engine> engine_;
};

}  // namespace vk
