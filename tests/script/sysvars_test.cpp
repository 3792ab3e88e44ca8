/*
 * Checks the store of numbered variables: reading, write rules, change notices, starting values,
 * palette and clock. A number picks a cell in one of three banks, switches up to 68, integers from
 * 69 to 766 and reals from 767 on. Writing by number goes through set, which converts the value,
 * applies the cell's rule, returns whether it was stored and then reports the number to onChanged.
 * Reading by number goes through get, which refreshes the clock cells first when one of them is
 * asked for. The typed accessors reach the cells directly, so tests use them to prepare or inspect
 * a state without those steps.
 */
#include "state/sysvars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace vk {
namespace {

constexpr int32_t kButtonFace = SysVars::kButtonFace;

// A store that records every change notification.
class SysVarsFixture : public ::testing::Test {
 protected:
  // The list keeps the order of the notices, so one comparison proves which writes were reported
  // and that refused ones stayed silent.
  SysVarsFixture() {
    sv.onChanged = [this](int n) { changed.push_back(n); };
  }
  SysVars sv;
  std::vector<int> changed;
};

// ---- The documented edge cases ------------------------------------------------------------------------

using SysVarsEdge = SysVarsFixture;

TEST_F(SysVarsEdge, ReadOnlySwitchIgnoresWriteAndOthersStoreOne) {
  EXPECT_FALSE(sv.set(3, 1));
  EXPECT_EQ(sv.get(3), 0);
  // Any non-zero value is stored as 1 in a switch, so 5 reads back as 1. The refused write to 3
  // leaves no trace in the list of changes.
  EXPECT_TRUE(sv.set(10, 5));
  EXPECT_EQ(sv.get(10), 1);
  EXPECT_EQ(sv.sw(Sw::NegateX), 1);
  EXPECT_EQ(changed, std::vector<int>{10});
}

TEST_F(SysVarsEdge, TimerIntervalIsStoredAndReported) {
  EXPECT_TRUE(sv.set(394, 1000));
  // Writing 0 is reported like any other value, so the listener also learns that the timer was
  // turned off.
  EXPECT_TRUE(sv.set(394, 0));
  EXPECT_EQ(sv.i(Int::ScriptTimer), 0);
  EXPECT_EQ(changed, (std::vector<int>{394, 394}));
}

TEST_F(SysVarsEdge, PaletteEntryEqualToBackgroundIsIgnored) {
  // Background is number 92, so 100 is palette entry 8. A colour equal to the background is
  // refused, and the entry keeps what it had.
  const int32_t before = sv.intAt(100);
  EXPECT_FALSE(sv.set(100, sv.i(Int::Background)));
  EXPECT_EQ(sv.intAt(100), before);
  EXPECT_TRUE(changed.empty());
}

TEST_F(SysVarsEdge, HugeRealIsClampedTo1e19) {
  EXPECT_TRUE(sv.set(800, 1e30));
  EXPECT_EQ(sv.realAt(800), 1e19);
  // Infinity is clamped by its sign and stored, unlike NaN, which a real cell refuses.
  EXPECT_TRUE(sv.set(800, -std::numeric_limits<double>::infinity()));
  EXPECT_EQ(sv.realAt(800), -1e19);
}

TEST_F(SysVarsEdge, ClockAfterNewYearMidnightGivesNewYear) {
  // The fields are year, month, day, weekday, hour, minute, second and millisecond. The clock
  // captures this variable by reference, so assigning to it moves the time.
  DateParts now{2023, 12, 31, 1, 23, 59, 59, 999};
  sv.clock = [&now] { return now; };
  EXPECT_EQ(sv.get(81), 2023);
  now = DateParts{2024, 1, 1, 2, 0, 0, 0, 0};
  EXPECT_EQ(sv.get(81), 2024);
  // Reading 81 by number has refreshed the whole group, so the direct reads that follow see the
  // same instant.
  EXPECT_EQ(sv.intAt(82), 1);
  EXPECT_EQ(sv.intAt(83), 1);
  EXPECT_EQ(sv.intAt(85), 0);
}

// ---- Invalid numbers and notification -------------------------------------------------------------

using SysVarsAccess = SysVarsFixture;

TEST_F(SysVarsAccess, InvalidNumbersReadZeroAndRefuseWrites) {
  // kCount is the first number past the end; the others are negative or far too large.
  for (int n : {-1, -1000, SysVars::kCount, 1 << 30}) {
    EXPECT_EQ(sv.get(n), 0) << n;
    EXPECT_FALSE(sv.set(n, 1)) << n;
  }
  EXPECT_TRUE(changed.empty());
}

TEST_F(SysVarsAccess, BankBoundariesReadTheirOwnCells) {
  // The typed setters fill the cells on both sides of each bank border, 68 and 69, then 766 and
  // 767. The values all differ, so an offset wrong by one would read a neighbour's value. 69
  // refuses writes by number but takes this direct one.
  sv.setSw(Sw::StepSnap, true);
  sv.setIntAt(69, -5);
  sv.setI(Int::AngularDecimals, 123456);
  sv.setRealAt(767, 2.5);
  sv.setRealAt(1498, -0.25);
  EXPECT_EQ(sv.get(68), 1);
  EXPECT_EQ(sv.get(69), -5);
  EXPECT_EQ(sv.get(766), 123456);
  EXPECT_EQ(sv.get(767), 2.5);
  EXPECT_EQ(sv.get(1498), -0.25);
}

TEST_F(SysVarsAccess, SwitchReadsItsByteAsSignedNumber) {
  EXPECT_TRUE(sv.set(20, 0));
  EXPECT_EQ(sv.get(20), 0);
  // The test for zero comes before any truncation; cutting -0.5 to an integer first would turn the
  // switch off.
  EXPECT_TRUE(sv.set(20, -0.5));  // non-zero
  EXPECT_EQ(sv.get(20), 1);
}

// The epoch is a counter that moves by one for each stored write to 443 or 760. Writes to the
// neighbours 442 and 761 leave it alone, and so do refused writes, here 3 for a cell whose limit
// is 2 and a negative value for 443.
TEST_F(SysVarsAccess, NumberReaderEpochFollowsItsTwoSettings) {
  const uint32_t e0 = sv.numberReaderEpoch();
  EXPECT_TRUE(sv.set(761, 4));
  EXPECT_TRUE(sv.set(442, 4));
  EXPECT_EQ(sv.numberReaderEpoch(), e0);
  EXPECT_TRUE(sv.set(443, 12));
  EXPECT_EQ(sv.numberReaderEpoch(), e0 + 1);
  EXPECT_TRUE(sv.set(760, 2));
  EXPECT_EQ(sv.numberReaderEpoch(), e0 + 2);
  EXPECT_FALSE(sv.set(760, 3));
  EXPECT_FALSE(sv.set(443, -1));
  EXPECT_EQ(sv.numberReaderEpoch(), e0 + 2);
}

// With no hook assigned, set must skip the notice and still store the value.
TEST(SysVarsNoHook, WritesWorkWithoutChangeHook) {
  SysVars sv;
  EXPECT_TRUE(sv.set(400, 7));
  EXPECT_EQ(sv.i(Int::EntityLineType), 7);
}

// ---- Write rules --------------------------------------------------------------------------------------

struct WriteCase {
  const char* name;
  int n;
  double value;
  // The result expected from set; it also decides whether a notice must arrive.
  bool stored;
  double expected;  // the cell afterwards; for a refused write, the value it held before
};

// GoogleTest finds this function through the argument's namespace and prints the case name on
// failure instead of the raw bytes of the struct.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class SysVarsWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(SysVarsWrite, AppliesRule) {
  const WriteCase& c = GetParam();
  // Each case gets its own store, so no case depends on what another wrote.
  SysVars sv;
  sv.clock = [] { return DateParts{}; };
  // -1 is not a valid number, so it can stand for no notice received.
  int notified = -1;
  sv.onChanged = [&notified](int n) { notified = n; };
  const double before = sv.get(c.n);
  EXPECT_EQ(sv.set(c.n, c.value), c.stored);
  if (c.stored) {
    EXPECT_EQ(notified, c.n);
    EXPECT_EQ(sv.get(c.n), c.expected);
  } else {
    EXPECT_EQ(notified, -1);
    EXPECT_EQ(sv.get(c.n), before);
    // For a refused write the table holds the starting value, so these rows check the initial
    // contents as well.
    EXPECT_EQ(before, c.expected);
  }
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = std::numbers::pi;

const WriteCase kWriteCases[] = {
    // switches
    {"Switch0ReadOnly", 0, 1, false, 0},
    {"Switch5ReadOnly", 5, 1, false, 0},
    {"Switch6Off", 6, 0, true, 0},
    {"Switch68On", 68, 2.5, true, 1},
    // integer conversion
    {"IntTruncates", 390, 2.7, true, 2},
    {"IntTruncatesNegative", 390, -2.7, true, -2},
    {"IntWrapsAbove2p31", 390, 4294967295.0, true, -1},
    {"IntOutOfRangeIsZero", 390, 5e9, true, 0},
    {"IntNaNIsZero", 390, kNaN, true, 0},
    // read-only integers
    {"Int69ReadOnly", 69, 3, false, 0},
    {"Int77ReadOnly", 77, 3, false, 0},
    {"Int91ReadOnly", 91, 3, false, 0},
    {"Int92Writable", 92, 0, true, 0},
    // palette
    {"PaletteTakesColour", 200, 0x123456, true, 0x123456},
    {"Palette347BackgroundRefused", 347, 8421504, false, kButtonFace},
    // non-negative
    {"Int361Zero", 361, 0, true, 0},
    {"Int363Negative", 363, -1, false, 3},
    {"Int364NegativeAllowed", 364, -1, true, -1},
    {"Int443Negative", 443, -0.5 - 1, false, 0},
    {"Int443NegativeFractionTruncatesToZero", 443, -0.5, true, 0},
    // character codes
    {"Int370NoMinimum", 370, 1, true, 1},
    {"Int371Below33", 371, 32, false, 85},
    {"Int372At33", 372, 33, true, 33},
    {"Int374Below33", 374, 0, false, 36},
    {"Int375NoMinimum", 375, 0, true, 0},
    // entity variables
    {"Int395Max", 395, 255, true, 255},
    {"Int399Above", 399, 256, false, 0},
    {"Int397Negative", 397, -1, false, 0},
    {"Int400Max", 400, 31, true, 31},
    {"Int401Above", 401, 32, false, 0},
    {"Int402Unchecked", 402, 100000, true, 100000},
    {"Int403TakesBits8To15", 403, 0x12345, true, 0x2300},
    {"Int404Unchecked", 404, -7, true, -7},
    // misc ranges
    {"Int430Zero", 430, 0, false, 64},
    {"Int430Max", 430, 255, true, 255},
    {"Int430Above", 430, 256, false, 64},
    {"Int433Min", 433, -255, true, -255},
    {"Int433BelowMin", 433, -256, false, -1},
    {"Int433AboveMax", 433, 256, false, -1},
    // layer words
    {"LayerValid", 500, 0x0006FF01, true, 0x0006FF01},
    {"LayerByte0Zero", 500, 0x00010100, false, 65792 + 56},
    {"LayerByte1Zero", 500, 0x00010001, false, 65792 + 56},
    {"LayerByte2Zero", 444, 0x00000101, false, 65799},
    {"LayerByte2Seven", 699, 0x00070101, false, 65792 + 255},
    {"LayerBit24", 445, 0x01010101, false, 65793},
    {"LayerBit29", 445, 0x20010101, false, 65793},
    {"LayerBit28Allowed", 445, 0x10010101, true, 0x10010101},
    {"LayerBit30Allowed", 445, 0x40010101, true, 0x40010101},
    {"LayerSignBitAllowed", 445, -2147417855.0, true, -2147417855.0},  // 0x80010101
    // current attributes
    {"Int702Max", 702, 255, true, 255},
    {"Int705Above", 705, 256, false, 0},
    {"Int706Max", 706, 6, true, 6},
    {"Int706Above", 706, 7, false, 0},
    {"Int707Above", 707, 32, false, 1},
    {"Int708Max", 708, 31, true, 31},
    {"Int709Above", 709, 16, false, 2},
    {"Int709Negative", 709, -1, false, 2},
    // attribute presets: layer, colour, width, line style, line type
    {"PresetLayerNegative", 710, -5, true, -5},
    {"PresetLayerAbove", 755, 256, false, -1},
    {"PresetColourNegative", 711, -1, false, 0},
    {"PresetColourMax", 756, 255, true, 255},
    {"PresetLineStyleAbove", 713, 256, false, 0},
    {"PresetLineTypeMax", 714, 6, true, 6},
    {"PresetLineTypeAbove", 759, 7, false, 0},
    // view and number settings
    {"Int760Max", 760, 2, true, 2},
    {"Int760Above", 760, 3, false, 0},
    {"Int763Above", 763, 256, false, 0},
    {"Int764Max", 764, 15, true, 15},
    {"Int764Above", 764, 16, false, 0},
    {"Int765Unchecked", 765, 1000, true, 1000},
    // reals
    {"RealKeepsFraction", 1000, 0.125, true, 0.125},
    {"RealNegativeClamped", 1000, -1e300, true, -1e19},
    {"RealNaNRefused", 1000, kNaN, false, 0},
    {"Real767Zero", 767, 0, false, 0.1},
    {"Real767Positive", 767, 1e-9, true, 1e-9},
    {"Real1318Negative", 1318, -1, false, 0},
    {"Real1323Zero", 1323, 0, false, 0},
    {"Real1324Positive", 1324, 3, true, 3},
    {"Real1325Unchecked", 1325, -3, true, -3},
    {"Real1334Zero", 1334, 0, false, 1.0},
    {"Real1335Unchecked", 1335, -1, true, -1},
    {"Real1337Negative", 1337, -1, false, 1.25},
    {"Real1340Zero", 1340, 0, false, 1.6},
    {"Real1341Unchecked", 1341, 0, true, 0},
    {"Real1346Zero", 1346, 0, false, 0},
    {"Real1352Negative", 1352, -1, false, 1.0},
    {"Real1352HugeClamped", 1352, 1e25, true, 1e19},
    {"Real1353Unchecked", 1353, -7, true, -7},
    {"Real1362EmptyMarkAllowed", 1362, -1, true, -1},
    {"AngleInsideTurnKept", 1333, 1.0, true, 1.0},
    {"AngleReduced", 1333, 7.0, true, 7.0 - 2 * kPi},
    {"AngleNegativeKeepsSign", 1333, -7.0, true, -7.0 + 2 * kPi},
};

// The case names become part of the test names, so they must be unique and consist of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(SysVarsRules, SysVarsWrite, ::testing::ValuesIn(kWriteCases),
                         [](const ::testing::TestParamInfo<WriteCase>& info) {
                           return std::string(info.param.name);
                         });

