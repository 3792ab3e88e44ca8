#include "render/text.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "drawing/create.h"
#include "render/entity_draw.h"
#include "render/line.h"
#include "render/render_state.h"
#include "render/renderer.h"
#include "state/sysvars.h"
#include "support/geometry.h"

namespace vk {

namespace {

constexpr int kHatchedFillPattern = 1;
constexpr int kSolidFillPattern = 30;
constexpr size_t kMaxDrawnText = 127;
constexpr size_t kPolygonPoints = 256;
// The box of a text is 256 grid units high, whatever the font's own grid.
constexpr double kBoxGridHeight = 256;
// Below this height in pixels a filled font shows its outlines on the screen.
constexpr double kMinFilledPixels = 8;
// A text under one pixel high and narrower than this in pixels is just a dot.
constexpr double kMaxDotPixels = 2.5;

const Font* usableFont(Renderer& s, int n) {
  if (!loadFont(s, n)) return nullptr;
  return &*s.render.fonts.fonts[static_cast<size_t>(n)];
}

// The codes as drawn: cut to the text buffer, every code the font lacks replaced by a space.
std::string drawnCodes(const Font& font, std::string_view text) {
  std::string codes(text.substr(0, std::min(text.size(), kMaxDrawnText)));
  for (char& c : codes)
    if (!font.has(static_cast<unsigned char>(c))) c = ' ';
  return codes;
}

double totalAdvance(const Font& font, std::string_view codes) {
  int sum = 0;
  for (char c : codes) sum += font.advanceOf(static_cast<unsigned char>(c));
  return sum;
}

// The drop from the insertion point to the font's baseline for a vertical alignment.
double verticalOffset(const Font& font, int vAlign, double sy) {
  switch (vAlign) {
    case 2: return ((font.b0 + font.b1) / 2) * sy;
    case 3: return font.b1 * sy;
    default: return font.b0 * sy;
  }
}

// The text placed in the world: the aligned origin, the baseline vector over the whole advance and the
// grid scales.
struct Placement {
  Point2 origin;
  double dx = 0, dy = 0;
  double sx = 1, sy = 1;
  double total = 0;
};

// The outcome of the screen-only shortcuts.
enum class Shortcut { None, Done, AsLine };

Shortcut screenShortcut(Renderer& s, bool showMarker, size_t length, const TextParams& p) {
  const double pixel = s.context.view.scale;
  if (std::fabs(p.height) < pixel) {
    if (static_cast<double>(length) * std::fabs(p.width) / pixel < kMaxDotPixels) {
      drawMarker(s, '.', p.x, p.y);
      return Shortcut::Done;
    }
    return Shortcut::AsLine;
  }
  if (showMarker) drawMarker(s, 'T', p.x, p.y);
  return Shortcut::None;
}

bool outsideView(const DerivedView& v, const Point2 (&corners)[4]) {
  double xmin = corners[0].x, xmax = xmin, ymin = corners[0].y, ymax = ymin;
  for (const Point2& c : corners) {
    xmin = std::min(xmin, c.x);
    xmax = std::max(xmax, c.x);
    ymin = std::min(ymin, c.y);
    ymax = std::max(ymax, c.y);
  }
  return xmax < v.originX || xmin > v.xmax || ymax < v.originY || ymin > v.ymax;
}

void line(Renderer& s, Point2 a, Point2 b) { drawLine(s, a.x, a.y, b.x, b.y); }

// True when the glyphs are not drawn: the text lies outside the view (screen only), or it is drawn as its
// box, whose two long sides alone count for the extents.
bool drawBoxInstead(Renderer& s, const Placement& pl) {
  const Point2 o = pl.origin;
  const Point2 e{o.x + pl.dx, o.y + pl.dy};
  const double k = pl.sy * kBoxGridHeight / pl.total;
  const Point2 d{o.x - pl.dy * k, o.y + pl.dx * k};
  const Point2 c{d.x + pl.dx, d.y + pl.dy};
  const DrawModes& m = s.context.modes;
  if (!m.deviceOutput && outsideView(s.context.view, {o, e, c, d})) return true;
  if (!m.extentsOnly && s.sv.on(Sw::DrawTexts)) return false;
  restartDash(s);
  line(s, o, e);
  line(s, d, c);
  if (!m.extentsOnly) {
    line(s, e, c);
    line(s, d, o);
  }
  return true;
}

// Turns the points of the glyphs into output: strokes through the line primitive, or closed polygons
// that become entities (explode) or fills.
class GlyphWriter {
 public:
  GlyphWriter(Renderer& s, bool polygons, bool explode, bool filled, int fillPattern, Point2 start)
      : s_(s), polygons_(polygons), explode_(explode), filled_(filled), fillPattern_(fillPattern), previous_(start) {
    if (polygons_) buffer_.reserve(kPolygonPoints);
  }

  // False once an entity could not be created; the text stops there.
  bool add(Point2 p, bool penUp) {
    if (!polygons_) {
      stroke(p, penUp);
      return true;
    }
    if (penUp) {
      flush();
      buffer_.clear();
    }
    buffer_.push_back(p);
    if (buffer_.size() == kPolygonPoints) {
      flush();
      buffer_.assign(1, p);
    }
    return !failed_;
  }
  void finish() {
    if (polygons_ && !failed_) flush();
  }

