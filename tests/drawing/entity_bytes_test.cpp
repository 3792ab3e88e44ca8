/*
 * Pins down the byte layout of drawing entity records from both sides: records written out by hand
 * are read through the views, and the builders must reproduce them exactly. EntitySize gives a
 * length only when a record's counts and string lengths fit its bytes, while checkEntity also
 * applies the format's limits and names the reason. One table of damaged records feeds two tests,
 * for that verdict and for readers staying inside the span. Builders append to a buffer and return
 * the size added, or 0 on refusal; the with... functions return a new record, empty on refusal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "drawing/entity.h"

namespace vk {
namespace {

// A line written out by hand: the offsets and byte order the drawing file holds.
constexpr uint8_t kLine[] = {
    0x01, 0x02, 0x03, 0x04,                          // next, as some writer left it
    0x00, 0x00, 0x80, 0x3F,                          // index 1.0f
    0x12, 0x02, 0x03, 0x04,                          // class 1 marked, layer 2, colour 3, width 4
    0x00, 0x00, 0x00, 0x00,                          // size 0
    0x00, 0x05, 0x0A, 0x01,                          // 0, sline 5, tline type 2 pattern 1, count 1
    0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0x00, 0x40,  // 1.0, 2.0
    0, 0, 0, 0, 0, 0, 0x08, 0xC0, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F,  // -3.0, 0.5
};
// The 12-byte header, 8 bytes of size and line data and two vertices of 16 bytes make 52. The
// count byte holds the number of vertices less one, so 1 stands for two.
static_assert(sizeof(kLine) == 52);

// An attribute definition: tag "TG", empty default, prompt "P", flags 0x0080 (invisible constant).
constexpr uint8_t kAtrdef[] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0x50, 1, 0, 0,   // header
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // alignment point
    0, 0, 0, 0, 0, 0, 0xF0, 0x3F,            // height 1.0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // char width, angle
    0, 0, 0, 0x10,                           // 0, 0, 0, flags: font 1
    2, 'T', 'G', 0, 1, 'P', 0x80, 0x00,
};
// After 56 fixed bytes come three strings, each behind its length byte, and a two-byte flags word:
// 56 + 3 + 1 + 2 + 2 = 64.
static_assert(sizeof(kAtrdef) == 64);

// An insert with two attribute values "A" and "BC".
constexpr uint8_t kInsert[] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0xA0, 0, 0, 0,  // header
    0, 0, 0, 0, 0, 0, 0xF0, 0x3F,           // x scale 1.0
    0, 0, 0, 0, 0, 0, 0x00, 0x40,           // y scale 2.0
    0, 0, 0, 0, 0, 0, 0, 0,                 // rotation
    0xAA, 0xBB, 0xCC, 0xDD, 0, 0, 0, 2,     // block link as stored, 0, 0, options 0, 2 values
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // insertion point
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // value 1 at (0, 0)
    0, 0, 0, 0, 0, 0, 0x08, 0x40, 0, 0, 0, 0, 0, 0, 0, 0,  // value 2 at (3, 0)
    1, 'A', 2, 'B', 'C',
};
// The texts follow after all the points: 60 fixed bytes, 2 * 16 for the points, then 2 and 3 bytes
// for "A" and "BC" with their length bytes.
static_assert(sizeof(kInsert) == 97);

std::vector<uint8_t> bytesOf(std::span<const uint8_t> s) { return {s.begin(), s.end()}; }

TEST(EntityFixture, LineReadsAtTheFileOffsets) {
  const ConstPolylineView p{ConstEntityView(kLine)};
  EXPECT_EQ(EntitySize(kLine), 52u);
  EXPECT_EQ(checkEntity(kLine), "");
  // Numbers are stored low byte first, so 01 02 03 04 reads as 0x04030201.
  EXPECT_EQ(p.next(), 0x04030201u);
  EXPECT_EQ(p.index(), 1.0f);
  EXPECT_TRUE(p.isMarked());
  EXPECT_FALSE(p.isSelected());
  EXPECT_EQ(p.layer(), 2);
  EXPECT_EQ(p.colour(), 3);
  EXPECT_EQ(p.width(), 4);
  EXPECT_EQ(p.sline(), 5);
  EXPECT_EQ(p.lineType(), 2);
  EXPECT_EQ(p.hatchPattern(), 1);
  EXPECT_EQ(p.kind(), PolylineKind::Line);  // two vertices make a line even with a pattern
  EXPECT_EQ(p.vertex(0).x, 1.0);
  EXPECT_EQ(p.vertex(0).y, 2.0);
  EXPECT_EQ(p.vertex(1).x, -3.0);
  EXPECT_EQ(p.vertex(1).y, 0.5);
}

TEST(EntityFixture, BuildersWriteTheSameBytes) {
  std::vector<uint8_t> line = makeEntity(PolylineFields{{1.0f, kEntityMarked, 2, 3, 4}, 0, 5, 0x0A, {{1, 2}, {-3, 0.5}}});
  // The field structs carry neither the chain link nor, for the insert below, the block link, so
  // each is put in through its setter before the comparison.
  EntityView(line).setNext(0x04030201);
  EXPECT_EQ(line, bytesOf(kLine));

  AtrdefFields a;
  a.head.layer = 1;
  a.height = 1.0;
  a.flags = 0x10;
  a.tag = "TG";
  a.prompt = "P";
  a.attributeFlags = 0x80;
  EXPECT_EQ(makeEntity(a), bytesOf(kAtrdef));

  std::vector<uint8_t> ins = makeEntity(InsertFields{{}, 1, 2, 0, 0, {}, {{{0, 0}, "A"}, {{3, 0}, "BC"}}});
  InsertView(ins).setBlockLink(0xDDCCBBAA);
  EXPECT_EQ(ins, bytesOf(kInsert));
}

// No offsets are stored for the strings; each is found by stepping over the ones before it. The
// empty default still takes its length byte, and a reader that missed it would look for the prompt
// in the wrong place.
TEST(EntityFixture, AtrdefAndInsertStringsAreWalked) {
  const ConstAtrdefView a{ConstEntityView(kAtrdef)};
  EXPECT_EQ(EntitySize(kAtrdef), 64u);
  EXPECT_EQ(a.tag(), "TG");
  EXPECT_EQ(a.defaultValue(), "");
  EXPECT_EQ(a.prompt(), "P");
  EXPECT_TRUE(a.isInvisible());
  EXPECT_FALSE(a.isVariable());
  EXPECT_EQ(a.font(), 1);

  const ConstInsertView i{ConstEntityView(kInsert)};
  EXPECT_EQ(EntitySize(kInsert), 97u);
  EXPECT_EQ(i.blockLink(), 0xDDCCBBAAu);
  EXPECT_EQ(i.yScale(), 2.0);
  EXPECT_EQ(i.attributePosition(1).x, 3.0);
  EXPECT_EQ(i.attributeValue(0), "A");
  EXPECT_EQ(i.attributeValue(1), "BC");
  EXPECT_FALSE(i.blinks());
}

// Each builder's fields read through the raw accessors at the offsets of the file layout, so that a
// getter and setter that agree on a wrong offset are still caught.
struct OffsetCase {
  const char* what;
  std::vector<uint8_t> record;
  // Pairs of offset and expected value. The doubles within one record all differ, so two fields
  // that changed places would show.
  std::vector<std::pair<size_t, double>> doubles;
  std::vector<std::pair<size_t, int>> bytes;
};

TEST(EntityFixture, FieldsLieAtTheirOffsets) {
  const OffsetCase cases[] = {
      {"arc", makeEntity(ArcFields{{}, {1, 2}, {3, 4}, {5, 6}, 7}),
       {{12, 1}, {20, 2}, {28, 3}, {36, 4}, {44, 5}, {52, 6}}, {{60, 0}, {63, 7}}},
      {"text", makeEntity(TextFields{{}, {1, 2}, 3, 4, 5, 0x66, "ab"}),
       {{12, 1}, {20, 2}, {28, 3}, {36, 4}, {44, 5}}, {{55, 0x66}, {56, 2}, {57, 'a'}, {58, 'b'}}},
      {"dim", makeEntity(DimFields{{}, {1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, 11, 0x99, "q"}),
       {{12, 1}, {20, 2}, {28, 3}, {36, 4}, {44, 5}, {52, 6}, {60, 7}, {68, 8}, {76, 9}, {84, 10}, {92, 11}},
       {{103, 0x99}, {104, 1}, {105, 'q'}}},
      {"insert", makeEntity(InsertFields{{}, 1, 2, 3, 0x05, {4, 5}, {{{6, 7}, "z"}}}),
       {{12, 1}, {20, 2}, {28, 3}, {44, 4}, {52, 5}, {60, 6}, {68, 7}}, {{42, 5}, {43, 1}, {76, 1}, {77, 'z'}}},
      {"vkdref", makeEntity(VkdrefFields{{}, 1, 2, 3, {4, 5}, "f"}),
       {{12, 1}, {20, 2}, {28, 3}, {36, 4}, {44, 5}}, {{52, 1}, {53, 'f'}}},
      {"bmref", makeEntity(BmrefFields{{}, 0x0102, 0x0304, 0x0506, {4, 5}, 6, 7, "g"}),
       {{24, 4}, {32, 5}, {40, 6}, {48, 7}},
       {{16, 2}, {17, 1}, {18, 4}, {19, 3}, {22, 6}, {23, 5}, {56, 1}, {57, 'g'}}},
  };
  for (const OffsetCase& c : cases) {
    const ConstEntityView v(c.record);
    for (const auto& [off, x] : c.doubles) EXPECT_EQ(v.f64(off), x) << c.what << " at " << off;
    // Single bytes also show the byte order of the 16-bit fields: 0x0102 at offset 16 reads as 2
    // and then 1.
    for (const auto& [off, b] : c.bytes) EXPECT_EQ(v.u8(off), b) << c.what << " at " << off;
  }
}

// A zeroed buffer with only the class code set has the size of its smallest record, or 0.
TEST(EntitySizeRule, OnlyTheListedClassCodesHaveASize) {
  // Indexed by class code. A count byte of 0 still means one vertex, hence 20 + 16 = 36 for class
  // 1 and 20 + 24 = 44 for class 7. Empty strings still need their length bytes, as in 56 + 3 + 2
  // = 61 for class 5.
  const size_t expected[16] = {0, 36, 64, 57, 105, 61, 0, 44, 0, 0, 60, 0, 0, 0, 53, 57};
  std::vector<uint8_t> buf(200, 0);
  for (int code = 0; code < 16; ++code) {
    buf[8] = static_cast<uint8_t>(code << 4);
    EXPECT_EQ(EntitySize(buf), expected[code]) << code;
  }
  buf[8] = 0x60;
  std::vector<uint8_t> record(buf.begin(), buf.begin() + 64);
  EXPECT_EQ(checkEntity(record), "unknown class code 6");
}

TEST(EntitySizeRule, StatusBitsDoNotChangeTheClass) {
  std::vector<uint8_t> rec = makeEntity(ArcFields{});
  const EntityView v(rec);
  v.setSelected(true);
  v.setMarked(true);
  v.setErased(true);
  // Class code 2 gives 0x20, and selected 1, marked 2 and erased 8 add up to 0x0B. Without the
  // mark and with class 3 the byte is 0x39, so neither kind of setter may disturb the other's
  // half.
  EXPECT_EQ(v.type(), 0x2B);
  EXPECT_EQ(EntitySize(rec), 64u);
  v.setMarked(false);
  v.setClassCode(3);
  EXPECT_EQ(v.type(), 0x39);
  v.setStatus(0);
  EXPECT_EQ(v.type(), 0x30);
  ArcFields all;
  all.head.status = 0x0F;
  EXPECT_EQ(makeEntity(all)[8], 0x2B);  // bit 2 is always 0
}

// A single step of nextafter in either coordinate makes the circle an arc. The end of a circle
// must therefore be a copy of its start and not a separately computed point.
TEST(EntitySizeRule, CircleIsBytewiseEquality) {
  const auto isCircle = [](Point2 start, Point2 end) {
    const std::vector<uint8_t> rec = makeEntity(ArcFields{{}, {0, 0}, start, end, 0});
    return ConstArcView(ConstEntityView(rec)).isCircle();
  };
  EXPECT_TRUE(isCircle({1, 2}, {1, 2}));
  EXPECT_FALSE(isCircle({1, 2}, {std::nextafter(1.0, 2.0), 2}));
  EXPECT_FALSE(isCircle({1, 2}, {1, std::nextafter(2.0, 0.0)}));
  EXPECT_FALSE(isCircle({0.0, 1}, {-0.0, 1}));  // equal numbers, different bytes
}

// With every count and string length at 0 this is a plain record of the given class; the cases
// then set single bytes to get just the damage they want.
std::vector<uint8_t> zeroRecord(uint8_t type, size_t n) {
  std::vector<uint8_t> rec(n, 0);
  rec[8] = type;
  return rec;
}

// size is 0 where the counts or lengths do not fit the bytes. It is the record's full length where
// they fit but break a limit or leave bytes over, and there checkEntity alone objects.
struct DamageCase {
  const char* name;
  std::function<std::vector<uint8_t>()> make;
  size_t size;          // what EntitySize gives
  const char* reason;   // part of what checkEntity says
};

const DamageCase kDamageCases[] = {
    {"ShorterThanHeader", [] { return std::vector<uint8_t>(11, 0); }, 0, "shorter than the 12-byte header"},
    {"PolylineWithoutCountByte", [] { return zeroRecord(0x10, 19); }, 0, "needs at least 20 bytes"},
    {"PolylineCountBeyondBytes",
     [] {
       std::vector<uint8_t> r = bytesOf(kLine);
       // A count of 2 claims three vertices: 20 + 3 * 16 = 68 bytes.
       r[19] = 2;
       return r;
     },
     0, "needs at least 68 bytes, has 52"},
    {"TextLengthBeyondBytes",
     [] {
       std::vector<uint8_t> r = zeroRecord(0x30, 57);
       // One character is claimed at offset 57, where the record already ends.
       r[56] = 1;
       return r;
     },
     0, "needs at least 58 bytes"},
    {"AtrdefTagBeyondBytes",
     [] {
       std::vector<uint8_t> r = bytesOf(kAtrdef);
       r[56] = 200;
       return r;
     },
     0, "truncated"},
    {"AtrdefWithoutFlagsWord",
     [] {
       std::vector<uint8_t> r = bytesOf(kAtrdef);
       r.pop_back();
       return r;
     },
     0, "needs at least 64 bytes, has 63"},
    {"InsertCountBeyondValues",
     [] {
       std::vector<uint8_t> r = bytesOf(kInsert);
       // A third point would move the start of the texts from 92 to 108, beyond the 97 bytes there
       // are.
       r[43] = 3;
       return r;
     },
     0, "truncated"},
    {"InsertWithoutCountByte", [] { return zeroRecord(0xA0, 43); }, 0, "needs at least 44 bytes"},
    {"BytesAfterTheRecord",
     [] {
       std::vector<uint8_t> r = bytesOf(kLine);
       r.push_back(0);
       return r;
     },
     52, "1 bytes after the record's end at 52"},
    {"Pline3DOf171Vertices",
     [] {
       std::vector<uint8_t> r = zeroRecord(0x70, 44 + 24 * 170);
       // A count byte of 170 means 171 vertices, or 20 + 171 * 24 = 4124 bytes. The limit of 4116
       // is the length of a 2D polyline with 256 vertices, 20 + 256 * 16.
       r[19] = 170;
       return r;
     },
     44 + 24 * 170, "longer than 4116"},
    {"InsertOf17Values",
     [] {
       // Each value takes 16 bytes for its point and 1 for the length byte of its empty text, so
       // the record is well formed apart from the number of values.
       std::vector<uint8_t> r = zeroRecord(0xA0, 60 + 17 * 17);
       r[43] = 17;
       return r;
     },
     60 + 17 * 17, "17 attribute values, more than 16"},
    {"InsertValuesOf257Bytes",
     [] {
       std::vector<uint8_t> r = zeroRecord(0xA0, 60 + 32 + 257);
       r[43] = 2;
       // The first length byte lies at 60 + 2 * 16 = 92. Its 255 characters and the two length
       // bytes make 257, one more than the values may take.
       r[92] = 255;
       return r;
     },
     60 + 32 + 257, "values of 257 bytes"},
    {"AtrdefStringsOf252Bytes",
     [] {
       std::vector<uint8_t> r = zeroRecord(0x50, 61 + 252);
       r[56] = 200;
       // Each length byte is found from the one before: 56 + 1 + 200 = 257, then 257 + 1 + 50 =
       // 308. The strings hold 200 + 50 + 2 = 252 characters, one above the limit.
       r[257] = 50;
       r[308] = 2;
       return r;
     },
     61 + 252, "strings of 252 bytes"},
};

class EntityDamaged : public testing::TestWithParam<DamageCase> {};

TEST_P(EntityDamaged, GivesTheInvalidResultWithAReason) {
  const DamageCase& c = GetParam();
  const std::vector<uint8_t> rec = c.make();
  EXPECT_EQ(EntitySize(rec), c.size);
  EXPECT_NE(checkEntity(rec).find(c.reason), std::string::npos) << checkEntity(rec);
}

// Readers of a damaged record see zeros and empty or clipped strings, never bytes beyond it.
TEST_P(EntityDamaged, ReadersStayInsideTheRecord) {
  const std::vector<uint8_t> rec = GetParam().make();
  const ConstEntityView v(rec);
  const InsertValueTable t = ConstInsertView(v).valueTable();
  EXPECT_LE(t.count, 16);
  for (int k = 0; k < t.count; ++k) EXPECT_LT(t.offsets[size_t(k)], rec.size());
  const AtrdefStrings s = ConstAtrdefView(v).strings();
  EXPECT_LE(s.tag.size() + s.defaultValue.size() + s.prompt.size(), rec.size());
  EXPECT_EQ(ConstPolylineView(v).vertex(-1).x, 0);
  (void)ConstPolylineView(v).vertex(300);
  (void)ConstInsertView(v).attributeValue(16);
}

INSTANTIATE_TEST_SUITE_P(EntityRecords, EntityDamaged, testing::ValuesIn(kDamageCases),
                         [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST(EntityDamagedRead, InsertValueTableStopsAtSixteen) {
  std::vector<uint8_t> r = zeroRecord(0xA0, 60 + 17 * 17);
  r[43] = 17;
  const InsertValueTable t = ConstInsertView(ConstEntityView(r)).valueTable();
  EXPECT_EQ(t.count, 16);
  // The points take up 16 bytes for each of the 17 claimed values, although the table lists 16.
  // The last listed text then follows 15 empty ones of one byte each.
  EXPECT_EQ(t.offsets[15], 60u + 16 * 17 + 15);
}

TEST(EntityDamagedRead, ClippedStringEndsAtTheSpan) {
  std::vector<uint8_t> r = zeroRecord(0x30, 60);
  // Ten characters are claimed, but only three bytes are left after the length byte.
  r[56] = 10;
  r[57] = 'a';
  r[58] = 'b';
  r[59] = 'c';
  EXPECT_EQ(ConstTextView(ConstEntityView(r)).text(), "abc");
}

// Writes through a view over part of a buffer never touch the bytes beyond the view.
TEST(EntityDamagedRead, WritesStopAtTheSpan) {
  std::vector<uint8_t> buf(64, 0xEE);
  const std::vector<uint8_t> line = bytesOf(kLine);
  std::copy(line.begin(), line.begin() + 40, buf.begin());
  // The view covers 40 of the line's 52 bytes. Vertex 0 lies at 20 to 35 and fits, while vertex 1
  // starts at 36 and its x alone would reach 43. The 0xEE bytes behind the view give away a write
  // past its end.
  const PolylineView p(std::span<uint8_t>(buf).first(40));
  p.setVertex(0, {7, 8, 9});
  p.setVertex(1, {7, 8, 9});
  p.setVertex(-1, {7, 8, 9});
  EXPECT_EQ(p.vertex(0).x, 7);
  EXPECT_EQ(p.vertex(0).y, 8);
  for (size_t i = 40; i < buf.size(); ++i) EXPECT_EQ(buf[i], 0xEE) << i;
  EXPECT_EQ(buf[39], 0);  // vertex 1's x did not fit whole, so none of it was written
  // A default view has no bytes, so the setter does nothing and the getter gives 0.
  const EntityView empty;
  empty.setLayer(1);
  EXPECT_EQ(empty.layer(), 0);
}

struct RefusalCase {
  const char* name;
  // Returns the number of bytes appended to the buffer, or 0 when the fields are refused.
  std::function<size_t(std::vector<uint8_t>&)> build;
};

InsertFields insertWithValues(std::vector<size_t> lengths) {
  InsertFields f;
  for (size_t n : lengths) f.attributes.push_back({{}, std::string(n, 'v')});
  return f;
}

const RefusalCase kRefusals[] = {
    {"PlineWithoutVertices", [](std::vector<uint8_t>& out) { return buildEntity(out, PolylineFields{}); }},
    {"PlineOf257Vertices",
     [](std::vector<uint8_t>& out) {
       PolylineFields f;
       // The count byte holds the vertices less one, so its largest value, 255, stands for 256 and
       // there is none for 257.
       f.vertices.resize(257);
       return buildEntity(out, f);
     }},
    {"Pline3DOf171Vertices",
     [](std::vector<uint8_t>& out) {
       Polyline3DFields f;
       // The total length sets this limit before the count byte does: 170 vertices take 4100
       // bytes, while 171 would pass 4116.
       f.vertices.resize(171);
       return buildEntity(out, f);
     }},
    {"TextOf256Bytes",
     [](std::vector<uint8_t>& out) {
       TextFields f;
       // One length byte stands before the text, so 255 characters are the most it can announce.
       // The same holds for dimension texts and file names below.
       f.text.assign(256, 't');
       return buildEntity(out, f);
     }},
    {"DimTextOf256Bytes",
     [](std::vector<uint8_t>& out) {
       DimFields f;
       f.text.assign(256, 't');
       return buildEntity(out, f);
     }},
    {"AtrdefStringsOf252",
     [](std::vector<uint8_t>& out) {
       AtrdefFields f;
       f.tag.assign(100, 'a');
       f.defaultValue.assign(100, 'b');
       f.prompt.assign(52, 'c');
       return buildEntity(out, f);
     }},
    {"InsertOf17Values", [](std::vector<uint8_t>& out) { return buildEntity(out, insertWithValues(std::vector<size_t>(17, 0))); }},
    {"InsertValuesOf257Bytes", [](std::vector<uint8_t>& out) { return buildEntity(out, insertWithValues({255, 0})); }},
    {"InsertValueOf256Bytes", [](std::vector<uint8_t>& out) { return buildEntity(out, insertWithValues({256})); }},
    {"VkdrefNameOf256Bytes",
     [](std::vector<uint8_t>& out) {
       VkdrefFields f;
       f.fileName.assign(256, 'n');
       return buildEntity(out, f);
     }},
    {"BmrefNameOf256Bytes",
     [](std::vector<uint8_t>& out) {
       BmrefFields f;
       f.fileName.assign(256, 'n');
       return buildEntity(out, f);
     }},
};

class EntityRefused : public testing::TestWithParam<RefusalCase> {};

TEST_P(EntityRefused, LeavesTheBufferAsItWas) {
  // Builders append, so a caller may already have records in the buffer. A refusal must not leave
  // part of a record behind them.
  std::vector<uint8_t> out = {1, 2, 3};
  EXPECT_EQ(GetParam().build(out), 0u);
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3}));
}

INSTANTIATE_TEST_SUITE_P(EntityBuilders, EntityRefused, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST(EntityBuilders, LimitsThemselvesAreAccepted) {
  std::vector<uint8_t> out;
  // One value of 255 characters takes 256 bytes with its length byte, exactly the limit for an
  // insert's values.
  EXPECT_EQ(buildEntity(out, insertWithValues({255})), 60u + 16 + 256);
  AtrdefFields a;
  a.tag.assign(251, 'a');
  EXPECT_EQ(buildEntity(out, a), 61u + 251);
  // Sixteen values of 14 characters take 16 * 15 = 240 bytes, so here the number of values is at
  // its limit and their length is not.
  EXPECT_EQ(buildEntity(out, insertWithValues(std::vector<size_t>(16, 14))), 60u + 16 * 16 + 16 * 15);
  // Appended records follow one another and can be walked by their sizes.
  size_t off = 0;
  int records = 0;
  while (off < out.size()) {
    const size_t n = EntitySize(std::span<const uint8_t>(out).subspan(off));
    // A size of 0 would leave off where it is and repeat the loop for ever.
    if (n == 0) break;
    off += n;
    ++records;
  }
  EXPECT_EQ(off, out.size());
  EXPECT_EQ(records, 3);
}

TEST(EntityEdit, WithTextResizesAndKeepsTheRest) {
  const std::vector<uint8_t> rec = makeEntity(TextFields{{5, 0, 1, 2, 3}, {10, 20}, 2.5, 1, 0.5, 0x12, "ab"});
  const std::vector<uint8_t> longer = withText(rec, "abcdef");
  ASSERT_EQ(longer.size(), 63u);
  EXPECT_EQ(checkEntity(longer), "");
  const ConstTextView t{ConstEntityView(longer)};
  EXPECT_EQ(t.text(), "abcdef");
  EXPECT_EQ(t.index(), 5);
  EXPECT_EQ(t.colour(), 2);
  EXPECT_EQ(t.alignmentPoint().y, 20);
  EXPECT_EQ(t.flags(), 0x12);
  // Putting the old text back must give the original bytes, which also covers the fields not read
  // one by one above.
  EXPECT_EQ(withText(longer, "ab"), rec);
}

TEST(EntityEdit, WithTextOfADimension) {
  const std::vector<uint8_t> rec = makeEntity(DimFields{{}, {1, 1}, {}, {}, {}, {}, 9.5, 0x21, ""});
  const std::vector<uint8_t> edited = withText(rec, " kg");
  // A dimension with an empty text takes 105 bytes, so three characters make 108.
  ASSERT_EQ(edited.size(), 108u);
  const ConstDimView d{ConstEntityView(edited)};
  EXPECT_EQ(d.text(), " kg");
  EXPECT_EQ(d.measuredValue(), 9.5);
  EXPECT_EQ(d.flags(), 0x21);
}

TEST(EntityEdit, WithFileNameOfBothReferences) {
  // The name's length byte lies at offset 56 in a bitmap reference and at 52 in a drawing
  // reference, so both classes are tried.
  const std::vector<uint8_t> bm = withFileName(makeEntity(BmrefFields{{}, 9, 9, 0, {}, 1, 1, "A.BMP"}), "LONGER.PCX");
  EXPECT_EQ(ConstBmrefView(ConstEntityView(bm)).fileName(), "LONGER.PCX");
  EXPECT_EQ(ConstBmrefView(ConstEntityView(bm)).pixelWidthMinus1(), 9);
  const std::vector<uint8_t> vk = withFileName(makeEntity(VkdrefFields{{}, 2, 2, 0, {}, "A.VKD"}), "B.VKD");
  EXPECT_EQ(ConstVkdrefView(ConstEntityView(vk)).fileName(), "B.VKD");
  EXPECT_EQ(ConstVkdrefView(ConstEntityView(vk)).xScale(), 2);
}

// A reader renames a reference inside its read buffer: the record grows or shrinks into the spare bytes,
// and a refused name leaves every byte as it was.
TEST(EntityEdit, RenameReferenceInPlace) {
  struct Case {
    const char* what;
    std::vector<uint8_t> record;
    size_t room;  // spare bytes after the record
    std::string name;
    size_t size;  // 0 = refused
  };
  const std::vector<uint8_t> bm = makeEntity(BmrefFields{{}, 9, 9, 0, {}, 1, 1, "A.BMP"});
  const std::vector<uint8_t> vk = makeEntity(VkdrefFields{{}, 2, 2, 0, {}, "LONG\\NAME.VKD"});
  // The bitmap record takes 57 + 5 = 62 bytes. With 3 spare bytes, a name of 8 characters ends
  // exactly at 65, and one of 9 is refused.
  const Case cases[] = {
      {"bitmap name grows into the room", bm, 5, "LONGER.PCX", 57 + 10},
      {"drawing name shrinks", vk, 0, "B.VKD", 53 + 5},
      {"the name fills the buffer exactly", bm, 3, "ABCDEFGH", 57 + 8},
      {"one byte too long for the buffer", bm, 3, "ABCDEFGHI", 0},
      {"over 255 bytes", vk, 300, std::string(256, 'N'), 0},
      {"not a reference", bytesOf(kLine), 40, "X.VKD", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> buffer = c.record;
    // The fill value makes a refused rename show up if it still wrote into the spare bytes.
    buffer.resize(c.record.size() + c.room, 0xEE);
    const std::vector<uint8_t> before = buffer;
    const size_t size = renameReferenceInPlace(buffer, c.name);
    EXPECT_EQ(size, c.size);
    if (c.size == 0) {
      EXPECT_EQ(buffer, before);
      continue;
    }
    const std::span<const uint8_t> rec(buffer.data(), size);
    EXPECT_EQ(checkEntity(rec), "");
    EXPECT_EQ(referenceFileName(rec), std::optional<std::string_view>(c.name));
    // In both classes the name's length byte comes at offset 52 or later, so the bytes before that
    // must survive the rename.
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 52, before.begin()));
  }
}

// A name whose length byte or text runs past the record is not read.
TEST(EntityEdit, ReferenceFileNameOnlyWhenItFits) {
  const std::vector<uint8_t> vk = makeEntity(VkdrefFields{{}, 2, 2, 0, {}, "A.VKD"});
  EXPECT_EQ(referenceFileName(vk), std::optional<std::string_view>("A.VKD"));
  EXPECT_EQ(referenceFileName(std::span(vk).first(vk.size() - 1)), std::nullopt);
  // Cutting at 52 takes away the length byte itself, whereas the cut by one byte above leaves a
  // length that claims one character too many.
  EXPECT_EQ(referenceFileName(std::span(vk).first(52)), std::nullopt);
  EXPECT_EQ(referenceFileName(bytesOf(kLine)), std::nullopt);
}

TEST(EntityEdit, WithAtrdefStrings) {
  const std::vector<uint8_t> edited = withAtrdefStrings(bytesOf(kAtrdef), {"NAME", "x", "Your name?", 0x01});
  // The new strings hold 4 + 1 + 10 = 15 characters on top of the 61 bytes of a definition with
  // empty strings.
  ASSERT_EQ(edited.size(), 61u + 15);
  const ConstAtrdefView a{ConstEntityView(edited)};
  EXPECT_EQ(a.tag(), "NAME");
  EXPECT_EQ(a.defaultValue(), "x");
  EXPECT_EQ(a.prompt(), "Your name?");
  EXPECT_TRUE(a.isVariable());
  EXPECT_EQ(a.height(), 1.0);
  EXPECT_TRUE(withAtrdefStrings(bytesOf(kAtrdef), {std::string(252, 'a'), "", "", 0}).empty());
}

TEST(EntityEdit, WithAttributeValueKeepsTheOthers) {
  const std::vector<uint8_t> edited = withAttributeValue(bytesOf(kInsert), 0, "first");
  // "first" is four characters longer than "A", which shifts the second value's text by four. The
  // points lie before the texts and keep their offsets.
  ASSERT_EQ(edited.size(), 97u + 4);
  const ConstInsertView i{ConstEntityView(edited)};
  EXPECT_EQ(i.attributeValue(0), "first");
  EXPECT_EQ(i.attributeValue(1), "BC");
  EXPECT_EQ(i.attributePosition(1).x, 3.0);
  EXPECT_EQ(i.blockLink(), 0xDDCCBBAAu);
  EXPECT_TRUE(withAttributeValue(bytesOf(kInsert), 2, "x").empty());
  EXPECT_TRUE(withAttributeValue(bytesOf(kInsert), -1, "x").empty());
  // The kept "A" takes 2 bytes and the new value 254 + 1 = 255, so the sum passes the limit of 256
  // although the new value alone would not.
  EXPECT_TRUE(withAttributeValue(bytesOf(kInsert), 1, std::string(254, 'x')).empty());  // values of 257 bytes
}

TEST(EntityEdit, RefusesOtherClassesAndDamagedRecords) {
  EXPECT_TRUE(withText(bytesOf(kLine), "x").empty());
  EXPECT_TRUE(withFileName(bytesOf(kInsert), "x").empty());
  EXPECT_TRUE(withAtrdefStrings(bytesOf(kInsert), {}).empty());
  EXPECT_TRUE(withAttributeValue(bytesOf(kAtrdef), 0, "x").empty());
  // This record has the right class but loses its last byte, so its length byte claims 3
  // characters with 2 left. The edit refuses it rather than building a new record from a clipped
  // one.
  std::vector<uint8_t> cut = makeEntity(TextFields{{}, {}, 1, 1, 0, 0, "abc"});
  cut.pop_back();
  EXPECT_TRUE(withText(cut, "x").empty());
}

}  // namespace
}  // namespace vk