// Only the size of the result is checked. Even at 1e19 neighbouring doubles lie 2048 apart, far
// more than one turn, so the exact remainder would say nothing.
TEST(SysVarsWriteAngle, HugeAngleEndsBelowOneTurn) {
  SysVars sv;
  EXPECT_TRUE(sv.set(1333, 1e30));
  EXPECT_LT(std::fabs(sv.realAt(1333)), 2 * kPi + 1e-9);
}

// ---- Initial values -----------------------------------------------------------------------------------

struct InitialCase {
  int n;
  double value;
};

TEST(SysVarsInitial, SpotChecksEveryKindOfEntry) {
  const InitialCase cases[] = {
      // switches: read-only, listed on, listed off, unnamed on, unlisted
      {0, 0}, {5, 0}, {6, 1}, {9, 1}, {10, 0}, {13, 0}, {14, 1}, {15, 0}, {16, 1}, {19, 1},
      {20, 1}, {22, 1}, {23, 1}, {24, 0}, {25, 1}, {27, 1}, {32, 1}, {33, 0}, {36, 0}, {37, 1},
      {42, 1}, {43, 0}, {44, 1}, {45, 0}, {46, 1}, {48, 1}, {49, 1}, {50, 0}, {51, 1}, {52, 0},
      {53, 1}, {54, 0}, {56, 0}, {57, 0}, {68, 0},
      // integers
      {77, 0}, {92, 8421504}, {348, 255}, {349, 0}, {351, 16711680}, {352, 32768}, {353, 255},
      {354, 16777215}, {355, 16776960}, {356, 12632256}, {357, 16711680}, {358, 0}, {359, 255},
      {360, 9999}, {361, 4}, {362, 5}, {363, 3}, {364, 2}, {366, 0}, {370, 71}, {371, 85},
      {372, 60}, {373, 82}, {374, 36}, {375, 115}, {378, 118}, {380, 120}, {381, 0}, {382, 20},
      {383, 1}, {384, -1}, {389, -1}, {390, 0}, {391, 0}, {394, 0}, {403, 0}, {407, 3836},
      {408, 0}, {409, 10}, {412, 10}, {413, 0}, {414, 4097}, {429, 4097}, {430, 64}, {431, 0},
      {433, -1}, {434, 100664324}, {442, 0}, {443, 0}, {444, 65799}, {445, 65793}, {500, 65848},
      {699, 66047}, {700, 0}, {706, 0}, {707, 1}, {708, 5}, {709, 2}, {710, -1}, {711, 0},
      {714, 0}, {715, -1}, {755, -1}, {759, 0}, {760, 0}, {761, 1}, {762, 3}, {763, 0},
      {764, 0}, {765, 2}, {766, 4},
      // reals
      {767, 0.1}, {768, 0}, {788, 0}, {1321, 2.0}, {1322, 10.0}, {1333, std::numbers::pi / 4},
      {1334, 1.0}, {1335, 5.0}, {1336, 1.5}, {1337, 1.25}, {1338, 2.5}, {1339, 2.0},
      {1340, 1.6}, {1341, 0.75}, {1347, 0}, {1348, 20.0}, {1349, 20.0}, {1350, 5.0},
      {1351, 5.0}, {1352, 1.0}, {1353, 0}, {1362, 1.0}, {1372, -1.0}, {1382, -1.0},
      {1442, -1.0}, {1452, -1.0}, {1453, 0}, {1462, 0}, {1498, 0},
  };
  SysVars sv;
  // The comparison is exact, so a starting value must be the very same double as in the table, pi
  // / 4 included.
  for (const InitialCase& c : cases) EXPECT_EQ(sv.get(c.n), c.value) << "number " << c.n;
}

