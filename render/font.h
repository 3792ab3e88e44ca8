// Stroke fonts: the .VKF file reader and the in-memory glyph tables that text drawing walks.
//
// A .VKF file is text, read line by line (LF or CR LF; a byte 26 at the start of a line ends the file):
//   line 1   "b0 b1 b2 b3 k"  five decimal integers: vertical grid extent b0..b1 (b0 the baseline),
//            horizontal extent b2..b3, fill kind k (0 strokes, 1 hatched outline, 2 solid outline)
//   line 2   the character of code 32, line 3 code 33, ... up to code 255; the file may end earlier and
//            lines after the one for code 255 are ignored. A line is one label character (ignored) and
//            zero or more pairs "x y" separated by blanks, with nothing after the last number.
//            x is 0..127, plus 128 when the pen moves to the point without drawing; y is 0..255.
// Every number keeps only its low eight bits. A character advances by the largest x (flag removed) of its
// points, pen-up points included.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vk {

constexpr int kFontCount = 17;          // fonts 0..16; 16 holds the symbols of line styles
constexpr int kFirstFontCode = 32;
constexpr int kLastFontCode = 255;
constexpr size_t kMaxFontPoints = 32000;
constexpr uint8_t kPenUp = 0x80;

struct FontPoint {
  uint8_t x = 0;  // bit 7: the pen moves here without drawing
  uint8_t y = 0;

  bool penUp() const { return (x & kPenUp) != 0; }
  int gridX() const { return x & 0x7F; }
};

enum class FontKind : uint8_t { Strokes = 0, Hatched = 1, Solid = 2 };

struct Font {
  uint8_t b0 = 0, b1 = 0;  // vertical extent: baseline and top of the design grid
  uint8_t b2 = 0, b3 = 0;  // horizontal extent
  uint8_t kind = 0;        // FontKind as stored; values above 2 draw as strokes
  uint8_t last = kFirstFontCode - 1;  // highest code with a line in the file
  // For codes 32..last+1: the first point of the character; the entry for last+1 is the point count.
  std::vector<uint16_t> start;
  std::vector<uint8_t> advance;  // for codes 32..last
  std::vector<FontPoint> points;

  bool has(int code) const { return code >= kFirstFontCode && code <= last; }
  // Empty for codes the font lacks.
  std::span<const FontPoint> glyph(int code) const;
  int advanceOf(int code) const { return has(code) ? advance[code - kFirstFontCode] : 0; }
  bool filled() const { return kind == 1 || kind == 2; }
};

enum class FontError {
  None,
  Unreadable,      // the file is missing or cannot be read
  NoHeader,        // the file is empty
  BadHeader,       // the header is not five numbers
  BadNumber,       // something other than a decimal integer where a number belongs
  OddCoordinates,  // an x without its y
  TrailingBlank,   // blanks after the last number of a character line
  TooManyPoints,   // more than kMaxFontPoints points
};

struct FontRead {
  FontError error = FontError::None;
  int line = 0;  // 1-based file line of the fault
  Font font;     // complete only when ok()

  bool ok() const { return error == FontError::None; }
};

FontRead readFont(std::string_view bytes);
// "line 4: ..." for a fault, empty when the read succeeded.
std::string describeFontError(const FontRead& read);

// The file of font n: its number in decimal with the extension .VKF ("3.VKF").
std::string fontFileName(int n);
// Reads font n from the home directory (a script path ending with a separator).
FontRead loadFontFile(std::string_view home, int n);

}  // namespace vk
