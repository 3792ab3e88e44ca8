// The statements of the drawing: the creating statements' argument forms (pairs, the point buffer, its
// limits), the circle as an arc through centre plus radius, the attribute definition's string
// variables; index and its forms' outputs, svxy, 3d get and set, and the corners of bmref save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/bitmap_ref.h"
#include "drawing/create.h"
#include "support/files.h"
#include "tests/session/drawing_fixture.h"
#include "tests/formats/pcx_fixture.h"

namespace vk::test {
namespace {

// Tests run creating statements and read the stored records back through the typed views. New
// entities go to the head of the drawing, so ids()[0] comes from the last statement that made one.
class CreateStatement : public DrawingStoreFixture {
 protected:
  // Layer 7, colour 3 and width 2 are among these values, and expectCurrentHeader looks for them
  // in the new records.
  CreateStatement() { setAttributes(7, 3, 2, 4, 3, 5, 6, 1.5, 7.5); }

  void expectCurrentHeader(ConstEntityView v, EntityClass c) {
    EXPECT_EQ(v.classCode(), static_cast<int>(c));
    EXPECT_EQ(v.status(), 0);
    EXPECT_EQ(v.layer(), 7);
    EXPECT_EQ(v.colour(), 3);
    EXPECT_EQ(v.width(), 2);
  }
};

TEST_F(CreateStatement, VerticesAreCopiedUnchangedInArgumentOrder) {
  run({"pline 1.25 -2 3 4 5", "3d line 1 2 3 -4 -5 -6"});
  const ConstPolylineView line3(d().bytes(ids()[0]));
  EXPECT_EQ(line3.vertex(1).z, -6);
  EXPECT_EQ(line3.vertex(0).x, 1);
  // Five numbers give two points: the odd last one is ignored.
  const ConstPolylineView p(d().bytes(ids()[1]));
  ASSERT_EQ(p.vertexCount(), 2);
  EXPECT_EQ(p.vertex(0).x, 1.25);
  EXPECT_EQ(p.vertex(0).y, -2);
  EXPECT_EQ(p.vertex(1).x, 3);
  EXPECT_EQ(p.vertex(1).y, 4);
}

TEST_F(CreateStatement, PointBufferFormsTakeTheFirstNPlusOnePoints) {
  // The buffer holds 1, 2, 3 and so on. The plane forms read it in pairs, so pline 2 gives (1,2),
  // (3,4), (5,6); the 3D form reads triples, so 3d pline 1 gives (1,2,3), (4,5,6).
  run({"svxy 1 1", "pline 2", "hatch 3", "3d pline 1", "pline"});
  const std::vector<EntityId> list = ids();
  ASSERT_EQ(list.size(), 4u);
  // pline without arguments: point 0 of the buffer.
  const ConstPolylineView point(d().bytes(list[0]));
  EXPECT_EQ(point.count(), 0);
  EXPECT_EQ(point.vertex(0).x, 1);
  const ConstPolylineView p3(d().bytes(list[1]));
  ASSERT_EQ(p3.vertexCount(), 2);
  EXPECT_EQ(p3.vertex(1).x, 4);
  EXPECT_EQ(p3.vertex(1).y, 5);
  EXPECT_EQ(p3.vertex(1).z, 6);
  const ConstPolylineView hatch(d().bytes(list[2]));
  EXPECT_EQ(hatch.kind(), PolylineKind::Hatch);
  EXPECT_EQ(hatch.vertexCount(), 4);
  EXPECT_EQ(hatch.vertex(3).y, 8);
  const ConstPolylineView pline(d().bytes(list[3]));
  ASSERT_EQ(pline.vertexCount(), 3);
  EXPECT_EQ(pline.vertex(2).x, 5);
  EXPECT_EQ(pline.vertex(2).y, 6);
}

TEST_F(CreateStatement, VertexLimitsOfBothFamilies) {
  // The argument is the last point's index: 255 means 256 points and 169 means 170, the most each
  // family takes. The other three statements create nothing.
  run({"pline 255", "pline 256", "pline -1", "3d pline 169", "3d hatch 170"});
  const std::vector<EntityId> list = ids();
  ASSERT_EQ(list.size(), 2u);
  // 44 bytes hold the record with one vertex and each further vertex adds three doubles, 24 bytes:
  // 4100 for 170 vertices.
  EXPECT_EQ(d().bytes(list[0]).size(), 44u + 24 * 169);
  EXPECT_EQ(d().bytes(list[1]).size(), kMaxEntitySize);
  // Called directly, the creating functions keep the same limits: 257 plane points, 171 space
  // points or an empty list add no record.
  std::vector<Point2> many(257);
  EXPECT_EQ(addPolyline(s(), many, false, true), kNoEntity);
  EXPECT_EQ(addPolyline(s(), {}, false, true), kNoEntity);
  std::vector<Vertex3> many3(171);
  EXPECT_EQ(addPolyline3D(s().drawingContext(), currentAttributes(s().sv), many3, true), kNoEntity);
  EXPECT_EQ(ids().size(), 2u);
}

TEST_F(CreateStatement, CircleIsTheArcThroughCentrePlusRadius) {
  // The circle starts at centre plus (radius, 0), here (5, 0), and an arc that ends where it
  // starts is a circle. The two records must match byte for byte.
  run({"circle 0 0 5", "arc 0 0 5 0 5 0"});
  const std::vector<EntityId> list = ids();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(bytes(list[0]), bytes(list[1]));
  const ConstArcView a(d().bytes(list[0]));
  expectCurrentHeader(a, EntityClass::Arc);
  EXPECT_TRUE(a.isCircle());
  EXPECT_EQ(a.start().x, 5);
  EXPECT_EQ(a.start().y, 0);
  EXPECT_EQ(a.tline(), 3);
  EXPECT_EQ(a.u8(60) | a.u8(61) | a.u8(62), 0);
  // The arc statement ran last, so this is the kind it leaves too.
  EXPECT_EQ(kind(), kOpCircle);
}

TEST_F(CreateStatement, AttributeDefinitionTakesStringVariablesOneToThree) {
  run({"1$ = \"TAG\"", "2$ = \"default\"", "3$ = \"Prompt?\"", "atrdef 4 5 2 1 0.5 33 385"});
  ASSERT_EQ(ids().size(), 1u);
  const ConstAtrdefView a(d().bytes(d().head));
  expectCurrentHeader(a, EntityClass::Atrdef);
  EXPECT_EQ(a.tag(), "TAG");
  EXPECT_EQ(a.u8(56), 3);
  EXPECT_EQ(a.defaultValue(), "default");
  EXPECT_EQ(a.prompt(), "Prompt?");
  EXPECT_EQ(a.attributeFlags(), 385);
  EXPECT_EQ(a.flags(), 33);
  EXPECT_EQ(a.angle(), 0.5);
  // The fixed part is 61 bytes and the texts add their lengths without padding: 78 in all.
  EXPECT_EQ(a.bytes().size(), 61u + 3 + 7 + 7);
  EXPECT_EQ(kind(), kOpAtrdef);
}

// ---- index, svxy, 3d get and set ----

class DrawingStatement : public DrawingStoreFixture {};

TEST_F(DrawingStatement, IndexStatementForms) {
  run({"line 0 0 1 1", "line 0 0 2 2", "line 0 0 3 3"});
  const std::vector<EntityId> list = ids();
  // Cleared after the lines are made, so that the check below can only see the change made by the
  // index statements.
  s().sv.setSw(Sw::DrawingModified, false);
  // Numbering runs from the newest entity: 10, 8, 6 with a step of -2. So 8 is found and 7 is not.
  run({"index set 10 -2", "index minmax A B", "index exist 8 C", "index exist 7 D"});
  EXPECT_EQ(view(list[0]).index(), 10.0f);
  EXPECT_EQ(view(list[2]).index(), 6.0f);
  EXPECT_TRUE(s().sv.on(Sw::DrawingModified));
  EXPECT_EQ(var('A'), 6);
  EXPECT_EQ(var('B'), 10);
  EXPECT_EQ(var('C'), 1);
  EXPECT_EQ(var('D'), 0);
  select(list[2]);
  // The trailing 1 limits each form to the selection, here the oldest line. Its 6 becomes -6,
  // while the 10 of an unselected line is neither negated nor found.
  run({"index set not 1", "index minmax A B 1", "index exist -6 C 1", "index exist 10 D 1"});
  EXPECT_EQ(view(list[0]).index(), 10.0f);
  EXPECT_EQ(var('A'), -6);
  EXPECT_EQ(var('B'), -6);
  EXPECT_EQ(var('C'), 1);
  EXPECT_EQ(var('D'), 0);
  // Erased records are not counted.
  EntityView(d().bytes(list[0])).setErased(true);
  // The selected line gets 100, then the negation of the whole drawing gives -100 and -8. The
  // erased line keeps 10, so -10 is not found.
  run({"index set 100 1 1", "index set not", "index minmax A B", "index exist -10 C"});
  EXPECT_EQ(view(list[2]).index(), -100.0f);
  EXPECT_EQ(view(list[0]).index(), 10.0f);
  EXPECT_EQ(var('A'), -100);
  EXPECT_EQ(var('B'), -8);
  EXPECT_EQ(var('C'), 0);
  // With no entity to count, the minimum and maximum keep their crossed starting values.
  run({"kill", "index minmax A B"});
  EXPECT_EQ(var('A'), 3.39e38);
  EXPECT_EQ(var('B'), -3.39e38);
}

TEST_F(DrawingStatement, IndexLastsetTakesAnIntegerAndAStepWithinOne) {
  run({"index lastset 7.9 0.25", "index lastget P Q"});
  EXPECT_EQ(var('P'), 7);
  EXPECT_EQ(var('Q'), 0.25);
  // A step of 2 or 0 is refused and the earlier 0.25 stays, although the integer -3 beside it is
  // taken.
  run({"index lastset -3 2", "index lastget P Q", "index lastset 1 0", "index lastget R S"});
  EXPECT_EQ(var('P'), -3);
  EXPECT_EQ(var('Q'), 0.25);
  EXPECT_EQ(var('S'), 0.25);
  // The limit itself is allowed: a step of -1 is stored.
  run({"index lastset 1 -1", "index lastget R S"});
  EXPECT_EQ(var('S'), -1);
}

TEST_F(DrawingStatement, SvxyFillsAndShiftsThePointBuffer) {
  run({"svxy 1.5 0.25"});
  EXPECT_EQ(s().sv.r(Real::PointBufferFirst), 1.5);
  // The buffer has 512 numbers, so the last one is the start plus 511 steps.
  EXPECT_EQ(s().sv.r(Real::PointBufferLast), 1.5 + 511 * 0.25);
  EXPECT_EQ(s().sv.r(Real::MappingSource), 0);
  // After svxy 0 1 each element equals its index, and element 0 is real 788. Inserting at 2 moves
  // the elements from there up by one: element 2 stays in place as well as in element 3, and the
  // old last value, 511, drops out.
  run({"svxy 0 1", "svxy + 2"});
  EXPECT_EQ(s().sv.realAt(789), 1);
  EXPECT_EQ(s().sv.realAt(790), 2);
  EXPECT_EQ(s().sv.realAt(791), 2);
  EXPECT_EQ(s().sv.realAt(792), 3);
  EXPECT_EQ(s().sv.r(Real::PointBufferLast), 510);
  // Removing element 2 moves the later ones down by one; the last value is then there twice, in
  // elements 510 and 511.
  run({"svxy 0 1", "svxy - 2"});
  EXPECT_EQ(s().sv.realAt(789), 1);
  EXPECT_EQ(s().sv.realAt(790), 3);
  EXPECT_EQ(s().sv.realAt(1298), 511);
  EXPECT_EQ(s().sv.r(Real::PointBufferLast), 511);
  // Position -1 is outside the buffer and removes nothing, so the first element is still 0.
  // Inserting at 510 moves a single value, from element 510 to 511.
  run({"svxy 0 1", "svxy + 511", "svxy - -1", "svxy + 510"});
  EXPECT_EQ(s().sv.realAt(1298), 510);
  EXPECT_EQ(s().sv.r(Real::PointBufferLast), 510);
  EXPECT_EQ(s().sv.realAt(1297), 509);
  EXPECT_EQ(s().sv.r(Real::PointBufferFirst), 0);
}

TEST_F(DrawingStatement, ThreeDReferencePointIsKeptAndProjected) {
  // The first output tells whether a reference point has been set.
  run({"3d get F X Y Z"});
  EXPECT_EQ(var('F'), 0);
  run({"3d set 1 2 3", "3d get F X Y Z"});
  EXPECT_EQ(var('F'), 1);
  EXPECT_EQ(var('X'), 1);
  EXPECT_EQ(var('Y'), 2);
  EXPECT_EQ(var('Z'), 3);
  // The plan view drops z.
  EXPECT_EQ(d().projectedReference.x, 1);
  EXPECT_EQ(d().projectedReference.y, 2);
}

// ---- bmref save: the corners in either order ----

std::vector<uint8_t> asVector(const std::string& s) { return {s.begin(), s.end()}; }

class BitmapStatement : public DrawingStoreFixture {
 protected:
  BitmapStatement() { s().shell.started = true; }
  std::string path(const char* name) { return s().shell.home + name; }
  EntityId reference(const char* name, double x = 10, double y = 20, double w = 2, double h = 3) {
    run({"bmref " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
         std::to_string(h) + " \"" + name + "\""});
    // The newest entity is the head, so this is the reference just made, or kNoEntity if the
    // statement failed in an empty drawing.
    return d().head;
  }
};

class BitmapCutOutStatement : public BitmapStatement {
 protected:
  // A 16 x 3 one-bit image: row 0 all set, row 1 pixels 0, 1, 2 and 4, row 2 alternate bytes.
  void SetUp() override {
    PcxLayout p;
    p.ymax = 2;
    // PCX run-length code: a byte with its two top bits set is a count for the next byte. 0xC2
    // 0xFF is two bytes of 0xFF, and 0xE8 needs a run of one because it would itself read as a
    // count.
    home_.write("IMG.PCX", pcxFile(p, {{0xC2, 0xFF}, {0xC1, 0xE8, 0x00}, {0xC1, 0xF0, 0x0F}}));
    ref = reference("IMG.PCX");
    ASSERT_NE(ref, kNoEntity);
  }
  // The cut-out works on the last picked entity, which every run starts without: the program picks the
  // reference, the newest entity, first.
  void run(const std::vector<std::string>& lines) {
    std::vector<std::string> all;
    if (picked) all.push_back("sel 12");
    all.insert(all.end(), lines.begin(), lines.end());
    SessionTest::run(all);
  }
  // Set to false, run adds no pick and the program starts without a picked entity.
  bool picked = true;
  std::vector<uint8_t> written(const char* name) { return asVector(slurp(home_ / name)); }
  // PCX header words are stored low byte first.
  static int word(const std::vector<uint8_t>& f, size_t off) { return f[off] | (f[off + 1] << 8); }
  EntityId ref = kNoEntity;
};

TEST_F(BitmapCutOutStatement, CornersInEitherOrderAndBeyondTheImage) {
  // Both corners belong to the cut-out: columns 0 to 10 of rows 1 and 2.
  run({"bmref save 10 2 0 1 \"A\"", "bmref save 0 1 10 2 \"B\"", "bmref save -5 0 99 99 \"C\""});
  const std::vector<uint8_t> a = written("A.PCX");
  EXPECT_EQ(a, written("B.PCX"));
  // Rows 1 and 2 with columns 11 to 15 cleared; bytes of 192 or more are written as runs of one.
  EXPECT_EQ(std::vector<uint8_t>(a.begin() + kPcxHeaderSize, a.end()),
            (std::vector<uint8_t>{0xC1, 0xE8, 0x00, 0xC1, 0xF0, 0x00}));
  EXPECT_EQ(word(a, 10), 1);
  // The last column in the header is 15, not 10: the rows keep whole bytes, and eleven pixels need
  // two.
  EXPECT_EQ(word(a, 8), 15);
  // Corners outside the image are clipped to it: last row 2, and two bytes per row.
  const std::vector<uint8_t> c = written("C.PCX");
  EXPECT_EQ(word(c, 10), 2);
  EXPECT_EQ(word(c, 66), 2);
}

}  // namespace
}  // namespace vk::test
