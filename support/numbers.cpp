#include "support/numbers.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <system_error>

#include "support/text.h"

namespace vk {

int32_t truncToInt(double x) {
  if (!(x >= -2147483648.0 && x <= 4294967295.0)) return 0;
  int64_t t = static_cast<int64_t>(x);  // truncates towards zero
  if (t > 2147483647) t -= 4294967296;
  return static_cast<int32_t>(t);
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

size_t skipDigits(std::string_view s, size_t i) {
  while (i < s.size() && isDigit(s[i])) ++i;
  return i;
}

// Decimal order of magnitude of a validated unsigned mantissa with exponent: positive when the value
// is at least 1. Only its sign matters, to tell overflow from underflow.
long magnitudeOrder(std::string_view mantissa, std::string_view exponent) {
  long exp = 0;
  size_t i = 0;
  bool negative = false;
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) negative = exponent[i++] == '-';
  for (; i < exponent.size() && exp < 1000000; ++i) exp = exp * 10 + (exponent[i] - '0');
  if (negative) exp = -exp;
  const size_t point = std::min(mantissa.find('.'), mantissa.size());
  const size_t firstNonZero = mantissa.find_first_not_of("0.");
  if (firstNonZero == std::string_view::npos) return 0;
  const long order = firstNonZero < point ? static_cast<long>(point - firstNonZero)
                                          : -static_cast<long>(firstNonZero - point - 1);
  return order + exp;
}

}  // namespace

bool parseDecimal(std::string_view s, double& out) {
  size_t i = 0;
  const bool negative = !s.empty() && s[0] == '-';
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) ++i;
  const size_t mantissaStart = i;
  i = skipDigits(s, i);
  size_t digits = i - mantissaStart;
  if (i < s.size() && s[i] == '.') {
    const size_t fraction = i + 1;
    i = skipDigits(s, fraction);
    digits += i - fraction;
  }
  if (digits == 0) return false;
  const size_t mantissaEnd = i;
  size_t exponentStart = i;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    exponentStart = ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const size_t expDigits = i;
    i = skipDigits(s, i);
    if (i == expDigits) return false;
  }
  if (i != s.size()) return false;
  double v = 0;
  // from_chars takes no leading '+', so the sign is applied here.
  const auto r = std::from_chars(s.data() + mantissaStart, s.data() + s.size(), v);
  if (r.ec == std::errc::result_out_of_range) {
    if (magnitudeOrder(s.substr(mantissaStart, mantissaEnd - mantissaStart), s.substr(exponentStart)) > 0) {
      return false;  // beyond the largest double
    }
    v = 0;  // underflow reads as zero
  } else if (r.ec != std::errc() || r.ptr != s.data() + s.size()) {
    return false;
  }
  out = negative ? -v : v;
  return true;
}

namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// 1 to 16 hexadecimal digits followed by H or h; the digits are an unsigned 64-bit value.
bool parseHex(std::string_view s, double& out) {
  if (s.size() < 2 || s.size() > 17 || (s.back() != 'H' && s.back() != 'h')) return false;
  uint64_t v = 0;
  for (char c : s.substr(0, s.size() - 1)) {
    const int d = hexDigit(c);
    if (d < 0) return false;
    v = (v << 4) | static_cast<uint64_t>(d);
  }
  out = static_cast<double>(v);
  return true;
}

bool parsePart(std::string_view s, double& out) { return parseDecimal(trimControls(s), out); }

// The sign comes from the text so that "-0:6" is negative as well.
bool startsNegative(std::string_view s) {
  s = trimControls(s);
  return !s.empty() && s[0] == '-';
}

// a:b is a whole unit a and b sub-units of 1/divisor each (feet and inches with 12).
bool parseSubUnits(std::string_view s, int32_t divisor, double& out) {
  const size_t colon = s.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view a = s.substr(0, colon), b = s.substr(colon + 1);
  double va = 0, vb = 0;
  if (!parsePart(a, va) || !parsePart(b, vb)) return false;
  const double v = std::fabs(va) + std::fabs(vb) / divisor;
  out = startsNegative(a) ? -v : v;
  return true;
}

// d.m.s: degrees, minutes and seconds, separated by exactly two full stops.
bool parseDegreesMinutesSeconds(std::string_view s, double& out) {
  const size_t p1 = s.find('.');
  if (p1 == std::string_view::npos) return false;
  const size_t p2 = s.find('.', p1 + 1);
  if (p2 == std::string_view::npos || s.find('.', p2 + 1) != std::string_view::npos) return false;
  const std::string_view d = s.substr(0, p1);
  double vd = 0, vm = 0, vs = 0;
  if (!parsePart(d, vd) || !parsePart(s.substr(p1 + 1, p2 - p1 - 1), vm) ||
      !parsePart(s.substr(p2 + 1), vs)) {
    return false;
  }
  const double v = std::fabs(vd) + vm / 60.0 + std::fabs(vs) / 3600.0;
  out = startsNegative(d) ? -v : v;
  return true;
}

}  // namespace

