/*
 * Builds binary entity records from field structs and checks that size, header and contents read
 * back through the const views. The table kBuildCases pairs a function that makes a record with
 * one that checks it, and three parameterised tests run over it: one reads the whole record, one
 * reads its prefixes and one puts a second record behind it. The shared header kHead and the
 * vertex helpers give writer and reader the same known values. A second table, kFittingCases,
 * resizes polyline records and checks which vertices the remaining bytes still hold.
 */
#include "drawing/entity.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace vk {
namespace {

// Index, layer, colour and width have different numbers, so two of them swapped between writer and
// view would show. Selected and erased are set and marked is left out, which lets expectHead test
// both states of a status bit.
const EntityHeaderFields kHead{17.5f, kEntitySelected | kEntityErased, 3, 200, 7};

// A record fresh from makeEntity belongs to no chain yet, so next() has to be 0. The class is
// passed in because it is the one header value here that changes from case to case.
void expectHead(ConstEntityView v, EntityClass c) {
  EXPECT_EQ(v.classCode(), static_cast<int>(c));
  EXPECT_EQ(v.next(), 0u);
  EXPECT_EQ(v.index(), 17.5f);
  EXPECT_EQ(v.status(), kEntitySelected | kEntityErased);
  EXPECT_TRUE(v.isSelected());
  EXPECT_FALSE(v.isMarked());
  EXPECT_TRUE(v.isErased());
  EXPECT_EQ(v.layer(), 3);
  EXPECT_EQ(v.colour(), 200);
  EXPECT_EQ(v.width(), 7);
}

// The steps 1.5 and 0.25 are exact in binary, so expectVertices can compare without a tolerance.
// Vertex 4, for example, is (6, -1).
std::vector<Point2> squareVertices(int n) {
  std::vector<Point2> v;
  for (int i = 0; i < n; ++i) v.push_back({i * 1.5, -i * 0.25});
  return v;
}

// z starts at 0.5 and not at 0, so even vertex 0 differs from the 0.0 a view returns for z in a 2D
// record.
std::vector<Vertex3> vertices3(int n) {
  std::vector<Vertex3> v;
  for (int i = 0; i < n; ++i) v.push_back({i * 1.5, -i * 0.25, i + 0.5});
  return v;
}

// The count is asserted first because the loop relies on it. A failed ASSERT leaves this helper
// only; the check that called it goes on.
void expectVertices(ConstPolylineView p, int n) {
  ASSERT_EQ(p.vertexCount(), n);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(p.vertex(i).x, i * 1.5);
    EXPECT_EQ(p.vertex(i).y, -i * 0.25);
    EXPECT_EQ(p.vertex(i).z, p.is3D() ? i + 0.5 : 0.0);
  }
}

// make builds the record when a test runs, and check gets a view onto bytes the test holds, so it
// must not keep the view after it returns. size is written out in the table and not taken from the
// writer, so a change of layout shows.
struct BuildCase {
  const char* name;
  EntityClass cls;
  size_t size;
  std::function<std::vector<uint8_t>()> make;
  std::function<void(ConstEntityView)> check;
};

// The kind is not passed in; it follows from the fields. In the table one vertex reads as a point,
// two as a line, five with tline 2 as a pline, and four with size 10 and tline 57 as a hatch.
std::vector<uint8_t> polyline(int n, float size, uint8_t tline) {
  PolylineFields f{kHead, size, 9, tline, squareVertices(n)};
  return makeEntity(f);
}

// A 3D vertex takes 24 bytes against 16 in 2D, so a single vertex makes a record of 44 bytes where
// the 2D point has 36.
std::vector<uint8_t> polyline3D(int n) { return makeEntity(Polyline3DFields{kHead, 2.5f, 1, 2, vertices3(n)}); }

// The flags 0x36 are 0011 0110 in binary. The values checkText expects fit font 3 in the upper
// four bits, vertical alignment 1 in the next two and horizontal alignment 2 in the lowest two.
std::vector<uint8_t> text(const std::string& s) {
  return makeEntity(TextFields{kHead, {10, 20}, 2.5, -1.25, 0.75, 0x36, s});
}

