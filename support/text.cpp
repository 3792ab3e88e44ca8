/*
 * Converts text between Windows-1250 and UTF-8, with the trimming, case folding and comparison
 * that go with single-byte text. One table drives both directions: toUtf8 indexes it by byte,
 * while fromUtf8 decodes one sequence at a time and searches an inverse of the same table, built
 * at compile time. Input that cannot be converted becomes a question mark instead of an error. The
 * functions share constant tables only, so they need no set-up and no order of calls.
 */
#include "support/text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <utility>

namespace vk {

namespace {

// Unicode code points of bytes 0x80..0xFF. The five bytes Windows-1250 leaves unassigned (81, 83, 88,
// 90, 98) map to the C1 controls of the same number, as the platform's own converter does, so that
// every byte survives a round trip through UTF-8.
constexpr char16_t kHighHalf[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

struct Reverse {
  char16_t code;
  unsigned char byte;
};

// Sorts by code point because byteForCodePoint uses a binary search. The first entry is U+0081 for
// byte 81 and the last is U+2122 for byte 99.
constexpr std::array<Reverse, 128> makeReverse() {
  std::array<Reverse, 128> r{};
  for (int i = 0; i < 128; ++i) r[i] = {kHighHalf[i], static_cast<unsigned char>(0x80 + i)};
  std::sort(r.begin(), r.end(), [](const Reverse& a, const Reverse& b) { return a.code < b.code; });
  return r;
}

constexpr std::array<Reverse, 128> kReverse = makeReverse();

// Lower-case letters outside a..z whose upper-case partner Windows-1250 also holds. The run E0..FE
// pairs with C0..DE apart from the signs F7/D7; sharp s (DF), micro (B5) and the dot above (FF) have
// no partner in the code page and stay as they are.
constexpr std::pair<unsigned char, unsigned char> kCasePairs[] = {
    {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9D, 0x8D}, {0x9E, 0x8E}, {0x9F, 0x8F},
    {0xB3, 0xA3}, {0xB9, 0xA5}, {0xBA, 0xAA}, {0xBE, 0xBC}, {0xBF, 0xAF},
};

struct CaseTables {
  unsigned char upper[256];
  unsigned char lower[256];
};

constexpr CaseTables makeCaseTables() {
  CaseTables t{};
  // Identity comes first, so a byte without a case partner maps to itself in both tables.
  for (int i = 0; i < 256; ++i) t.upper[i] = t.lower[i] = static_cast<unsigned char>(i);
  auto pair = [&t](int lower, int upper) {
    t.upper[lower] = static_cast<unsigned char>(upper);
    t.lower[upper] = static_cast<unsigned char>(lower);
  };
  for (int c = 'a'; c <= 'z'; ++c) pair(c, c - 32);
  for (int c = 0xE0; c <= 0xFE; ++c) {
    // Without this exception the division sign F7 would upper-case to the multiplication sign D7,
    // and the two would compare as equal.
    if (c != 0xF7) pair(c, c - 32);
  }
  for (auto [lower, upper] : kCasePairs) pair(lower, upper);
  return t;
}

constexpr CaseTables kCase = makeCaseTables();


char byteForCodePoint(char32_t c) {
  if (c < 0x80) return static_cast<char>(c);
  auto it = std::lower_bound(kReverse.begin(), kReverse.end(), c,
                             [](const Reverse& r, char32_t code) { return r.code < code; });
  // lower_bound gives the first entry not below c, so equality must still be tested: U+00C0 is not
  // in the table and lands on the entry for U+00C1.
  if (it == kReverse.end() || it->code != c) return '?';
  return static_cast<char>(it->byte);
}

struct Utf8Lead {
  unsigned char mask, value;  // lead byte & mask == value
  int extra;                  // continuation bytes
  char32_t minimum;           // smallest code point not overlong
};

// The rows exclude one another. Stray continuation bytes 80..BF and leads from F8 up match none of
// them.
constexpr Utf8Lead kUtf8Leads[] = {
    {0xE0, 0xC0, 1, 0x80},
    {0xF0, 0xE0, 2, 0x800},
    {0xF8, 0xF0, 3, 0x10000},
};

// Decodes one UTF-8 sequence at s[i] and advances i. A malformed, overlong or surrogate sequence
// consumes one byte and yields U+FFFD, which no byte of the code page represents.
char32_t decodeUtf8(std::string_view s, size_t& i) {
  constexpr char32_t kBad = 0xFFFD;
  const auto lead = static_cast<unsigned char>(s[i++]);
  if (lead < 0x80) return lead;
  const Utf8Lead* form = std::find_if(std::begin(kUtf8Leads), std::end(kUtf8Leads),
                                      [lead](const Utf8Lead& f) { return (lead & f.mask) == f.value; });
  // i already stands past the lead byte and so is at most s.size(), which keeps the subtraction
  // from wrapping. The caller must pass i below s.size().
  if (form == std::end(kUtf8Leads) || s.size() - i < static_cast<size_t>(form->extra)) return kBad;
  // The inverted mask leaves the payload bits of the lead. For C4 8D that is 4, and the loop then
  // makes (4 << 6) | 0D = U+010D.
  char32_t c = lead & static_cast<unsigned char>(~form->mask);
  for (int k = 0; k < form->extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    // i has not moved past the lead yet, so the following bytes are read again on their own: C4 41
    // becomes a question mark and then A.
    if ((b & 0xC0) != 0x80) return kBad;
    c = (c << 6) | (b & 0x3F);
  }
  if (c < form->minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kBad;
  i += form->extra;
  return c;
}

}  // namespace

int hexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Expects a valid code point, as no range is checked here. U+20AC takes the three-byte branch and
// gives E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string toUtf8(std::string_view cp1250) {
  std::string out;
  out.reserve(cp1250.size() + cp1250.size() / 2);
  for (char ch : cp1250) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out += ch;
    } else {
      appendUtf8(out, kHighHalf[b - 0x80]);
    }
  }
  return out;
}

