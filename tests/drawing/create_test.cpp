#include "drawing/create.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/paths.h"
#include "tests/drawing/drawing_fixture.h"

namespace vk::test {
namespace {

class CreateTest : public DrawingStoreFixture {
 protected:
  CreateTest() { setAttributes(7, 3, 2, 4, 3, 5, 6, 1.5, 7.5); }

  ConstPolylineView headPolyline() { return ConstPolylineView(d().bytes(d().head)); }
  void expectCurrentHeader(ConstEntityView v, EntityClass c) {
    EXPECT_EQ(v.classCode(), static_cast<int>(c));
    EXPECT_EQ(v.status(), 0);
    EXPECT_EQ(v.layer(), 7);
    EXPECT_EQ(v.colour(), 3);
    EXPECT_EQ(v.width(), 2);
  }
};

// ---- The polyline family ----

struct PolylineCase {
  const char* name;
  const char* statement;
  int kind;
  int count;
  float size;
  int tline;  // byte 18
};

class CreatePolyline : public CreateTest, public ::testing::WithParamInterface<PolylineCase> {};

TEST_P(CreatePolyline, FillsBytesAndRecordsKind) {
  const PolylineCase& c = GetParam();
  run({c.statement});
  ASSERT_EQ(ids().size(), 1u);
  const ConstPolylineView p = headPolyline();
  expectCurrentHeader(p, p.is3D() ? EntityClass::Polyline3D : EntityClass::Polyline);
  EXPECT_EQ(p.count(), c.count);
  EXPECT_EQ(p.size(), c.size);
  EXPECT_EQ(p.u8(16), 0);
  EXPECT_EQ(p.sline(), 4);
  EXPECT_EQ(p.tline(), c.tline);
  EXPECT_EQ(p.bytes().size(), EntitySize(p.bytes()));
  EXPECT_EQ(kind(), c.kind);
}

// Current tline 3, point style 5, hatch pattern 6 (3 + 8 x 6 = 51), point size 1.5, hatch spacing 7.5.
INSTANTIATE_TEST_SUITE_P(
    Create, CreatePolyline,
    ::testing::Values(PolylineCase{"Point", "point 1 2", kOpPoint, 0, 1.5f, 5},
                      PolylineCase{"Line", "line 0 0 3 4", kOpLine, 1, 0, 3},
                      PolylineCase{"Pline", "pline 0 0 1 1 2 0", kOpPline, 2, 0, 3},
                      PolylineCase{"PlineOfTwoPointsIsLine", "pline 0 0 1 1", kOpLine, 1, 0, 3},
                      PolylineCase{"Hatch", "hatch 0 0 1 1 2 0", kOpHatch, 2, 7.5f, 51},
                      PolylineCase{"HatchOfTwoPointsIsLine", "hatch 0 0 1 1", kOpLine, 1, 0, 3},
                      PolylineCase{"PlineOfOnePointIsPoint", "pline 4 5 6", kOpPoint, 0, 1.5f, 5},
                      PolylineCase{"Point3D", "3d point 1 2 3", kOp3DPoint, 0, 1.5f, 5},
                      PolylineCase{"Line3D", "3d line 1 2 3 4 5 6", kOp3DLine, 1, 0, 3},
                      PolylineCase{"Pline3D", "3d pline 0 0 0 1 1 1 2 0 2", kOp3DPline, 2, 0, 3},
                      PolylineCase{"Hatch3D", "3d hatch 0 0 0 1 1 1 2 0 2", kOp3DHatch, 2, 7.5f, 51},
                      PolylineCase{"Hatch3DOfTwoPointsIsLine", "3d hatch 0 0 0 1 1 1", kOp3DLine, 1, 0, 3}),
    [](const ::testing::TestParamInfo<PolylineCase>& i) { return std::string(i.param.name); });

TEST_F(CreateTest, VerticesAreCopiedUnchangedInArgumentOrder) {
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

TEST_F(CreateTest, PointBufferFormsTakeTheFirstNPlusOnePoints) {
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

TEST_F(CreateTest, VertexLimitsOfBothFamilies) {
  run({"pline 255", "pline 256", "pline -1", "3d pline 169", "3d hatch 170"});
  const std::vector<EntityId> list = ids();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(d().bytes(list[0]).size(), 44u + 24 * 169);
  EXPECT_EQ(d().bytes(list[1]).size(), kMaxEntitySize);
  std::vector<Point2> many(257);
  EXPECT_EQ(addPolyline(s(), many, false, true), kNoEntity);
  EXPECT_EQ(addPolyline(s(), {}, false, true), kNoEntity);
  std::vector<Vertex3> many3(171);
  EXPECT_EQ(addPolyline3D(s().drawingContext(), many3, true), kNoEntity);
  EXPECT_EQ(ids().size(), 2u);
}

// ---- Arcs and circles ----

TEST_F(CreateTest, CircleIsTheArcThroughCentrePlusRadius) {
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
  EXPECT_EQ(kind(), kOpCircle);
}

TEST_F(CreateTest, EndPointOffByATinyAmountMakesAnArc) {
  run({"arc 0 0 1 0 1 1e-300"});
  ASSERT_EQ(ids().size(), 1u);
  const ConstArcView a(d().bytes(d().head));
  EXPECT_FALSE(a.isCircle());
  EXPECT_EQ(a.end().y, 1e-300);
  EXPECT_EQ(kind(), kOpArc);
}

// ---- Texts and attribute definitions ----

TEST_F(CreateTest, TextStoresItsFieldsWithTheAngleReduced) {
  run({"text 1 2 3 0.5 7 18 \"hello \" \"world\"", "text 0 0 1 1 -7 0 x"});
  const ConstTextView neg(d().bytes(ids()[0]));
  EXPECT_DOUBLE_EQ(neg.angle(), -7 + kTwoPi);
  const ConstTextView t(d().bytes(ids()[1]));
  expectCurrentHeader(t, EntityClass::Text);
  EXPECT_EQ(t.alignmentPoint().x, 1);
  EXPECT_EQ(t.alignmentPoint().y, 2);
  EXPECT_EQ(t.height(), 3);
  EXPECT_EQ(t.charWidth(), 0.5);
  EXPECT_DOUBLE_EQ(t.angle(), 7 - kTwoPi);
  EXPECT_EQ(t.flags(), 18);
  EXPECT_EQ(t.text(), "hello world");
  EXPECT_EQ(t.bytes().size(), 57u + 11);
  EXPECT_EQ(kind(), kOpText);
}

TEST_F(CreateTest, AttributeDefinitionTakesStringVariablesOneToThree) {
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
  EXPECT_EQ(a.bytes().size(), 61u + 3 + 7 + 7);
  EXPECT_EQ(kind(), kOpAtrdef);
}

// ---- Dimensions ----

struct DimCase {
  const char* name;
  int flags;
  Point2 end1, end2;
  Point2 text;  // expected text position
};

class CreateDimension : public CreateTest, public ::testing::WithParamInterface<DimCase> {};

TEST_P(CreateDimension, TextPosition) {
  const DimCase& c = GetParam();
  // Definition points, ends, a user text position (-1, -2) and the measured value 10.
  const double values[] = {0, -3, c.end1.x, c.end1.y, c.end2.x, c.end2.y, 10, -3, -1, -2, 10};
  for (int i = 0; i < 11; ++i) s().sv.setR(Real::PointBufferFirst + i, values[i]);
  run({"dim " + std::to_string(c.flags) + " \"mm\""});
  ASSERT_EQ(ids().size(), 1u);
  const ConstDimView v(d().bytes(d().head));
  expectCurrentHeader(v, EntityClass::Dim);
  EXPECT_EQ(v.flags(), c.flags);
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
  run({"vkdref 0 0 1 0 0 any.vkd", "vkdref 1 2 3 4 7 \"sub\\plan.dwg\""});
  ASSERT_EQ(ids().size(), 1u);
  const ConstVkdrefView v(d().bytes(d().head));
  expectCurrentHeader(v, EntityClass::Vkdref);
  EXPECT_EQ(v.insertionPoint().x, 1);
  EXPECT_EQ(v.insertionPoint().y, 2);
  EXPECT_EQ(v.xScale(), 3);
  EXPECT_EQ(v.yScale(), 4);
  EXPECT_DOUBLE_EQ(v.rotation(), 7 - kTwoPi);
  EXPECT_EQ(v.fileName(), resolvePath(s().shell.home, "", "sub\\plan.VKD"));
  EXPECT_EQ(kind(), kOpVkdref);
}

// ---- Common steps ----

TEST_F(CreateTest, IndexComesFromTheGenerator) {
  s().sv.setI(Int::IndexSettings, 7);
  run({"point 0 0"});
  ASSERT_EQ(ids().size(), 1u);
  EXPECT_EQ(view(d().head).index(), -7.0f);
  s().sv.setI(Int::IndexSettings, 0);
  run({"point 0 0"});
  // The default index 0 is stored as +0.
  EXPECT_EQ(view(d().head).u32(4), 0u);
  s().sv.setI(Int::IndexSettings, 0x100);
  d().autoAdvance = true;
  d().runningIndex = 10;
  d().indexStep = 0.5f;
  run({"point 0 0", "point 1 1"});
  EXPECT_EQ(view(ids()[0]).index(), 11.0f);
  EXPECT_EQ(view(ids()[1]).index(), 10.5f);
}

TEST_F(CreateTest, CreationSetsTheBoundaryAndTheModifiedFlag) {
  run({"line 0 0 1 1"});
  const EntityId first = d().head;
  EXPECT_TRUE(s().sv.on(Sw::DrawingModified));
  run({"line 0 0 2 2"});
  EXPECT_EQ(d().boundary, first);
}

TEST_F(CreateTest, OutOfMemoryCreatesNothingAndLeavesTheDrawingSound) {
  run({"line 0 0 1 1"});
  const EntityId first = d().head;
  d().arena.setLimit(100);  // the line holds 52 bytes; no further record of 52 or more fits
  run({"line 0 0 2 2", "circle 0 0 1", "text 0 0 1 1 0 0 abc", "vkdref 0 0 1 1 0 x"});
  EXPECT_TRUE(s().sv.on(Sw::OutOfMemory));
  EXPECT_EQ(ids(), std::vector<EntityId>{first});
  EXPECT_EQ(d().arena.recordCount(), 1u);
  // Each attempt began an operation, which ends the undo of the line; a refusal records nothing new.
  EXPECT_EQ(kind(), kOpNone);
  d().arena.setLimit(EntityArena::kUnlimited);
  run({"line 0 0 2 2"});
  EXPECT_FALSE(s().sv.on(Sw::OutOfMemory));
  EXPECT_EQ(ids().size(), 2u);
  EXPECT_EQ(d().next(d().head), first);
}

TEST_F(CreateTest, DrawOnlyModeKeepsNothingAndRecordsNothing) {
  run({"line 0 0 1 1"});
  const EntityId first = d().head;
  // A refused creation adds nothing, so nothing is taken away either.
  run({"sv 55 1", "line 0 0 2 2", "circle 0 0 3", "pline 256", "point 1 1"});
  EXPECT_EQ(ids(), std::vector<EntityId>{first});
  EXPECT_EQ(d().arena.recordCount(), 1u);
  EXPECT_EQ(kind(), kOpLine);
  EXPECT_EQ(d().operation.suspended, 0);
  // The boundary is not moved either: undo still sees the first line as the last operation.
  EXPECT_EQ(d().boundary, kNoEntity);
}

TEST_F(CreateTest, SuspendedRecordingKeepsTheLastKind) {
  run({"line 0 0 1 1"});
  d().operation.suspended = 1;
  addArc(s().drawingContext(), {0, 0}, {1, 0}, {1, 0});
  EXPECT_EQ(kind(), kOpLine);
  EXPECT_EQ(ids().size(), 2u);
}

}  // namespace
}  // namespace vk::test
