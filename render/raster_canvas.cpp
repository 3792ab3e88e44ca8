/*
 * Draws lines, shapes and images into an array of 32-bit pixels, with the colour in the low 24
 * bits. Pen and brush modes are reduced to an and-mask and an xor-mask, which the plotting code
 * then applies to each pixel. Thin solid lines can wait in bands of rows that several threads
 * write later. The other drawing calls and the pixel read write that queue out first, so
 * operations land in call order, while clear and resize throw it away. Lines are clipped by step
 * number and not by moving their ends, so a partly visible line keeps the pixels it would have
 * unclipped.
 */
#include "render/raster_canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <system_error>
#include <thread>
#include <vector>

namespace vk {
namespace {

using i128 = __int128;
// The complementing modes in applyOp also set the top byte, so results are masked with this before
// they become pixel masks.
constexpr uint32_t kColourBits = 0xFFFFFF;

// C++ division truncates towards zero, so a negative remainder means the quotient is one too high:
// -7 / 2 gives -3 with remainder -1, corrected to -4.
template <class Wide>
Wide floorDiv(Wide a, Wide b) {  // b > 0
  Wide q = a / b;
  if (a % b < 0) --q;
  return q;
}
// Rounds up by negating around floorDiv, so it has the same need for a positive b: ceilDiv(7, 2)
// is -floorDiv(-7, 2) = 4.
template <class Wide>
Wide ceilDiv(Wide a, Wide b) {
  return -floorDiv(-a, b);
}

// Queued lines are written out in bands of about this many bytes of raster, which stay in the cache.
constexpr int64_t kBandBytes = 512 * 1024;
// Bounds the memory of the queue: queueLine writes the bands out when the count reaches 131072.
constexpr size_t kQueueLimit = 1 << 17;
// Below this many queued lines a second thread costs more than it saves.
constexpr size_t kLinesPerThread = 8192;
constexpr size_t kMaxBandThreads = 8;
// bandShiftFor stops doubling the band height when the next size would leave fewer than this many
// full bands.
constexpr int64_t kMinBands = 8;

// The smallest of four limits wins: 8191 lines give one thread, 8192 allow two. With no bands the
// result is 0, which inBandRuns treats like 1.
size_t bandThreads(size_t lines, size_t bands) {
  // hardware_concurrency may return 0 when the count is unknown; at least one core is assumed.
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::min({lines / kLinesPerThread + 1, bands, cores, kMaxBandThreads});
}

// Combines destination d and pen p bit by bit, with no bit influencing another. pixelOpFor depends
// on that, so a mode that carries between bits, such as an addition, could not be added here.
uint32_t applyOp(RasterOp op, uint32_t d, uint32_t p) {
  switch (op) {
    case RasterOp::Black: return 0;
    case RasterOp::NotMergePen: return ~(d | p);
    case RasterOp::MaskNotPen: return d & ~p;
    case RasterOp::NotCopyPen: return ~p;
    case RasterOp::MaskPenNot: return p & ~d;
    case RasterOp::Not: return ~d;
    case RasterOp::XorPen: return d ^ p;
    case RasterOp::NotMaskPen: return ~(d & p);
    case RasterOp::MaskPen: return d & p;
    case RasterOp::NotXorPen: return ~(d ^ p);
    case RasterOp::Nop: return d;
    case RasterOp::MergeNotPen: return d | ~p;
    case RasterOp::CopyPen: return p;
    case RasterOp::MergePenNot: return p | ~d;
    case RasterOp::MergePen: return d | p;
    case RasterOp::White: return kColourBits;
  }
  // Reached only for a value outside the enumerators, which then acts like CopyPen.
  return p;
}

// A width-1 style: bit k set when pixel k of the cycle is drawn.
struct StylePattern {
  uint32_t bits = 0;
  int length = 1;
};

// Runs alternate between drawn and skipped pixels, and a zero ends the list. {9, 6, 3, 6} sets
// bits 0..8 and 15..17 and gives length 24. The sum of the runs must stay within the 32 bits of
// the mask.
constexpr StylePattern makePattern(std::array<int, 6> runs) {
  StylePattern s{0, 0};
  for (size_t i = 0; i < runs.size() && runs[i] > 0; ++i) {
    for (int k = 0; k < runs[i]; ++k, ++s.length) {
      if (i % 2 == 0) s.bits |= 1u << s.length;
    }
  }
  return s;
}

// Indexed by PenStyle; every length divides kPatternCycle.
constexpr StylePattern kPatterns[] = {
    {1, 1},
    makePattern({18, 6}),
    makePattern({3, 3}),
    makePattern({9, 6, 3, 6}),
    makePattern({9, 3, 3, 3, 3, 3}),
};
// patternPos_ is kept modulo this, not modulo the length of the current style, so one stored phase
// stays valid for any of the patterns, whose lengths are 1, 6 and 24.
constexpr int64_t kPatternCycle = 24;

// For ops whose and-mask is 0: the old pixel does not matter, so it is not read.
struct CopyPlot {
  uint32_t colour;
  void operator()(uint32_t& px) { px = colour; }
};

struct OpPlot {
  RasterCanvas::PixelOp op;
  void operator()(uint32_t& px) { px = (px & op.andMask) ^ op.xorMask; }
};

// Carries the phase from pixel to pixel, so it must see the steps in order and pos must start
// below pattern.length.
struct StyledPlot {
  RasterCanvas::PixelOp op;
  StylePattern pattern;
  int pos;
  void operator()(uint32_t& px) {
    if ((pattern.bits >> pos) & 1u) px = (px & op.andMask) ^ op.xorMask;
    if (++pos == pattern.length) pos = 0;
  }
};

// The steps of a walk whose pixel index lies in [first, end): rows run one way, so they are one stretch.
template <class Plot>
void walkWithin(uint32_t* pixels, const RasterCanvas::Walk& w, int64_t first, int64_t end, Plot plot) {
  // Steps outside the range are still taken, without plotting, because the error term r has to
  // arrive at the band with the value the whole line would give it.
  int64_t at = w.at, r = w.r;
  bool entered = false;
  for (int64_t i = 0; i < w.count; ++i) {
    if (at >= first && at < end) {
      plot(pixels[at]);
      entered = true;
    } else if (entered) {
      return;
    }
    r += w.twoMinor;
    // All ones when the error reaches twoMajor, otherwise zero, so the two masks below apply the
    // minor step or nothing. One subtraction is enough because twoMinor never exceeds twoMajor.
    const int64_t step = -static_cast<int64_t>(r >= w.twoMajor);
    r -= w.twoMajor & step;
    at += w.majorStep + (w.minorStep & step);
  }
}

// Plots w.count pixels without bounds checks, so the walk must already lie inside the raster. With
// major 4 and minor 1, r starts at 4 and goes 6, then 8, which wraps to 0 and takes the minor step
// at the third pixel.
template <class Plot>
void walk(uint32_t* pixels, const RasterCanvas::Walk& w, Plot plot) {
  int64_t at = w.at, r = w.r;
  // Branch-free minor steps: in lines of most slopes they come too irregularly for the branch predictor.
  for (int64_t i = 0; i < w.count; ++i) {
    plot(pixels[at]);
    r += w.twoMinor;
    const int64_t step = -static_cast<int64_t>(r >= w.twoMajor);
    r -= w.twoMajor & step;
    at += w.majorStep + (w.minorStep & step);
  }
}

// A width-1 line by major and minor axis: step i lies at m1 + sm * i, n1 + sn * j(i) with
// j(i) = floor((2 i minor + major) / (2 major)), which never decreases.
struct LineAxes {
  // Start and length along each axis, with minor <= major; the signs below give the direction of
  // travel, and the limits are the raster's size along the same axes.
  int64_t m1, n1, major, minor;
  int sm, sn;
  int64_t mLimit, nLimit;
};

// Narrows [lo, hi] to the steps whose pixel lies inside the raster; false when none does. Wide holds
// products of two coordinates: 128 bits for any int64 ends, 64 bits for ends within the raster.
template <class Wide>
bool clipSteps(const LineAxes& g, int64_t& lo, int64_t& hi) {
  // On the major axis each step moves one pixel, so the limits on i follow directly from 0 <= m1 +
  // sm * i < mLimit.
  if (g.sm > 0) {
    lo = std::max(lo, -g.m1);
    hi = std::min(hi, g.mLimit - 1 - g.m1);
  } else {
    lo = std::max(lo, g.m1 - (g.mLimit - 1));
    hi = std::min(hi, g.m1);
  }
  if (lo > hi) return false;
  // The range of minor offsets j that lie inside the raster. A positive jlo means the line starts
  // outside and has to move in; a negative jhi means it starts beyond the edge it is heading for
  // and never enters.
  const int64_t jlo = g.sn > 0 ? -g.n1 : g.n1 - (g.nLimit - 1);
  const int64_t jhi = g.sn > 0 ? g.nLimit - 1 - g.n1 : g.n1;
  if (jhi < 0) return false;
  // Without a minor extent j stays 0, and the division by twoMinor below would be by zero.
  if (g.minor == 0) return jlo <= 0;
  const Wide twoMajor = 2 * static_cast<Wide>(g.major), twoMinor = 2 * static_cast<Wide>(g.minor);
  if (jlo > 0) {
    // Solves j(i) >= jlo for the smallest i. With major 10, minor 5 and jlo 2 this is ceil(30 /
    // 10) = 3, and j(3) = floor(40 / 20) = 2 while j(2) is still 1.
    const Wide first = ceilDiv<Wide>(twoMajor * jlo - g.major, twoMinor);
    // Compared in the wide type before the cast, so the value that is narrowed is known to be no
    // larger than hi.
    if (first > hi) return false;
    lo = std::max(lo, static_cast<int64_t>(first));
  }
  // The last step with j <= jhi is the one before the first step with j >= jhi + 1. In the example
  // above, jhi 2 gives ceil(50 / 10) - 1 = 4.
  const Wide last = ceilDiv<Wide>(twoMajor * (static_cast<Wide>(jhi) + 1) - g.major, twoMinor) - 1;
  if (last < lo) return false;
  if (last < hi) hi = static_cast<int64_t>(last);
  return lo <= hi;
}

// Narrows [xl, xr] to the x with lo <= a * x + b <= hi; false when that leaves nothing.
bool band(double a, double b, double lo, double hi, double& xl, double& xr) {
  // With no slope the value is the same for each x, so either the whole range stays or nothing
  // does.
  if (a == 0) return b >= lo && b <= hi;
  double p = (lo - b) / a, q = (hi - b) / a;
  // A negative a reverses the order of the two solutions.
  if (p > q) std::swap(p, q);
  xl = std::max(xl, p);
  xr = std::min(xr, q);
  return xl <= xr;
}

// Widens [lo, hi] by the row of a disc of radius r around (cx, cy) at height y.
void discRow(double cx, double cy, double r, double y, double& lo, double& hi) {
  // The caller starts with lo at +infinity and hi at -infinity, so a row the disc misses stays
  // empty. The early return also keeps the square root's argument from going negative.
  const double d = y - cy;
  if (std::fabs(d) > r) return;
  const double h = std::sqrt(r * r - d * d);
  lo = std::min(lo, cx - h);
  hi = std::max(hi, cx + h);
}

// Orders the corners into a half-open box: right and bottom are excluded. The 64-bit members leave
// room for adding pen widths and taking differences of int coordinates.
RasterCanvas::Box normalized(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// Also true for inverted boxes, which appear when a pen is wider than half the shape it outlines.
bool isEmpty(const RasterCanvas::Box& b) { return b.left >= b.right || b.top >= b.bottom; }

// Half-open columns of an ellipse row: the pixels whose centre lies inside.
struct RowSpan {
  int64_t left = 0, right = 0;
};

RowSpan ellipseSpan(double cx, double cy, double a, double b, int64_t y, int64_t limit) {
  // An inset as large as the half axis leaves no inside; the empty span makes ellipseRows fill the
  // full outer row.
  if (a <= 0 || b <= 0) return {};
  const double d = (static_cast<double>(y) + 0.5 - cy) / b;
  if (std::fabs(d) > 1) return {};
  const double h = a * std::sqrt(1 - d * d);
  // Clamped while still a double, since converting a value outside the int64 range would be
  // undefined. The limits lie just outside the raster, and span cuts off the rest.
  const double lo = std::clamp(std::ceil(cx - h - 0.5), -1.0, static_cast<double>(limit) + 1);
  const double hi = std::clamp(std::floor(cx + h - 0.5) + 1, -1.0, static_cast<double>(limit) + 1);
  return {static_cast<int64_t>(lo), static_cast<int64_t>(hi)};
}

// The stride counts pixels, not bytes, and must cover at least one row.
bool validImage(const PixelImage& image) {
  return image.pixels != nullptr && image.width > 0 && image.height > 0 && image.stride >= image.width;
}

}  // namespace

// Each mode acts on single bits, so its results for an all-zero and an all-one destination
// describe it fully: new = (old & andMask) ^ xorMask. CopyPen gives the same result p twice, hence
// masks 0 and p; XorPen gives p and its complement, hence 0xFFFFFF and p. An and-mask of 0 means
// the old pixel is ignored.
RasterCanvas::PixelOp pixelOpFor(RasterOp op, uint32_t p) {
  const uint32_t atZero = applyOp(op, 0, p) & kColourBits;
  const uint32_t atOnes = applyOp(op, kColourBits, p) & kColourBits;
  return {atZero ^ atOnes, atZero};
}

RasterCanvas::RasterCanvas(int width, int height, PlatformColour background) {
  resize(width, height, background);
  updateOps();
}

void RasterCanvas::resize(int width, int height, PlatformColour fill) {
  // Queued entries and the band layout belong to the old size. The pixels are refilled below, so
  // there is nothing to keep of them.
  dropQueuedLines();
  width_ = std::clamp(width, 0, kMaxSide);
  height_ = std::clamp(height, 0, kMaxSide);
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_), rgbFromPlatform(fill));
}