TEST(SysVarsInitial, LayerTablePresetsAndViewsFollowTheirPattern) {
  SysVars sv;
  // Starts at 1 because layer 0 begins with 65799, which does not fit the pattern. For layer 56,
  // number 500, the word is 65792 + 56 = 65848.
  for (int k = 1; k < 256; ++k) EXPECT_EQ(sv.i(Int::LayerFirst + k), 65792 + k) << "layer " << k;
  // The presets are ten groups of five cells; the first cell of each, its layer, starts at -1 and
  // the other four at 0.
  for (int n = 710; n <= 759; ++n) EXPECT_EQ(sv.intAt(n), (n - 710) % 5 == 0 ? -1 : 0) << n;
  for (int n = 1352; n <= 1461; ++n) {
    // The views are eleven groups of ten, each starting at a number that ends in 2. That first
    // cell is 1.0 in the groups at 1352 and 1362 and -1.0 in the rest; the other nine are 0.
    const double expected = n == 1352 || n == 1362 ? 1.0 : (n % 10 == 2 ? -1.0 : 0.0);
    EXPECT_EQ(sv.realAt(n), expected) << n;
  }
}

// ---- Palette ----------------------------------------------------------------------------------------

TEST(SysVarsPalette, DefaultPaletteRepeatsFifteenColours) {
  // The index is one less than the palette entry, since entry 0 is the background.
  const int32_t base[14] = {0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF, 0xFFFFFF,
                            0x000000, 0x000080, 0x008080, 0x008000, 0x808000, 0x800000, 0x800080};
  SysVars sv;
  EXPECT_EQ(sv.i(Int::Background), 0x808080);
  for (int k = 1; k <= 14; ++k) EXPECT_EQ(sv.i(Int::Background + k), base[k - 1]) << k;
  EXPECT_EQ(sv.i(Int::Background + 15), -2147483633);
  EXPECT_EQ(sv.i(Int::Background + 30), 0xC0C0C0);
  EXPECT_EQ(sv.i(Int::Background + 45), kButtonFace);
  EXPECT_EQ(sv.i(Int::Background + 240), 0xC0C0C0);
  EXPECT_EQ(sv.i(Int::Background + 255), kButtonFace);
  // From entry 16 on the colours repeat in blocks of 15: the 14 base colours, then one that
  // alternates. Entry 30 has place 14 and repeat 0, giving 0xC0C0C0; entry 45 has place 14 and
  // repeat 1, giving kButtonFace.
  for (int k = 16; k <= 255; ++k) {
    const int place = (k - 16) % 15;
    const int repeat = (k - 16) / 15;
    const int32_t expected = place < 14 ? base[place] : (repeat % 2 == 0 ? 0xC0C0C0 : kButtonFace);
    EXPECT_EQ(sv.i(Int::Background + k), expected) << k;
    EXPECT_EQ(SysVars::defaultPaletteColour(k), expected) << k;
  }
  // Outside 0 to 255 the result is 0, the same value as black, so a caller cannot tell the two
  // apart.
  EXPECT_EQ(SysVars::defaultPaletteColour(-1), 0);
  EXPECT_EQ(SysVars::defaultPaletteColour(256), 0);
}

