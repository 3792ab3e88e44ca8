// The display statements: draw (direct drawing on the drawing area's canvas, in pixels), cursor (the mouse
// pointer and the drawing cursor), layer (layer visibility) and info (disk, drawing, layer and heap figures).
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "session/pointer_preview.h"
#include "session/session.h"
#include "script/vm/interp.h"
#include "drawing/store_ops.h"
#include "formats/bmp.h"
#include "render/line.h"
#include "render/view.h"
#include "script/statements/statements.h"
#include "support/geometry.h"
#include "support/files.h"
#include "support/numbers.h"
#include "support/paths.h"

namespace vk {

namespace {

// The colour-order setting (1: red and blue exchanged on the way to the canvas). A device setting, so it
// lies outside the block of settings saved with a drawing.
constexpr int kMaxHatchPoints = 31;

constexpr int kMatrixFirstCode = 32;
constexpr int kMatrixCodes = 224;
constexpr int kMatrixColumns = 6;
constexpr int kMatrixRows = 7;

PlatformColour drawColour(const Session& s, int32_t c) {
  return colourInOrder(static_cast<uint32_t>(c), s.sv.i(Int::ColourOrder));
}

// ---- draw: pen, brush, background mode -----------------------------------------------------------------

// Pen modes 0..15 in the order of the window toolkit's pen modes.
constexpr RasterOp kPenModes[16] = {
    RasterOp::Black,       RasterOp::White,       RasterOp::Nop,         RasterOp::Not,
    RasterOp::CopyPen,     RasterOp::NotCopyPen,  RasterOp::MergePenNot, RasterOp::MaskPenNot,
    RasterOp::MergeNotPen, RasterOp::MaskNotPen,  RasterOp::MergePen,    RasterOp::NotMergePen,
    RasterOp::MaskPen,     RasterOp::NotMaskPen,  RasterOp::XorPen,      RasterOp::NotXorPen,
};

// draw pen c w [s [m]]: styles 0..5 are the canvas styles in order; 6 (the outline kept inside the figure)
// is solid, since the canvas always keeps outlines inside.
void drawPen(Session& s, Args& a) {
  Canvas& c = *s.render.context.canvas;
  Pen p = c.pen();
  p.colour = drawColour(s, a.integer(2));
  p.width = a.integer(3);
  const int32_t style = a.has(4) ? a.integer(4) : -1;
  if (style >= 0 && style <= 6) p.style = style == 6 ? PenStyle::Solid : static_cast<PenStyle>(style);
  const int32_t mode = a.has(5) ? a.integer(5) : -1;
  if (mode >= 0 && mode <= 15) p.mode = kPenModes[mode];
  c.setPen(p);
}

// draw brush c [s]: 0 solid, 1 clear; the six hatched styles 2..7 fill solid (the canvas has no hatched
// brushes).
void drawBrush(Session& s, Args& a) {
  Canvas& c = *s.render.context.canvas;
  Brush b = c.brush();
  b.colour = drawColour(s, a.integer(2));
  const int32_t style = a.has(3) ? a.integer(3) : -1;
  if (style >= 0 && style <= 7) b.style = style == 1 ? BrushStyle::Clear : BrushStyle::Solid;
  c.setBrush(b);
}

// draw fnt c size name bits esc q: each argument given is applied; a quality other than 0, 1, 2 or 4 is
// ignored.
void drawFont(Session& s, Args& a) {
  ScriptCanvasState& st = s.render.script;
  if (a.has(2)) st.fontColour = drawColour(s, a.integer(2));
  if (a.has(3)) st.fontSize = a.integer(3);
  if (a.has(4)) st.fontName = a.text(4);
  if (a.has(5)) st.fontStyle = a.integer(5) & 0x0F;
  if (a.has(6)) st.escapement = a.integer(6);
  const int32_t q = a.has(7) ? a.integer(7) : -1;
  if (q == 0 || q == 1 || q == 2 || q == 4) st.quality = q;
  st.rotatedFontPending = true;
}

void drawSet(Session& s, Args& a) { s.render.script.transparent = a.integer(2) != 0; }

// ---- draw: figures -----------------------------------------------------------------------------------

void drawEllipse(Session& s, Args& a) {
  s.render.context.canvas->ellipse(a.integer(2), a.integer(3), a.integer(4), a.integer(5));
}

void drawRectangleForm(Session& s, Args& a) {
  s.render.context.canvas->rectangle(a.integer(2), a.integer(3), a.integer(4), a.integer(5));
}

void drawPline(Session& s, Args& a) {
  for (int k = 2; a.has(k + 3); k += 2) {
    drawPixelLine(s.renderer(), a.integer(k), a.integer(k + 1), a.integer(k + 2), a.integer(k + 3));
  }
}

void drawHatch(Session& s, Args& a) {
  std::array<PixelPoint, kMaxHatchPoints> points;
  size_t n = 0;
  for (int k = 2; a.has(k + 1) && n < points.size(); k += 2) points[n++] = {a.integer(k), a.integer(k + 1)};
  if (n > 0) s.render.context.canvas->polygon(std::span<const PixelPoint>(points.data(), n));
}

// ---- draw: text in the platform font -----------------------------------------------------------------

// The font of draw fnt; the rotated form carries the stored escapement and quality.
platform::FontSpec scriptFont(const ScriptCanvasState& st, bool rotated) {
  platform::FontSpec f;
  f.name = st.fontName;
  f.size = st.fontSize;
  f.style = st.fontStyle;
  if (rotated) {
    f.escapement = st.escapement;
    f.quality = st.quality;
  }
  return f;
}

// Far enough outside any canvas, and far enough from the int limits for the text's own arithmetic.
int clampedPixel(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -(int64_t{1} << 30), int64_t{1} << 30)); }