void RasterCanvas::clear(PlatformColour colour) {
  // The fill covers the whole raster, so writing the queued lines first would be wasted work, and
  // leaving them queued would paint them over the new background.
  dropQueuedLines();
  std::fill(pixels_.begin(), pixels_.end(), rgbFromPlatform(colour));
}

// Recomputes what is derived from pen_ and brush_, so it must run after either changes. The brush
// has no mode of its own and combines with the pen's.
void RasterCanvas::updateOps() {
  penWidth_ = std::clamp(pen_.width, 1, kMaxPenWidth);
  penOp_ = pixelOpFor(pen_.mode, rgbFromPlatform(pen_.colour));
  brushOp_ = pixelOpFor(pen_.mode, rgbFromPlatform(brush_.colour));
}

// Queued lines need no flush here, because each entry carries the op of the pen it was drawn with.
void RasterCanvas::setPen(const Pen& pen) {
  pen_ = pen;
  updateOps();
}

void RasterCanvas::setBrush(const Brush& brush) {
  brush_ = brush;
  updateOps();
}

// Starting a new figure restarts the dash pattern; lineTo alone continues it, so dashes run on
// through the corners of a chain.
void RasterCanvas::moveTo(int x, int y) {
  current_ = {x, y};
  patternPos_ = 0;
}