using SysVarsBackground = SysVarsFixture;

TEST_F(SysVarsBackground, EntriesHoldingNewBackgroundTakeTheOldOne) {
  // Black is entry 8 and, in the repeats, 23, 38, ...; white is entry 7.
  const int32_t black = 0x000000;
  EXPECT_TRUE(sv.set(92, black));
  EXPECT_EQ(sv.i(Int::Background), black);
  for (int k = 1; k <= 255; ++k) {
    const int32_t def = SysVars::defaultPaletteColour(k);
    // Each black entry takes the former background, so no entry equals the new one. All other
    // entries keep their colours.
    EXPECT_EQ(sv.i(Int::Background + k), def == black ? 0x808080 : def) << k;
  }
  // Many palette cells changed, but only the number that was written is reported; a listener for
  // 92 has to look at the whole palette.
  EXPECT_EQ(changed, std::vector<int>{92});
  // The old background, now in the palette, can be swapped back.
  EXPECT_TRUE(sv.set(92, 0x808080));
  // The way back works because no default entry holds 0x808080: the entries with that colour are
  // exactly those that were black.
  for (int k = 1; k <= 255; ++k) EXPECT_EQ(sv.i(Int::Background + k), SysVars::defaultPaletteColour(k)) << k;
}

// Writing the colour already in force still returns true; the loop starts at 0 to cover the
// background itself.
TEST_F(SysVarsBackground, SameBackgroundChangesNothing) {
  EXPECT_TRUE(sv.set(92, 0x808080));
  for (int k = 0; k <= 255; ++k) EXPECT_EQ(sv.i(Int::Background + k), SysVars::defaultPaletteColour(k)) << k;
}