// draw text size w h text...
void drawTextSize(Session& s, Args& a) {
  int w = 0, h = 0;
  s.toolkit.measureText(scriptFont(s.render.script, false), a.joined(5), w, h);
  a.setNum(3, w);
  a.setNum(4, h);
}

// draw text x y align text...: bits 0-1 of align anchor horizontally (0 and 3 left, 1 centre, 2 right),
// bits 2-3 vertically (0 and 1 bottom, 2 middle, 3 top); the anchor offset turns with the escapement.
void drawTextAt(Session& s, Args& a) {
  ScriptCanvasState& st = s.render.script;
  const std::string text = a.joined(5);
  int w = 0, h = 0;
  s.toolkit.measureText(scriptFont(st, false), text, w, h);
  const bool rotated = st.rotatedFontPending && (st.escapement != 0 || st.quality != 0);
  const int32_t align = a.integer(4);
  const int horizontal = align & 3, vertical = (align >> 2) & 3;
  const double dx = horizontal == 1 ? w / 2.0 : horizontal == 2 ? w : 0.0;
  const double dy = vertical == 2 ? h / 2.0 : vertical == 3 ? 0.0 : h;
  const double angle = st.escapement * kPi / 1800;
  const int x = clampedPixel(int64_t{a.integer(2)} - roundPixel(dx * std::cos(angle) + dy * std::sin(angle)));
  const int y = clampedPixel(int64_t{a.integer(3)} + roundPixel(dx * std::sin(angle) - dy * std::cos(angle)));
  Canvas& c = *s.render.context.canvas;
  const Brush brush = c.brush();
  const bool opaque = !st.transparent && brush.style == BrushStyle::Solid;
  s.toolkit.drawText(c, x, y, scriptFont(st, rotated), text, st.fontColour, opaque, brush.colour);
  if (rotated) st.rotatedFontPending = false;
}

void drawTextForm(Session& s, Args& a) {
  if (a.word(2) == "size") return drawTextSize(s, a);
  drawTextAt(s, a);
}

// ---- draw: dot-matrix text ---------------------------------------------------------------------------