void RasterCanvas::lineTo(int x, int y) {
  segment(current_.x, current_.y, x, y);
  current_ = {x, y};
}

void RasterCanvas::line(int x1, int y1, int x2, int y2) {
  moveTo(x1, y1);
  lineTo(x2, y2);
}

// The current position and pattern phase are put back afterwards, so a polyline can come between a
// moveTo and its lineTo without disturbing them.
void RasterCanvas::polyline(std::span<const PixelPoint> points) {
  if (points.empty()) return;
  const PixelPoint savedPoint = current_;
  const int64_t savedPattern = patternPos_;
  moveTo(points[0].x, points[0].y);
  for (size_t i = 1; i < points.size(); ++i) lineTo(points[i].x, points[i].y);
  current_ = savedPoint;
  patternPos_ = savedPattern;
}

void RasterCanvas::segment(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  // Wide lines are drawn solid whatever the style, and they leave the pattern phase alone.
  if (penWidth_ > 1) {
    if (penDraws()) wideSegment(x1, y1, x2, y2);
    return;
  }
  thinSegment(x1, y1, x2, y2);
}

void RasterCanvas::thinSegment(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  // The longer extent is the number of pixels drawn, since the end pixel is left out. A segment of
  // zero length therefore draws nothing.
  const int64_t major = std::max(x2 > x1 ? x2 - x1 : x1 - x2, y2 > y1 ? y2 - y1 : y1 - y2);
  if (major == 0) return;
  const int64_t startPattern = patternPos_;
  // Advances by the full length before any clipping, so hidden pixels count too and the next
  // segment's dashes do not depend on what is visible. From phase 0, 30 pixels leave phase 6.
  if (pen_.style != PenStyle::Solid) patternPos_ = (patternPos_ + major) % kPatternCycle;
  if (!penDraws()) return;
  // Queue entries have 32-bit fields and no pattern, so styled lines and lines with distant ends
  // are plotted at once.
  if (deferLines_ && pen_.style == PenStyle::Solid && nearRaster(x1, y1, x2, y2)) {
    QueuedLine q;
    if (queuedLineFor(x1, y1, x2, y2, penOp_, q)) queueLine(q);
    return;
  }
  // Earlier queued lines must reach the raster before this one, or the order of overlapping
  // operations would change.
  flushLines();
  Walk w;
  int64_t first = 0;
  // Steps clipped off the front still count towards the pattern phase.
  if (walkFor(x1, y1, x2, y2, w, first)) plotWalk(w, startPattern + first);
}