TEST_F(SysVarsBackground, PaletteRefusalFollowsCurrentBackground) {
  EXPECT_TRUE(sv.set(92, 0x112233));
  // The refusal compares with the background of the moment, not with the one the store started
  // with. 93 is the first palette entry.
  EXPECT_FALSE(sv.set(93, 0x112233));
  EXPECT_TRUE(sv.set(93, 0x808080));  // the former background is an ordinary colour again
  EXPECT_EQ(sv.i(Int::PaletteFirst), 0x808080);
}

// ---- Ortho and angle snap ---------------------------------------------------------------------------

using SysVarsSnapPair = SysVarsFixture;

TEST_F(SysVarsSnapPair, EachWriteClearsThePartner) {
  EXPECT_TRUE(sv.set(66, 1));
  EXPECT_TRUE(sv.set(67, 1));
  EXPECT_EQ(sv.sw(Sw::AngleSnap), 1);
  EXPECT_EQ(sv.sw(Sw::Ortho), 0);
  EXPECT_TRUE(sv.set(66, 1));
  EXPECT_EQ(sv.sw(Sw::Ortho), 1);
  EXPECT_EQ(sv.sw(Sw::AngleSnap), 0);
  // Clearing the partner sends no notice of its own: three writes, three entries.
  EXPECT_EQ(changed, (std::vector<int>{66, 67, 66}));
}