// The display's built-in character set, used while no program has filled the table: codes 32..126, five
// columns of seven dots (bit 0 the top row) and a blank column after each.
constexpr uint8_t kBuiltInMatrix[95][5] = {
    {0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x5F, 0x00, 0x00}, {0x00, 0x07, 0x00, 0x07, 0x00},  //  !"
    {0x14, 0x7F, 0x14, 0x7F, 0x14}, {0x24, 0x2A, 0x7F, 0x2A, 0x12}, {0x23, 0x13, 0x08, 0x64, 0x62},  // #$%
    {0x36, 0x49, 0x55, 0x22, 0x50}, {0x00, 0x05, 0x03, 0x00, 0x00}, {0x00, 0x1C, 0x22, 0x41, 0x00},  // &'(
    {0x00, 0x41, 0x22, 0x1C, 0x00}, {0x14, 0x08, 0x3E, 0x08, 0x14}, {0x08, 0x08, 0x3E, 0x08, 0x08},  // )*+
    {0x00, 0x50, 0x30, 0x00, 0x00}, {0x08, 0x08, 0x08, 0x08, 0x08}, {0x00, 0x60, 0x60, 0x00, 0x00},  // ,-.
    {0x20, 0x10, 0x08, 0x04, 0x02}, {0x3E, 0x51, 0x49, 0x45, 0x3E}, {0x00, 0x42, 0x7F, 0x40, 0x00},  // /01
    {0x42, 0x61, 0x51, 0x49, 0x46}, {0x21, 0x41, 0x45, 0x4B, 0x31}, {0x18, 0x14, 0x12, 0x7F, 0x10},  // 234
    {0x27, 0x45, 0x45, 0x45, 0x39}, {0x3C, 0x4A, 0x49, 0x49, 0x30}, {0x01, 0x71, 0x09, 0x05, 0x03},  // 567
    {0x36, 0x49, 0x49, 0x49, 0x36}, {0x06, 0x49, 0x49, 0x29, 0x1E}, {0x00, 0x36, 0x36, 0x00, 0x00},  // 89:
    {0x00, 0x56, 0x36, 0x00, 0x00}, {0x08, 0x14, 0x22, 0x41, 0x00}, {0x14, 0x14, 0x14, 0x14, 0x14},  // ;<=
    {0x00, 0x41, 0x22, 0x14, 0x08}, {0x02, 0x01, 0x51, 0x09, 0x06}, {0x32, 0x49, 0x79, 0x41, 0x3E},  // >?@
    {0x7E, 0x11, 0x11, 0x11, 0x7E}, {0x7F, 0x49, 0x49, 0x49, 0x36}, {0x3E, 0x41, 0x41, 0x41, 0x22},  // ABC
    {0x7F, 0x41, 0x41, 0x22, 0x1C}, {0x7F, 0x49, 0x49, 0x49, 0x41}, {0x7F, 0x09, 0x09, 0x09, 0x01},  // DEF
    {0x3E, 0x41, 0x49, 0x49, 0x7A}, {0x7F, 0x08, 0x08, 0x08, 0x7F}, {0x00, 0x41, 0x7F, 0x41, 0x00},  // GHI
    {0x20, 0x40, 0x41, 0x3F, 0x01}, {0x7F, 0x08, 0x14, 0x22, 0x41}, {0x7F, 0x40, 0x40, 0x40, 0x40},  // JKL
    {0x7F, 0x02, 0x0C, 0x02, 0x7F}, {0x7F, 0x04, 0x08, 0x10, 0x7F}, {0x3E, 0x41, 0x41, 0x41, 0x3E},  // MNO
    {0x7F, 0x09, 0x09, 0x09, 0x06}, {0x3E, 0x41, 0x51, 0x21, 0x5E}, {0x7F, 0x09, 0x19, 0x29, 0x46},  // PQR
    {0x46, 0x49, 0x49, 0x49, 0x31}, {0x01, 0x01, 0x7F, 0x01, 0x01}, {0x3F, 0x40, 0x40, 0x40, 0x3F},  // STU
    {0x1F, 0x20, 0x40, 0x20, 0x1F}, {0x3F, 0x40, 0x38, 0x40, 0x3F}, {0x63, 0x14, 0x08, 0x14, 0x63},  // VWX
    {0x07, 0x08, 0x70, 0x08, 0x07}, {0x61, 0x51, 0x49, 0x45, 0x43}, {0x00, 0x7F, 0x41, 0x41, 0x00},  // YZ[
    {0x02, 0x04, 0x08, 0x10, 0x20}, {0x00, 0x41, 0x41, 0x7F, 0x00}, {0x04, 0x02, 0x01, 0x02, 0x04},  // \]^
    {0x40, 0x40, 0x40, 0x40, 0x40}, {0x00, 0x01, 0x02, 0x04, 0x00}, {0x20, 0x54, 0x54, 0x54, 0x78},  // _`a
    {0x7F, 0x48, 0x44, 0x44, 0x38}, {0x38, 0x44, 0x44, 0x44, 0x20}, {0x38, 0x44, 0x44, 0x48, 0x7F},  // bcd
    {0x38, 0x54, 0x54, 0x54, 0x18}, {0x08, 0x7E, 0x09, 0x01, 0x02}, {0x0C, 0x52, 0x52, 0x52, 0x3E},  // efg
    {0x7F, 0x08, 0x04, 0x04, 0x78}, {0x00, 0x44, 0x7D, 0x40, 0x00}, {0x20, 0x40, 0x44, 0x3D, 0x00},  // hij
    {0x7F, 0x10, 0x28, 0x44, 0x00}, {0x00, 0x41, 0x7F, 0x40, 0x00}, {0x7C, 0x04, 0x18, 0x04, 0x78},  // klm
    {0x7C, 0x08, 0x04, 0x04, 0x78}, {0x38, 0x44, 0x44, 0x44, 0x38}, {0x7C, 0x14, 0x14, 0x14, 0x08},  // nop
    {0x08, 0x14, 0x14, 0x18, 0x7C}, {0x7C, 0x08, 0x04, 0x04, 0x08}, {0x48, 0x54, 0x54, 0x54, 0x20},  // qrs
    {0x04, 0x3F, 0x44, 0x40, 0x20}, {0x3C, 0x40, 0x40, 0x20, 0x7C}, {0x1C, 0x20, 0x40, 0x20, 0x1C},  // tuv
    {0x3C, 0x40, 0x30, 0x40, 0x3C}, {0x44, 0x28, 0x10, 0x28, 0x44}, {0x0C, 0x50, 0x50, 0x50, 0x3C},  // wxy
    {0x44, 0x64, 0x54, 0x4C, 0x44}, {0x00, 0x08, 0x36, 0x41, 0x00}, {0x00, 0x00, 0x7F, 0x00, 0x00},  // z{|
    {0x00, 0x41, 0x36, 0x08, 0x00}, {0x08, 0x04, 0x08, 0x10, 0x08},                                  // }~
};

