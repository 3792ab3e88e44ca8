/*
 * Runs the creation routines on an in-memory drawing and reads the stored records back through
 * their views. Except in the last test, a creation goes through the fixture's create(), which
 * commits the pending undo, begins the creation, runs the routine and ends it; the record is then
 * found at drawing.head or in ids(), both newest first. Besides the bytes, the tests check the
 * state the operations share: the recorded operation kind, the boundary that undo uses, and the
 * out-of-memory switch. On teardown the fixture also checks that the drawing left behind is sound.
 */
#include "drawing/create.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "support/paths.h"
#include "tests/drawing/context_fixture.h"

namespace vk::test {
namespace {

class CreateTest : public CreationContextTest {
 protected:
  // In order: layer 7, colour 3, width 2, sline 4, tline 3, point style 5, hatch pattern 6, point
  // size 1.5, hatch spacing 7.5. The expected values below are written out as numbers, so a change
  // here must be carried into expectCurrentHeader and the case tables.
  CreateTest() { setAttributes(7, 3, 2, 4, 3, 5, 6, 1.5, 7.5); }

  ConstPolylineView headPolyline() { return ConstPolylineView(drawing.bytes(drawing.head)); }
  // Holds for any class of record, since layer, colour and width are taken from the current
  // attributes whichever routine made it.
  void expectCurrentHeader(ConstEntityView v, EntityClass c) {
    EXPECT_EQ(v.classCode(), static_cast<int>(c));
    EXPECT_EQ(v.status(), 0);
    EXPECT_EQ(v.layer(), 7);
    EXPECT_EQ(v.colour(), 3);
    EXPECT_EQ(v.width(), 2);
  }
  static constexpr const char* kHome = "C:\\HOME\\";
};

// ---- The polyline family ----

// The vertices as the creating statement passes them; 3D ones go to addPolyline3D.
struct PolylineCase {
  const char* name;
  bool is3D, hatch;
  std::vector<Vertex3> vertices;
  int kind;
  // One less than the number of points stored: 0 for a point, 1 for a line, 2 for three vertices.
  int count;
  // The point size for a point, the hatch spacing for a hatch, and 0 for lines and plines.
  float size;
  int tline;  // byte 18
};

class CreatePolyline : public CreateTest, public ::testing::WithParamInterface<PolylineCase> {};

TEST_P(CreatePolyline, FillsBytesAndRecordsKind) {
  const PolylineCase& c = GetParam();
  create([&] {
    if (c.is3D) {
      addPolyline3D(ctx, currentAttributes(ctx.sv), c.vertices, c.hatch);
    } else {
      std::vector<Point2> pts;
      // The 2D routine takes no z, so the third coordinate of a 2D row is dropped here.
      for (const Vertex3& v : c.vertices) pts.push_back({v.x, v.y});
      addPolyline(ctx, currentAttributes(ctx.sv), pts, c.hatch, true);
    }
  });
  ASSERT_EQ(ids().size(), 1u);
  const ConstPolylineView p = headPolyline();
  expectCurrentHeader(p, p.is3D() ? EntityClass::Polyline3D : EntityClass::Polyline);
  EXPECT_EQ(p.count(), c.count);
  EXPECT_EQ(p.size(), c.size);
  EXPECT_EQ(p.u8(16), 0);
  EXPECT_EQ(p.sline(), 4);
  EXPECT_EQ(p.tline(), c.tline);
  // The length worked out from the record's own bytes must agree with the length the arena holds
  // for it.
  EXPECT_EQ(p.bytes().size(), EntitySize(p.bytes()));
  EXPECT_EQ(kind(), c.kind);
}

// Current tline 3, point style 5, hatch pattern 6 (3 + 8 x 6 = 51), point size 1.5, hatch spacing 7.5.
INSTANTIATE_TEST_SUITE_P(
    Create, CreatePolyline,
    ::testing::Values(PolylineCase{"Point", false, false, {{1, 2, 0}}, kOpPoint, 0, 1.5f, 5},
                      PolylineCase{"Line", false, false, {{0, 0, 0}, {3, 4, 0}}, kOpLine, 1, 0, 3},
                      PolylineCase{"Pline", false, false, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, kOpPline, 2, 0, 3},
                      PolylineCase{"PlineOfTwoPointsIsLine", false, false, {{0, 0, 0}, {1, 1, 0}}, kOpLine, 1, 0, 3},
                      PolylineCase{"Hatch", false, true, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, kOpHatch, 2, 7.5f, 51},
                      PolylineCase{"HatchOfTwoPointsIsLine", false, true, {{0, 0, 0}, {1, 1, 0}}, kOpLine, 1, 0, 3},
                      PolylineCase{"PlineOfOnePointIsPoint", false, false, {{4, 5, 0}}, kOpPoint, 0, 1.5f, 5},
                      PolylineCase{"Point3D", true, false, {{1, 2, 3}}, kOp3DPoint, 0, 1.5f, 5},
                      PolylineCase{"Line3D", true, false, {{1, 2, 3}, {4, 5, 6}}, kOp3DLine, 1, 0, 3},
                      PolylineCase{"Pline3D", true, false, {{0, 0, 0}, {1, 1, 1}, {2, 0, 2}}, kOp3DPline, 2, 0, 3},
                      PolylineCase{"Hatch3D", true, true, {{0, 0, 0}, {1, 1, 1}, {2, 0, 2}}, kOp3DHatch, 2, 7.5f, 51},
                      PolylineCase{"Hatch3DOfTwoPointsIsLine", true, true, {{0, 0, 0}, {1, 1, 1}}, kOp3DLine, 1, 0,
                                   3}),
    [](const ::testing::TestParamInfo<PolylineCase>& i) { return std::string(i.param.name); });




// ---- Arcs and circles ----


TEST_F(CreateTest, EndPointOffByATinyAmountMakesAnArc) {
  // A circle is an arc whose end equals its start exactly, as the fixture's circle() passes it.
  // 1e-300 is far below any usual tolerance, so this fails if the points are ever compared
  // approximately or the end is rounded to the start.
  create([&] { addArc(ctx, currentAttributes(ctx.sv), {0, 0}, {1, 0}, {1, 1e-300}); });
  ASSERT_EQ(ids().size(), 1u);
  const ConstArcView a(drawing.bytes(drawing.head));
  EXPECT_FALSE(a.isCircle());
  EXPECT_EQ(a.end().y, 1e-300);
  EXPECT_EQ(kind(), kOpArc);
}

// ---- Texts and attribute definitions ----

TEST_F(CreateTest, TextStoresItsFieldsWithTheAngleReduced) {
  create([&] { addText(ctx, currentAttributes(ctx.sv), "hello world", 18, 1, 2, 3, 0.5, 7); });
  // Made second, so it is ids()[0] below. Reduction keeps the sign: -7 becomes about -0.717, not a
  // positive angle, just as 7 becomes about 0.717.
  create([&] { addText(ctx, currentAttributes(ctx.sv), "x", 0, 0, 0, 1, 1, -7); });
  const ConstTextView neg(drawing.bytes(ids()[0]));
  EXPECT_DOUBLE_EQ(neg.angle(), -7 + kTwoPi);
  const ConstTextView t(drawing.bytes(ids()[1]));
  expectCurrentHeader(t, EntityClass::Text);
  EXPECT_EQ(t.alignmentPoint().x, 1);
  EXPECT_EQ(t.alignmentPoint().y, 2);
  EXPECT_EQ(t.height(), 3);
  EXPECT_EQ(t.charWidth(), 0.5);
  EXPECT_DOUBLE_EQ(t.angle(), 7 - kTwoPi);
  EXPECT_EQ(t.flags(), 18);
  EXPECT_EQ(t.text(), "hello world");
  // 57 fixed bytes and then the 11 characters of "hello world".
  EXPECT_EQ(t.bytes().size(), 57u + 11);
  EXPECT_EQ(kind(), kOpText);
}


// ---- Dimensions ----

struct DimCase {
  const char* name;
  // Decides where the text goes: with 0xC2 the user position is kept, with 0xC0 the text is moved
  // off the line between the ends, and with the other values in the table it stays at their
  // midpoint.
  int flags;
  Point2 end1, end2;
  Point2 text;  // expected text position
};

class CreateDimension : public CreateTest, public ::testing::WithParamInterface<DimCase> {};

// The expected position starts from the midpoint of the two ends. For 0xC0 with ends (0, 0) and
// (10, 0) that is (5, 0), raised by 0.75 to (5, 0.75); swapping the ends gives the same place.
// With ends (0, 0) and (0, 10) the shift is to the left, giving (-0.75, 5).
TEST_P(CreateDimension, TextPosition) {
  const DimCase& c = GetParam();
  // Definition points, ends, a user text position (-1, -2) and the measured value 10.
  const std::array<double, 11> values = {0, -3, c.end1.x, c.end1.y, c.end2.x, c.end2.y, 10, -3, -1, -2, 10};
  create([&] { addDimension(ctx, currentAttributes(ctx.sv), values, static_cast<uint8_t>(c.flags), "mm"); });
  ASSERT_EQ(ids().size(), 1u);
  const ConstDimView v(drawing.bytes(drawing.head));
  expectCurrentHeader(v, EntityClass::Dim);
  EXPECT_EQ(v.flags(), c.flags);
  // The three bytes are combined with OR, so the result is 0 only if all of them are 0.
  EXPECT_EQ(v.u8(100) | v.u8(101) | v.u8(102), 0);
  EXPECT_EQ(v.measuredValue(), 10);
  EXPECT_EQ(v.definitionPoint2().x, 10);
  EXPECT_EQ(v.text(), "mm");
  EXPECT_NEAR(v.textPosition().x, c.text.x, 1e-12);
  EXPECT_NEAR(v.textPosition().y, c.text.y, 1e-12);
  EXPECT_EQ(kind(), kOpDim);
}

// The text offset is 0.75; an aligned continuous text sits on the side it reads from.
INSTANTIATE_TEST_SUITE_P(
    Create, CreateDimension,
    ::testing::Values(DimCase{"Midpoint", 0, {0, 0}, {10, 0}, {5, 0}},
                      DimCase{"UserPositionKept", 0xC2, {0, 0}, {10, 0}, {-1, -2}},
                      DimCase{"ContinuousAligned", 0xC0, {0, 0}, {10, 0}, {5, 0.75}},
                      DimCase{"ContinuousLeftwardsReadsRightwards", 0xC0, {10, 0}, {0, 0}, {5, 0.75}},
                      DimCase{"ContinuousVertical", 0xC0, {0, 0}, {0, 10}, {-0.75, 5}},
                      DimCase{"AngularNotMoved", 0xCC, {0, 0}, {10, 0}, {5, 0}},
                      DimCase{"AlignedOnlyNotMoved", 0x40, {0, 0}, {10, 0}, {5, 0}}),
    [](const ::testing::TestParamInfo<DimCase>& i) { return std::string(i.param.name); });

// ---- References ----

TEST_F(CreateTest, DrawingReferenceForcesVkdAndRefusesAZeroScale) {
  // The statement resolves the name against the home directory with the extension .VKD.
  create([&] { addDrawingReference(ctx, currentAttributes(ctx.sv), resolvePath(kHome, ".VKD", "any.vkd"), 1, 0, 0, 0, 0); });
  create([&] { addDrawingReference(ctx, currentAttributes(ctx.sv), resolvePath(kHome, ".VKD", "sub\\plan.dwg"), 3, 4, 7, 1, 2); });
  // One record, not two: the first call has a y scale of 0 and was refused.
  ASSERT_EQ(ids().size(), 1u);
  const ConstVkdrefView v(drawing.bytes(drawing.head));
  expectCurrentHeader(v, EntityClass::Vkdref);
  EXPECT_EQ(v.insertionPoint().x, 1);
  EXPECT_EQ(v.insertionPoint().y, 2);
  EXPECT_EQ(v.xScale(), 3);
  EXPECT_EQ(v.yScale(), 4);
  EXPECT_DOUBLE_EQ(v.rotation(), 7 - kTwoPi);
  // The expected name goes through resolvePath too, so both sides get the same treatment of home
  // directory and separators; what is compared is that .dwg became .VKD.
  EXPECT_EQ(v.fileName(), resolvePath(kHome, "", "sub\\plan.VKD"));
  EXPECT_EQ(kind(), kOpVkdref);
}

// ---- Common steps ----

TEST_F(CreateTest, IndexComesFromTheGenerator) {
  // A plain setting is stored negated, so 7 gives -7.
  sv.setI(Int::IndexSettings, 7);
  point({0, 0});
  ASSERT_EQ(ids().size(), 1u);
  EXPECT_EQ(view(drawing.head).index(), -7.0f);
  // Negating 0 would give -0, which compares equal to 0 as a float; the raw bits are read below to
  // tell them apart.
  sv.setI(Int::IndexSettings, 0);
  point({0, 0});
  // The default index 0 is stored as +0.
  EXPECT_EQ(view(drawing.head).u32(4), 0u);
  // With this setting and autoAdvance on, the running index is stepped before it is stored: from
  // 10 by 0.5, the first point gets 10.5 and the second 11. The newer point is ids()[0], hence the
  // order of the checks.
  sv.setI(Int::IndexSettings, 0x100);
  drawing.autoAdvance = true;
  drawing.runningIndex = 10;
  drawing.indexStep = 0.5f;
  point({0, 0});
  point({1, 1});
  EXPECT_EQ(view(ids()[0]).index(), 11.0f);
  EXPECT_EQ(view(ids()[1]).index(), 10.5f);
}

TEST_F(CreateTest, CreationSetsTheBoundaryAndTheModifiedFlag) {
  addLine({0, 0}, {1, 1});
  const EntityId first = drawing.head;
  EXPECT_TRUE(sv.on(Sw::DrawingModified));
  addLine({0, 0}, {2, 2});
  // The boundary is the head as it was before the last creation, so the records in front of it are
  // what that operation added.
  EXPECT_EQ(drawing.boundary, first);
}

TEST_F(CreateTest, OutOfMemoryCreatesNothingAndLeavesTheDrawingSound) {
  addLine({0, 0}, {1, 1});
  const EntityId first = drawing.head;
  drawing.arena.setLimit(100);  // the line holds 52 bytes; no further record of 52 or more fits
  addLine({0, 0}, {2, 2});
  circle({0, 0}, 1);
  create([&] { addText(ctx, currentAttributes(ctx.sv), "abc", 0, 0, 0, 1, 1, 0); });
  create([&] { addDrawingReference(ctx, currentAttributes(ctx.sv), resolvePath(kHome, ".VKD", "x"), 1, 1, 0, 0, 0); });
  EXPECT_TRUE(sv.on(Sw::OutOfMemory));
  EXPECT_EQ(ids(), std::vector<EntityId>{first});
  // Counts records in the arena rather than in the list, so a record allocated but never linked
  // would show up here.
  EXPECT_EQ(drawing.arena.recordCount(), 1u);
  // Each attempt began an operation, which ends the undo of the line; a refusal records nothing new.
  EXPECT_EQ(kind(), kOpNone);
  // The next creation that succeeds must also clear the out-of-memory switch, and the new line
  // must link to the old head as if the failures had not happened.
  drawing.arena.setLimit(EntityArena::kUnlimited);
  addLine({0, 0}, {2, 2});
  EXPECT_FALSE(sv.on(Sw::OutOfMemory));
  EXPECT_EQ(ids().size(), 2u);
  EXPECT_EQ(drawing.next(drawing.head), first);
}

TEST_F(CreateTest, DrawOnlyModeKeepsNothingAndRecordsNothing) {
  addLine({0, 0}, {1, 1});
  const EntityId first = drawing.head;
  // A refused creation adds nothing, so nothing is taken away either.
  sv.setSw(Sw::DrawOnly, true);
  // In this mode create() does not commit the pending undo, so the first line must stay undoable
  // through all four attempts, the empty one included.
  addLine({0, 0}, {2, 2});
  circle({0, 0}, 3);
  create([&] { addPolyline(ctx, currentAttributes(ctx.sv), std::vector<Point2>{}, false, true); });  // pline 256 passes no points
  point({1, 1});
  EXPECT_EQ(ids(), std::vector<EntityId>{first});
  EXPECT_EQ(drawing.arena.recordCount(), 1u);
  // Still the kind of the first line; the draw-only calls leave the operation record alone.
  EXPECT_EQ(kind(), kOpLine);
  EXPECT_EQ(drawing.operation.suspended, 0);
  // The boundary is not moved either: undo still sees the first line as the last operation.
  EXPECT_EQ(drawing.boundary, kNoEntity);
}

TEST_F(CreateTest, SuspendedRecordingKeepsTheLastKind) {
  addLine({0, 0}, {1, 1});
  drawing.operation.suspended = 1;
  // Called without create(), so no new operation is begun after recording was suspended. The
  // circle is still stored and linked, which makes two records, but the kind stays that of the
  // line.
  addArc(ctx, currentAttributes(ctx.sv), {0, 0}, {1, 0}, {1, 0});
  EXPECT_EQ(kind(), kOpLine);
  EXPECT_EQ(ids().size(), 2u);
}

}  // namespace
}  // namespace vk::test