// A solid width-1 line with ends near the raster as a queue entry; false when no pixel of it shows.
bool RasterCanvas::queuedLineFor(int64_t x1, int64_t y1, int64_t x2, int64_t y2, PixelOp op,
                                 QueuedLine& out) const {
  if (x1 == x2 && y1 == y2) return false;
  const auto rowOf = [this](int64_t y) { return static_cast<int32_t>(std::clamp<int64_t>(y, 0, height_ - 1)); };
  // The rows decide which bands receive the entry. For a clipped line they come from its ends, not
  // its visible part, so they may cover more rows than it touches but not fewer.
  const int32_t rowLo = rowOf(std::min(y1, y2)), rowHi = rowOf(std::max(y1, y2));
  const bool inside =
      x1 >= 0 && x1 < width_ && x2 >= 0 && x2 < width_ && y1 >= 0 && y1 < height_ && y2 >= 0 && y2 < height_;
  // The first four fields hold the two end points instead of a walk, and twoMajor = 0 marks this
  // form for writeLine. A real walk has a twoMajor of at least 2, so the two cannot be confused.
  if (inside) {
    // The walk is worked out when the band is written.
    out = {static_cast<int32_t>(x1), static_cast<int32_t>(y1), static_cast<int32_t>(x2), static_cast<int32_t>(y2),
           0, 0, 0, rowLo, rowHi, op};
    return true;
  }
  Walk w;
  int64_t first = 0;
  if (!walkFor(x1, y1, x2, y2, w, first)) return false;
  out = {static_cast<int32_t>(w.at), static_cast<int32_t>(w.count), static_cast<int32_t>(w.r),
         static_cast<int32_t>(w.twoMinor), static_cast<int32_t>(w.twoMajor), static_cast<int32_t>(w.majorStep),
         static_cast<int32_t>(w.minorStep), rowLo, rowHi, op};
  return true;
}

// Binds the batch to the target's present size. It has to be repeated after a resize, because
// entries of clipped lines hold pixel indexes that depend on the width.
void RasterCanvas::LineBatch::reset(const RasterCanvas& target) {
  target_ = &target;
  shift_ = bandShiftFor(target.width_, target.height_);
  const size_t bands = static_cast<size_t>((int64_t{target.height_} + (int64_t{1} << shift_) - 1) >> shift_);
  // Clearing the vectors one by one keeps their memory for the next round of lines.
  for (auto& band : bands_) band.clear();
  bands_.resize(bands);
  count_ = 0;
}

// Reads the canvas but writes only to the batch. A line is kept when both ends pass nearRaster and
// some pixel of it shows; otherwise the batch and its count stay as they were.
void RasterCanvas::LineBatch::add(int x1, int y1, int x2, int y2, PixelOp op) {
  QueuedLine q;
  if (target_ == nullptr || !target_->nearRaster(x1, y1, x2, y2) || !target_->queuedLineFor(x1, y1, x2, y2, op, q)) {
    return;
  }
  const size_t lo = static_cast<uint32_t>(q.rowLo) >> shift_, hi = static_cast<uint32_t>(q.rowHi) >> shift_;
  for (size_t b = lo; b <= hi && b < bands_.size(); ++b) bands_[b].push_back(q);
  ++count_;
}

void RasterCanvas::drawBatches(std::span<LineBatch> batches) {
  // Lines queued on the canvas itself were drawn earlier, so they go below the batches.
  flushLines();
  if (bands_.empty()) setUpBands();
  size_t lines = 0;
  for (const LineBatch& b : batches) {
    // Batches must have been reset for this canvas with the same band layout. One that does not
    // match ends the call before any batch is drawn or emptied.
    if (b.target_ != this || b.shift_ != bandShift_ || b.bands_.size() != bands_.size()) return;
    lines += b.count_;
  }
  inBandRuns(lines, [this, batches](size_t lo, size_t hi) {
    const int64_t bandRows = int64_t{1} << bandShift_;
    for (size_t band = lo; band < hi; ++band) {
      const int64_t top = static_cast<int64_t>(band) << bandShift_;
      const int64_t bottom = std::min<int64_t>(top + bandRows, height_);
      // Within a band the batches are written in span order and each batch in the order of its add
      // calls, so the result does not depend on how many threads share the bands.
      for (LineBatch& b : batches) {
        for (const QueuedLine& q : b.bands_[band]) writeLine(q, top, bottom);
        b.bands_[band].clear();
      }
    }
  });
  for (LineBatch& b : batches) b.count_ = 0;
}

// Ends this close to the raster keep every quantity of the walk in 32 bits.
bool RasterCanvas::nearRaster(int64_t x1, int64_t y1, int64_t x2, int64_t y2) const {
  // Up to one maximum side beyond the raster's largest extent in each direction. queuedLineFor and
  // the 64-bit branch of walkFor depend on this bound.
  const auto near = [](int64_t v) { return v >= -kMaxSide && v <= 2 * kMaxSide; };
  return near(x1) && near(y1) && near(x2) && near(y2);
}