// Column j (0..5) of character code c: from the table once a program has filled it, else built in.
uint8_t matrixColumn(const ScriptCanvasState& st, uint8_t c, int j) {
  if (c < kMatrixFirstCode) return 0;
  const int k = c - kMatrixFirstCode;
  if (st.matrixLoaded) return st.matrix[static_cast<size_t>(k * kMatrixColumns + j)];
  if (k >= 95 || j >= 5) return 0;
  return kBuiltInMatrix[k][j];
}

// draw matrix c b1 .. b6: codes outside 32..255 are ignored.
void setMatrixCharacter(Session& s, Args& a) {
  const int32_t c = a.integer(2);
  if (c < kMatrixFirstCode || c >= kMatrixFirstCode + kMatrixCodes) return;
  ScriptCanvasState& st = s.render.script;
  for (int j = 0; j < kMatrixColumns; ++j) {
    st.matrix[static_cast<size_t>((c - kMatrixFirstCode) * kMatrixColumns + j)] =
        static_cast<uint8_t>(a.integer(3 + j));
  }
  st.matrixLoaded = true;
}

// A dot-matrix display inside a rectangle: square dots of a tenth of its height with a pixel of gap, seven
// rows centred vertically, as many whole columns as fit centred horizontally.
struct MatrixDisplay {
  int left = 0, top = 0, right = 0, bottom = 0;
  int dot = 0, columns = 0, x0 = 0, y0 = 0;
  PlatformColour lit = 0, unlit = 0, background = 0;
  std::vector<uint8_t> text;  // one byte per column, 6 per character

  bool hasDots() const { return dot >= 3 && columns > 0; }
  // The column of text shown in display column j when the text's first column stands at display column p.
  uint8_t shown(int j, int p) const {
    const int k = j - p;
    return k >= 0 && k < static_cast<int>(text.size()) ? text[static_cast<size_t>(k)] : 0;
  }
};

