// Text drawing with the stroke fonts: the font table (fonts loaded on first use from the home directory)
// and the layout of one text into strokes, filled outlines or new entities.
#pragma once
#include <string_view>

namespace vk {

struct Renderer;

// Loads font n (0..16) unless it is loaded; false when it cannot be.
bool loadFont(Renderer& s, int n);

struct TextParams {
  int font = 0;
  int hAlign = 0, vAlign = 0;
  double x = 0, y = 0;
  double height = 0, width = 0, angle = 0;
};
// Draws (or, with explode, creates entities for) one text. Leaves 0.75 x the total advance in
// render.text.lastTextLength.
void drawText(Renderer& s, bool explode, bool showMarker, std::string_view text, const TextParams& p);

}  // namespace vk