// The steps of the line that fall inside the raster, as a walk over it, and the number of the first of them.
bool RasterCanvas::walkFor(int64_t x1, int64_t y1, int64_t x2, int64_t y2, Walk& w, int64_t& firstStep) const {
  firstStep = 0;
  if (x1 >= 0 && x1 < width_ && x2 >= 0 && x2 < width_ && y1 >= 0 && y1 < height_ && y2 >= 0 && y2 < height_) {
    w = insideWalk(x1, y1, x2, y2);
    return w.count > 0;
  }
  if (width_ == 0 || height_ == 0) return false;
  const int64_t dx = x2 - x1, dy = y2 - y1;
  const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  // Ties go to x, the same choice as in insideWalk, so a diagonal gets the same treatment whether
  // or not it is clipped.
  const bool xMajor = adx >= ady;
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const LineAxes g{xMajor ? x1 : y1, xMajor ? y1 : x1, xMajor ? adx : ady, xMajor ? ady : adx,
                   xMajor ? sx : sy, xMajor ? sy : sx, xMajor ? width_ : height_, xMajor ? height_ : width_};
  if (g.major == 0) return false;
  // Steps run to major - 1 because the end pixel is excluded.
  int64_t lo = 0, hi = g.major - 1, j0 = 0, r0 = 0;
  // Ends near the raster keep every product in 64 bits.
  if (nearRaster(x1, y1, x2, y2)) {
    if (!clipSteps<int64_t>(g, lo, hi)) return false;
    // Restarts the line at step lo as if the earlier steps had been walked: the quotient is the
    // minor offset and the remainder the error term. With major 10, minor 4 and lo 3, num is 34,
    // giving offset 1 and error 14.
    const int64_t num = 2 * lo * g.minor + g.major;
    j0 = num / (2 * g.major);
    r0 = num % (2 * g.major);
  } else {
    if (!clipSteps<i128>(g, lo, hi)) return false;
    const i128 num = 2 * static_cast<i128>(lo) * g.minor + g.major;
    j0 = static_cast<int64_t>(num / (2 * static_cast<i128>(g.major)));
    r0 = static_cast<int64_t>(num % (2 * static_cast<i128>(g.major)));
  }
  const int64_t m = g.m1 + g.sm * lo, n = g.n1 + g.sn * j0;
  const int64_t x = xMajor ? m : n, y = xMajor ? n : m;
  const int64_t rowStep = static_cast<int64_t>(sy) * width_;
  w = Walk{y * width_ + x, hi - lo + 1, r0, 2 * g.minor, 2 * g.major, xMajor ? sx : rowStep, xMajor ? rowStep : sx};
  firstStep = lo;
  return true;
}

void RasterCanvas::setDeferLines(bool on) {
  // Otherwise lines queued so far would stay out of the raster until some later call flushed them.
  if (!on) flushLines();
  deferLines_ = on;
}

// Each band holds the lines that reach its rows, in the order they were drawn, so a pixel gets the
// operations of every line over it in that order. A line that reaches several bands is walked in each,
// plotting only the steps inside the band's rows.
void RasterCanvas::queueLine(const QueuedLine& q) {
  // Bands are laid out on first use, since dropQueuedLines removes them whenever the size changes.
  if (bands_.empty()) setUpBands();
  const size_t lo = static_cast<uint32_t>(q.rowLo) >> bandShift_, hi = static_cast<uint32_t>(q.rowHi) >> bandShift_;
  for (size_t b = lo; b <= hi && b < bands_.size(); ++b) bands_[b].push_back(q);
  if (++queued_ >= kQueueLimit) flushLines();
}

// Bands of a power of two of rows, so that a row's band is a shift away.
// Bands as tall as fit kBandBytes, but enough of them for the threads to share a small raster (a preview).
int RasterCanvas::bandShiftFor(int width, int height) {
  // Starts at 8 rows and doubles while both limits hold. At 1920 x 1080 it reaches shift 6: 64
  // rows take 491520 bytes, and 128 would exceed kBandBytes. The raster then has 17 bands, the
  // last one short.
  int shift = 3;
  while (shift < 15 && (int64_t{4} << (shift + 1)) * std::max(width, 1) <= kBandBytes &&
         (int64_t{height} >> (shift + 1)) >= kMinBands) {
    ++shift;
  }
  return shift;
}

void RasterCanvas::setUpBands() {
  bandShift_ = bandShiftFor(width_, height_);
  bands_.resize(static_cast<size_t>((int64_t{height_} + (int64_t{1} << bandShift_) - 1) >> bandShift_));
}

void RasterCanvas::dropQueuedLines() {
  for (auto& band : bands_) band.clear();
  // Removing the bands themselves, not just their lines, makes the next use lay them out again for
  // the size then in force.
  bands_.clear();
  queued_ = 0;
}

// Bands touch disjoint rows, so runs of them are written by several threads when there are many lines.
template <class F>
void RasterCanvas::inBandRuns(size_t lines, F write) const {
  const size_t bands = bands_.size();
  const size_t threads = bandThreads(lines, bands);
  if (threads <= 1) {
    write(0, bands);
    return;
  }
  std::vector<std::thread> workers;
  workers.reserve(threads - 1);
  // Rounded up so that the runs cover each band. 17 bands on 4 threads give runs of 5, 5, 5 and 2;
  // for other counts the last runs can be empty and are skipped.
  const size_t per = (bands + threads - 1) / threads;
  for (size_t t = 1; t < threads; ++t) {
    const size_t lo = std::min(bands, t * per), hi = std::min(bands, lo + per);
    if (lo >= hi) continue;
    try {
      // write is captured by reference, which holds because the workers are joined before this
      // function returns.
      workers.emplace_back([&write, lo, hi] { write(lo, hi); });
    } catch (const std::system_error&) {
      write(lo, hi);  // no thread to be had: this one writes the run
    }
  }
  // The calling thread takes the first run itself, which is why only threads - 1 workers are
  // started.
  write(0, std::min(bands, per));
  for (std::thread& w : workers) w.join();
}

// Const because reading a pixel has to bring the raster up to date as well.
void RasterCanvas::flushLines() const {
  if (queued_ == 0) return;
  inBandRuns(queued_, [this](size_t lo, size_t hi) { writeBands(lo, hi); });
  queued_ = 0;
}

// Writes and empties bands lo..hi-1.
void RasterCanvas::writeBands(size_t lo, size_t hi) const {
  const int64_t bandRows = int64_t{1} << bandShift_;
  for (size_t b = lo; b < hi; ++b) {
    const int64_t top = static_cast<int64_t>(b) << bandShift_, bottom = std::min<int64_t>(top + bandRows, height_);
    for (const QueuedLine& q : bands_[b]) writeLine(q, top, bottom);
    bands_[b].clear();
  }
}