MatrixDisplay matrixDisplay(Session& s, Args& a) {
  MatrixDisplay m;
  m.left = std::min(a.integer(2), a.integer(4));
  m.right = std::max(a.integer(2), a.integer(4));
  m.top = std::min(a.integer(3), a.integer(5));
  m.bottom = std::max(a.integer(3), a.integer(5));
  m.lit = drawColour(s, a.integer(6));
  m.unlit = drawColour(s, a.integer(7));
  m.background = drawColour(s, a.integer(8));
  const int64_t width = int64_t{m.right} - m.left, height = int64_t{m.bottom} - m.top;
  m.dot = static_cast<int>(height / 10);
  if (m.dot <= 0) return m;
  m.columns = static_cast<int>(std::min<int64_t>(width / m.dot, RasterCanvas::kMaxSide));
  m.x0 = static_cast<int>(m.left + (width - int64_t{m.columns} * m.dot) / 2);
  m.y0 = static_cast<int>(m.top + (height - int64_t{kMatrixRows} * m.dot) / 2);
  for (unsigned char c : a.joined(11)) {
    for (int j = 0; j < kMatrixColumns; ++j) m.text.push_back(matrixColumn(s.render.script, c, j));
  }
  return m;
}

// Fills boxes in solid colours whatever the pen's mode, and gives the canvas its pen and brush back.
class BoxFiller {
 public:
  explicit BoxFiller(Canvas& c) : c_(c), pen_(c.pen()), brush_(c.brush()) {
    c.setPen({0, 1, PenStyle::Clear, RasterOp::CopyPen});
  }
  ~BoxFiller() {
    c_.setPen(pen_);
    c_.setBrush(brush_);
  }
  BoxFiller(const BoxFiller&) = delete;
  BoxFiller& operator=(const BoxFiller&) = delete;

  void fill(int x1, int y1, int x2, int y2, PlatformColour colour) {
    c_.setBrush({colour, BrushStyle::Solid});
    c_.rectangle(x1, y1, x2, y2);
  }

 private:
  Canvas& c_;
  Pen pen_;
  Brush brush_;
};

// A pixel coordinate of a dot, clamped just outside the canvas: a dot beyond it draws nothing either way.
int dotEdge(int64_t v, int size) { return static_cast<int>(std::clamp<int64_t>(v, -1, int64_t{size} + 1)); }

// Only the dots that can reach the canvas are drawn, so that a display far larger than it costs no more.
void drawMatrixFrame(Canvas& c, const MatrixDisplay& m, int p) {
  BoxFiller box(c);
  const int64_t dot = m.dot, side = m.dot - 1;
  const int64_t first = std::max<int64_t>(0, (int64_t{0} - m.x0) / dot - 1);
  const int64_t last = std::min<int64_t>(m.columns, (int64_t{c.width()} - m.x0) / dot + 1);
  for (int64_t j = first; j < last; ++j) {
    const uint8_t bits = m.shown(static_cast<int>(j), p);
    const int64_t x = m.x0 + j * dot;
    for (int r = 0; r < kMatrixRows; ++r) {
      const int64_t y = m.y0 + r * dot;
      box.fill(dotEdge(x, c.width()), dotEdge(y, c.height()), dotEdge(x + side, c.width()),
               dotEdge(y + side, c.height()), (bits >> r) & 1 ? m.lit : m.unlit);
    }
  }
}

// Lets events through for ms milliseconds; false when the run is to stop.
bool matrixPause(Session& s, int ms) {
  const int64_t until = s.system.millisecondsSinceStart() + ms;
  for (;;) {
    if (s.shell.ended || (s.run.stopRequest && s.sv.on(Sw::BreakAllowed))) return false;
    const int64_t left = until - s.system.millisecondsSinceStart();
    if (left <= 0) return true;
    s.toolkit.waitForEvents(static_cast<int>(std::min<int64_t>(left, 10)));
  }
}

