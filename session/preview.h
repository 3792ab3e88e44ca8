// The preview picture of a drawing file: the drawing fitted into 128 x 128 pixels, saved beside the file
// as a BMP of the same name.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace vk {

struct Session;

struct PreviewPicture {
  static constexpr int kSide = 128;
  bool drawn = false;
  std::vector<uint32_t> pixels;  // kSide * kSide, 0x00RRGGBB, rows from the top
};

// Draws the preview as the drawing area would show it at 128 x 128 pixels and gives back those pixels;
// the view and the picture on the screen are as before afterwards. The area shown is the drawing's extents (the view
// window while entity drawing is switched off), scaled by 1.05 into the square; with nothing to show the
// view stays as it is. The extents box holds the drawing's extents afterwards; extentsComputed says that it
// holds them already.
PreviewPicture drawPreview(Session& s, bool extentsComputed = false);

// Writes the picture as the BMP beside the drawing file (its extension replaced by ".BMP"); the result
// of the write, which the save of the drawing does not depend on.
int32_t writePreview(Session& s, std::string_view resolvedDrawingName, const PreviewPicture& picture);

}  // namespace vk
