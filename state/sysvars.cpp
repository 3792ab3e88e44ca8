// The system variable store: built-in values, the script write rules and the clock cells.
#include "state/sysvars.h"

#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <iterator>
#include <limits>
#include <numbers>
#include <optional>

#include "support/geometry.h"
#include "support/numbers.h"

namespace vk {
namespace {

constexpr double kRealLimit = 1e19;

// ---- Write rules ------------------------------------------------------------------------------------

enum class Rule : uint8_t {
  Plain,       // stored as converted
  ReadOnly,    // scripts cannot write it
  Range,       // integer in lo .. hi
  Background,  // 92: palette entries equal to the new colour take the old one
  Palette,     // 93 .. 347: the background colour itself is refused
  HighByte,    // 403: bits 8 .. 15 come from the value, the rest stays
  LayerWord,   // 444 .. 699: packed layer entry
  Preset,      // 710 .. 759: attribute presets in groups of five
  Positive,    // real, values <= 0 refused
  Angle,       // real, reduced to less than one turn
};

struct RuleSpan {
  int first, last;
  Rule rule;
  int32_t lo = 0, hi = 0;
};

constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

// Sorted, non-overlapping; every number not covered is Plain.
constexpr RuleSpan kRules[] = {
    {0, number(Sw::ConfigurationLengthMismatch), Rule::ReadOnly},
    {number(Int::First), number(Int::ReadOnlyLast), Rule::ReadOnly},
    {number(Int::Background), number(Int::Background), Rule::Background},
    {number(Int::PaletteFirst), number(Int::PaletteLast), Rule::Palette},
    {361, 363, Rule::Range, 0, kIntMax},
    {371, 374, Rule::Range, 33, kIntMax},
    {395, 399, Rule::Range, 0, 255},
    {400, 401, Rule::Range, 0, 31},
    {403, 403, Rule::HighByte},
    {430, 430, Rule::Range, 1, 255},
    {433, 433, Rule::Range, -255, 255},
    {number(Int::SubUnit), number(Int::SubUnit), Rule::Range, 0, kIntMax},
    {number(Int::LayerFirst), number(Int::LayerLast), Rule::LayerWord},
    {702, 705, Rule::Range, 0, 255},
    {706, 706, Rule::Range, 0, 6},
    {707, 708, Rule::Range, 0, 31},
    {709, 709, Rule::Range, 0, 15},
    {number(Int::PresetFirst), number(Int::PresetLast), Rule::Preset},
    {number(Int::AngleUnit), number(Int::AngleUnit), Rule::Range, 0, 2},
    {number(Int::FixedArcSegments), number(Int::FixedArcSegments), Rule::Range, 0, 255},
    {number(Int::DimensionTextFont), number(Int::DimensionTextFont), Rule::Range, 0, 15},
    {767, 767, Rule::Positive},
    {number(Real::EntitySize), number(Real::EntitySize), Rule::Positive},
    {1323, 1324, Rule::Positive},
    {1333, 1333, Rule::Angle},
    {1334, 1334, Rule::Positive},
    {1337, 1340, Rule::Positive},
    {1346, 1352, Rule::Positive},
};
static_assert(std::size(kRules) < 255);

constexpr bool ruleFitsBank(const RuleSpan& r) {
  switch (r.rule) {
    case Rule::Plain: return false;
    case Rule::ReadOnly: return r.last < SysVars::kFirstReal;
    case Rule::Positive:
    case Rule::Angle: return r.first >= SysVars::kFirstReal;
    default: return r.first >= SysVars::kFirstInt && r.last < SysVars::kFirstReal;
  }
}

constexpr bool rulesWellFormed() {
  int next = 0;
  for (const RuleSpan& r : kRules) {
    if (r.first < next || r.last < r.first || r.last >= SysVars::kCount || !ruleFitsBank(r)) return false;
    if (r.first < SysVars::kFirstInt && r.last >= SysVars::kFirstInt) return false;
    next = r.last + 1;
  }
  return true;
}
static_assert(rulesWellFormed());

// For each number, 1 + its index in kRules, or 0 for Plain: one load per write.
constexpr std::array<uint8_t, SysVars::kCount> kRuleOf = [] {
  std::array<uint8_t, SysVars::kCount> of{};
  for (size_t r = 0; r < std::size(kRules); ++r)
    for (int n = kRules[r].first; n <= kRules[r].last; ++n) of[n] = static_cast<uint8_t>(r + 1);
  return of;
}();

constexpr RuleSpan kPlainRule{0, SysVars::kCount - 1, Rule::Plain};

const RuleSpan& ruleOf(int n) {
  const uint8_t r = kRuleOf[n];
  return r == 0 ? kPlainRule : kRules[r - 1];
}

// Byte 0 and byte 1 non-zero, byte 2 from 1 to 6, bits 0x2F000000 clear.
bool validLayerWord(int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  const uint32_t b2 = (u >> 16) & 0xFF;
  return (u & 0xFF) != 0 && (u & 0xFF00) != 0 && b2 >= 1 && b2 <= 6 && (u & 0x2F000000u) == 0;
}

// Layer, colour, width, line style, line type; a negative layer marks an empty preset.
bool validPreset(int n, int32_t v) {
  const int place = (n - number(Int::PresetFirst)) % 5;
  if (v >= 256) return false;
  if (place == 0) return true;
  return v >= 0 && (place < 4 || v < 7);
}

std::optional<int32_t> checkedInteger(const SysVars& sv, int n, int32_t v) {
  const RuleSpan& r = ruleOf(n);
  switch (r.rule) {
    case Rule::Plain:
    case Rule::Background: return v;
    case Rule::Range:
      if (v < r.lo || v > r.hi) return std::nullopt;
      return v;
    case Rule::Palette:
      if (v == sv.i(Int::Background)) return std::nullopt;
      return v;
    case Rule::HighByte:
      return static_cast<int32_t>((static_cast<uint32_t>(sv.intAt(n)) & ~0xFF00u) |
                                  (static_cast<uint32_t>(v) & 0xFF00u));
    case Rule::LayerWord:
      if (!validLayerWord(v)) return std::nullopt;
      return v;
    case Rule::Preset:
      if (!validPreset(n, v)) return std::nullopt;
      return v;
    default: return std::nullopt;
  }
}

std::optional<double> checkedReal(int n, double v) {
  if (std::isnan(v)) return std::nullopt;
  v = std::fmin(std::fmax(v, -kRealLimit), kRealLimit);
  switch (ruleOf(n).rule) {
    case Rule::Plain: return v;
    case Rule::Positive:
      if (v <= 0) return std::nullopt;
      return v;
    case Rule::Angle: return reduceAngle(v);
    default: return std::nullopt;
  }
}

bool storeSwitch(SysVars& sv, int n, double v) {
  if (ruleOf(n).rule == Rule::ReadOnly) return false;
  sv.setSwAt(n, v != 0);
  // Ortho and angle snap exclude each other: any write of one turns the other off.
  if (n == number(Sw::Ortho)) sv.setSw(Sw::AngleSnap, false);
  if (n == number(Sw::AngleSnap)) sv.setSw(Sw::Ortho, false);
  return true;
}

// The old background colour moves to every palette entry that held the new one, so no colour number
// becomes invisible.
void swapBackground(SysVars& sv, int32_t v) {
  const int32_t old = sv.i(Int::Background);
  for (int k = 1; k <= 255; ++k)
    if (sv.i(paletteCell(k)) == v) sv.setI(paletteCell(k), old);
  sv.setI(Int::Background, v);
}

bool storeInteger(SysVars& sv, int n, double value) {
  const std::optional<int32_t> v = checkedInteger(sv, n, truncToInt(value));
  if (!v) return false;
  if (n == number(Int::Background))
    swapBackground(sv, *v);
  else
    sv.setIntAt(n, *v);
  return true;
}

bool storeReal(SysVars& sv, int n, double value) {
  const std::optional<double> v = checkedReal(n, value);
  if (!v) return false;
  sv.setRealAt(n, *v);
  return true;
}

// ---- Built-in values --------------------------------------------------------------------------------

struct Span {
  int first, last;
};

// Switches that start on; all others start off.
constexpr Span kSwitchesOn[] = {{6, 9},   {14, 14}, {16, 23}, {25, 32}, {37, 42},
                                {44, 44}, {46, 49}, {51, 51}, {53, 53}};

// Cell n of first .. last (every stride-th) starts at value + step * (n - first).
struct IntFill {
  int first, last;
  int32_t value;
  int32_t step = 0;
  int stride = 1;
};

constexpr IntFill kIntegersInit[] = {
    {348, 348, 255},         // selection colour
    {351, 351, 16711680},    {352, 352, 32768},      {353, 353, 255},
    {354, 354, 16777215},    // grid colour
    {355, 355, 16776960},    {356, 356, 12632256},
    {357, 357, 16711680},    // rubber band and previews
    {359, 359, 255},         {360, 360, 9999},       {361, 361, 4},
    {362, 362, 5},           {363, 363, 3},          {364, 364, 2},
    {370, 370, 71},          {371, 371, 85},         // 'G', 'U'
    {372, 372, 60},          {373, 373, 82},         {374, 374, 36},  // '<', 'R', '$'
    {375, 380, 115, 1},      // built-in key codes
    {382, 382, 20},          {383, 383, 1},
    {384, 389, -1},          // remembered window positions: none yet
    {407, 407, 3836},        // DXF settings
    {409, 412, 10},          // HPGL line-type lengths
    {414, 429, 4097},        // pen table: pen 1, velocity 16; 413 stays 0
    {430, 430, 64},          {433, 433, -1},         {434, 434, 100664324},
    {444, 444, 65799},       // layer 0
    {445, 699, 65793, 1},    // layer k: 65792 + k
    {707, 707, 1},           {708, 708, 5},          {709, 709, 2},
    {.first = 710, .last = 759, .value = -1, .stride = 5},  // attribute presets: all empty
    {761, 761, 1},           {762, 762, 3},          {765, 765, 2},          {766, 766, 4},
};

struct RealFill {
  int first, last;
  double value;
  int stride = 1;
};

constexpr RealFill kRealsInit[] = {
    {767, 767, 0.1},
    {1321, 1321, 2.0},   {1322, 1322, 10.0},
    {1333, 1333, std::numbers::pi / 4},
    {1334, 1334, 1.0},   {1335, 1335, 5.0},   {1336, 1336, 1.5},   {1337, 1337, 1.25},
    {1338, 1338, 2.5},   {1339, 1339, 2.0},   {1340, 1340, 1.6},   {1341, 1341, 0.75},
    {1348, 1349, 20.0},  {1350, 1351, 5.0},
    {1352, 1352, 1.0},   // current view scale
    {1362, 1362, 1.0},   // first stored view
    {1372, 1452, -1.0, 10},  // stored views 2 .. 10: empty
};

// Red, yellow, green, cyan, blue, magenta, white, black, then the dark variants (0x00BBGGRR).
constexpr int32_t kBaseColours[14] = {0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000,
                                      0xFF00FF, 0xFFFFFF, 0x000000, 0x000080, 0x008080,
                                      0x008000, 0x808000, 0x800000, 0x800080};
constexpr int32_t kDefaultBackground = 0x808080;
constexpr int32_t kLightGrey = 0xC0C0C0;

// ---- Host clock -------------------------------------------------------------------------------------

DateParts hostLocalTime() {
  using namespace std::chrono;
  const int64_t ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  const int64_t msOfSecond = ((ms % 1000) + 1000) % 1000;
  const std::time_t seconds = static_cast<std::time_t>((ms - msOfSecond) / 1000);
  std::tm tm{};
  DateParts d;
  if (localtime_r(&seconds, &tm) == nullptr) return d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.dayOfWeek = tm.tm_wday + 1;
  d.hour = tm.tm_hour;
  d.minute = tm.tm_min;
  d.second = tm.tm_sec;
  d.millisecond = static_cast<int>(msOfSecond);
  return d;
}

void storeClock(SysVars& sv, const DateParts& d) {
  const int parts[] = {d.year, d.month, d.day, d.dayOfWeek, d.hour, d.minute, d.second, d.millisecond};
  for (int k = 0; k <= number(Int::ClockLast) - number(Int::ClockFirst); ++k) sv.setI(Int::ClockFirst + k, parts[k]);
}

}  // namespace

// Entries 1 .. 14 are the base colours; from 1 on the palette runs in cycles of fifteen, whose fifteenth
// place is the button face in even cycles (entries 15, 45, ..., 255) and light grey in odd ones
// (30, 60, ..., 240).
int32_t SysVars::defaultPaletteColour(int k) {
  if (k < 0 || k > 255) return 0;
  if (k == 0) return kDefaultBackground;
  const int place = (k - 1) % 15;
  if (place < 14) return kBaseColours[place];
  return ((k - 1) / 15) % 2 == 0 ? kButtonFace : kLightGrey;
}

SysVars::SysVars() : clock(hostLocalTime) {
  for (const Span& s : kSwitchesOn)
    for (int n = s.first; n <= s.last; ++n) setSwAt(n, true);
  for (int k = 0; k <= 255; ++k) setI(paletteCell(k), defaultPaletteColour(k));
  for (const IntFill& f : kIntegersInit)
    for (int n = f.first; n <= f.last; n += f.stride) setIntAt(n, f.value + f.step * (n - f.first));
  for (const RealFill& f : kRealsInit)
    for (int n = f.first; n <= f.last; n += f.stride) setRealAt(n, f.value);
}

double SysVars::get(int n) {
  if (!valid(n)) return 0;
  if (n < kFirstInt) return swAt(n);
  if (n < kFirstReal) {
    if (n >= number(Int::ClockFirst) && n <= number(Int::ClockLast)) storeClock(*this, clock ? clock() : hostLocalTime());
    return intAt(n);
  }
  return realAt(n);
}

bool SysVars::set(int n, double v) {
  if (!valid(n)) return false;
  const bool stored = n < kFirstInt    ? storeSwitch(*this, n, v)
                      : n < kFirstReal ? storeInteger(*this, n, v)
                                       : storeReal(*this, n, v);
  if (!stored) return false;
  if (n == number(Int::SubUnit) || n == number(Int::AngleUnit)) ++numberEpoch_;
  if (onChanged) onChanged(n);
  return true;
}

}  // namespace vk
