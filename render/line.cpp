#include "render/line.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

#include "render/renderer.h"
#include "render/view.h"
#include "state/sysvars.h"

namespace vk {

namespace {

constexpr uint32_t kSystemColourBit = 0x80000000u;
constexpr uint32_t kButtonFaceIndex = 0x0F;
constexpr PlatformColour kButtonFace = 0xF0F0F0;
constexpr PlatformColour kSystemGrey = 0xC0C0C0;

// Dash and gap lengths in pixels at width 1 for line types 2..5; 0 ends a pattern.
constexpr int kDashTable[4][8] = {
    {10, 8},
    {2, 4},
    {10, 4, 2, 4},
    {10, 4, 2, 4, 2, 4},
};

// Below this length a dashed segment is walked dash by dash; longer ones skip whole periods that lie off
// the canvas, so that a wild pair of pixel coordinates cannot keep the loop busy for billions of steps.
constexpr double kLongWalk = 1e6;

// ---- Clipping and mapping ---------------------------------------------------------------------------

// roundPixel without the library call of the hot path: adding and subtracting 1.5 * 2^52 rounds to the
// nearest integer, halves to even, for any |v| below 2^51; NaN and values beyond the clamp take roundPixel.
inline int quickRound(double v) {
  constexpr double kShift = 6755399441055744.0;
  if (!(v >= -1073741823.0 && v <= 1073741823.0)) [[unlikely]] return roundPixel(v);
  return static_cast<int>((v + kShift) - kShift);
}

inline int mapX(const ClipWindow& w, double x) { return quickRound((x - w.xmin) / w.scaleX); }
inline int mapY(const ClipWindow& w, double y) { return quickRound(w.top - y / w.scaleY); }

inline bool inside(const ClipWindow& w, double x, double y) {
  return x >= w.xmin && x <= w.xmax && y >= w.ymin && y <= w.ymax;
}

// An end outside the window goes to the edge it lies beyond; an end within the range maps normally.
int edgeColumn(const ClipWindow& w, double x) { return x < w.xmin ? 0 : x > w.xmax ? w.w1 : mapX(w, x); }
int edgeRow(const ClipWindow& w, double y) { return y < w.ymin ? w.h1 : y > w.ymax ? 0 : mapY(w, y); }

// The two points where the line through the segment crosses the window border: the right edge first, then
// the left, then the top and bottom rows. False when the line misses the window (touching a corner misses).
bool borderPoints(const ClipWindow& w, double x1, double y1, double m, PixelPoint (&b)[2]) {
  const double yL = y1 + (w.xmin - x1) * m;
  const double yR = y1 + (w.xmax - x1) * m;
  if (m > 0 ? (yL >= w.ymax || yR <= w.ymin) : (yL <= w.ymin || yR >= w.ymax)) return false;
  int n = 0;
  if (yR >= w.ymin && yR <= w.ymax) b[n++] = {w.w1, mapY(w, yR)};
  if (yL >= w.ymin && yL <= w.ymax) b[n++] = {0, mapY(w, yL)};
  if (n == 2) return true;
  const double xT = x1 + (w.ymax - y1) / m;
  const double xB = x1 + (w.ymin - y1) / m;
  const PixelPoint topPoint{mapX(w, xT), 0};
  const PixelPoint bottomPoint{mapX(w, xB), w.h1};
  if (n == 0) {
    b[0] = topPoint;
    b[1] = bottomPoint;
  } else {
    b[1] = xT >= w.xmin && xT <= w.xmax && b[0].y != 0 ? topPoint : bottomPoint;
  }
  return true;
}

bool clipSloped(const ClipWindow& w, double x1, double y1, double x2, double y2, double m, bool in1, bool in2,
                PixelSegment& out) {
  PixelPoint b[2];
  if (!borderPoints(w, x1, y1, m, b)) return false;
  if (!in1 && !in2) {
    out = {b[0].x, b[0].y, b[1].x, b[1].y};
    return true;
  }
  // Put the border points in the order of travel from end 1 to end 2 (pixel rows grow downwards); the
  // inside end then keeps the one on the far side, towards the outside end.
  const bool forward = std::fabs(m) > 1 ? (y2 > y1) == (b[0].y > b[1].y) : (x2 > x1) == (b[0].x < b[1].x);
  if (!forward) std::swap(b[0], b[1]);
  if (in1) {
    out = {mapX(w, x1), mapY(w, y1), b[1].x, b[1].y};
  } else {
    out = {b[0].x, b[0].y, mapX(w, x2), mapY(w, y2)};
  }
  return true;
}

// Every case but both ends inside.
bool clipPartial(const ClipWindow& w, double x1, double y1, double x2, double y2, PixelSegment& out) {
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return false;
  if ((x1 < w.xmin && x2 < w.xmin) || (x1 > w.xmax && x2 > w.xmax) || (y1 < w.ymin && y2 < w.ymin) ||
      (y1 > w.ymax && y2 > w.ymax))
    return false;
  const double m = (y2 - y1) / (x2 - x1);
  if (x1 == x2 || !std::isfinite(m)) {
    const int px = mapX(w, x1);
    out = {px, edgeRow(w, y1), px, edgeRow(w, y2)};
    return true;
  }
  if (std::fabs(m) < 1e-12) {
    const int py = mapY(w, y1);
    out = {edgeColumn(w, x1), py, edgeColumn(w, x2), py};
    return true;
  }
  return clipSloped(w, x1, y1, x2, y2, m, inside(w, x1, y1), inside(w, x2, y2), out);
}

ClipWindow printerWindow(const DeviceWindow& d) {
  return {d.xmin, d.ymin, d.xmax, d.ymax, d.scaleX, d.scaleY, d.top, d.width, d.height};
}

// One pixel further from `from`, saturating at the int range.
int awayFrom(int v, int from) {
  if (v >= from) return v < INT_MAX ? v + 1 : v;
  return v > INT_MIN ? v - 1 : v;
}

// A pixel coordinate moved by a page offset, saturating at the int range.
int shifted(int v, int by) {
  return static_cast<int>(std::clamp<int64_t>(int64_t(v) + by, INT_MIN, INT_MAX));
}

// ---- Output -----------------------------------------------------------------------------------------

bool printing(const RenderContext& c) { return c.modes.deviceOutput && c.modes.printer; }

// Line types 2..5 in the platform's pen styles (dash, dot, dash-dot, dash-dot-dot), 6 in the clear pen.
void styledLine(Canvas& c, const PixelSegment& g, int lineType) {
  Pen pen = c.pen();
  pen.style = static_cast<PenStyle>(lineType - 1);
  c.setPen(pen);
  c.line(g.x1, g.y1, g.x2, g.y2);
  pen.style = PenStyle::Solid;
  c.setPen(pen);
}

void dashed(RenderState& r, const RenderContext& c, const SysVars& sv, int px1, int py1, int px2, int py2);

void patternedLine(RenderState& r, const RenderContext& c, const SysVars& sv, const PixelSegment& g,
                   int lineType) {
  if (sv.i(Int::DashMode) == 0) {
    styledLine(*c.canvas, g, lineType);
  } else {
    dashed(r, c, sv, g.x1, g.y1, g.x2, g.y2);
  }
}

// The platform line leaves out its last pixel; moving the end one pixel further along the major direction
// (both directions for slopes between 1/2 and 2) brings it back in.
inline void extendEnd(PixelSegment& g) {
  const int64_t dx = int64_t(g.x2) - g.x1, dy = int64_t(g.y2) - g.y1;
  if (dy == 0) {
    g.x2 = awayFrom(g.x2, g.x1);
    return;
  }
  if (dx == 0) {
    g.y2 = awayFrom(g.y2, g.y1);
    return;
  }
  const int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
  if (2 * ay > ax) g.y2 = awayFrom(g.y2, g.y1);  // r > 1/2
  if (ay < 2 * ax) g.x2 = awayFrom(g.x2, g.x1);  // r < 2
}

// The tail of every screen and printer stroke: the end pixel, then the line type.
inline void strokeMapped(RenderState& r, const RenderContext& c, const SysVars& sv, PixelSegment g) {
  if (r.stroke.extendEndPixel) extendEnd(g);
  const int type = r.stroke.lineType;
  // 1 and 7 are solid; anything else outside 2..6 has no pattern and is drawn solid too.
  if (type < 2 || type > 6) [[likely]] {
    if (c.canvas == c.area) {
      c.area->RasterCanvas::line(g.x1, g.y1, g.x2, g.y2);  // the usual target, called directly
    } else {
      c.canvas->line(g.x1, g.y1, g.x2, g.y2);
    }
  } else {
    patternedLine(r, c, sv, g, type);
  }
}

// The printer page: the device window's clip and map, shifted by the page offset.
void printerStroke(RenderState& r, const RenderContext& c, const SysVars& sv, double x1, double y1, double x2,
                   double y2) {
  PixelSegment g;
  if (!clipAndMap(printerWindow(r.device), x1, y1, x2, y2, g)) return;
  g = {shifted(g.x1, r.device.offsetX), shifted(g.y1, r.device.offsetY), shifted(g.x2, r.device.offsetX),
       shifted(g.y2, r.device.offsetY)};
  strokeMapped(r, c, sv, g);
}

inline void screenStroke(RenderState& r, const RenderContext& c, const SysVars& sv, double x1, double y1, double x2,
                         double y2) {
  const ClipWindow w = screenWindow(c.view);
  PixelSegment g;
  if (inside(w, x1, y1) && inside(w, x2, y2)) [[likely]] {
    g = {mapX(w, x1), mapY(w, y1), mapX(w, x2), mapY(w, y2)};
  } else if (!clipPartial(w, x1, y1, x2, y2, g)) {
    return;
  }
  strokeMapped(r, c, sv, g);
}

// ---- Dashes -----------------------------------------------------------------------------------------

void startPattern(RenderState& r, const RenderContext& c, const SysVars& sv) {
  DashState& d = r.dash;
  d.restart = false;
  d.index = 0;
  d.remaining = 0;
  const int mode = sv.i(Int::DashMode);
  int width = r.stroke.width;
  if (printing(c)) width = std::max(std::abs(std::clamp(mode, -255, 255)), width);
  d.lastIndex = buildDashElements(r.stroke.lineType, width, mode, d.elements) - 1;
}

// The length of one whole pattern; not positive when there is none.
double patternPeriod(const DashState& d) {
  if (d.lastIndex < 0 || d.lastIndex > 7) return 0;
  double sum = 0;
  for (int i = 0; i <= d.lastIndex; ++i) sum += d.elements[static_cast<size_t>(i)];
  return std::isfinite(sum) ? sum : 0;
}

void advance(DashState& d) { d.index = d.index >= d.lastIndex ? 0 : d.index + 1; }

// The part of a pixel segment that can reach the canvas, as distances from its start (Liang-Barsky against
// the canvas grown by the pen's reach); an empty part gives {-1, -1}.
struct Reach {
  double from, to;
};
Reach canvasReach(const Canvas& c, double x1, double y1, double dx, double dy, double length) {
  const double margin = std::max(c.pen().width, 1) + 2.0;
  double u0 = 0, u1 = 1;
  const auto edge = [&](double p, double q) {  // keeps u with p * u <= q
    if (p == 0) return q >= 0;
    const double u = q / p;
    if (p < 0) u0 = std::max(u0, u);
    else u1 = std::min(u1, u);
    return u0 <= u1;
  };
  const bool hit = edge(-dx, x1 + margin) && edge(dx, c.width() - 1 + margin - x1) && edge(-dy, y1 + margin) &&
                   edge(dy, c.height() - 1 + margin - y1);
  return hit ? Reach{u0 * length, u1 * length} : Reach{-1, -1};
}

// Walks one segment through the dash pattern from the state's element and remaining length.
class DashWalk {
 public:
  DashWalk(RenderState& r, const RenderContext& c, int px1, int py1, int px2, int py2, double length)
      : c_(*c.canvas), d_(r.dash), x1_(px1), y1_(py1), dx_(double(px2) - px1),
        dy_(double(py2) - py1), length_(length) {}