// The steps of one queued line that fall in rows top..bottom-1.
void RasterCanvas::writeLine(const QueuedLine& q, int64_t top, int64_t bottom) const {
  uint32_t* pixels = pixels_.data();
  // A zero twoMajor means the fields hold the end points x1, y1, x2, y2 stored by queuedLineFor.
  const Walk w = q.twoMajor == 0 ? insideWalk(q.at, q.count, q.r, q.twoMinor)
                                 : Walk{q.at, q.count, q.r, q.twoMinor, q.twoMajor, q.majorStep, q.minorStep};
  // A line wholly inside the band skips the per-pixel range test. The others are cut to the band's
  // rows, since a neighbouring band may be written by another thread at the same time.
  if (q.rowLo >= top && q.rowHi < bottom) {
    if (q.op.andMask == 0) {
      walk(pixels, w, CopyPlot{q.op.xorMask});
    } else {
      walk(pixels, w, OpPlot{q.op});
    }
  } else if (q.op.andMask == 0) {
    walkWithin(pixels, w, top * width_, bottom * width_, CopyPlot{q.op.xorMask});
  } else {
    walkWithin(pixels, w, top * width_, bottom * width_, OpPlot{q.op});
  }
}

// The walk of a line whose ends both lie in the raster.
RasterCanvas::Walk RasterCanvas::insideWalk(int64_t x1, int64_t y1, int64_t x2, int64_t y2) const {
  // The error term starts at major, which is the numerator of j(i) at step 0 and rounds the minor
  // offset to the nearest pixel. Equal ends give a walk with a count of 0.
  const int64_t dx = x2 - x1, dy = y2 - y1;
  const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const int64_t sx = dx < 0 ? -1 : 1, rowStep = dy < 0 ? -int64_t{width_} : width_;
  if (adx >= ady) return Walk{y1 * width_ + x1, adx, adx, 2 * ady, 2 * adx, sx, rowStep};
  return Walk{y1 * width_ + x1, ady, ady, 2 * adx, 2 * ady, rowStep, sx};
}

void RasterCanvas::plotWalk(const Walk& w, int64_t patternStep) {
  if (pen_.style != PenStyle::Solid) {
    const StylePattern& pattern = kPatterns[static_cast<int>(pen_.style)];
    walk(pixels_.data(), w, StyledPlot{penOp_, pattern, static_cast<int>(patternStep % pattern.length)});
  } else if (pen_.mode == RasterOp::CopyPen) {
    walk(pixels_.data(), w, CopyPlot{penOp_.xorMask});
  } else {
    walk(pixels_.data(), w, OpPlot{penOp_});
  }
}

// Fills a band with round ends: each row takes the union of two end discs and the straight body as
// a single span. Each pixel is therefore touched once per segment, which matters for modes such as
// XorPen, where a second touch would undo the first.
void RasterCanvas::wideSegment(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  flushLines();
  // Equal ends must leave here, because the direction below divides by the length.
  if ((x1 == x2 && y1 == y2) || width_ == 0 || height_ == 0) return;
  const double r = penWidth_ / 2.0;
  // Pixels are sampled at whole coordinates, so an even width needs its centre between two of
  // them. Width 2 at y = 5 is centred on 4.5 and covers rows 4 and 5; width 3 is centred on 5 and
  // covers 4..6.
  const double shift = penWidth_ % 2 == 0 ? 0.5 : 0.0;
  const double ax = x1 - shift, ay = y1 - shift, bx = x2 - shift, by = y2 - shift;
  if (std::max(ax, bx) + r < 0 || std::min(ax, bx) - r > width_) return;
  const double len = std::hypot(bx - ax, by - ay);
  const double ux = (bx - ax) / len, uy = (by - ay) / len;
  const double top = std::max(std::ceil(std::min(ay, by) - r), 0.0);
  const double bottom = std::min(std::floor(std::max(ay, by) + r), height_ - 1.0);
  for (int64_t y = static_cast<int64_t>(top); y <= static_cast<int64_t>(bottom); ++y) {
    const double yc = static_cast<double>(y);
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    discRow(ax, ay, r, yc, lo, hi);
    discRow(bx, by, r, yc, lo, hi);
    // The body in coordinates relative to a: 0 <= along <= len, |across| <= r.
    double xl = -std::numeric_limits<double>::infinity(), xr = -xl;
    // The first call limits the distance along the segment, the second the distance across it.
    // Both narrow the same x range, and what is left is the body's part of this row.
    if (band(ux, (yc - ay) * uy, 0, len, xl, xr) && band(-uy, (yc - ay) * ux, -r, r, xl, xr)) {
      lo = std::min(lo, ax + xl);
      hi = std::max(hi, ax + xr);
    }
    if (lo > hi) continue;
    // Clamped before the conversion to integers; span then trims the range to the raster.
    const double first = std::clamp(std::ceil(lo), -1.0, static_cast<double>(width_));
    const double last = std::clamp(std::floor(hi), -1.0, static_cast<double>(width_));
    span(y, static_cast<int64_t>(first), static_cast<int64_t>(last) + 1, penOp_);
  }
}

// Columns are half-open, x2 excluded, and empty or reversed ranges draw nothing. The shape fills
// pass through here, so they may hand over rows and columns outside the raster.
void RasterCanvas::span(int64_t y, int64_t x1, int64_t x2, PixelOp op) {
  if (y < 0 || y >= height_) return;
  x1 = std::max<int64_t>(x1, 0);
  x2 = std::min<int64_t>(x2, width_);
  if (x1 >= x2) return;
  uint32_t* row = pixels_.data() + y * width_;
  if (op.andMask == 0) {
    std::fill(row + x1, row + x2, op.xorMask);
    return;
  }
  for (int64_t x = x1; x < x2; ++x) row[x] = (row[x] & op.andMask) ^ op.xorMask;
}

void RasterCanvas::fillBox(const Box& box, PixelOp op) {
  // Rows are trimmed before the loop, so a huge box costs no more than its visible rows.
  const int64_t top = std::max<int64_t>(box.top, 0), bottom = std::min<int64_t>(box.bottom, height_);
  for (int64_t y = top; y < bottom; ++y) span(y, box.left, box.right, op);
}

