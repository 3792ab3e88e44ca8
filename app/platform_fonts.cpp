/*
 * Turns a font request and CP1250 text into a pixel size or into pixels on a canvas. Measuring and
 * drawing both start by asking the engine for a face set to the requested size, then decode the
 * text to code points. Measuring adds up the advances; drawing also walks a pen along the turned
 * baseline and renders glyph by glyph. Faces are cached and shared between requests, and each
 * carries its pixel size and transform as state, so the size is set on every request and the
 * transform is reset before measuring and after drawing.
 */
#include "app/platform_fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "support/geometry.h"
#include "support/text.h"

namespace vk {

namespace {

constexpr int kMaxPoints = 1000;
// Sideways shift per unit of height: a point 10 pixels above the baseline moves 2 pixels to the
// right.
constexpr double kItalicShear = 0.2;

// The code points of UTF-8 text that toUtf8 made (so always well formed).
std::vector<char32_t> codePoints(std::string_view cp1250) {
  const std::string utf8 = toUtf8(cp1250);
  std::vector<char32_t> out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the length of the sequence, and the mask keeps its payload bits. For C4
    // 8D, n is 2 and the mask 0x1F, which leaves 4; the next byte adds 0x0D, giving (4 << 6) |
    // 0x0D = 0x10D.
    const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b : b & (0x7F >> n);
    for (int k = 1; k < n && i + k < utf8.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back(c);
    i += static_cast<size_t>(n);
  }
  return out;
}

// The text's frame on the canvas: the top-left corner of its cell and the unit vectors along and down the
// baseline (y grows downwards).
struct TextFrame {
  double x = 0, y = 0;
  double rightX = 1, rightY = 0, downX = 0, downY = 1;
};

TextFrame textFrame(int x, int y, int escapement) {
  // The escapement counts tenths of a degree, anticlockwise on the screen. With 900 the right
  // vector is (0, -1), so the text runs upwards, and the down vector is (1, 0).
  const double a = escapement * kPi / 1800;
  return {double(x), double(y), std::cos(a), -std::sin(a), std::sin(a), std::cos(a)};
}

// Sets the pixels whose centres lie in the band of the frame from `along` to `along + length` and from
// `depth` to `depth + thickness` below the cell's top.
void fillBand(Canvas& c, const TextFrame& f, double along, double length, double depth, double thickness,
              PlatformColour colour) {
  if (length <= 0 || thickness <= 0) return;
  double xs[4], ys[4];
  // Bit 0 of k picks the near or far end along the baseline, bit 1 the upper or lower edge.
  for (int k = 0; k < 4; ++k) {
    const double u = along + (k & 1 ? length : 0), v = depth + (k & 2 ? thickness : 0);
    xs[k] = f.x + u * f.rightX + v * f.downX;
    ys[k] = f.y + u * f.rightY + v * f.downY;
  }
  // The bounding box of the turned band, clipped to the canvas, limits the pixels tested below.
  const int x0 = std::max(0, int(std::floor(*std::min_element(xs, xs + 4))));
  const int x1 = std::min(c.width(), int(std::ceil(*std::max_element(xs, xs + 4))));
  const int y0 = std::max(0, int(std::floor(*std::min_element(ys, ys + 4))));
  const int y1 = std::min(c.height(), int(std::ceil(*std::max_element(ys, ys + 4))));
  for (int py = y0; py < y1; ++py) {
    for (int px = x0; px < x1; ++px) {
      // The pixel's centre is projected back onto the frame's axes, which works because they are
      // perpendicular unit vectors. The ranges are half open: an unrotated band of length 3 at x =
      // 10 sets columns 10, 11 and 12, and a band starting at 13 does not overlap it.
      const double dx = px + 0.5 - f.x, dy = py + 0.5 - f.y;
      const double u = dx * f.rightX + dy * f.rightY - along, v = dx * f.downX + dy * f.downY - depth;
      if (u >= 0 && u < length && v >= 0 && v < thickness) c.setPixel(px, py, colour);
    }
  }
}

PlatformColour blend(PlatformColour under, PlatformColour over, unsigned alpha) {
  // Mixes one 8-bit channel, rounded to nearest: alpha 0 gives `under` exactly and 255 gives
  // `over`; 0 under 255 at alpha 128 gives 128.
  auto mix = [&](int shift) {
    const unsigned a = (under >> shift) & 0xFF, b = (over >> shift) & 0xFF;
    return ((a * (255 - alpha) + b * alpha + 127) / 255) << shift;
  };
  return mix(0) | mix(8) | mix(16);
}

// Copies a rendered glyph whose top-left pixel lands at (left, top), clipped to the canvas.
void paintGlyph(Canvas& c, const FT_Bitmap& bm, int left, int top, PlatformColour colour) {
  const int rows = static_cast<int>(bm.rows), cols = static_cast<int>(bm.width);
  // Clipping is done in glyph coordinates, so with top = -3 the first row copied is row 3; a glyph
  // wholly outside gives an empty range.
  const int r0 = std::max(0, -top), r1 = std::min(rows, c.height() - top);
  const int c0 = std::max(0, -left), c1 = std::min(cols, c.width() - left);
  for (int r = r0; r < r1; ++r) {
    // Rows are stepped by the pitch, not the width: they may be padded, and a mono row packs eight
    // pixels into a byte.
    const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
    for (int k = c0; k < c1; ++k) {
      if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
        // The highest bit is the leftmost pixel: column 10 is bit 0x20 of byte 1.
        if (row[k >> 3] & (0x80 >> (k & 7))) c.setPixel(left + k, top + r, colour);
      } else if (const unsigned a = row[k]; a == 255) {
        c.setPixel(left + k, top + r, colour);
      } else if (a != 0) {
        c.setPixel(left + k, top + r, blend(c.pixel(left + k, top + r), colour, a));
      }
    }
  }
}

}  // namespace