  void run(double period) {
    double pos = 0;
    if (d_.remaining > 0) {
      if (length_ < d_.remaining) {
        dash(0, length_);
        d_.remaining -= length_;
        return;
      }
      pos = d_.remaining;
      dash(0, pos);
      d_.remaining = 0;
      advance(d_);
    }
    const Reach reach = length_ > kLongWalk ? canvasReach(c_, x1_, y1_, dx_, dy_, length_)
                                            : Reach{-std::numeric_limits<double>::infinity(),
                                                    std::numeric_limits<double>::infinity()};
    for (;;) {
      if (pos > reach.to || pos + period < reach.from)
        pos += std::floor(((pos > reach.to ? length_ : reach.from) - pos) / period) * period;
      const double e = d_.elements[static_cast<size_t>(d_.index)];
      if (e > length_ - pos) break;
      dash(pos, pos + e);
      pos += e;
      advance(d_);
    }
    if (length_ - pos > 0) {
      dash(pos, length_);
      d_.remaining = d_.elements[static_cast<size_t>(d_.index)] - (length_ - pos);
    }
  }

 private:
  PixelPoint at(double t) const {
    const double f = t / length_;
    return {roundPixel(x1_ + dx_ * f), roundPixel(y1_ + dy_ * f)};
  }
  // Even elements are dashes, odd ones gaps.
  void dash(double from, double to) {
    if (d_.index % 2 != 0) return;
    const PixelPoint a = at(from), b = at(to);
    c_.line(a.x, a.y, b.x, b.y);
  }

