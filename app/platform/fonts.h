// Text in the fonts of the platform (not the stroke fonts of the drawing): what the draw statement's fnt
// form sets. Where no font can be had, text measures nothing and draws nothing.
#pragma once
#include <string>
#include <string_view>

#include "render/canvas.h"

namespace vk::platform {

struct FontSpec {
  static constexpr int kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8;

  std::string name = "Arial";  // Windows-1250
  int size = 10;               // points
  int style = 0;               // kBold | kItalic | kUnderline | kStrikeOut
  int escapement = 0;          // baseline angle in tenths of a degree, counter-clockwise
  int quality = 0;             // 0 default, 1 draft, 2 proof, 4 antialiased
};

class Fonts {
 public:
  virtual ~Fonts() = default;

  // Text in a platform font (Windows-1250). The measure is the text's advance width and the font's cell
  // height in pixels, unrotated; false with 0 x 0 when no font can be had, and then drawing draws nothing.
  virtual bool measureText(const FontSpec& /*font*/, std::string_view /*text*/, int& width, int& height) {
    width = height = 0;
    return false;
  }
  // (x, y) is the top-left corner of the text's cell; an escapement turns the text about that point.
  // Opaque text first fills its cell with the background colour.
  virtual void drawText(Canvas& /*canvas*/, int /*x*/, int /*y*/, const FontSpec& /*font*/,
                        std::string_view /*text*/, PlatformColour /*colour*/, bool /*opaque*/,
                        PlatformColour /*background*/) {}
};

}  // namespace vk::platform