// The strings add just their own lengths to the 61 bytes of an empty record: TAG, value and Prompt
// give 61 + 3 + 5 + 6 = 75. The flag word 0x0281 has bits in both of its bytes, so losing either
// would show.
std::vector<uint8_t> atrdef(const std::string& tag, const std::string& def, const std::string& prompt) {
  return makeEntity(AtrdefFields{kHead, {1, 2}, 3, 4, 0.5, 0x21, tag, def, prompt, 0x0281});
}

// An attribute costs 16 bytes plus its value and one byte more. Values of 3, 0 and 2 characters
// therefore give 60 + 48 + 4 + 1 + 3 = 116 bytes.
std::vector<uint8_t> insert(std::vector<InsertAttribute> attrs) {
  return makeEntity(InsertFields{kHead, 2, 3, 1.5, 0x04, {100, 200}, std::move(attrs)});
}

// Shared by the text cases, which differ only in the string: 0, 6 and 255 characters. One of them
// has bytes above 0x7F, which must come back unchanged.
void checkText(ConstEntityView v, const std::string& s) {
  const ConstTextView t(v);
  EXPECT_EQ(t.alignmentPoint().x, 10);
  EXPECT_EQ(t.alignmentPoint().y, 20);
  EXPECT_EQ(t.height(), 2.5);
  EXPECT_EQ(t.charWidth(), -1.25);
  EXPECT_EQ(t.angle(), 0.75);
  EXPECT_EQ(t.flags(), 0x36);
  EXPECT_EQ(t.hAlign(), 2);
  EXPECT_EQ(t.vAlign(), 1);
  EXPECT_EQ(t.font(), 3);
  EXPECT_EQ(t.text(), s);
}