// Owns the FreeType library, the fontconfig configuration and the opened faces. The face pointers
// it hands out are borrowed and last as long as the engine. With the library or the configuration
// null, no request finds a face.
struct PlatformFonts::Engine {
  FT_Library library = nullptr;
  FcConfig* config = nullptr;
  int pixelsPerInch = 96;
  std::map<std::string, FT_Face> faces;       // by file and face index
  std::map<std::string, std::string> chosen;  // by request: the key into faces, empty when none

  ~Engine() {
    // Faces must be released before their library, since closing the library destroys the faces
    // still open in it.
    for (auto& [key, face] : faces) {
      if (face) FT_Done_Face(face);
    }
    if (library) FT_Done_FreeType(library);
    if (config) FcConfigDestroy(config);
  }

  FT_Face openFace(const std::string& file, int index) {
    const std::string key = file + '\n' + std::to_string(index);
    auto it = faces.find(key);
    if (it != faces.end()) return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), index, &face) != 0) face = nullptr;
    // A failed open is remembered as null too, so the same file is not tried again.
    faces[key] = face;
    return face;
  }

  // The face fontconfig finds best for the name and style; its substitutes stand in for absent names.
  FT_Face match(const platform::FontSpec& font) {
    if (!library || !config) return nullptr;
    const bool bold = font.style & platform::FontSpec::kBold, italic = font.style & platform::FontSpec::kItalic;
    const std::string family = toUtf8(font.name);
    const std::string request = family + '\n' + char('0' + bold) + char('0' + italic);
    // An empty key records that nothing usable was found, so fontconfig is not asked again. A
    // non-empty key is already in `faces`, because openFace stored it there.
    if (auto it = chosen.find(request); it != chosen.end()) return it->second.empty() ? nullptr : faces[it->second];
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(p, FC_SCALABLE, FcTrue);
    // The configuration's rules and then the defaults have to be filled into the pattern before
    // matching.
    FcConfigSubstitute(config, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result = FcResultNoMatch;
    FcPattern* m = FcFontMatch(config, p, &result);
    FcPatternDestroy(p);
    std::string key;
    FT_Face face = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    // The file name belongs to the matched pattern, so it is copied into the key before that
    // pattern is destroyed.
    if (m && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(m, FC_INDEX, 0, &index);
      face = openFace(reinterpret_cast<const char*>(file), index);
      if (face) key = std::string(reinterpret_cast<const char*>(file)) + '\n' + std::to_string(index);
    }
    if (m) FcPatternDestroy(m);
    chosen[request] = key;
    return face;
  }

  // Selects the face at the font's size: sizes are points at the screen's resolution (negative ones as
  // their magnitude, 0 as 1), at most kMaxPoints.
  FT_Face sized(const platform::FontSpec& font) {
    FT_Face face = match(font);
    if (!face) return nullptr;
    const int points = std::clamp(std::abs(font.size), 1, kMaxPoints);
    // Adding 36, half of 72, rounds to nearest: 10 points at 96 per inch give 996 / 72 = 13
    // pixels.
    const FT_UInt pixels = static_cast<FT_UInt>(std::max(1, (points * pixelsPerInch + 36) / 72));
    // The size is state of the shared face, so it is set again even when the face comes from the
    // cache.
    if (FT_Set_Pixel_Sizes(face, 0, pixels) != 0) return nullptr;
    return face;
  }
};

