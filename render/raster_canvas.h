// The screen canvas: the program's own 32-bit raster, the same in the window and headless. Every operation
// is clipped to the raster for any int coordinates.
//
// Conventions (pixel (x, y) is column x, row y, row 0 at the top):
// - Width-1 lines are Bresenham lines that leave out the end point: step i of n = max(|dx|, |dy|) lies at
//   major offset i and minor offset round(i * minor / n), halves rounded away from the start. Clipping keeps
//   exactly the pixels the unclipped line has inside the raster.
// - Style patterns (width 1), in pixels on/off: Dash 18/6, Dot 3/3, DashDot 9/6/3/6, DashDotDot 9/3/3/3/3/3.
// - Wider pens draw each segment as a capsule (round ends, so the end point is covered): the pixels whose
//   centre lies within width/2 of the segment; for even widths the segment runs half a pixel up and left,
//   so a horizontal line of width w covers exactly w rows. Each segment touches a pixel once; where
//   segments of one polyline overlap, the raster operation is applied once per segment.
// - Rectangles and ellipses: the pen's outline lies inside the half-open box, width pixels thick; the brush
//   fills what is inside it (the whole box with a clear pen). A width-1 styled pen outlines a rectangle as a
//   closed polyline; ellipse outlines are always solid.
// - Polygons: the brush fills pixel centres inside by the even-odd rule with the top-left rule on edges (a
//   square (0,0)-(4,0)-(4,4)-(0,4) fills columns and rows 0..3), then the pen draws the closed outline;
//   where fill and outline meet, both are applied.
// - Lines inside the raster at width 1 take a fast path without clipping arithmetic; solid copy-mode pens
//   store the colour directly.
// - The brush uses the pen's raster operation; setPixel and the image copies ignore it.
// - Deferred lines: while on, solid width-1 lines (ends within a raster size of it) are queued and written out band by band
//   (rows that stay in the cache), each band in queue order, which gives exactly the pixels of drawing them
//   one by one. Every other drawing operation and every read of the pixels writes the queue out first.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "render/canvas.h"

namespace vk {

class RasterCanvas final : public Canvas {
 public:
  // Each side is clamped to 0..kMaxSide.
  static constexpr int kMaxSide = 32768;
  static constexpr int kMaxPenWidth = 1024;

  explicit RasterCanvas(int width = 0, int height = 0, PlatformColour background = 0xFFFFFF);

  // Discards the picture; every pixel becomes the fill colour.
  void resize(int width, int height, PlatformColour fill);
  void clear(PlatformColour colour);

  // The raster itself, 0x00RRGGBB, rows top to bottom without padding.
  const uint32_t* rgbPixels() const {
    flushLines();
    return pixels_.data();
  }
  PixelImage image() const {
    flushLines();
    return {pixels_.data(), width_, height_, width_};
  }

  // Turning it off writes out what is queued.
  void setDeferLines(bool on);

  bool defersLines() const { return deferLines_; }

  int width() const override { return width_; }
  int height() const override { return height_; }

  void setPen(const Pen& pen) override;
  Pen pen() const override { return pen_; }
  void setBrush(const Brush& brush) override;
  Brush brush() const override { return brush_; }

  void moveTo(int x, int y) override;
  void lineTo(int x, int y) override;
  void line(int x1, int y1, int x2, int y2) override;
  void polyline(std::span<const PixelPoint> points) override;

  void polygon(std::span<const PixelPoint> points) override;
  void rectangle(int x1, int y1, int x2, int y2) override;
  void ellipse(int x1, int y1, int x2, int y2) override;

  void setPixel(int x, int y, PlatformColour colour) override;
  PlatformColour pixel(int x, int y) const override;

  void draw(int x, int y, const PixelImage& image) override;
  void stretchDraw(const PixelRect& dest, const PixelImage& image) override;
  void copyRect(const PixelRect& dest, const PixelImage& source, const PixelRect& sourceRect) override;