bool parseNumber(std::string_view s, const NumberReaderSettings& settings, double& out) {
  s = trimControls(s);
  if (parseDecimal(s, out) || parseHex(s, out)) return true;
  if (settings.subUnitDivisor != 0 && parseSubUnits(s, settings.subUnitDivisor, out)) return true;
  return settings.angleUnit == 0 && parseDegreesMinutesSeconds(s, out);
}

namespace {

bool isOperator(char c) { return c == '*' || c == '+' || c == '-' || c == '/'; }

bool mayPrecedeOperator(char c) { return c == ' ' || c == '.' || isDigit(c) || c == 'H' || c == 'h'; }

// Only the first qualifying operator splits; if either side then fails, so does the whole text.
bool readWithOperator(std::string_view s, const NumberReaderSettings& settings, double& out) {
  for (size_t i = 1; i < s.size(); ++i) {
    if (!isOperator(s[i]) || !mayPrecedeOperator(s[i - 1])) continue;
    double a = 0, b = 0;
    if (!parseNumber(s.substr(0, i), settings, a) || !parseNumber(s.substr(i + 1), settings, b)) return false;
    switch (s[i]) {
      case '*': out = a * b; return true;
      case '+': out = a + b; return true;
      case '-': out = a - b; return true;
      default:
        if (b == 0) return false;
        out = a / b;
        return true;
    }
  }
  return false;
}

}  // namespace

bool readNumberFromText(std::string_view s, const NumberReaderSettings& settings, double& out) {
  s = trimControls(s);
  double v = 0;
  if (!parseNumber(s, settings, v) && !readWithOperator(s, settings, v)) return false;
  if (!(std::fabs(v) <= 1e38)) return false;
  out = v;
  return true;
}

namespace {

// Numbers are written rounded half away from zero from their exact binary value: 2.5 with no
// decimals is 3, while 1.005 (just below, in binary) with two decimals is 1.00. The shortest
// round-trip digits settle almost every case quickly; the exact conversion serves the rest.

constexpr int kGeneralDigits = 15;

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// True when |x| lies exactly halfway between two multiples of 10^-decimals (decimals < 0 rounds
// within the integer digits).
bool isHalfway(double x, int decimals) {
  x = std::fabs(x);
  if (decimals >= 0) {
    // A double with k fractional binary digits has exactly k fractional decimal digits, the last a 5.
    int e = 0;
    const auto mantissa = static_cast<uint64_t>(std::ldexp(std::frexp(x, &e), 53));
    if (mantissa == 0) return false;
    return e - 53 + std::countr_zero(mantissa) == -(decimals + 1);
  }
  const int j = -decimals - 1;  // the halfway digit 5 stands at 10^j
  if (j + 1 >= static_cast<int>(std::size(kPow10))) return false;
  return std::fmod(x, kPow10[j + 1]) == 5 * kPow10[j];
}

// Significant decimal digits of a finite, non-zero |x|; count 0 stands for zero.
struct Digits {
  char d[24] = {};
  int count = 0;
  int exp = 0;  // d[0] is the digit of 10^exp
};

// precision < 0: the shortest digits that read back as x; otherwise exactly precision + 1 digits.
Digits scientificDigits(double x, int precision) {
  char buf[40];
  const auto r = precision < 0
                     ? std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific)
                     : std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, precision);
  const char* e = std::find(buf, r.ptr, 'e');  // d[.ddd]e(+|-)xx
  Digits g;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), r.ptr, g.exp);
  g.d[g.count++] = buf[0];
  for (const char* p = buf + 2; p < e; ++p) g.d[g.count++] = *p;
  return g;
}

// Adds one unit in the last kept digit; 9.99 becomes 10.0 and nothing becomes 1 of the next place.
void incrementDigits(Digits& g) {
  int i = g.count - 1;
  while (i >= 0 && g.d[i] == '9') g.d[i--] = '0';
  if (i >= 0) {
    ++g.d[i];
    return;
  }
  g.d[0] = '1';
  g.count = std::max(g.count, 1);
  ++g.exp;
}

void dropTrailingZeros(Digits& g) {
  while (g.count > 0 && g.d[g.count - 1] == '0') --g.count;
}

// Rounds shortest digits to `keep` digits (at most 15, where the shortest digits decide the exact
// value's rounding). False when the dropped digits are exactly one half: then only the exact value can
// tell which way to go.
bool roundShortest(Digits& g, int keep) {
  if (keep >= g.count) return true;
  if (keep < 0) {
    g.count = 0;
    return true;
  }
  if (g.d[keep] == '5' && g.count == keep + 1) return false;
  const bool up = g.d[keep] >= '5';
  g.count = keep;
  if (up) incrementDigits(g);
  dropTrailingZeros(g);
  return true;
}

