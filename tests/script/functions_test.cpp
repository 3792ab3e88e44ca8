// The built-in functions of X = name ... and X$ = name ..., called through assignments as scripts do.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "support/datetime.h"
#include "support/geometry.h"
#include "support/jtsk.h"
#include "tests/session_fixture.h"

namespace vk::test {
namespace {

// --- Numeric results -------------------------------------------------------------------------------

struct NumericCase {
  const char* name;
  std::vector<std::string> program;  // leaves its result in X
  double expected;
};

// googletest finds this overload through the namespace of the type and uses it to describe a
// failing case, which keeps the report to the name instead of a dump of bytes.
void PrintTo(const NumericCase& c, std::ostream* os) { *os << c.name; }

// The fixture is built anew for every row, so variables set by one program cannot help the next
// one.
class FunctionsNumeric : public SessionTest, public ::testing::WithParamInterface<NumericCase> {};

TEST_P(FunctionsNumeric, GivesTheResult) {
  const NumericCase& c = GetParam();
  s().vars.letters[static_cast<size_t>(letterIndex("X"))] = 12345;  // a result of 0 must be stored
  // An error report would appear as output, so a failed program is told apart from a wrong number.
  EXPECT_EQ(output(c.program), std::vector<std::string>{});
  // The tolerance is absolute up to 1 and relative above it: a result of 1024 may be off by about
  // 0.000001.
  EXPECT_NEAR(var('X'), c.expected, 1e-9 * std::max(1.0, std::fabs(c.expected)));
}

// Angles run from 0 up to a full turn, so south is 3 * pi / 2 and not a negative value. dgr takes
// off the whole turn before converting: 7 becomes about 0.717 radians, or 41.07 degrees, and -7
// gives the same with a minus. rad converts first: 450 degrees is 7.854 radians, less one turn pi
// / 2. bin reads the low byte first: bytes 2 and 1 give 2 + 1 * 256 = 258. A negative size means
// signed, so byte 200 becomes 200 - 256 = -56.
const NumericCase kNumericCases[] = {
    {"DistIsEuclidean", {"X = dist 0 0 3 4"}, 5},
    {"AngleWest", {"X = angle 0 0 -1 0"}, kPi},
    {"AngleSouth", {"X = angle 0 0 0 -1"}, 3 * kPi / 2},
    {"AngleSouthEast", {"X = angle 1 1 2 0"}, 7 * kPi / 4},
    {"AngleOfNoVector", {"X = angle 2 2 2 2"}, 0},
    {"DgrReducesFirst", {"X = dgr 7"}, (7 - kTwoPi) * 180 / kPi},
    {"DgrReducesTowardsZero", {"X = dgr -7"}, (-7 + kTwoPi) * 180 / kPi},
    {"DgrKeepsOneTurn", {"X = dgr 6"}, 6 * 180 / kPi},
    {"RadReducesAfter", {"X = rad 450"}, kPi / 2},
    {"CosOfReducedAngle", {"X = cos 7"}, std::cos(7 - kTwoPi)},
    {"TanOfReducedAngle", {"X = tan -7"}, std::tan(-7 + kTwoPi)},
    {"CtnIsReciprocalTan", {"X = ctn 1"}, 1 / std::tan(1.0)},
    {"AcsInRadians", {"X = acs -1"}, kPi},
    {"AsnInRadians", {"X = asn 1"}, kPi / 2},
    {"AtnInRadians", {"X = atn 1"}, kPi / 4},
    {"NegatedSqrt", {"X = -sqrt 4"}, -2},
    {"SqrtOfZero", {"X = sqrt 0"}, 0},
    {"Pwr", {"X = pwr 2 10"}, 1024},
    {"PwrOfNegativeBaseWholeExponent", {"X = pwr -2 3"}, -8},
    {"ExpOfZero", {"X = exp 0"}, 1},
    {"LnOfE", {"X = ln 2.718281828459045"}, 1},
    {"NotOfZero", {"X = not 0"}, -1},
    {"NotUsesTheIntegerValue", {"X = not 4294967295"}, 0},
    {"IntTruncatesTowardsZero", {"X = int -2.7"}, -2},
    {"Abs", {"X = abs -3.5"}, 3.5},
    {"MinOfMany", {"X = min 3 -1 2 7"}, -1},
    {"MaxOfMany", {"X = max 3 -1 2 7"}, 7},
    {"MinOfOne", {"X = min 4"}, 4},
    {"MaxOfNone", {"X = max"}, 0},
    {"AscSecond", {"X = asc 2 \"AB\""}, 66},
    {"AscPastTheEnd", {"X = asc 3 \"AB\""}, 0},
    {"AscBeforeTheStart", {"X = asc 0 \"AB\""}, 0},
    {"AscOfJoinedText", {"X = asc 3 \"AB\" \"C\""}, 67},
    {"AscIsUnsigned", {"500$ = chr 200", "X = asc 1 500$"}, 200},
    {"LenOfJoinedText", {"X = len \"abc\" \"de\""}, 5},
    {"LenOfNothing", {"X = len"}, 0},
    {"PosFound", {"X = pos \"c\" \"ab\" \"cd\""}, 3},
    {"PosAbsent", {"X = pos \"x\" \"abc\""}, 0},
    {"PosOfEmptyText", {"X = pos \"\" \"abc\""}, 0},
    {"BinUnsigned16", {"500$ = chr 2 1", "X = bin 2 500$"}, 258},
    {"BinUnsigned16High", {"500$ = chr 255 255", "X = bin 2 500$"}, 65535},
    {"BinSigned16", {"500$ = chr 255 255", "X = bin -2 500$"}, -1},
    {"BinSigned8", {"500$ = chr 200", "X = bin -1 500$"}, -56},
    {"BinUnsigned32", {"500$ = bin 4 4294967295", "X = bin 4 500$"}, 4294967295.0},
    {"BinSigned32", {"500$ = bin 4 4294967295", "X = bin -4 500$"}, -1},
    {"BinSizeFromVariable", {"N = 2", "500$ = chr 2 1 9", "X = bin N 500$"}, 258},
    {"BinSingle", {"500$ = bin s 1.5", "X = bin s 500$"}, 1.5},
    {"BinDouble", {"500$ = bin d 0.1", "X = bin d 500$"}, 0.1},
    {"BinReadsTheFirstBytes", {"500$ = chr 1 2 3 4", "X = bin 1 500$"}, 1},
    {"NoBlockHasEntities", {"X = nreb \"NOSUCH\""}, -1},
    {"NoBlockHasAttributes", {"X = nrab \"NOSUCH\""}, -1},
    {"NoBlockHasNestedEntities", {"X = nreeb \"NOSUCH\""}, -1},
    {"NoCommandPending", {"X = fptp"}, 0},
    {"NoLayerIsOff", {"X = off"}, 0},
    {"NoLayerIsOffOrLocked", {"X = offlock"}, 0},
    {"RndOfZero", {"X = rnd 0"}, 0},
    {"RndOfNegative", {"X = rnd -5"}, 0},
    {"RndOfOne", {"X = rnd 1"}, 0},
    {"RetAtTopLevel", {"X = ret"}, 0},
    {"RetInsideTwoSubroutines", {"jsr @a", "stop", "@a;jsr @b", "ret", "@b;X = ret", "ret"}, 2},
    {"SvReadsASystemVariable", {"X = sv 391"}, -1},
    {"NoWindowHandle", {"X = handle"}, 0},
    {"NoMessageSent", {"X = sendmsg 1 2 3 4"}, 0},
};

// The row names become parts of the test names, so each must be unique within its table and
// consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Functions, FunctionsNumeric, ::testing::ValuesIn(kNumericCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Text results ----------------------------------------------------------------------------------

struct TextCase {
  const char* name;
  std::vector<std::string> program;  // leaves its result in 500$
  // A std::string rather than a C string, because some results of bin contain zero bytes.
  std::string expected;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class FunctionsText : public SessionTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(FunctionsText, GivesTheResult) {
  const TextCase& c = GetParam();
  s().program.set(500, "old");  // an empty result must be stored
  // Checked apart from the text, so that a reported error is not hidden behind an expected empty
  // result.
  EXPECT_EQ(output(c.program), std::vector<std::string>{});
  // Both sides are compared with their full length, so the seven zero bytes at the start of "bin d
  // 2" count too.
  EXPECT_EQ(str(500), c.expected);
}

using namespace std::string_literals;

// Literals that contain a zero byte need the s suffix; without it the conversion to std::string
// would stop at that byte. Positions count from 1. bin hex takes pairs of digits from the end, so
// "1a2" gives A2 and then 01. sfr applies its pairs one after the other to the current text: "abc"
// becomes "bbc" and then "ccc". In the vkp row the literal is split before "c", since c is a hex
// digit and would otherwise belong to the \x7f escape.
const TextCase kTextCases[] = {
    {"ChrOfCodes", {"500$ = chr 65 66"}, "AB"},
    {"ChrKeepsTheLowByte", {"500$ = chr 321"}, "A"},
    {"HexOfByte", {"500$ = hex 255"}, "000000FF"},
    {"HexOfNegative", {"500$ = hex -2"}, "FFFFFFFE"},
    {"HexOfUnsignedMax", {"500$ = hex 4294967295"}, "FFFFFFFF"},
    {"HexBinOfText", {"500$ = hex bin \"A\" \"z\""}, "417A"},
    {"HexBinOfHighByte", {"499$ = chr 0 255", "500$ = hex bin 499$"}, "00FF"},
    {"BinOf16Bits", {"500$ = bin 2 258"}, "\x02\x01"},
    {"BinSignIgnored", {"500$ = bin -2 258"}, "\x02\x01"},
    {"BinOfManyValues", {"500$ = bin 1 65 66 67"}, "ABC"},
    {"BinOfByteWraps", {"500$ = bin 1 256"}, "\0"s},
    {"BinOf32Bits", {"500$ = bin 4 -2"}, "\xFE\xFF\xFF\xFF"},
    {"BinOfSingle", {"500$ = bin s 1"}, "\x00\x00\x80\x3F"s},
    {"BinOfDouble", {"500$ = bin d 2"}, "\0\0\0\0\0\0\0\x40"s},
    {"BinOfUnknownSize", {"500$ = bin 3 5"}, ""},
    {"BinHexFromTheEnd", {"500$ = bin hex \"1A2B\""}, "\x2B\x1A"},
    {"BinHexOddDigits", {"500$ = bin hex \"1a2\""}, "\xA2\x01"},
    {"BinHexStopsAtNonDigit", {"500$ = bin hex \"12G34\""}, "\x12"},
    {"BinHexOfNothing", {"500$ = bin hex \"x1\""}, ""},
    {"SinsertMiddle", {"500$ = sinsert 2 \"X\" \"abc\""}, "aXbc"},
    {"SinsertBeforeStart", {"500$ = sinsert 0 \"X\" \"abc\""}, "Xabc"},
    {"SinsertAtEnd", {"500$ = sinsert 4 \"X\" \"abc\""}, "abcX"},
    {"SinsertPastEnd", {"500$ = sinsert 99 \"X\" \"abc\""}, "abcX"},
    {"SchangeMiddle", {"500$ = schange 2 \"X\" \"abc\""}, "aXc"},
    {"SchangeRunsPastEnd", {"500$ = schange 3 \"XYZ\" \"abc\""}, "abXYZ"},
    {"SchangeBeforeStartOnlyInserts", {"500$ = schange 0 \"X\" \"abc\""}, "Xabc"},
    {"ScopyMiddle", {"500$ = scopy 2 2 \"ab\" \"cd\""}, "bc"},
    {"ScopyBeforeStart", {"500$ = scopy -3 2 \"abcd\""}, "ab"},
    {"ScopyCountPastEnd", {"500$ = scopy 3 99 \"abcd\""}, "cd"},
    {"ScopyStartPastEnd", {"500$ = scopy 5 1 \"abcd\""}, ""},
    {"ScopyNegativeCount", {"500$ = scopy 2 -1 \"abcd\""}, ""},
    {"SdeleteMiddle", {"500$ = sdelete 2 1 \"abc\""}, "ac"},
    {"SdeleteBeforeStart", {"500$ = sdelete 0 1 \"abc\""}, "abc"},
    {"SdeletePastEnd", {"500$ = sdelete 4 1 \"abc\""}, "abc"},
    {"SdeleteCountPastEnd", {"500$ = sdelete 2 99 \"abc\""}, "a"},
    {"SfrEveryOccurrence", {"500$ = sfr \"a-b-c\" \"-\" \"+\""}, "a+b+c"},
    {"SfrPairsInTurn", {"500$ = sfr \"abc\" \"a\" \"b\" \"b\" \"c\""}, "ccc"},
    {"SfrEmptyPatternChangesNothing", {"500$ = sfr \"abc\" \"\" \"x\""}, "abc"},
    {"SfrMissingReplacementDeletes", {"500$ = sfr \"abcb\" \"b\""}, "ac"},
    {"ConvInKeepsTheListSpelling", {"500$ = conv \"ABC\" in \"x\" \"abc\" \"Abc\""}, "abc"},
    {"ConvInWithoutMatch", {"500$ = conv \"ABC\" in \"x\""}, "ABC"},
    {"ConvCStopsAtZero", {"499$ = chr 65 66 0 67", "500$ = conv c 499$"}, "AB"},
    {"ConvCWithoutZero", {"500$ = conv c \"AB\""}, "AB"},
    {"ConvPReadsTheLength", {"499$ = chr 2 65 66 67", "500$ = conv p 499$"}, "AB"},
    {"ConvPLengthPastEnd", {"499$ = chr 9 65", "500$ = conv p 499$"}, "A"},
    {"ConvPOfNothing", {"500$ = conv p"}, ""},
    {"NormTrimsAndUppercases", {"500$ = norm \"  ab \" \"c  \""}, "AB C"},
    {"NormKeepsCaseWithoutSwitch", {"sv 47 0", "500$ = norm \" ab \""}, "ab"},
    {"NormExt", {"500$ = norm ext \"a.b\\c.txt\""}, ".txt"},
    {"NormExtNotAcrossFolders", {"500$ = norm ext \"a.b\\c\""}, ""},
    {"NormExtNotAcrossSlash", {"500$ = norm ext \"a.b/c\""}, ""},
    {"NormPath", {"500$ = norm path \"a\\b\\c.txt\""}, "a\\b\\"},
    {"NormPathOfDrive", {"500$ = norm path \"c:x.txt\""}, "c:"},
    {"NormPathOfPlainName", {"500$ = norm path \"x.txt\""}, ""},
    {"NormVkp", {"500$ = norm vkp \" a  b \" \";; c\""}, "a b\x7f" "c"},
    {"NormDate", {"500$ = norm d \"12.3.1999\""}, "12.03.1999"},
    {"NormTime", {"500$ = norm t \"7:5\""}, "07:05"},
    {"NormDateAndTime", {"500$ = norm dt \"1.2.2000 3:4:5.6\""}, "01.02.2000 03:04:05.006"},
    {"DayOfNoon", {"500$ = day 36526.5"}, "01.01.2000 12:00:00"},
    {"DayOfMidnight", {"500$ = day 36526"}, "01.01.2000"},
    {"Version", {"500$ = ver"}, "Vektrina " VK_VERSION},
    {"NewDrawingName", {"500$ = name"}, "NONAME.VKD"},
    {"NoEntityText", {"500$ = etext"}, ""},
    {"NoDimensionText", {"500$ = edim"}, ""},
    {"NoInsertName", {"500$ = ebname"}, ""},
    {"NoDrawingReference", {"500$ = evkdref"}, ""},
    {"NoBitmapReference", {"500$ = ebmref"}, ""},
    {"NoBlockName", {"500$ = bname 1"}, ""},
    {"NoOpenDialog", {"500$ = foname \"*.vkd\" \"Open\""}, ""},
    {"NoSaveDialog", {"500$ = fsname \"*.vkd\" \"Save\""}, ""},
};

INSTANTIATE_TEST_SUITE_P(Functions, FunctionsText, ::testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Errors ----------------------------------------------------------------------------------------

struct ErrorCase {
  const char* name;
  // A single assignment to X or to 500$, the two targets that the test presets.
  const char* statement;
  // The bare message; the test adds the prefix and the position.
  const char* message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class FunctionsErrors : public SessionTest, public ::testing::WithParamInterface<ErrorCase> {};

// One report, and the target keeps its value.
TEST_P(FunctionsErrors, ReportOnceAndKeepTheTarget) {
  const ErrorCase& c = GetParam();
  // The first line gives both targets known values. The second holds the failing statement
  // followed by Y = 1, so Y also shows whether the rest of the line still ran.
  auto out = output({"X = 7;500$ = \"keep\"", std::string(c.statement) + ";Y = 1"});
  EXPECT_EQ(out, std::vector<std::string>{"[err] " + std::string(c.message) + "\r\non VKP line 2:1"});
  EXPECT_EQ(var('X'), 7);
  // Y keeps its initial 0, so the error ended the run before the next statement on the same line.
  EXPECT_EQ(var('Y'), 0);
  EXPECT_EQ(str(500), "keep");
}

// The math rows leave the domain or the range of a double: ctn 0 would divide by tan 0, and exp
// 1000 is about 10 to the power 434, while a double ends near 1.8e308. The last rows show that the
// kind of assignment decides which functions are known: chr exists for texts and sqrt for numbers,
// and each is unknown on the other side.
const ErrorCase kErrorCases[] = {
    {"SqrtOfNegative", "X = sqrt -1", "Math error"},
    {"LnOfZero", "X = ln 0", "Math error"},
    {"LnOfNegative", "X = ln -2", "Math error"},
    {"AcsOutsideRange", "X = acs 2", "Math error"},
    {"CtnOfZero", "X = ctn 0", "Math error"},
    {"ExpOverflow", "X = exp 1000", "Math error"},
    {"PwrOfNegativeBaseFraction", "X = pwr -8 0.5", "Math error"},
    {"UnknownNumeric", "X = nosuch 1", "Unknown function nosuch"},
    {"TextFunctionInNumericAssignment", "X = chr 65", "Unknown function chr"},
    {"NumericFunctionInTextAssignment", "500$ = sqrt 4", "Unknown function sqrt"},
};

INSTANTIATE_TEST_SUITE_P(Functions, FunctionsErrors, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Intersections ---------------------------------------------------------------------------------

class FunctionsIsec : public SessionTest {
 protected:
  // Runs N = isec A B C D inputs... with the outputs preset to 99.
  void isec(const std::string& inputs) {
    // No expected point has a coordinate of 99, so an output that still holds 99 was not stored. N
    // receives the number of points.
    run({"A = 99;B = 99;C = 99;D = 99", "N = isec A B C D " + inputs});
  }
  // Checks the count and then as many outputs as values are given, in the order A, B, C, D. The
  // two-line tests pass two values and so leave C and D unchecked; more than four would run past
  // the end of names.
  void expectPoints(double n, std::vector<double> abcd) {
    EXPECT_EQ(var('N'), n);
    const char names[] = {'A', 'B', 'C', 'D'};
    for (size_t i = 0; i < abcd.size(); ++i) EXPECT_NEAR(var(names[i]), abcd[i], 1e-9) << names[i];
  }
};

TEST_F(FunctionsIsec, TwoCirclesMeetTwice) {
  // Centre and radius of each circle follow one another. With centres 6 apart and equal radii the
  // points lie at x = 3, and y is the root of 25 - 9, so 4 and -4, the positive one first.
  isec("0 0 5 6 0 5");
  expectPoints(2, {3, 4, 3, -4});
}

TEST_F(FunctionsIsec, TouchingCirclesGiveOnePointAndLeaveTheSecond) {
  // The centres are 2 apart, exactly the sum of the radii, so both solutions fall together at (1,
  // 0) and only A and B are stored.
  isec("0 0 1 2 0 1");
  expectPoints(1, {1, 0, 99, 99});
}

TEST_F(FunctionsIsec, SeparateCirclesLeaveTheOutputs) {
  // The distance of 5 exceeds the sum of the radii, 2. The count is 0 and the outputs keep their
  // presets.
  isec("0 0 1 5 0 1");
  expectPoints(0, {99, 99, 99, 99});
}

TEST_F(FunctionsIsec, TwoLinesTakeTheirInputsFromArgumentFive) {
  // N = isec A B  x1 y1 x2 y2  x3 y3 x4 y4  mode: line A from (0,0) to (1,0), line B vertical at x = 5.
  run({"A = 99;B = 99", "N = isec A B 0 0 1 0 5 -1 5 1 0"});
  // Mode 0 treats both lines as endless: the point counts although line A ends at x = 1. Mode 2
  // asks only that it lies on line B, and y = 0 is between -1 and 1. Mode 1 asks the same of line
  // A and rejects it.
  expectPoints(1, {5, 0});
  run({"A = 99;B = 99", "N = isec A B 0 0 1 0 5 -1 5 1 2"});  // on line B: still found
  expectPoints(1, {5, 0});
  run({"A = 99;B = 99", "N = isec A B 0 0 1 0 5 -1 5 1 1"});  // beyond the end of line A
  expectPoints(0, {99, 99});
}

TEST_F(FunctionsIsec, ParallelLinesGiveNothing) {
  // The lines y = 0 and y = 1 have the same direction, so even mode 0, which ignores the ends, has
  // no point to give.
  run({"A = 99;B = 99", "N = isec A B 0 0 1 0 0 1 1 1 0"});
  expectPoints(0, {99, 99});
}

TEST_F(FunctionsIsec, LineAndCircle) {
  // The inputs are the two ends of the line, then centre and radius, then the mode. The point
  // nearer to the second end comes first. In mode 1 the line starts at the centre, which leaves
  // (-1, 0) outside it.
  isec("-10 0 10 0 0 0 1 0");
  expectPoints(2, {1, 0, -1, 0});
  isec("0 0 10 0 0 0 1 1");  // only the point on the segment counts
  expectPoints(1, {1, 0, 99, 99});
}

TEST_F(FunctionsIsec, TooFewArgumentsGiveNothing) {
  // The two-circle form needs six inputs and the second radius is missing, so nothing is
  // calculated or stored.
  isec("0 0 5 6 0");
  expectPoints(0, {99, 99, 99, 99});
}

// --- Grid conversion -------------------------------------------------------------------------------

class FunctionsConv : public SessionTest {
 protected:
  // The expected values come from the library function, given the same position and height as in
  // call(). The literals in both places must be changed together.
  void SetUp() override { ASSERT_TRUE(wgs84ToJtsk(50.0870, 14.4207, 250, y_, x_)); }
  // Y and Z name the variables for the two coordinates. The box that follows is given as both
  // minima and then both maxima.
  std::string call(const std::string& box) { return "R = conv 50.0870 14.4207 250 jtsk Y Z " + box; }
  double y_ = 0, x_ = 0;
};

TEST_F(FunctionsConv, StoresTheGridCoordinates) {
  run({call("0 0 0 0")});
  EXPECT_EQ(var('R'), 1);
  // Same inputs and same calculation, so the results must agree almost to the last bit. The ranges
  // below check the conversion itself, as comparing it with its own result could not.
  EXPECT_DOUBLE_EQ(var('Y'), y_);
  EXPECT_DOUBLE_EQ(var('Z'), x_);
  EXPECT_GT(var('Y'), 700000);  // Prague lies near 740000 / 1045000 in the national grid
  EXPECT_LT(var('Y'), 760000);
  EXPECT_GT(var('Z'), 1030000);
  EXPECT_LT(var('Z'), 1060000);
}

TEST_F(FunctionsConv, BoxCountsOnlyWithBothMaximaPositive) {
  // A box of one unit on each side of the point. std::to_string keeps six decimals, so its
  // rounding is far smaller than that margin.
  std::string inside = std::to_string(y_ - 1) + " " + std::to_string(x_ - 1) + " " + std::to_string(y_ + 1) + " " +
                       std::to_string(x_ + 1);
  run({call(inside)});
  EXPECT_EQ(var('R'), 1);
  // Both maxima are positive, so the box counts. The point lies far beyond 1 in both directions,
  // hence the result 0.
  run({call("0 0 1 1")});
  EXPECT_EQ(var('R'), 0);
  EXPECT_DOUBLE_EQ(var('Y'), y_);  // the coordinates are stored even outside the box
  // One maximum is not positive, so the box is ignored although the other one is, and the result
  // is 1 again.
  run({call("0 0 -1 1")});
  EXPECT_EQ(var('R'), 1);
}

TEST_F(FunctionsConv, OtherFormsGiveNothing) {
  // With an unknown system the result becomes 0 instead of keeping the 5, while the output Y keeps
  // its 7.
  run({"R = 5;Y = 7", "R = conv 50 14 0 utm Y Z"});
  EXPECT_EQ(var('R'), 0);
  EXPECT_EQ(var('Y'), 7);
}

// --- Status, attributes, program state -------------------------------------------------------------

class FunctionsState : public SessionTest {};

TEST_F(FunctionsState, BinSetsTheConversionStatus) {
  // The status in system variable 89 belongs to the latest bin, so it is copied after each one.
  // One byte is too short for size 2 and sets it, size 1 fits and clears it, and the unknown size
  // 7 sets it again.
  run({"500$ = chr 1", "X = 5;X = bin 2 500$;A = sv 89", "X = bin 1 500$;B = sv 89", "Y = bin 7 500$;C = sv 89"});
  EXPECT_EQ(var('A'), 1);  // too short: X is 0
  // This value comes from the second bin, which read the byte 1 and overwrote the result of the
  // first.
  EXPECT_EQ(var('X'), 1);
  EXPECT_EQ(var('B'), 0);
  EXPECT_EQ(var('C'), 1);  // no such size
  EXPECT_EQ(var('Y'), 0);
}

TEST_F(FunctionsState, AbsentAttributesEmptyTheirTexts) {
  for (const char* fn : {"batrdef 1 \"B\"", "eatrdef", "ebatr 1"}) {
    // The texts and X are set again for every function, so values emptied in one round cannot pass
    // for the work of the next. None of the calls names a target for the texts: 1$, 2$ and 3$ are
    // fixed.
    run({"jmp @go", "", "", "@go;1$ = \"t\";2$ = \"p\";3$ = \"d\";X = 5;X = " + std::string(fn)});
    EXPECT_EQ(var('X'), 0) << fn;
    EXPECT_EQ(str(1), "") << fn;
    EXPECT_EQ(str(2), "") << fn;
    EXPECT_EQ(str(3), "") << fn;
  }
}

TEST_F(FunctionsState, NamesOfTheProgramAndTheMachine) {
  s().programName = "C:\\APP\\TOOL.VKP";
  run({"500$ = name vkp;501$ = name pc;502$ = name user"});
  EXPECT_EQ(str(500), "C:\\APP\\TOOL.VKP");
  // The name is cut to 127 characters, and the expected value is cut in the same way, so the test
  // holds on machines with longer names.
  EXPECT_EQ(str(501), cut(system_.computerName(), 127));
  EXPECT_EQ(str(502), cut(system_.userName(), 127));
}

// name is registered by the file functions too; every form works whichever entry the lookup meets.
TEST_F(FunctionsState, NameFormsReachBothHalves) {
  s().programName = "TOOL.VKP";
  // The two forms are served by different entries: tmp belongs to the file functions and vkp to
  // the state of the program. Calling both in one run shows that neither hides the other.
  run({"500$ = name tmp \".h6\";501$ = name vkp"});
  EXPECT_EQ(str(501), "TOOL.VKP");
  // Must stop the test here: on an empty string the subtraction below would wrap around and substr
  // would throw.
  ASSERT_NE(str(500), "");
  EXPECT_EQ(str(500).substr(str(500).size() - 3), ".h6");
  // The temporary name lies outside the home folder's care, so the test tidies up itself; a file
  // that does not exist is no error for remove.
  std::filesystem::remove(hostPath(str(500)));
}

TEST_F(FunctionsState, ParamReadsTheCommandLine) {
  s().shell.arguments = {"/opt/vk/vektrina", "/fBlank"};
  // Number 0 is the program itself. 2 lies past the last argument and -1 before the first; both
  // give an empty text, which the preset "x" makes visible.
  run({"500$ = param 0;501$ = param 1;502$ = \"x\";502$ = param 2;503$ = \"x\";503$ = param -1"});
  EXPECT_EQ(str(500), "/opt/vk/vektrina");
  EXPECT_EQ(str(501), "/fBlank");
  EXPECT_EQ(str(502), "");
  EXPECT_EQ(str(503), "");
}

TEST_F(FunctionsState, NormNameResolvesAgainstHome) {
  // The first text is the extension for a name that has none, so "tool" becomes "tool.VKP" in the
  // home folder. A path that is already absolute stays as it is.
  run({"500$ = norm name \".VKP\" \"tool\";501$ = norm name \"\" \"/abs/x.txt\""});
  EXPECT_EQ(str(500), s().shell.home + "tool.VKP");
  EXPECT_EQ(str(501), "/abs/x.txt");
}

TEST_F(FunctionsState, ClockFunctionsReadTheSystem) {
  // The clock cannot be held still, so it is read before and after the run through the same
  // conversion, and the result must lie between the two.
  const double before = dateTimeFromUnixMs(system_.unixTimeMs(), system_.utcOffsetSeconds());
  const int64_t ticksBefore = system_.millisecondsSinceStart();
  run({"D = day;T = gtc"});
  const double after = dateTimeFromUnixMs(system_.unixTimeMs(), system_.utcOffsetSeconds());
  EXPECT_GE(var('D'), before);
  EXPECT_LE(var('D'), after);
  EXPECT_GE(var('T'), static_cast<double>(ticksBefore));
  EXPECT_LE(var('T'), static_cast<double>(system_.millisecondsSinceStart()));
}

TEST_F(FunctionsState, CurrentDayAsText) {
  auto now = [&] { return formatDateTime(dateTimeFromUnixMs(system_.unixTimeMs(), system_.utcOffsetSeconds())); };
  const std::string before = now();
  run({"500$ = day"});
  const std::string after = now();
  // The second may turn over while the program runs, so the text from before or the one from after
  // is accepted.
  EXPECT_TRUE(str(500) == before || str(500) == after) << str(500);
}

TEST_F(FunctionsState, RndStaysInRangeAndCoversIt) {
  std::set<double> seen;
  bool realsInRange = true;
  // If the three values are equally likely, the chance that 300 draws miss one of them is about 10
  // to the power -52, so the test does not fail by accident.
  for (int i = 0; i < 300; ++i) {
    run({"X = rnd 3;Y = rnd"});
    seen.insert(var('X'));
    realsInRange = realsInRange && var('Y') >= 0 && var('Y') < 1;
  }
  // Equality of the sets proves two things at once: 0, 1 and 2 all occurred, and neither 3 nor a
  // fraction ever did.
  EXPECT_EQ(seen, (std::set<double>{0, 1, 2}));
  EXPECT_TRUE(realsInRange);
}

TEST_F(FunctionsState, RegisteredMessagesAreStable) {
  // The two texts of the first call are joined to "VK_NOTIFY", so A and B ask for the same message
  // and must get the same number.
  run({"A = regwmsg \"VK\" \"_NOTIFY\";B = regwmsg \"VK_NOTIFY\";C = regwmsg \"OTHER\""});
  EXPECT_NE(var('A'), 0);
  EXPECT_EQ(var('A'), var('B'));
  EXPECT_NE(var('A'), var('C'));
}

TEST_F(FunctionsState, ExecReportsTheStart) {
  run({"A = exec \"true\";B = exec \"\";C = exec \"/bin/true\";D = exec \"/nonexistent/program\""});
  EXPECT_GT(var('A'), 31);
  EXPECT_LE(var('B'), 31);
  EXPECT_GT(var('C'), 31);
  EXPECT_EQ(var('D'), 2);  // file not found
}

// --- Keys ------------------------------------------------------------------------------------------

// A toolkit whose waits end the key wait after a few rounds, the way the user's stop request would.
class StoppingToolkit : public RecordingToolkit {
 public:
  // Not owned. It must be set before the first wait, because waitForEvents uses it without a
  // check.
  Session* session = nullptr;
  int waits = 0;
  int stopAfter = 3;
  // Chooses what the waits do: when false, a stop request comes at wait number stopAfter; when
  // true, a stop request comes at every wait and the end of the application at number stopAfter.
  bool endInstead = false;
  // Returns at once instead of sleeping, so the tests take no real time and can count the rounds.
  void waitForEvents(int) override {
    ++waits;
    if (endInstead) {
      session->run.stopRequest = true;  // ignored while break is off
      if (waits >= stopAfter) session->shell.ended = true;
    } else if (waits >= stopAfter) {
      session->run.stopRequest = true;
    }
  }
  // Returns the negated key number, so a test can see both that its key was passed on and that the
  // sign of the result survives.
  int16_t keyState(int key) override { return static_cast<int16_t>(-key); }
};

class FunctionsKbd : public SessionTest {
 protected:
  FunctionsKbd() {
    session_ = makeShellSession(keys_, system_);
    s().shell.home = scriptPathFromHost(home_.path() + "/");
    keys_.session = session_.get();
  }
  StoppingToolkit keys_;
};

TEST_F(FunctionsKbd, WaitEndsOnTheStopRequestWithBreakAllowed) {
  run({"X = 5;X = kbd 27 13"});
  // The third wait raises the request and the loop ends without a fourth. As no key was pressed,
  // the result is 0 and replaces the 5.
  EXPECT_EQ(keys_.waits, 3);
  EXPECT_EQ(var('X'), 0);
}

TEST_F(FunctionsKbd, WaitEndsOnTheStopRequestInStepMode) {
  keys_.stopAfter = 2;
  // System variable 42 switches break off and 43 switches step mode on. Step mode alone is enough
  // for the stop request to end the wait.
  run({"sv 42 0;sv 43 1;X = kbd 27"});
  EXPECT_EQ(keys_.waits, 2);
}

TEST_F(FunctionsKbd, WithoutBreakOnlyTheEndOfTheApplicationEndsTheWait) {
  keys_.endInstead = true;
  keys_.stopAfter = 5;
  // The stop request is there from the first wait on, yet the loop goes on to the fifth, where the
  // application ends. A count of 1 would mean that the request was obeyed with break off.
  run({"sv 42 0;X = kbd 27"});
  EXPECT_EQ(keys_.waits, 5);
}

TEST_F(FunctionsKbd, ReadAndKeyState) {
  // Without a list of keys, kbd only looks for a key and returns 0 when there is none, so it must
  // not wait at all. The status form passes 65 on to keyState, which answers -65.
  run({"X = 9;X = kbd;Y = kbd status 65"});
  EXPECT_EQ(var('X'), 0);
  EXPECT_EQ(keys_.waits, 0);
  EXPECT_EQ(var('Y'), -65);
}

}  // namespace
}  // namespace vk::test