// draw matrix x1 y1 x2 y2 lit unlit background ms set text...: the text scrolls in from the right, one
// column per step with a pause of ms after each, until its first column reaches the left edge or, for a
// text wider than the display, its last column reaches the right edge. Without a pause only the last step
// is drawn.
void drawMatrixText(Session& s, Args& a) {
  const MatrixDisplay m = matrixDisplay(s, a);
  BoxFiller(*s.render.context.canvas).fill(m.left, m.top, m.right, m.bottom, m.background);
  if (!m.hasDots()) return;
  const int textColumns = static_cast<int>(m.text.size());
  const int last = textColumns <= m.columns ? 0 : m.columns - textColumns;
  const int ms = a.integer(9);
  if (ms <= 0) return drawMatrixFrame(*s.render.context.canvas, m, last);
  for (int p = m.columns - 1; p >= last; --p) {
    drawMatrixFrame(*s.render.context.canvas, m, p);
    if (!matrixPause(s, ms)) return;
  }
}

void drawMatrix(Session& s, Args& a) {
  if (a.word(10) == "set") return drawMatrixText(s, a);
  setMatrixCharacter(s, a);
}

// ---- draw: blink -------------------------------------------------------------------------------------

// draw blink a b c d e f: the timer runs at f div 2 ms while e >= 0 and f >= 2.
void drawBlink(Session& s, Args& a) {
  std::array<int32_t, 6>& b = s.render.script.blink;
  for (size_t i = 0; i < b.size(); ++i) b[i] = a.integer(2 + static_cast<int>(i));
  const bool runs = b[4] >= 0 && b[5] >= 2;
  s.toolkit.setTimer(platform::EventLoop::Timer::Blink, runs ? b[5] / 2 : 0);
}

// ---- draw: flash and animation -----------------------------------------------------------------------

// draw flash x1 y1 x2 y2 n ms: the rectangle flashes n times, inverted and restored on alternate ticks
// of ms milliseconds; n or ms below 1 ends a flash in progress.
void drawFlash(Session& s, Args& a) {
  startFlash(s, {a.integer(2), a.integer(3), a.integer(4), a.integer(5)}, a.integer(6), a.integer(7));
}

RasterImage readImage(Session& s, const Args& a, int k) {
  std::string bytes;
  if (!readWholeFile(hostPath(resolvePath(s.shell.home, "", a.text(k))), bytes)) return {};
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  return decodeBmp24({data, bytes.size()}).value_or(RasterImage{});
}

// draw anim x y n ms first second: the two BMP pictures (names of arguments 6 and 7) drawn in turn at
// (x, y), one every ms milliseconds, n times in all; n or ms below 1, or a picture that cannot be read,
// stops an animation in progress.
void drawAnimation(Session& s, Args& a) {
  if (a.integer(4) < 1 || a.integer(5) < 1) return stopAnimation(s);
  startAnimation(s, a.integer(2), a.integer(3), a.integer(4), a.integer(5), readImage(s, a, 6), readImage(s, a, 7));
}

struct DrawForm {
  std::string_view word;
  StatementFn fn;
};

constexpr DrawForm kDrawForms[] = {
    {"anim", drawAnimation},
    {"blink", drawBlink},
    {"brush", drawBrush},
    {"ellipse", drawEllipse},
    {"flash", drawFlash},
    {"fnt", drawFont},
    {"hatch", drawHatch},
    {"matrix", drawMatrix},
    {"pen", drawPen},
    {"pline", drawPline},
    {"rectangle", drawRectangleForm},
    {"set", drawSet},
    {"text", drawTextForm},
};

// A form word that names none of the forms draws nothing.
void drawStatement(Session& s, Args& a) {
  const std::string_view w = a.word(1);
  for (const DrawForm& f : kDrawForms) {
    if (f.word == w) return f.fn(s, a);
  }
}

// ---- cursor ------------------------------------------------------------------------------------------

void cursorStatement(Session& s, Args& a) {
  const std::string_view w = a.word(1);
  if (w == "get") {
    const platform::ScreenPoint p = s.toolkit.cursorPosition();
    a.setNum(2, p.x);
    a.setNum(3, p.y);
  } else if (w == "set") {
    s.toolkit.setCursorPosition(a.integer(2), a.integer(3));
  } else if (w == "off" || w == "on") {
    setDrawingCursorVisible(s, w == "on");
    const std::string_view after = a.word(2);
    if (after == "off" || after == "on") s.toolkit.setDrawingCursorShownAfterRun(after == "on");
  }
}