Digits generalDigits(double x) {
  // Subnormals carry fewer than 15 significant digits, so their shortest digits settle nothing.
  Digits g = scientificDigits(x, -1);
  if (std::isnormal(x) && roundShortest(g, kGeneralDigits)) return g;
  g = scientificDigits(x, kGeneralDigits - 1);
  if (isHalfway(x, kGeneralDigits - 1 - g.exp)) {
    g = scientificDigits(x, kGeneralDigits);  // exact: the sixteenth digit is the final 5
    --g.count;
    incrementDigits(g);
  }
  dropTrailingZeros(g);
  return g;
}

char digitAt(const Digits& g, int index) { return index >= 0 && index < g.count ? g.d[index] : '0'; }

const char* nonFinite(double x) {
  if (std::isnan(x)) return "NAN";
  return x < 0 ? "-INF" : "INF";
}

std::string formatGeneral(double x) {
  if (!std::isfinite(x)) return nonFinite(x);
  if (x == 0) return "0";
  const Digits g = generalDigits(x);
  char buf[48];
  char* p = buf;
  if (x < 0) *p++ = '-';
  if (g.exp >= -5 && g.exp < kGeneralDigits) {
    if (g.exp >= 0) {
      for (int k = 0; k <= g.exp; ++k) *p++ = digitAt(g, k);
    } else {
      *p++ = '0';
    }
    if (g.count > g.exp + 1) *p++ = '.';
    for (int k = g.exp + 1; k < g.count; ++k) *p++ = digitAt(g, k);
  } else {
    *p++ = g.d[0];
    if (g.count > 1) *p++ = '.';
    for (int k = 1; k < g.count; ++k) *p++ = g.d[k];
    *p++ = 'E';
    p = std::to_chars(p, buf + sizeof buf, g.exp).ptr;
  }
  return std::string(buf, p);
}

// Fixed-point text from rounded digits; a value that rounds to zero has no sign.
std::string_view fixedFromDigits(const Digits& g, bool negative, int decimals, char* buf) {
  char* p = buf;
  if (negative && g.count > 0) *p++ = '-';
  if (g.count > 0 && g.exp >= 0) {
    for (int k = 0; k <= g.exp; ++k) *p++ = digitAt(g, k);
  } else {
    *p++ = '0';
  }
  if (decimals > 0) *p++ = '.';
  for (int k = 1; k <= decimals; ++k) *p++ = g.count > 0 ? digitAt(g, g.exp + k) : '0';
  return std::string_view(buf, p - buf);
}

// Fixed-point text of a halfway value, rounded away from zero from its exact form with one more digit.
std::string_view halfwayFixed(double x, int decimals, char* buf, size_t size) {
  char* const start = buf + 1;  // room for a carry into a new leading digit
  const auto r = std::to_chars(start, buf + size, x, std::chars_format::fixed, decimals + 1);
  char* end = r.ptr - 1;     // drop the final 5
  if (decimals == 0) --end;  // and the decimal point
  char* p = end - 1;
  for (; p >= start && (*p == '9' || *p == '.'); --p) {
    if (*p == '9') *p = '0';
  }
  if (p >= start && *p != '-') {
    ++*p;
    return std::string_view(start, end - start);
  }
  // Every digit was 9: a new leading 1 goes before them, after the sign if there is one.
  if (*start == '-') {
    buf[0] = '-';
    buf[1] = '1';
  } else {
    buf[0] = '1';
  }
  return std::string_view(buf, end - buf);
}

std::string_view exactFixed(double x, int decimals, char* buf, size_t size) {
  if (isHalfway(x, decimals)) return halfwayFixed(x, decimals, buf, size);
  const auto r = std::to_chars(buf, buf + size, x, std::chars_format::fixed, decimals);
  std::string_view text(buf, r.ptr - buf);
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string_view::npos) text.remove_prefix(1);
  return text;
}

std::string formatFixed(double x, int decimals, size_t width) {
  // The widest text is the largest double with 255 decimals: 309 + 1 + 255 characters and a sign.
  char buf[600];
  std::string_view text;
  if (!std::isfinite(x)) {
    text = nonFinite(x);
  } else if (x == 0) {
    text = fixedFromDigits(Digits{}, false, decimals, buf);
  } else {
    Digits g = scientificDigits(x, -1);
    const int keep = g.exp + 1 + decimals;
    if (std::isnormal(x) && keep <= kGeneralDigits && roundShortest(g, keep)) {
      text = fixedFromDigits(g, x < 0, decimals, buf);
    } else {
      text = exactFixed(x, decimals, buf, sizeof buf);
    }
  }
  std::string s;
  s.reserve(std::max(width, text.size()));
  if (text.size() < width) s.append(width - text.size(), ' ');
  s += text;
  return s;
}

}  // namespace

std::string formatNumber(double x, int32_t format) {
  if (format < 0) {
    // Whole numbers below 1e15 print as their digits: the common case in scripts, kept cheap.
    if (std::fabs(x) < 1e15 && x == static_cast<double>(static_cast<int64_t>(x))) {
      char buf[24];
      auto res = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(x));
      return std::string(buf, res.ptr);
    }
    return formatGeneral(x);
  }
  return formatFixed(x, format % 256, static_cast<size_t>(format / 256));
}

}  // namespace vk