// A 2D polyline has 20 bytes before vertex 0 and 16 for each vertex, so 1, 2 and 256 vertices give
// 36, 52 and 4116 bytes. In 3D, 170 vertices give 20 + 24 * 170 = 4100.
const BuildCase kBuildCases[] = {
    {"Point", EntityClass::Polyline, 36, [] { return polyline(1, 2.0f, 5); },
     [](ConstEntityView v) {
       const ConstPolylineView p(v);
       EXPECT_EQ(p.kind(), PolylineKind::Point);
       EXPECT_EQ(p.size(), 2.0f);
       EXPECT_EQ(p.pointStyle(), 5);
       EXPECT_EQ(p.sline(), 9);
       expectVertices(p, 1);
     }},
    {"Line", EntityClass::Polyline, 52, [] { return polyline(2, 0, 3); },
     [](ConstEntityView v) {
       const ConstPolylineView p(v);
       EXPECT_EQ(p.kind(), PolylineKind::Line);
       EXPECT_EQ(p.lineType(), 3);
       EXPECT_EQ(p.hatchPattern(), 0);
       expectVertices(p, 2);
     }},
    {"Pline", EntityClass::Polyline, 36 + 16 * 4, [] { return polyline(5, 0, 2); },
     [](ConstEntityView v) {
       EXPECT_EQ(ConstPolylineView(v).kind(), PolylineKind::Pline);
       expectVertices(ConstPolylineView(v), 5);
     }},
    {"Hatch", EntityClass::Polyline, 36 + 16 * 3, [] { return polyline(4, 10.0f, (7 << 3) | 1); },
     [](ConstEntityView v) {
       // tline is (7 << 3) | 1 = 57: pattern 7 sits above the lowest three bits and line type 1
       // within them. In the Line case tline 3 gives line type 3 and pattern 0.
       const ConstPolylineView p(v);
       EXPECT_EQ(p.kind(), PolylineKind::Hatch);
       EXPECT_EQ(p.hatchPattern(), 7);
       EXPECT_EQ(p.lineType(), 1);
       EXPECT_EQ(p.size(), 10.0f);
       expectVertices(p, 4);
     }},
    {"LargestPline", EntityClass::Polyline, 4116, [] { return polyline(256, 0, 1); },
     [](ConstEntityView v) { expectVertices(ConstPolylineView(v), 256); }},
    {"Point3D", EntityClass::Polyline3D, 44, [] { return polyline3D(1); },
     [](ConstEntityView v) {
       const ConstPolylineView p(v);
       EXPECT_TRUE(p.is3D());
       EXPECT_EQ(p.vertexStride(), 24u);
       EXPECT_EQ(p.size(), 2.5f);
       EXPECT_EQ(p.sline(), 1);
       EXPECT_EQ(p.tline(), 2);
       expectVertices(p, 1);
     }},
    {"LargestPline3D", EntityClass::Polyline3D, 4100, [] { return polyline3D(170); },
     [](ConstEntityView v) {
       expectVertices(ConstPolylineView(v), 170);
       // The offset is 20 + 4056 + 16 = 4092, which leaves the 8 bytes of one double in a record
       // of 4100. The raw read confirms the place without going through vertex().
       EXPECT_EQ(v.f64(20 + 24 * 169 + 16), 169.5);  // z of the last vertex ends the record
     }},
    {"Arc", EntityClass::Arc, 64, [] { return makeEntity(ArcFields{kHead, {1, 1}, {3, 1}, {1, 3}, 4}); },
     [](ConstEntityView v) {
       // Start lies 2 to the right of the centre and end 2 above it, hence radius 2 and the angles
       // 0 and a quarter turn. These are computed, so they are compared with EXPECT_DOUBLE_EQ,
       // while stored values must match exactly.
       const ConstArcView a(v);
       EXPECT_FALSE(a.isCircle());
       EXPECT_EQ(a.centre().x, 1);
       EXPECT_EQ(a.start().x, 3);
       EXPECT_EQ(a.end().y, 3);
       EXPECT_EQ(a.lineType(), 4);
       EXPECT_DOUBLE_EQ(a.radius(), 2);
       EXPECT_DOUBLE_EQ(a.startAngle(), 0);
       EXPECT_DOUBLE_EQ(a.endAngle(), kPi / 2);
     }},
    {"Circle", EntityClass::Arc, 64, [] { return makeEntity(ArcFields{kHead, {0, 0}, {5, 0}, {5, 0}, 0}); },
     [](ConstEntityView v) { EXPECT_TRUE(ConstArcView(v).isCircle()); }},
    {"EmptyText", EntityClass::Text, 57, [] { return text(""); },
     [](ConstEntityView v) { checkText(v, ""); }},
    {"Text", EntityClass::Text, 57 + 6, [] { return text("\x8a\xe8rob\xfd"); },
     [](ConstEntityView v) { checkText(v, "\x8a\xe8rob\xfd"); }},
    {"LongestText", EntityClass::Text, 57 + 255, [] { return text(std::string(255, 'x')); },
     [](ConstEntityView v) { checkText(v, std::string(255, 'x')); }},
    {"Dim", EntityClass::Dim, 105 + 3,
     [] { return makeEntity(DimFields{kHead, {1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, 42.5, 0xC6, " mm"}); },
     [](ConstEntityView v) {
       // The five points hold the numbers 1 to 10, each once, so points read in the wrong order
       // would show. The blank in front of mm belongs to the text and must survive.
       const ConstDimView d(v);
       EXPECT_EQ(d.definitionPoint1().y, 2);
       EXPECT_EQ(d.dimLineEnd1().x, 3);
       EXPECT_EQ(d.dimLineEnd2().y, 6);
       EXPECT_EQ(d.definitionPoint2().x, 7);
       EXPECT_EQ(d.textPosition().y, 10);
       EXPECT_EQ(d.measuredValue(), 42.5);
       EXPECT_EQ(d.flags(), 0xC6);
       EXPECT_EQ(d.kind(), 1);
       EXPECT_TRUE(d.isContinuous());
       EXPECT_EQ(d.text(), " mm");
     }},
    {"EmptyAtrdef", EntityClass::Atrdef, 61, [] { return atrdef("", "", ""); },
     [](ConstEntityView v) {
       EXPECT_EQ(v.u8(56), 0);
       const ConstAtrdefView a(v);
       EXPECT_EQ(a.tag(), "");
       EXPECT_EQ(a.prompt(), "");
       EXPECT_EQ(a.attributeFlags(), 0x0281);
     }},
    {"Atrdef", EntityClass::Atrdef, 61 + 3 + 5 + 6, [] { return atrdef("TAG", "value", "Prompt"); },
     [](ConstEntityView v) {
       const ConstAtrdefView a(v);
       EXPECT_EQ(a.alignmentPoint().y, 2);
       EXPECT_EQ(a.height(), 3);
       EXPECT_EQ(a.charWidth(), 4);
       EXPECT_EQ(a.angle(), 0.5);
       EXPECT_EQ(a.font(), 2);
       EXPECT_EQ(a.text(), "TAG");  // a plain string reader sees the tag
       const AtrdefStrings s = a.strings();
       EXPECT_EQ(s.tag, "TAG");
       EXPECT_EQ(s.defaultValue, "value");
       EXPECT_EQ(s.prompt, "Prompt");
       EXPECT_EQ(s.flags, 0x0281);
       EXPECT_TRUE(a.isInvisible());
       EXPECT_TRUE(a.isVariable());
     }},
    {"InsertWithoutAttributes", EntityClass::Insert, 60, [] { return insert({}); },
     [](ConstEntityView v) {
       const ConstInsertView i(v);
       EXPECT_EQ(i.xScale(), 2);
       EXPECT_EQ(i.yScale(), 3);
       EXPECT_EQ(i.rotation(), 1.5);
       EXPECT_EQ(i.blockLink(), 0u);
       EXPECT_EQ(i.displayOptions(), 0x04);
       EXPECT_TRUE(i.blinks());
       EXPECT_EQ(i.attributeCount(), 0);
       EXPECT_EQ(i.insertionPoint().x, 100);
       EXPECT_EQ(i.insertionPoint().y, 200);
       EXPECT_EQ(i.valueTable().total, 0u);
     }},
    {"InsertWithAttributes", EntityClass::Insert, 60 + 16 * 3 + 4 + 1 + 3,
     [] { return insert({{{1, 2}, "abc"}, {{3, 4}, ""}, {{5, 6}, "xy"}}); },
     [](ConstEntityView v) {
       const ConstInsertView i(v);
       ASSERT_EQ(i.attributeCount(), 3);
       EXPECT_EQ(i.attributePosition(0).x, 1);
       EXPECT_EQ(i.attributePosition(2).y, 6);
       EXPECT_EQ(i.attributeValue(0), "abc");
       EXPECT_EQ(i.attributeValue(1), "");
       EXPECT_EQ(i.attributeValue(2), "xy");
       // The values start behind the three 16-byte entries, at 60 + 48 = 108. The first takes 4
       // bytes and the empty one 1, so the others start at 112 and 113, and the total is 4 + 1 + 3
       // = 8.
       const InsertValueTable t = i.valueTable();
       EXPECT_EQ(t.count, 3);
       EXPECT_EQ(t.offsets[0], 108u);
       EXPECT_EQ(t.offsets[1], 112u);
       EXPECT_EQ(t.offsets[2], 113u);
       EXPECT_EQ(t.total, 8u);
       // Index 3 is one past the end and -1 lies before the start. Both are answered with an empty
       // value instead of a read outside the table.
       EXPECT_EQ(i.attributeValue(3), "");
       EXPECT_EQ(i.attributePosition(-1).x, 0);
     }},
    {"Vkdref", EntityClass::Vkdref, 53 + 9,
     [] { return makeEntity(VkdrefFields{kHead, 0.5, 4, 2.25, {-1, -2}, "PLAN1.VKD"}); },
     [](ConstEntityView v) {
       const ConstVkdrefView r(v);
       EXPECT_EQ(r.xScale(), 0.5);
       EXPECT_EQ(r.yScale(), 4);
       EXPECT_EQ(r.rotation(), 2.25);
       EXPECT_EQ(r.insertionPoint().x, -1);
       EXPECT_EQ(r.insertionPoint().y, -2);
       EXPECT_EQ(r.fileName(), "PLAN1.VKD");
     }},
    {"Bmref", EntityClass::Bmref, 57 + 9,
     [] { return makeEntity(BmrefFields{kHead, 639, 479, 0x0203, {5, 6}, 0.25, 0.5, "PHOTO.PCX"}); },
     [](ConstEntityView v) {
       const ConstBmrefView b(v);
       EXPECT_EQ(b.imageHandle(), 0u);
       EXPECT_EQ(b.pixelWidthMinus1(), 639);
       EXPECT_EQ(b.pixelHeightMinus1(), 479);
       EXPECT_EQ(b.imageMode(), 0x0203);
       EXPECT_EQ(b.topLeftPixel().x, 5);
       EXPECT_EQ(b.topLeftPixel().y, 6);
       EXPECT_EQ(b.pixelSizeX(), 0.25);
       EXPECT_EQ(b.pixelSizeY(), 0.5);
       EXPECT_EQ(b.width(), 7);  // the pen width stays apart from the pixel size
       EXPECT_EQ(b.fileName(), "PHOTO.PCX");
     }},
    {"BmrefOfUnknownSize", EntityClass::Bmref, 57,
     [] { return makeEntity(BmrefFields{kHead, -1, -1, 0xF0, {}, 1, 1, ""}); },
     [](ConstEntityView v) {
       // The size fields are signed: -1 must come back as -1 and not as a large positive number.
       EXPECT_EQ(ConstBmrefView(v).pixelWidthMinus1(), -1);
       EXPECT_EQ(ConstBmrefView(v).pixelHeightMinus1(), -1);
     }},
};

class EntityBuild : public testing::TestWithParam<BuildCase> {};

TEST_P(EntityBuild, HasItsSizeAndReadsBackEveryField) {
  // The size is asserted before any field is read, since field checks on a record of the wrong
  // length would tell nothing. checkEntity returns the reason as text, so an empty string means a
  // sound record.
  const BuildCase& c = GetParam();
  const std::vector<uint8_t> rec = c.make();
  ASSERT_EQ(rec.size(), c.size);
  EXPECT_EQ(EntitySize(rec), c.size);
  EXPECT_EQ(checkEntity(rec), "");
  const ConstEntityView v(rec);
  expectHead(v, c.cls);
  c.check(v);
}

// Every prefix of a record is damaged: no size, a reason, and reading every field stays inside it.
TEST_P(EntityBuild, EveryTruncationIsInvalidAndReadsInside) {
  const std::vector<uint8_t> rec = GetParam().make();
  // n runs from 0, the empty record, to one byte short of the whole, so the complete record is not
  // among the prefixes.
  for (size_t n = 0; n < rec.size(); ++n) {
    // The prefix is copied into a vector of its own, so a read past n leaves that vector instead
    // of landing unnoticed in the rest of rec.
    const std::vector<uint8_t> cut(rec.begin(), rec.begin() + static_cast<std::ptrdiff_t>(n));
    ASSERT_EQ(EntitySize(cut), 0u) << n;
    ASSERT_NE(checkEntity(cut), "") << n;
    // The views are laid over the prefix without regard to the record's class, and with high
    // indexes such as 255 and 15. Their results are dropped; the point is that the reads end
    // inside the prefix.
    const ConstEntityView v(cut);
    (void)ConstPolylineView(v).vertex(255);
    (void)ConstArcView(v).isCircle();
    (void)ConstAtrdefView(v).strings();
    (void)ConstDimView(v).text();
    (void)ConstInsertView(v).valueTable();
    (void)ConstInsertView(v).attributeValue(15);
    (void)ConstBmrefView(v).fileName();
  }
}

// A record followed by more bytes still has its own size, so a buffer of records can be walked.
TEST_P(EntityBuild, SizeIgnoresTheBytesThatFollow) {
  // buildEntity appends to buf, so the old length is also the offset at which the arc begins.
  // Stepping on by that length must land on a record of 64 bytes.
  std::vector<uint8_t> buf = GetParam().make();
  const size_t first = buf.size();
  buildEntity(buf, ArcFields{});
  EXPECT_EQ(EntitySize(buf), first);
  EXPECT_EQ(EntitySize(std::span<const uint8_t>(buf).subspan(first)), 64u);
  EXPECT_NE(checkEntity(buf), "");  // a record's span holds that record only
}

// googletest takes the row's name as part of the test name, so names must be unique and hold no
// blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(EntityEveryClass, EntityBuild, testing::ValuesIn(kBuildCases),
                         [](const testing::TestParamInfo<BuildCase>& info) { return info.param.name; });