TEST_F(SysVarsSnapPair, WritingZeroAlsoClearsThePartner) {
  // The partner is switched on directly here. Then a 0 written to 66 must turn it off, which
  // leaves both off.
  sv.setSw(Sw::AngleSnap, true);
  EXPECT_TRUE(sv.set(66, 0));
  EXPECT_EQ(sv.sw(Sw::AngleSnap), 0);
  sv.setSw(Sw::Ortho, true);
  EXPECT_TRUE(sv.set(67, 0));
  EXPECT_EQ(sv.sw(Sw::Ortho), 0);
}

TEST_F(SysVarsSnapPair, NeighboursAreUntouched) {
  sv.setSw(Sw::GridVisible, true);
  // StepSnap is number 68, right after the pair, so clearing the wrong cell would show here.
  sv.setSw(Sw::StepSnap, true);
  EXPECT_TRUE(sv.set(66, 1));
  EXPECT_TRUE(sv.set(67, 1));
  EXPECT_EQ(sv.sw(Sw::GridVisible), 1);
  EXPECT_EQ(sv.sw(Sw::StepSnap), 1);
}

// ---- Clock ----------------------------------------------------------------------------------------

class SysVarsClock : public ::testing::Test {
 protected:
  SysVarsClock() {
    // The clock returns whatever the test has put into now and counts its calls, which makes
    // visible when the store really asks for the time.
    sv.clock = [this] {
      ++reads;
      return now;
    };
  }
  SysVars sv;
  DateParts now{2021, 6, 15, 3, 14, 30, 45, 678};
  int reads = 0;
};

