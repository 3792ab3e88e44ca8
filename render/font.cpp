#include "render/font.h"

#include <algorithm>

#include "support/files.h"
#include "support/paths.h"

namespace vk {

namespace {

constexpr char kEndOfFile = 26;
// Numbers are read as 16-bit integers and then cut to their low byte; anything longer is a broken file,
// not a value to wrap.
constexpr int kMaxMagnitude = 32768;

// Hands out the file's lines without their LF or CR LF; never looks past the end of the bytes.
class LineReader {
 public:
  explicit LineReader(std::string_view bytes) : rest_(bytes) {}

  bool next(std::string_view& line) {
    if (rest_.empty() || rest_.front() == kEndOfFile) return false;
    size_t end = rest_.find('\n');
    line = rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? std::string_view{} : rest_.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number_;
    return true;
  }
  int number() const { return number_; }

 private:
  std::string_view rest_;
  int number_ = 0;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

size_t skipBlanks(std::string_view s, size_t pos) {
  while (pos < s.size() && isBlank(s[pos])) ++pos;
  return pos;
}

// A decimal integer with an optional minus sign at pos, ended by a blank or the end of the line.
bool readNumber(std::string_view s, size_t& pos, uint8_t& out) {
  bool negative = pos < s.size() && s[pos] == '-';
  size_t p = pos + (negative ? 1 : 0);
  size_t digitsFrom = p;
  int value = 0;
  for (; p < s.size() && s[p] >= '0' && s[p] <= '9'; ++p) {
    value = value * 10 + (s[p] - '0');
    if (value > kMaxMagnitude) return false;
  }
  if (p == digitsFrom || (p < s.size() && !isBlank(s[p]))) return false;
  if (!negative && value == kMaxMagnitude) return false;
  out = static_cast<uint8_t>(negative ? -value : value);
  pos = p;
  return true;
}

FontError readHeader(std::string_view line, Font& font) {
  uint8_t* fields[] = {&font.b0, &font.b1, &font.b2, &font.b3, &font.kind};
  size_t pos = skipBlanks(line, 0);
  for (uint8_t* field : fields) {
    if (pos >= line.size()) return FontError::BadHeader;
    if (!readNumber(line, pos, *field)) return FontError::BadNumber;
    pos = skipBlanks(line, pos);
  }
  return pos == line.size() ? FontError::None : FontError::BadHeader;
}

// One character line: the label byte, then pairs of numbers. Appends the points and the advance width.
FontError readCharacter(std::string_view line, Font& font) {
  int advance = 0;
  size_t pos = std::min<size_t>(1, line.size());
  while (pos < line.size()) {
    size_t from = skipBlanks(line, pos);
    if (from == line.size()) return FontError::TrailingBlank;
    FontPoint point;
    if (!readNumber(line, from, point.x)) return FontError::BadNumber;
    size_t yFrom = skipBlanks(line, from);
    if (yFrom == line.size()) return FontError::OddCoordinates;
    if (!readNumber(line, yFrom, point.y)) return FontError::BadNumber;
    if (font.points.size() >= kMaxFontPoints) return FontError::TooManyPoints;
    font.points.push_back(point);
    advance = std::max(advance, point.gridX());
    pos = yFrom;
  }
  font.advance.push_back(static_cast<uint8_t>(advance));
  return FontError::None;
}

FontRead fault(FontError error, int line) {
  FontRead read;
  read.error = error;
  read.line = line;
  return read;
}

}  // namespace

std::span<const FontPoint> Font::glyph(int code) const {
  if (!has(code)) return {};
  size_t i = static_cast<size_t>(code - kFirstFontCode);
  return std::span<const FontPoint>(points).subspan(start[i], start[i + 1] - start[i]);
}

FontRead readFont(std::string_view bytes) {
  LineReader lines(bytes);
  std::string_view line;
  if (!lines.next(line)) return fault(FontError::NoHeader, 1);
  FontRead read;
  Font& font = read.font;
  if (FontError e = readHeader(line, font); e != FontError::None) return fault(e, lines.number());
  int code = kFirstFontCode;
  for (; code <= kLastFontCode && lines.next(line); ++code) {
    font.start.push_back(static_cast<uint16_t>(font.points.size()));
    if (FontError e = readCharacter(line, font); e != FontError::None) return fault(e, lines.number());
  }
  font.start.push_back(static_cast<uint16_t>(font.points.size()));
  font.last = static_cast<uint8_t>(code - 1);
  return read;
}

std::string describeFontError(const FontRead& read) {
  const char* what = "";
  switch (read.error) {
    case FontError::None: return {};
    case FontError::Unreadable: return "the font file cannot be read";
    case FontError::NoHeader: what = "the file is empty"; break;
    case FontError::BadHeader: what = "the header needs five numbers"; break;
    case FontError::BadNumber: what = "not a number from -32768 to 32767"; break;
    case FontError::OddCoordinates: what = "an x coordinate without its y"; break;
    case FontError::TrailingBlank: what = "blanks after the last number"; break;
    case FontError::TooManyPoints: what = "more than 32000 points"; break;
  }
  return "line " + std::to_string(read.line) + ": " + what;
}

std::string fontFileName(int n) { return std::to_string(n) + ".VKF"; }

FontRead loadFontFile(std::string_view home, int n) {
  std::string bytes;
  // 32000 points of at most eight bytes each fit several times over; a larger file is no font.
  constexpr size_t kMaxFontFile = size_t{1} << 20;
  if (!readWholeFile(hostPath(resolvePath(home, "", fontFileName(n))), bytes, kMaxFontFile))
    return fault(FontError::Unreadable, 0);
  return readFont(bytes);
}

}  // namespace vk
