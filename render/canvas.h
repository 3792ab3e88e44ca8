// The drawing surface every output implements: the screen raster, the printer page, the plotter writer and
// the collectors all take the same pen, brush and primitive calls from the line primitive and the shell.
#pragma once
#include <cstdint>
#include <span>

namespace vk {

// Colours at this interface are platform colour values, 0x00BBGGRR (red in the low byte), as the palette
// system variables hold them. Bits 24..31 are ignored: system-colour values (bit 31 set) are resolved by the
// caller before they reach a canvas.
using PlatformColour = uint32_t;

// Raster images hold 0x00RRGGBB per pixel, the order image writers and the window expect.
constexpr uint32_t rgbFromPlatform(PlatformColour c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr PlatformColour platformFromRgb(uint32_t rgb) {
  return ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
}

// Width-1 pens draw the styles as fixed pixel patterns; pens wider than one pixel draw every style but Clear
// solid.
enum class PenStyle : uint8_t { Solid, Dash, Dot, DashDot, DashDotDot, Clear };

// The 16 binary raster operations under their classic codes 1..16. D is the pixel, P the pen (or brush)
// colour; each acts bitwise on the 24 colour bits.
enum class RasterOp : uint8_t {
  Black = 1,    // 0
  NotMergePen,  // ~(D | P)
  MaskNotPen,   // D & ~P
  NotCopyPen,   // ~P
  MaskPenNot,   // P & ~D
  Not,          // ~D
  XorPen,       // D ^ P
  NotMaskPen,   // ~(D & P)
  MaskPen,      // D & P
  NotXorPen,    // ~(D ^ P)
  Nop,          // D
  MergeNotPen,  // D | ~P
  CopyPen,      // P
  MergePenNot,  // P | ~D
  MergePen,     // D | P
  White,        // all ones
};

// A classic code 1..16 as an operation; any other value gives CopyPen.
constexpr RasterOp rasterOpFromCode(int code) {
  return code >= 1 && code <= 16 ? static_cast<RasterOp>(code) : RasterOp::CopyPen;
}

enum class BrushStyle : uint8_t { Solid, Clear };

// Width in pixels; 0 and negative widths draw as 1.
struct Pen {
  PlatformColour colour = 0x000000;
  int width = 1;
  PenStyle style = PenStyle::Solid;
  RasterOp mode = RasterOp::CopyPen;
};

struct Brush {
  PlatformColour colour = 0xFFFFFF;
  BrushStyle style = BrushStyle::Solid;
};

struct PixelPoint {
  int x = 0, y = 0;
};

// Half-open: columns left..right-1, rows top..bottom-1. Reversed corners are swapped before use.
struct PixelRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// A read-only view of a raster image: height rows of width 0x00RRGGBB pixels, top row first, rows `stride`
// pixels apart. A view with no pixels, a size of 0 or a stride below the width draws nothing.
struct PixelImage {
  const uint32_t* pixels = nullptr;
  int width = 0, height = 0, stride = 0;
};

class Canvas {
 public:
  static constexpr int kMaxPolygonPoints = 256;

  virtual ~Canvas() = default;

  virtual int width() const = 0;
  virtual int height() const = 0;

  virtual void setPen(const Pen& pen) = 0;
  virtual Pen pen() const = 0;
  virtual void setBrush(const Brush& brush) = 0;
  virtual Brush brush() const = 0;

  // Lines leave out their last pixel: moveTo(a), lineTo(b) draws a up to the pixel before b and leaves the
  // current position at b. A width-1 style pattern starts at moveTo and runs on across the lineTo calls after it.
  virtual void moveTo(int x, int y) = 0;
  virtual void lineTo(int x, int y) = 0;
  // moveTo(x1, y1) then lineTo(x2, y2): the two-point polyline.
  virtual void line(int x1, int y1, int x2, int y2) = 0;
  // moveTo the first point and lineTo each further one, except that the current position and the pattern
  // of the moveTo before stay as they were.
  virtual void polyline(std::span<const PixelPoint> points) = 0;

  // Filled with the brush by the even-odd rule, outlined with the pen as a closed polyline. Points after the
  // first kMaxPolygonPoints are ignored.
  virtual void polygon(std::span<const PixelPoint> points) = 0;
  // The box is half-open like PixelRect; the brush fills it inside the pen's outline.
  virtual void rectangle(int x1, int y1, int x2, int y2) = 0;
  virtual void ellipse(int x1, int y1, int x2, int y2) = 0;

  // Sets one pixel to the colour, whatever the pen mode.
  virtual void setPixel(int x, int y, PlatformColour colour) = 0;
  // The pixel's colour; 0 outside the canvas and on canvases that cannot read back.
  virtual PlatformColour pixel(int x, int y) const = 0;

  // Image copies replace the pixels (no raster operation) and scale nearest-neighbour.
  virtual void draw(int x, int y, const PixelImage& image) = 0;
  virtual void stretchDraw(const PixelRect& dest, const PixelImage& image) = 0;
  virtual void copyRect(const PixelRect& dest, const PixelImage& source, const PixelRect& sourceRect) = 0;
};

}  // namespace vk