  Canvas& c_;
  DashState& d_;
  double x1_, y1_, dx_, dy_, length_;
};

void dashed(RenderState& r, const RenderContext& c, const SysVars& sv, int px1, int py1, int px2, int py2) {
  const double dx = double(px2) - px1, dy = double(py2) - py1;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (length == 0) return;
  DashState& d = r.dash;
  if (d.restart) startPattern(r, c, sv);
  const double period = patternPeriod(d);
  if (!(period > 0)) return;  // no pattern: the invisible line type
  if (d.index < 0 || d.index > d.lastIndex) d.index = 0;
  DashWalk(r, c, px1, py1, px2, py2, length).run(period);
}

}  // namespace

// ---- Colours ----------------------------------------------------------------------------------------

PlatformColour resolveColour(uint32_t value) {
  if ((value & kSystemColourBit) == 0) return value & 0xFFFFFFu;
  return (value & 0xFFu) == kButtonFaceIndex ? kButtonFace : kSystemGrey;
}

PlatformColour paletteColour(const SysVars& sv, int n) {
  return resolveColour(static_cast<uint32_t>(sv.i(Int::Background + (n & 0xFF))));
}

int penForColour(const Renderer& s) {
  const int n = s.render.stroke.colour & 0xFF;
  int k = n;
  if (n > 15) {
    const int32_t value = s.sv.i(Int::Background + n);
    k = 16;
    for (int j = 1; j <= 15; ++j) {
      if (s.sv.i(Int::Background + j) == value) {
        k = j;
        break;
      }
    }
  }
  return s.sv.i(Int::PenTableFirst + k);
}

// ---- Clip and map -----------------------------------------------------------------------------------

ClipWindow screenWindow(const DerivedView& v) {
  return {v.originX, v.originY, v.xmax, v.ymax, v.scale, v.scale, v.top, v.w1, v.h1};
}

bool clipAndMap(const ClipWindow& w, double x1, double y1, double x2, double y2, PixelSegment& out) {
  if (inside(w, x1, y1) && inside(w, x2, y2)) [[likely]] {
    out = {mapX(w, x1), mapY(w, y1), mapX(w, x2), mapY(w, y2)};
    return true;
  }
  return clipPartial(w, x1, y1, x2, y2, out);
}

void extendEndPixel(PixelSegment& g) { extendEnd(g); }

int buildDashElements(int lineType, int width, int dashMode, std::array<double, 8>& out) {
  out.fill(0);
  if (lineType < 2 || lineType > 5) return 0;
  const int* table = kDashTable[lineType - 2];
  const double w = width;
  const double grown = dashMode < 0 && width > 1 ? std::pow(w, 0.70710678) : 0;
  int n = 0;
  for (; n < 8 && table[n] != 0; ++n) {
    const bool gap = n % 2 != 0;
    double e = table[n];
    if (width > 1 && (gap || e > 2)) {
      if (dashMode > 0) e *= w;
      if (dashMode < 0) e = std::nearbyint(e * grown);
    }
    if (dashMode < 0 && gap && e < 2 * w) e = 2 * w;
    out[static_cast<size_t>(n)] = e;
  }
  return n;
}

// ---- The primitive ----------------------------------------------------------------------------------

void drawLine(Renderer& s, double x1, double y1, double x2, double y2) {
  RenderState& r = s.render;
  const RenderContext& c = s.context;
  StrokeSink* const sink = c.sink;
  // The session's screen, the usual sink, is called without the indirection; it and the device sink draw
  // for the pass's context.
  if (sink == &r.screenSink) [[likely]] {
    screenStroke(r, c, s.sv, x1, y1, x2, y2);
    return;
  }
  if (sink == &r.deviceSink) {
    r.deviceSink.draw(c, x1, y1, x2, y2);
    return;
  }
  sink->stroke(x1, y1, x2, y2, r.stroke);
}

// ---- The sinks --------------------------------------------------------------------------------------

void ScreenSink::stroke(double x1, double y1, double x2, double y2, const StrokeState&) {
  draw(r_.context, x1, y1, x2, y2);
}

void ScreenSink::draw(const RenderContext& c, double x1, double y1, double x2, double y2) {
  screenStroke(r_, c, sv_, x1, y1, x2, y2);
}

void ExtentsSink::stroke(double x1, double y1, double x2, double y2, const StrokeState&) {
  box_.add(x1, y1);
  box_.add(x2, y2);
}

void DeviceSink::stroke(double x1, double y1, double x2, double y2, const StrokeState&) {
  draw(r_.context, x1, y1, x2, y2);
}

void DeviceSink::draw(const RenderContext& c, double x1, double y1, double x2, double y2) {
  if (c.modes.printer) {
    printerStroke(r_, c, sv_, x1, y1, x2, y2);
    return;
  }
  // HPGL output: not built yet; plotting writes its pen, line type and PD commands here.
}

RenderState::RenderState(const SysVars& sv) : screenSink(*this, sv), deviceSink(*this, sv) {
  context.area = &screen;
  context.canvas = &screen;
  context.sink = &screenSink;
}

void useOutputOfModes(RenderState& r, RenderContext& c) {
  const DrawModes& m = c.modes;
  c.sink = !m.deviceOutput ? static_cast<StrokeSink*>(&r.screenSink)
                   : m.extentsOnly ? static_cast<StrokeSink*>(&r.extentsSink)
                                   : &r.deviceSink;
}

void restartDash(Renderer& s) { s.render.dash.restart = true; }

void drawPixelLine(Renderer& s, int px1, int py1, int px2, int py2) { s.context.canvas->line(px1, py1, px2, py2); }

void drawDashed(Renderer& s, int px1, int py1, int px2, int py2) {
  dashed(s.render, s.context, s.sv, px1, py1, px2, py2);
}

void drawRectangle(Renderer& s, double x1, double y1, double x2, double y2) {
  drawLine(s, x1, y1, x2, y1);
  drawLine(s, x1, y1, x1, y2);
  drawLine(s, x2, y1, x2, y2);
  drawLine(s, x1, y2, x2, y2);
}

}  // namespace vk