// ---- layer -------------------------------------------------------------------------------------------

// layer off|on p q ...: layer numbers outside 0..255 are ignored. The drawing is not redrawn; the panels
// that show the layer table hear of the change.
void layerStatement(Session& s, Args& a) {
  const std::string_view w = a.word(1);
  if (w != "off" && w != "on") return;
  for (int k = 2; a.has(k); ++k) {
    const int32_t layer = a.integer(k);
    if (layer < 0 || layer > 255) continue;
    const Int n = layerCell(layer);
    const uint32_t word = w == "off" ? layerWord(s.sv, layer) | kLayerOff : layerWord(s.sv, layer) & ~kLayerOff;
    s.sv.setI(n, static_cast<int32_t>(word));
    if (s.sv.onChanged) s.sv.onChanged(number(n));
  }
}

// ---- info --------------------------------------------------------------------------------------------

// The process's virtual size and resident size in bytes, from /proc/self/statm; false when unreadable.
bool processPages(double& virtualBytes, double& residentBytes) {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return false;
  unsigned long size = 0, resident = 0;
  const bool ok = std::fscanf(f, "%lu %lu", &size, &resident) == 2;
  std::fclose(f);
  const double page = static_cast<double>(sysconf(_SC_PAGESIZE));
  virtualBytes = static_cast<double>(size) * page;
  residentBytes = static_cast<double>(resident) * page;
  return ok;
}

// The ten heap figures, in bytes:
//   916 address space: the process's virtual size     921 free in small blocks (the fast bins)
//   917 uncommitted: virtual size minus resident        922 free in large blocks: 920 minus 921
//   918 committed: the resident size                    923 unused: free space at the heap's top that
//   919 allocated: in use by the allocator's callers        could go back to the system
//   920 free: held by the allocator, not in use         924 overhead: the allocator's own bookkeeping
//                                                       925 error bits: 1 the process's sizes could not
//                                                           be read, 2 the allocator gives no figures
//                                                           (919 to 924 are then 0)
void infoMemory(Session& s) {
  const struct mallinfo2 m = mallinfo2();
  double virtualBytes = 0, residentBytes = 0;
  const bool ok = processPages(virtualBytes, residentBytes);
  const double allocated = static_cast<double>(m.uordblks + m.hblkhd);
  const double freeBytes = static_cast<double>(m.fordblks);
  const double held = static_cast<double>(m.arena + m.hblkhd);
  const double figures[10] = {
      virtualBytes,
      std::max(0.0, virtualBytes - residentBytes),
      residentBytes,
      allocated,
      freeBytes,
      static_cast<double>(m.fsmblks),
      std::max(0.0, freeBytes - static_cast<double>(m.fsmblks)),
      static_cast<double>(m.keepcost),
      std::max(0.0, held - allocated - freeBytes),
      (ok ? 0.0 : 1.0) + (held > 0 ? 0.0 : 2.0),
  };
  for (int i = 0; i < 10; ++i) s.sv.setR(Real::HeapStatus + i, figures[i]);
}

// info dsk d free size: -1 into both when the drive number is not 0..26 or its file system cannot be read.
void infoDisk(Session& s, Args& a) {
  double freeBytes = 0, totalBytes = 0;
  if (!s.system.diskSpace(a.integer(2), freeBytes, totalBytes)) freeBytes = totalBytes = -1;
  a.setNum(3, freeBytes);
  a.setNum(4, totalBytes);
}

void infoStatement(Session& s, Args& a) {
  const std::string_view w = a.word(1);
  if (w == "dsk") return infoDisk(s, a);
  if (w == "gdb") return drawingStatistics(s.drawing, s.sv);
  if (w == "layer") return layerStatistics(s.drawing, s.sv);
  if (w == "mem") return infoMemory(s);
}

constexpr StatementEntry kDisplayStatements[] = {
    {"cursor", cursorStatement},
    {"draw", drawStatement},
    {"info", infoStatement},
    {"layer", layerStatement},
};

}  // namespace

std::span<const StatementEntry> displayStatements() { return kDisplayStatements; }

}  // namespace vk