 private:
  void stroke(Point2 p, bool penUp) {
    if (penUp)
      restartDash(s_);
    else
      line(s_, previous_, p);
    previous_ = p;
  }
  void flush() {
    if (buffer_.size() < 2 || failed_) return;
    if (explode_) {
      // The polygon takes the exploded text's attributes, without a line style and with the font's fill
      // pattern; the edit operation stores it.
      ExplodeCollector* const out = explodeCollector(s_);
      std::vector<uint8_t> record;
      if (out != nullptr) {
        CurrentAttributes a = out->attributes();
        a.sline = 0;
        if (filled_) a.hatchPattern = fillPattern_;
        record = polylineRecord(s_.drawing, a, buffer_, filled_);
      }
      if (record.empty()) {
        failed_ = true;
        return;
      }
      out->add({ExplodedPiece::Kind::Created, polylineKind(static_cast<int>(buffer_.size()) - 1, filled_, false),
                false, 0, std::move(record)});
      return;
    }
    // The fill is shown by its closed outline until hatching exists.
    restartDash(s_);
    for (size_t i = 1; i < buffer_.size(); ++i) line(s_, buffer_[i - 1], buffer_[i]);
    const Point2 first = buffer_.front(), last = buffer_.back();
    if (first.x != last.x || first.y != last.y) line(s_, last, first);
  }

  Renderer& s_;
  const bool polygons_, explode_, filled_;
  const int fillPattern_;
  Point2 previous_;
  std::vector<Point2> buffer_;
  bool failed_ = false;
};

Point2 placePoint(const Placement& pl, double angle, double lx, double ly) {
  if (angle != 0) {
    const double r = std::hypot(lx, ly);
    const double t = vectorAngle(lx, ly) + angle;
    lx = r * std::cos(t);
    ly = r * std::sin(t);
  }
  return {pl.origin.x + lx, pl.origin.y + ly};
}

// Walks the glyphs; returns the advance reached (the whole text unless an entity could not be made).
double writeGlyphs(const Font& font, std::string_view codes, const Placement& pl, double angle,
                   GlyphWriter& out) {
  double cursor = 0;
  for (char ch : codes) {
    const int code = static_cast<unsigned char>(ch);
    for (FontPoint fp : font.glyph(code)) {
      const Point2 p = placePoint(pl, angle, fp.gridX() * pl.sx + cursor, fp.y * pl.sy);
      if (!out.add(p, fp.penUp())) return cursor;
    }
    cursor += font.advanceOf(code) * pl.sx;
  }
  out.finish();
  return cursor;
}

// Glyph drawing with undo recording suspended; filled fonts fill with their own pattern.
void drawGlyphs(Renderer& s, bool explode, const Font& font, std::string_view codes, const Placement& pl,
                const TextParams& p) {
  const bool filled = font.filled() && (std::fabs(p.height) >= kMinFilledPixels * s.context.view.scale ||
                                        explode || s.context.modes.deviceOutput);
  const int pattern = font.kind == 1 ? kHatchedFillPattern : kSolidFillPattern;
  ++s.drawing.operation.suspended;
  restartDash(s);
  GlyphWriter writer(s, filled || explode, explode, filled, pattern, pl.origin);
  const double advance = writeGlyphs(font, codes, pl, p.angle, writer);
  --s.drawing.operation.suspended;
  s.render.text.lastTextLength = 0.75 * advance;
}

}  // namespace

bool loadFont(Renderer& s, int n) {
  if (n < 0 || n >= kFontCount) return false;
  std::optional<Font>& slot = s.render.fonts.fonts[static_cast<size_t>(n)];
  if (slot) return true;
  FontRead read = loadFontFile(s.home, n);
  if (!read.ok()) return false;
  slot = std::move(read.font);
  s.sv.setI(Int::FontsLoaded, s.sv.i(Int::FontsLoaded) | (1 << n));
  return true;
}

void drawText(Renderer& s, bool explode, bool showMarker, std::string_view text, const TextParams& p) {
  const Font* font = usableFont(s, p.font);
  if (!font) return;
  const size_t length = std::min(text.size(), kMaxDrawnText);
  Shortcut shortcut = Shortcut::None;
  if (!explode && !s.context.modes.deviceOutput) shortcut = screenShortcut(s, showMarker, length, p);
  if (shortcut == Shortcut::Done) return;
  if (font->b2 == font->b3 || font->b0 == font->b1) return;

  Placement pl;
  pl.sy = p.height / (font->b1 - font->b0);
  pl.sx = p.width / (font->b3 - font->b2);
  pl.origin = {p.x, p.y};
  const double sinA = std::sin(p.angle), cosA = std::cos(p.angle);
  if (shortcut != Shortcut::AsLine) {
    const double v = verticalOffset(*font, p.vAlign, pl.sy);
    pl.origin.x += sinA * v;
    pl.origin.y -= cosA * v;
  }
  const std::string codes = drawnCodes(*font, text);
  pl.total = totalAdvance(*font, codes) * pl.sx;
  if (pl.total == 0) return;
  pl.dx = cosA * pl.total;
  pl.dy = sinA * pl.total;
  const double shift = p.hAlign == 1 ? 0.5 : p.hAlign == 2 ? 1.0 : 0.0;
  pl.origin.x -= pl.dx * shift;
  pl.origin.y -= pl.dy * shift;

  if (!explode) {
    if (shortcut == Shortcut::AsLine) {
      restartDash(s);
      line(s, pl.origin, {pl.origin.x + pl.dx, pl.origin.y + pl.dy});
      return;
    }
    if (drawBoxInstead(s, pl)) return;
  }
  drawGlyphs(s, explode, *font, codes, pl, p);
}

}  // namespace vk