// Fills outer without inner, touching each pixel once so that the mode is not applied twice at the
// corners. An empty inner box gives a solid fill.
void RasterCanvas::ringBox(const Box& outer, const Box& inner, PixelOp op) {
  const int64_t top = std::max<int64_t>(outer.top, 0), bottom = std::min<int64_t>(outer.bottom, height_);
  const bool hollow = !isEmpty(inner);
  for (int64_t y = top; y < bottom; ++y) {
    if (hollow && y >= inner.top && y < inner.bottom) {
      span(y, outer.left, inner.left, op);
      span(y, inner.right, outer.right, op);
    } else {
      span(y, outer.left, outer.right, op);
    }
  }
}

void RasterCanvas::rectangle(int x1, int y1, int x2, int y2) {
  flushLines();
  const Box box = normalized(x1, y1, x2, y2);
  if (isEmpty(box)) return;
  const bool brushDraws = brush_.style == BrushStyle::Solid;
  // Without a pen the brush takes the whole box, including the part an outline would have covered.
  if (!penDraws()) {
    if (brushDraws) fillBox(box, brushOp_);
    return;
  }
  const int64_t w = penWidth_;
  // The outline lies within the box, so the brush fills only what the pen leaves free.
  const Box inner{box.left + w, box.top + w, box.right - w, box.bottom - w};
  if (brushDraws && !isEmpty(inner)) fillBox(inner, brushOp_);
  const bool styled = w == 1 && pen_.style != PenStyle::Solid;
  // A styled outline needs at least two pixels each way to form a loop; thinner boxes get a plain
  // ring in the pen's op.
  if (!styled || box.right - box.left < 2 || box.bottom - box.top < 2) {
    ringBox(box, inner, penOp_);
    return;
  }
  // A closed loop of end-excluding lines touches every outline pixel once, with the pattern running round.
  const int64_t savedPattern = patternPos_;
  patternPos_ = 0;
  // The box is half-open, so the last column and row are one less. A 10 x 5 box gives segments of
  // 9, 4, 9 and 4 pixels, 26 in all, exactly its outline.
  const int64_t r = box.right - 1, b = box.bottom - 1;
  thinSegment(box.left, box.top, r, box.top);
  thinSegment(r, box.top, r, b);
  thinSegment(r, b, box.left, b);
  thinSegment(box.left, b, box.left, box.top);
  patternPos_ = savedPattern;
}

// The inner ellipse has both half axes shortened by inset. With ring set, the area between the two
// is drawn; otherwise just the inner one. Sizes are converted to double before subtracting.
void RasterCanvas::ellipseRows(const Box& box, int64_t inset, bool ring, PixelOp op) {
  const double cx = (static_cast<double>(box.left) + static_cast<double>(box.right)) / 2;
  const double cy = (static_cast<double>(box.top) + static_cast<double>(box.bottom)) / 2;
  const double a = (static_cast<double>(box.right) - static_cast<double>(box.left)) / 2;
  const double b = (static_cast<double>(box.bottom) - static_cast<double>(box.top)) / 2;
  const int64_t top = std::max<int64_t>(box.top, 0), bottom = std::min<int64_t>(box.bottom, height_);
  for (int64_t y = top; y < bottom; ++y) {
    const RowSpan in = ellipseSpan(cx, cy, a - inset, b - inset, y, width_);
    if (!ring) {
      span(y, in.left, in.right, op);
      continue;
    }
    const RowSpan out = ellipseSpan(cx, cy, a, b, y, width_);
    // Near the top and bottom the row misses the inner ellipse, so the ring covers the whole outer
    // span.
    if (in.left >= in.right) {
      span(y, out.left, out.right, op);
    } else {
      span(y, out.left, in.left, op);
      span(y, in.right, out.right, op);
    }
  }
}

void RasterCanvas::ellipse(int x1, int y1, int x2, int y2) {
  flushLines();
  const Box box = normalized(x1, y1, x2, y2);
  if (isEmpty(box)) return;
  const bool brushDraws = brush_.style == BrushStyle::Solid;
  if (!penDraws()) {
    if (brushDraws) ellipseRows(box, 0, false, brushOp_);
    return;
  }
  // Fill and ring use the same inset and so the same inner spans: they meet without a gap, and no
  // pixel receives both ops.
  if (brushDraws) ellipseRows(box, penWidth_, false, brushOp_);
  ellipseRows(box, penWidth_, true, penOp_);
}

// The modulo joins the last point back to the first. Each width-1 segment leaves out its end
// pixel, which the next one draws, so corners are not plotted twice.
void RasterCanvas::closedOutline(std::span<const PixelPoint> points) {
  const int64_t savedPattern = patternPos_;
  patternPos_ = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const PixelPoint a = points[i], b = points[(i + 1) % points.size()];
    segment(a.x, a.y, b.x, b.y);
  }
  patternPos_ = savedPattern;
}

// Even-odd filling by rows. It needs at least one point and at most kMaxPolygonPoints, which
// polygon ensures, since an edge adds at most one crossing per row to the fixed array.
void RasterCanvas::fillPolygon(std::span<const PixelPoint> points) {
  int64_t minY = points[0].y, maxY = points[0].y;
  for (const PixelPoint& p : points) {
    minY = std::min<int64_t>(minY, p.y);
    maxY = std::max<int64_t>(maxY, p.y);
  }
  std::array<int64_t, kMaxPolygonPoints> xs;
  const int64_t top = std::max<int64_t>(minY, 0), bottom = std::min<int64_t>(maxY, height_);
  for (int64_t y = top; y < bottom; ++y) {
    size_t count = 0;
    for (size_t i = 0; i < points.size(); ++i) {
      PixelPoint a = points[i], b = points[(i + 1) % points.size()];
      if (a.y == b.y) continue;
      if (a.y > b.y) std::swap(a, b);
      if (y < a.y || y >= b.y) continue;  // each edge owns its rows half-open, so vertices count once
      const i128 num = static_cast<i128>(y - a.y) * (static_cast<int64_t>(b.x) - a.x);
      // Rounding up gives the first pixel at or right of the crossing. An edge from (0, 0) to (5,
      // 2) crosses row 1 at 2.5 and yields 3. Used for both ends of a half-open span, this lets
      // two polygons sharing an edge meet without overlap.
      xs[count++] = a.x + static_cast<int64_t>(ceilDiv<i128>(num, static_cast<i128>(b.y) - a.y));
    }
    std::sort(xs.begin(), xs.begin() + count);
    // A closed outline crosses each row an even number of times, so sorted crossings pair up as
    // entry and exit.
    for (size_t i = 0; i + 1 < count; i += 2) span(y, xs[i], xs[i + 1], brushOp_);
  }
}