  // A raster operation with a fixed pen colour, reduced to new = (old & andMask) ^ xorMask.
  struct PixelOp {
    uint32_t andMask = 0, xorMask = 0;
  };
  // Bresenham steps over the raster: `count` pixels from index `at`; the error r stays in [0, twoMajor).
  struct Walk {
    int64_t at, count, r, twoMinor, twoMajor, majorStep, minorStep;
  };
  // A half-open box in 64 bits, so that x + width and corner arithmetic never overflow.
  struct Box {
    int64_t left = 0, top = 0, right = 0, bottom = 0;
  };
  // A walk in 32 bits, with the rows it stays within; a line inside the raster keeps its ends instead
  // (x1, y1, x2, y2 in the first four fields, twoMajor 0).
  struct QueuedLine {
    int32_t at, count, r, twoMinor, twoMajor, majorStep, minorStep;
    int32_t rowLo, rowHi;
    PixelOp op;
  };
  // Lines worked out away from the raster (several batches may be filled at once, one per thread), kept by
  // band in drawing order; drawBatches() draws them behind what is queued already. add() stands for line()
  // with a solid width-1 pen of the given operation. A batch keeps its storage from one use to the next.
  // Each thread fills its own batch: a cache line of its own keeps them from slowing each other down.
  class alignas(64) LineBatch {
   public:
    void reset(const RasterCanvas& target);  // empties it for drawing on target
    void add(int x1, int y1, int x2, int y2, PixelOp op);

   private:
    friend class RasterCanvas;
    const RasterCanvas* target_ = nullptr;
    int shift_ = 3;
    std::vector<std::vector<QueuedLine>> bands_;
    size_t count_ = 0;
  };
  // Draws the batches, in order, after the queued lines; empties them.
  void drawBatches(std::span<LineBatch> batches);

 private:
  void updateOps();
  static int bandShiftFor(int width, int height);
  bool queuedLineFor(int64_t x1, int64_t y1, int64_t x2, int64_t y2, PixelOp op, QueuedLine& out) const;

  // Writes out the queued lines. Const because reading the pixels must see them: the queue and the
  // pixels it lands in are the only state it changes.
  void flushLines() const;
  void writeBands(size_t lo, size_t hi) const;
  template <class F>
  void inBandRuns(size_t lines, F write) const;
  void writeLine(const QueuedLine& q, int64_t top, int64_t bottom) const;
  void queueLine(const QueuedLine& q);
  void setUpBands();
  void dropQueuedLines();
  Walk insideWalk(int64_t x1, int64_t y1, int64_t x2, int64_t y2) const;
  bool nearRaster(int64_t x1, int64_t y1, int64_t x2, int64_t y2) const;
  bool walkFor(int64_t x1, int64_t y1, int64_t x2, int64_t y2, Walk& w, int64_t& firstStep) const;

  void segment(int64_t x1, int64_t y1, int64_t x2, int64_t y2);
  void thinSegment(int64_t x1, int64_t y1, int64_t x2, int64_t y2);
  void plotWalk(const Walk& w, int64_t patternStep);
  void wideSegment(int64_t x1, int64_t y1, int64_t x2, int64_t y2);
  void span(int64_t y, int64_t x1, int64_t x2, PixelOp op);  // columns x1..x2-1
  void fillBox(const Box& box, PixelOp op);
  void ringBox(const Box& outer, const Box& inner, PixelOp op);
  void closedOutline(std::span<const PixelPoint> points);
  void fillPolygon(std::span<const PixelPoint> points);
  void ellipseRows(const Box& box, int64_t inset, bool ring, PixelOp op);
  void copyImage(const Box& dest, const PixelImage& source, const Box& sourceBox);
  bool penDraws() const { return pen_.style != PenStyle::Clear && pen_.mode != RasterOp::Nop; }

  mutable std::vector<uint32_t> pixels_;
  mutable std::vector<std::vector<QueuedLine>> bands_;  // the queued lines by band
  mutable size_t queued_ = 0;
  int bandShift_ = 3;
  bool deferLines_ = false;
  int width_ = 0, height_ = 0;
  Pen pen_;
  Brush brush_;
  int penWidth_ = 1;  // clamped to 1..kMaxPenWidth
  PixelOp penOp_, brushOp_;
  PixelPoint current_;
  int64_t patternPos_ = 0;  // pixels into the style pattern since the last moveTo
  std::vector<uint32_t> scratch_;  // source rows of a copy within this raster
  std::vector<int64_t> columnMap_;  // source column per destination column of an image copy
};

// The reduction of op with the pen colour p (0x00RRGGBB or 0x00BBGGRR alike: the operations are bitwise).
RasterCanvas::PixelOp pixelOpFor(RasterOp op, uint32_t p);

}  // namespace vk