// The vertices a reader may use: the count byte, clipped to the vertices wholly inside the bytes.
struct FittingCase {
  const char* name;
  bool is3D;
  int vertices;     // built with this many
  long sizeChange;  // then cut short (negative) or followed by extra bytes
  // Index of the last usable vertex and not their number: 0 means one vertex, -1 means none.
  int expected;
};

// Five 2D vertices make 100 bytes. Cut by 24, 76 remain, and (76 - 20) / 16 leaves three whole
// vertices, so the answer is 2. In BytesAfterTheVertices the 92 bytes would have room for four,
// but the count byte limits the answer to 1.
const FittingCase kFittingCases[] = {
    {"WholeLine", false, 2, 0, 1},
    {"WholePline", false, 5, 0, 4},
    {"CutInsideThirdVertex", false, 5, -(16 + 8), 2},
    {"CutAfterThirdVertex", false, 5, -16, 3},
    {"OnlyVertexZero", false, 3, -32, 0},
    {"ShortOfVertexZero", false, 3, -33, -1},
    {"BytesAfterTheVertices", false, 2, 40, 1},
    {"Whole3D", true, 3, 0, 2},
    {"Cut3DInsideLastZ", true, 3, -1, 1},
    {"ShortOf3DVertexZero", true, 1, -1, -1},
};