// A library that fails to start is kept as null, which match() turns into "no font". A resolution
// of zero or less becomes 96.
PlatformFonts::PlatformFonts(int pixelsPerInch) : engine_(std::make_unique<Engine>()) {
  engine_->pixelsPerInch = pixelsPerInch > 0 ? pixelsPerInch : 96;
  if (FT_Init_FreeType(&engine_->library) != 0) engine_->library = nullptr;
  engine_->config = FcInitLoadConfigAndFonts();
}

// Defined here because the unique_ptr can delete Engine only where its definition is known.
PlatformFonts::~PlatformFonts() = default;

namespace {

// Metrics are in 1/64 pixel and the descender is negative, so subtracting it adds its depth. The
// sum is rounded up: 832 and -200 give 1032, or 16.125 pixels, hence 17.
int cellHeight(FT_Face face) {
  return static_cast<int>((face->size->metrics.ascender - face->size->metrics.descender + 63) >> 6);
}

// The advance width of the text at the face's size, unrotated and hinted as drawn.
int advanceWidth(FT_Face face, const std::vector<char32_t>& text) {
  // A transform left on the face would also turn the advances.
  FT_Set_Transform(face, nullptr, nullptr);
  FT_Pos total = 0;
  for (char32_t c : text) {
    // A character that fails to load adds nothing, just as drawing skips it without moving the
    // pen.
    if (FT_Load_Char(face, c, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) == 0) total += face->glyph->advance.x;
  }
  return static_cast<int>((total + 32) >> 6);
}

// Where underline and strike-out lie below the baseline, and how thick, in pixels.
struct Decorations {
  double underline = 1, strikeOut = -3, thickness = 1;
};

// Font units are scaled to 1/64 pixel and then to whole pixels. The font's y grows upwards, so the
// signs are flipped to get depths below the baseline; a strike-out above it comes out negative.
// Without an OS/2 table the strike-out lies at a third of the ascender.
Decorations decorations(FT_Face face) {
  const FT_Fixed scale = face->size->metrics.y_scale;
  Decorations d;
  d.thickness = std::max(1.0, std::round(FT_MulFix(face->underline_thickness, scale) / 64.0));
  d.underline = std::max(1.0, std::round(-FT_MulFix(face->underline_position, scale) / 64.0));
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const double ascender = face->size->metrics.ascender / 64.0;
  d.strikeOut = os2 ? -std::round(FT_MulFix(os2->yStrikeoutPosition, scale) / 64.0) : -std::round(ascender / 3);
  return d;
}

// Renders one glyph with the transform already set; bold is added to the outline when the face lacks it.
bool renderGlyph(FT_Face face, char32_t c, bool embolden, bool smooth) {
  const FT_Int32 target = smooth ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO;
  // Embedded bitmaps are refused because the transform and the emboldening work on outlines.
  if (FT_Load_Char(face, c, FT_LOAD_NO_BITMAP | target) != 0) return false;
  FT_GlyphSlot g = face->glyph;
  if (g->format == FT_GLYPH_FORMAT_OUTLINE && embolden) {
    // The strength is in 1/64 pixel: at 16 pixels per em it is 32, half a pixel. It has to be
    // applied between loading and rendering, as rendering replaces the outline with a bitmap.
    FT_Outline_Embolden(&g->outline, face->size->metrics.y_ppem * 2);
  }
  return FT_Render_Glyph(g, smooth ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0;
}

}  // namespace

bool PlatformFonts::measure(const platform::FontSpec& font, std::string_view text, int& width, int& height) {
  width = height = 0;
  FT_Face face = engine_->sized(font);
  if (!face) return false;
  width = advanceWidth(face, codePoints(text));
  height = cellHeight(face);
  return true;
}

void PlatformFonts::draw(Canvas& canvas, int x, int y, const platform::FontSpec& font, std::string_view text,
                         PlatformColour colour, bool opaque, PlatformColour background) {
  FT_Face face = engine_->sized(font);
  if (!face) return;
  const std::vector<char32_t> cps = codePoints(text);
  const TextFrame f = textFrame(x, y, font.escapement);
  const double ascender = face->size->metrics.ascender / 64.0;
  // The background goes first so that the glyphs land on top of it.
  if (opaque) fillBand(canvas, f, 0, advanceWidth(face, cps), 0, cellHeight(face), background);

  // Slant and weight are synthesised only when the matched face does not have them already;
  // otherwise they would be applied twice.
  const bool italic = (font.style & platform::FontSpec::kItalic) && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
  const bool bold = (font.style & platform::FontSpec::kBold) && !(face->style_flags & FT_STYLE_FLAG_BOLD);
  const double shear = italic ? kItalicShear : 0;
  // FreeType's plane has y upwards: the turn by the escapement after the italic shear.
  const double c = f.rightX, s = -f.rightY;
  // The matrix is in 16.16 fixed point. For an unturned synthetic italic, c = 1 and s = 0 give the
  // rows (1, 0.2) and (0, 1).
  const FT_Matrix m{FT_Fixed(std::lround(c * 0x10000)), FT_Fixed(std::lround((c * shear - s) * 0x10000)),
                    FT_Fixed(std::lround(s * 0x10000)), FT_Fixed(std::lround((s * shear + c) * 0x10000))};
  double penX = f.x + ascender * f.downX, penY = f.y + ascender * f.downY;
  for (char32_t ch : cps) {
    // The pen is split into a whole pixel, used to place the bitmap, and a fraction, which
    // FreeType applies in 1/64 pixel: x = 10.25 gives 10 and 16. The vertical fraction changes
    // sign because FreeType's y grows upwards.
    const double ix = std::floor(penX), iy = std::floor(penY);
    FT_Vector delta{FT_Pos(std::lround((penX - ix) * 64)), FT_Pos(std::lround(-(penY - iy) * 64))};
    FT_Set_Transform(face, const_cast<FT_Matrix*>(&m), &delta);
    if (!renderGlyph(face, ch, bold, font.quality == 4)) continue;
    const FT_GlyphSlot g = face->glyph;
    // bitmap_top counts upwards from the baseline to the top row, so it is subtracted.
    paintGlyph(canvas, g->bitmap, int(ix) + g->bitmap_left, int(iy) - g->bitmap_top, colour);
    // The advance has already been turned by the matrix, so the pen follows the escapement without
    // further trigonometry.
    penX += g->advance.x / 64.0;
    penY -= g->advance.y / 64.0;
  }
  FT_Set_Transform(face, nullptr, nullptr);

  // The distance the pen really travelled, so the lines are as long as the drawn text even where
  // glyphs were skipped.
  const double length = std::hypot(penX - (f.x + ascender * f.downX), penY - (f.y + ascender * f.downY));
  const Decorations d = decorations(face);
  if (font.style & platform::FontSpec::kUnderline) {
    // Bands are measured from the cell's top, so the ascender is added to get from there to the
    // baseline.
    fillBand(canvas, f, 0, length, ascender + d.underline, d.thickness, colour);
  }
  if (font.style & platform::FontSpec::kStrikeOut) {
    fillBand(canvas, f, 0, length, ascender + d.strikeOut, d.thickness, colour);
  }
}

}  // namespace vk
