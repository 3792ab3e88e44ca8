// The line primitive: every straight stroke of every drawing path ends here, in the stroke sink of the
// current render context (the screen's clip, map, end pixel and line type are here too).
#pragma once
#include <cstdint>

#include "render/canvas.h"
#include "render/render_state.h"

namespace vk {

struct Renderer;
struct RenderState;
class SysVars;

// Palette entry n (0..255) as a canvas colour: system colours (bit 31) resolved.
PlatformColour paletteColour(const SysVars& sv, int n);
// A stored colour value (palette entry, selection or grid colour) as a canvas colour.
PlatformColour resolveColour(uint32_t value);

// Hands the stroke, with the current stroke attributes, to the sink of the current render context.
void drawLine(Renderer& s, double x1, double y1, double x2, double y2);
// Points the context at the session output its modes name: the extents box in extents mode, the device
// page in device output, the screen otherwise.
void useOutputOfModes(RenderState& r, RenderContext& c);
void restartDash(Renderer& s);
void drawPixelLine(Renderer& s, int px1, int py1, int px2, int py2);
void drawDashed(Renderer& s, int px1, int py1, int px2, int py2);
void drawRectangle(Renderer& s, double x1, double y1, double x2, double y2);
// Pen word (pen number low byte, velocity second byte) for the current colour.
int penForColour(const Renderer& s);

// The clip and map steps on their own, for a window of the view's geometry (pure; drawLine uses them).
struct ClipWindow {
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  double scaleX = 1, scaleY = 1;
  double top = 0;
  int w1 = 0, h1 = 0;
};
struct PixelSegment {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
// The window of the screen view.
ClipWindow screenWindow(const DerivedView& v);
// False when the segment misses the window.
bool clipAndMap(const ClipWindow& w, double x1, double y1, double x2, double y2, PixelSegment& out);
// The end-pixel extension of a mapped segment.
void extendEndPixel(PixelSegment& seg);

// The scaled dash elements of a line type for a width and dash mode; returns the number of elements (0 for
// the types without a pattern). drawDashed passes the stroke width, when printing max(|dash mode|, width).
int buildDashElements(int lineType, int width, int dashMode, std::array<double, 8>& out);

}  // namespace vk