TEST_F(SysVarsClock, ReadingAnyClockCellRefreshesAllEight) {
  // Asking for the last cell, 88, must also fill 81 to 87. The loop reads them directly, so the
  // one clock call is all it can rely on.
  EXPECT_EQ(sv.get(88), 678);
  EXPECT_EQ(reads, 1);
  const int32_t expected[] = {2021, 6, 15, 3, 14, 30, 45, 678};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(sv.i(Int::ClockFirst + k), expected[k]) << 81 + k;
}

TEST_F(SysVarsClock, EveryReadSeesTheCurrentTime) {
  EXPECT_EQ(sv.get(87), 45);
  now.second = 46;
  now.millisecond = 5;
  EXPECT_EQ(sv.get(87), 46);
  EXPECT_EQ(sv.get(88), 5);
  // Three reads by number make three clock calls: nothing is cached, not even for cells the
  // previous read had just filled.
  EXPECT_EQ(reads, 3);
}

TEST_F(SysVarsClock, NeighboursDoNotReadTheClock) {
  // 80 and 89 lie on either side of the clock cells. The direct read does not ask the clock
  // either, and it finds the starting 0.
  sv.get(80);
  sv.get(89);
  sv.i(Int::ClockFirst);
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(sv.i(Int::ClockFirst), 0);  // not refreshed until read by number
}

TEST_F(SysVarsClock, NewYearRollsEveryField) {
  now = DateParts{1999, 12, 31, 6, 23, 59, 59, 999};
  EXPECT_EQ(sv.get(81), 1999);
  now = DateParts{2000, 1, 1, 7, 0, 0, 0, 1};
  // Only the weekday is asked for, yet all eight cells must come from the same instant. Otherwise
  // the new day could appear beside the old year.
  EXPECT_EQ(sv.get(84), 7);
  const int32_t expected[] = {2000, 1, 1, 7, 0, 0, 0, 1};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(sv.i(Int::ClockFirst + k), expected[k]) << 81 + k;
}

TEST_F(SysVarsClock, ClockCellsAreReadOnly) {
  EXPECT_FALSE(sv.set(81, 1990));
  // The next read gives the clock's year, so nothing of the refused 1990 remains.
  EXPECT_EQ(sv.get(81), 2021);
}

TEST(SysVarsHostClock, DefaultClockGivesPlausibleLocalTime) {
  SysVars sv;
  ASSERT_TRUE(static_cast<bool>(sv.clock));
  // This one read by number fills the group, so the checks below examine a single instant. 2024 is
  // only a lower bound for the year, as the host's real time is used.
  EXPECT_GE(sv.get(81), 2024);
  EXPECT_GE(sv.intAt(82), 1);
  EXPECT_LE(sv.intAt(82), 12);
  EXPECT_GE(sv.intAt(83), 1);
  EXPECT_LE(sv.intAt(83), 31);
  EXPECT_GE(sv.intAt(84), 1);
  EXPECT_LE(sv.intAt(84), 7);
  EXPECT_LE(sv.intAt(85), 23);
  EXPECT_LE(sv.intAt(86), 59);
  // 60 is allowed because the C library's seconds can reach it for a leap second.
  EXPECT_LE(sv.intAt(87), 60);
  EXPECT_GE(sv.i(Int::ClockLast), 0);
  EXPECT_LE(sv.i(Int::ClockLast), 999);
}

TEST(SysVarsHostClock, EmptyClockFallsBackToHost) {
  SysVars sv;
  // Assigning nullptr leaves the clock empty; get must notice that and use the host's time rather
  // than call it.
  sv.clock = nullptr;
  EXPECT_GE(sv.get(81), 2024);
}

}  // namespace
}  // namespace vk