class Fitting : public testing::TestWithParam<FittingCase> {};

TEST_P(Fitting, CountsTheVerticesTheBytesHold) {
  const FittingCase& c = GetParam();
  std::vector<uint8_t> rec = c.is3D ? makeEntity(Polyline3DFields{kHead, 0, 0, 0, vertices3(c.vertices)})
                                    : makeEntity(PolylineFields{kHead, 0, 0, 0, squareVertices(c.vertices)});
  // The sum is taken in signed long because sizeChange can be negative. When the record grows,
  // resize fills it with zero bytes, which must not count as vertices.
  rec.resize(static_cast<size_t>(static_cast<long>(rec.size()) + c.sizeChange));
  const ConstPolylineView p(rec);
  EXPECT_EQ(p.fittingCount(), c.expected);
  EXPECT_EQ(fittingCount(rec, c.is3D ? kVertexStride3D : kVertexStride2D), c.expected);
  // The last vertex counted lies inside the bytes and reads as built.
  if (c.expected >= 0) {
    // The offset of the following vertex is where the last counted one ends. For
    // CutInsideThirdVertex that is 20 + 16 * 3 = 68, within the 76 bytes.
    EXPECT_LE(polylineVertexOffset(size_t(c.expected) + 1, p.vertexStride()), rec.size());
    EXPECT_EQ(p.vertex(c.expected).y, -c.expected * 0.25);
  }
}

TEST(Fitting, HeaderOnlyHoldsNoVertex) {
  // There are fewer bytes than one vertex needs, down to none at all. The answer has to be -1, not
  // a count from an unsigned difference that wrapped round.
  const std::vector<uint8_t> head(kEntityHeaderSize, 0);
  EXPECT_EQ(fittingCount(head, kVertexStride2D), -1);
  EXPECT_EQ(fittingCount({}, kVertexStride3D), -1);
}

INSTANTIATE_TEST_SUITE_P(PolylineBytes, Fitting, testing::ValuesIn(kFittingCases),
                         [](const testing::TestParamInfo<FittingCase>& info) { return info.param.name; });

}  // namespace
}  // namespace vk