void RasterCanvas::polygon(std::span<const PixelPoint> points) {
  flushLines();
  // Points beyond the limit are dropped, and the shape closes from the last one kept.
  if (points.size() > static_cast<size_t>(kMaxPolygonPoints)) points = points.first(kMaxPolygonPoints);
  if (points.empty()) return;
  // The fill comes first because the outline is drawn over its border pixels, combining with them
  // when the mode reads the destination.
  if (brush_.style == BrushStyle::Solid && points.size() >= 3) fillPolygon(points);
  if (penDraws()) closedOutline(points);
}

// Stores the colour directly, without the pen's mode. Positions outside the raster are ignored.
void RasterCanvas::setPixel(int x, int y, PlatformColour colour) {
  flushLines();
  if (x < 0 || x >= width_ || y < 0 || y >= height_) return;
  pixels_[static_cast<size_t>(y) * width_ + x] = rgbFromPlatform(colour);
}

PlatformColour RasterCanvas::pixel(int x, int y) const {
  flushLines();
  if (x < 0 || x >= width_ || y < 0 || y >= height_) return 0;
  return platformFromRgb(pixels_[static_cast<size_t>(y) * width_ + x]);
}

void RasterCanvas::draw(int x, int y, const PixelImage& image) {
  // Widened before adding, so an image placed near the int limit does not overflow.
  copyImage({x, y, static_cast<int64_t>(x) + image.width, static_cast<int64_t>(y) + image.height}, image,
            {0, 0, image.width, image.height});
}

void RasterCanvas::stretchDraw(const PixelRect& dest, const PixelImage& image) {
  // Ordering the corners means a reversed destination gives the same picture, not a mirrored one.
  copyImage(normalized(dest.left, dest.top, dest.right, dest.bottom), image, {0, 0, image.width, image.height});
}

void RasterCanvas::copyRect(const PixelRect& dest, const PixelImage& source, const PixelRect& sourceRect) {
  copyImage(normalized(dest.left, dest.top, dest.right, dest.bottom), source,
            normalized(sourceRect.left, sourceRect.top, sourceRect.right, sourceRect.bottom));
}

// Destination pixel x samples source column from.left + floor((2 (x - dest.left) + 1) sw / (2 dw)), the
// source pixel under its centre; rows likewise. Samples outside the source leave the destination unchanged.
void RasterCanvas::copyImage(const Box& dest, const PixelImage& source, const Box& from) {
  flushLines();
  if (!validImage(source) || isEmpty(dest) || isEmpty(from)) return;
  const int64_t left = std::max<int64_t>(dest.left, 0), right = std::min<int64_t>(dest.right, width_);
  const int64_t top = std::max<int64_t>(dest.top, 0), bottom = std::min<int64_t>(dest.bottom, height_);
  if (left >= right || top >= bottom) return;
  const i128 dw = dest.right - dest.left, dh = dest.bottom - dest.top;
  const i128 sw = from.right - from.left, sh = from.bottom - from.top;
  // Columns map the same way in each row, so the divisions are done once; -1 marks a column
  // outside the source.
  columnMap_.resize(static_cast<size_t>(right - left));
  for (int64_t x = left; x < right; ++x) {
    // Stretching 2 columns to 4 gives (2x + 1) * 2 / 8, that is 0, 0, 1, 1. The clipped x is never
    // left of dest.left, so the numerator is positive and truncation equals floor.
    const int64_t sx = from.left + static_cast<int64_t>((2 * static_cast<i128>(x - dest.left) + 1) * sw / (2 * dw));
    columnMap_[static_cast<size_t>(x - left)] = sx >= 0 && sx < source.width ? sx : -1;
  }
  const uint32_t* src = source.pixels;
  // The last row counts just its width, because the source need not have memory for the rest of
  // that stride.
  const size_t extent = static_cast<size_t>(source.height - 1) * source.stride + source.width;
  const auto begin = reinterpret_cast<uintptr_t>(src), end = begin + extent * sizeof(uint32_t);
  const auto own = reinterpret_cast<uintptr_t>(pixels_.data()), ownEnd = own + pixels_.size() * sizeof(uint32_t);
  // Addresses are compared as integers, since ordering pointers into unrelated arrays is not
  // defined. Without the snapshot, rows already written could be read again as source.
  if (begin < ownEnd && own < end) {  // copying within this raster: read from a snapshot
    scratch_.assign(src, src + extent);
    src = scratch_.data();
  }
  for (int64_t y = top; y < bottom; ++y) {
    const int64_t sy = from.top + static_cast<int64_t>((2 * static_cast<i128>(y - dest.top) + 1) * sh / (2 * dh));
    if (sy < 0 || sy >= source.height) continue;
    const uint32_t* srcRow = src + sy * source.stride;
    uint32_t* row = pixels_.data() + y * width_;
    for (int64_t x = left; x < right; ++x) {
      const int64_t sx = columnMap_[static_cast<size_t>(x - left)];
      // Clears the top byte of source pixels, so the raster keeps nothing but colour bits.
      if (sx >= 0) row[x] = srcRow[sx] & kColourBits;
    }
  }
}

}  // namespace vk