// Each CR LF pair, lone CR or lone LF becomes a backslash and the letter n. Testing single bytes
// works after conversion because every byte of a multi-byte UTF-8 sequence is 80 or above.
std::string oneLineUtf8(std::string_view cp1250) {
  const std::string text = toUtf8(cp1250);
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      out += "\\n";
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string fromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // The loop needs no step of its own, since decodeUtf8 moves i on by at least one byte, even for
  // malformed input.
  for (size_t i = 0; i < utf8.size();) out += byteForCodePoint(decodeUtf8(utf8, i));
  return out;
}

std::string_view trimControls(std::string_view s) {
  // The unsigned comparison matters where char is signed: letters from 80 up would otherwise be
  // negative and be trimmed as controls.
  auto isControl = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (!s.empty() && isControl(s.front())) s.remove_prefix(1);
  while (!s.empty() && isControl(s.back())) s.remove_suffix(1);
  return s;
}

// Strips spaces only; tabs and line breaks stay, unlike in trimControls. The result is a view into
// the caller's text.
std::string_view trimBlanks(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  // Empty or all-blank text gives an empty view at the end of s, still pointing into the same
  // buffer.
  if (first == std::string_view::npos) return s.substr(s.size());
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

char upperCp1250(char c) { return static_cast<char>(kCase.upper[static_cast<unsigned char>(c)]); }

char lowerCp1250(char c) { return static_cast<char>(kCase.lower[static_cast<unsigned char>(c)]); }

std::string upperCp1250(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upperCp1250(c);
  return out;
}

// Comparing lengths first is valid because case folding swaps one byte for one byte. Both texts
// must be Windows-1250, as UTF-8 sequences would be folded byte by byte.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (upperCp1250(a[i]) != upperCp1250(b[i])) return false;
  }
  return true;
}

std::string expandLineBreaks(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 1 < s.size() && s[i + 1] == '%') {
      out += "\r\n";
      // Skips the second percent sign, so pairs are taken from the left: three in a row give one
      // line break and one percent sign.
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace vk
