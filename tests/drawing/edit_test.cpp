// Editing operations on the selection: the transforms of each class, copy, erase, change, explode, the
// protected bitmaps, and their undo round trips.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "drawing/edit.h"
#include "drawing/undo.h"
#include "render/view.h"
#include "session/explode.h"
#include "tests/drawing/drawing_fixture.h"
#include "tests/render/raster_art.h"

namespace vk::test {
namespace {

using Record = std::vector<uint8_t>;

class Edit : public DrawingStoreFixture {
 protected:
  void SetUp() override { resizeDrawingArea(s().renderer(), 200, 100); }

  void selectAll() {
    for (EntityId e : ids()) select(e);
  }
  // The live records, head first, with the status bits left out.
  std::vector<Record> live() {
    std::vector<Record> out;
    for (EntityId e : ids()) {
      if (d().isErased(e)) continue;
      Record r = bytes(e);
      r[8] &= 0xF0;
      out.push_back(r);
    }
    return out;
  }
  Point2 vertex(EntityId id, int i) {
    const Vertex3 v = ConstPolylineView(d().bytes(id)).vertex(i);
    return {v.x, v.y};
  }
  // A block "B" of one line from (0, 0) to (10, 0) and one attribute definition; returns its index.
  int addBlock() {
    const EntityId head = d().head;
    d().head = kNoEntity;
    const EntityId atr = link(makeEntity(AtrdefFields{{}, {1, 1}, 2, 1, 0, 0, "TAG", "def", "prompt", 1}));
    d().head = kNoEntity;
    const EntityId line = link(makeEntity(PolylineFields{{}, 0, 0, 1, {{0, 0}, {10, 0}}}));
    d().head = head;
    d().arena.setNext(atr, line);
    d().blocks.push_back({"B", {0, 0}, atr, false});
    return static_cast<int>(d().blocks.size()) - 1;
  }
  EntityId addInsertRecord(Point2 at, double angle = 0) {
    InsertFields f;
    f.head.index = 7;
    f.insertionPoint = at;
    f.rotation = angle;
    f.attributes = {{{at.x + 1, at.y + 1}, "value"}};
    return link(makeEntity(f));
  }
};

void expectNear(Point2 p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
}

// ---- transforms of the classes ----

TEST_F(Edit, MoveShiftsEveryControlPointAndMarksTheMovedEntities) {
  run({"line 0 0 10 0", "circle 20 20 5", "text 1 2 3 2 0.5 0 ABC", "line 50 50 60 60"});
  const std::vector<EntityId> e = ids();  // newest first: the second line, text, circle, first line
  for (int i = 0; i < 3; ++i) select(e[static_cast<size_t>(i)]);
  d().arena.setType(e[3], static_cast<uint8_t>(d().arena.type(e[3]) | kEntityMarked));  // stale mark
  moveSelection(s(), {10, -1});
  expectNear(ConstTextView(d().bytes(e[1])).alignmentPoint(), 11, 1);
  EXPECT_DOUBLE_EQ(ConstTextView(d().bytes(e[1])).angle(), 0.5);
  expectNear(ConstArcView(d().bytes(e[2])).centre(), 30, 19);
  expectNear(ConstArcView(d().bytes(e[2])).start(), 35, 19);
  expectNear(vertex(e[0], 1), 70, 59);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(view(e[static_cast<size_t>(i)]).status(), kEntityMarked);
  EXPECT_EQ(view(e[3]).status(), 0);  // not selected: bits 0 and 1 cleared
  EXPECT_EQ(kind(), kOpMove);
  EXPECT_EQ(d().selectionCount, 0);
}

TEST_F(Edit, TrfrMapsTheSelectionOrReportsAMappingThatCannotBeSetUp) {
  run({"line 0 0 10 0"});
  const double unit[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  for (int i = 0; i < 8; ++i) {
    s().sv.setR(Real::MappingSource + i, unit[i]);
    s().sv.setR(Real::MappingTarget + i, unit[i] * 2 + (i % 2 == 0 ? 5 : 0));  // doubled, then shifted by (5, 0)
  }
  run({"sel 1", "A = trfr"});
  EXPECT_EQ(var('A'), 1);
  expectNear(vertex(ids()[0], 0), 5, 0);
  expectNear(vertex(ids()[0], 1), 25, 0);
  for (int i = 0; i < 8; ++i) s().sv.setR(Real::MappingSource + i, 0);  // a degenerate source quadrilateral
  run({"sel 1", "A = trfr"});
  EXPECT_EQ(var('A'), 0);
}

TEST_F(Edit, RotateAFullTurnKeepsCoordinatesAndNormalisesAngles) {
  run({"text 3 4 1 1 1 0 T", "line 1 2 3 4"});
  selectAll();
  const EntityId line = ids()[0], text = ids()[1];
  rotateSelection(s(), {0, 0}, kTwoPi);
  expectNear(vertex(line, 0), 1, 2);
  expectNear(vertex(line, 1), 3, 4);
  expectNear(ConstTextView(d().bytes(text)).alignmentPoint(), 3, 4);
  const double a = ConstTextView(d().bytes(text)).angle();
  EXPECT_NEAR(a, 1, 1e-12);
  EXPECT_LT(a, kTwoPi);
  EXPECT_EQ(kind(), kOpRotate);
}

TEST_F(Edit, RotateTurnsInsertAnglesOnlyWithTheRotateInsertsSwitch) {
  addBlock();
  const EntityId ins = addInsertRecord({10, 0});
  for (bool on : {true, false}) {
    s().sv.setSw(Sw::RotateInserts, on);
    InsertView(d().bytes(ins)).setInsertionPoint({10, 0});
    InsertView(d().bytes(ins)).setRotation(0);
    select(ins);
    rotateSelection(s(), {0, 0}, kPi / 2);
    expectNear(ConstInsertView(d().bytes(ins)).insertionPoint(), 0, 10);
    EXPECT_DOUBLE_EQ(ConstInsertView(d().bytes(ins)).rotation(), on ? kPi / 2 : 0) << on;
  }
}

TEST_F(Edit, MirroringScaleKeepsArcsCounterClockwise) {
  run({"arc 0 0 5 0 0 5"});
  select(ids()[0]);
  scaleSelection(s(), {0, 0}, -1, 1, false);
  const ConstArcView a(d().bytes(ids()[0]));
  expectNear(a.start(), 0, 5);  // the old end, mirrored
  expectNear(a.end(), -5, 0);
}

TEST_F(Edit, ZeroFactorProductScalesByOne) {
  run({"line 1 2 3 4"});
  select(ids()[0]);
  const Record before = bytes(ids()[0]);
  scaleSelection(s(), {7, 7}, 0, 5, false);
  Record after = bytes(ids()[0]);
  after[8] = before[8];
  EXPECT_EQ(after, before);
  EXPECT_EQ(s().undo.transform.sx, 1);
}

struct TextScaleCase {
  const char* name;
  double sx, sy, angle;
  bool mirroredTexts;
  double height, width, angleAfter;
  int hAlign, vAlign;
};

class EditTextScale : public Edit, public testing::WithParamInterface<TextScaleCase> {};

// Starting from a left-aligned (0), baseline (0) text of height 2 and width 1.
TEST_P(EditTextScale, FollowsTheTextRule) {
  const TextScaleCase& c = GetParam();
  s().sv.setSw(Sw::KeepMirroredTexts, c.mirroredTexts);
  run({"text 0 0 2 1 " + std::to_string(c.angle) + " 0 T"});
  select(ids()[0]);
  scaleSelection(s(), {0, 0}, c.sx, c.sy, false);
  const ConstTextView t(d().bytes(ids()[0]));
  EXPECT_DOUBLE_EQ(t.height(), c.height);
  EXPECT_DOUBLE_EQ(t.charWidth(), c.width);
  EXPECT_NEAR(t.angle(), c.angleAfter, 1e-6);
  EXPECT_EQ(t.hAlign(), c.hAlign);
  EXPECT_EQ(t.vAlign(), c.vAlign);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditTextScale,
    testing::Values(TextScaleCase{"Enlarging", 2, 3, 0, false, 6, 2, 0, 0, 0},
                    TextScaleCase{"MirrorInXSwapsHorizontal", -1, 1, 0, false, 2, 1, kTwoPi, 2, 0},
                    TextScaleCase{"MirrorInYSwapsVertical", 1, -1, 0, false, 2, 1, kTwoPi, 0, 3},
                    TextScaleCase{"SteepTextLooksAtY", -1, 1, 1.5, false, 2, 1, kPi - 1.5, 0, 3},
                    TextScaleCase{"BothNegativeSwapsBoth", -1, -1, 0, false, 2, 1, 0, 2, 3},
                    TextScaleCase{"MirroredTextsKeepSigns", -1, 1, 0, true, 2, -1, kTwoPi, 0, 0}),
    [](const testing::TestParamInfo<TextScaleCase>& i) { return std::string(i.param.name); });

TEST_F(Edit, ScaleRemeasuresDimensionsOrMarksThemChangedByHand) {
  DimFields f;
  f.dimLineEnd1 = {0, 0};
  f.dimLineEnd2 = {10, 0};
  f.measuredValue = 10;
  for (bool remeasure : {true, false}) {
    s().sv.setSw(Sw::Remeasure, remeasure);
    const EntityId dim = link(makeEntity(f));
    select(dim);
    scaleSelection(s(), {0, 0}, 2, 2, false);
    const ConstDimView v(d().bytes(dim));
    EXPECT_DOUBLE_EQ(v.measuredValue(), remeasure ? 20 : 10);
    EXPECT_EQ((v.flags() & kDimChangedByHand) != 0, !remeasure);
    expectNear(v.textPosition(), 10, 0);  // recomputed at the dimension line's middle
  }
}

TEST_F(Edit, ThreeDPolylinesMoveInTheWorkingPlane) {
  run({"3d line 1 2 3 4 5 6"});
  const EntityId e = ids()[0];
  const struct {
    int plane;
    Vertex3 first;
  } cases[] = {{kPlaneXY, {11, 22, 3}}, {kPlaneXZ, {21, 22, 23}}, {kPlaneYZ, {21, 32, 43}}, {kPlaneNone, {21, 32, 43}}};
  for (const auto& c : cases) {
    select(e);
    moveSelection(s(), {10, 20}, c.plane);
    const Vertex3 v = ConstPolylineView(d().bytes(e)).vertex(0);
    EXPECT_EQ(v.x, c.first.x) << c.plane;
    EXPECT_EQ(v.y, c.first.y) << c.plane;
    EXPECT_EQ(v.z, c.first.z) << c.plane;
  }
  select(e);
  moveSelection(s(), {1, 1});  // without a plane the last one stays: 3D polylines stay
  EXPECT_EQ(ConstPolylineView(d().bytes(e)).vertex(0).x, 21);
}

// ---- stretch ----

TEST_F(Edit, StretchMovesOnlyTheEndInsideTheWindow) {
  run({"line 0 0 10 0", "circle 0 0 3"});
  selectAll();
  const EntityId circle = ids()[0], line = ids()[1];
  const Record circleBefore = bytes(circle);
  stretchSelectionIn(s(), {-1, -1, 1, 1}, {5, 5});
  expectNear(vertex(line, 0), 5, 5);
  expectNear(vertex(line, 1), 10, 0);
  Record c = bytes(circle);
  c[8] = circleBefore[8];
  EXPECT_EQ(c, circleBefore);  // only its centre was inside
}

TEST_F(Edit, StretchWindowComesFromTheSelectionWindowNormalised) {
  run({"line 0 0 10 0"});
  select(ids()[0]);
  const double w[] = {11, 1, 9, -1};
  for (int k = 0; k < 4; ++k) s().sv.setR(Real::NormalWindow + k, w[k]);
  stretchSelection(s(), {0, 3});
  expectNear(vertex(ids()[0], 1), 10, 3);
  expectNear(vertex(ids()[0], 0), 0, 0);
}

TEST_F(Edit, StretchHoldsBackAttributePointsOnLockedLayers) {
  addBlock();
  const EntityId ins = addInsertRecord({0, 0});  // attribute point (1, 1)
  select(ins);
  stretchSelectionIn(s(), {-1, -1, 2, 2}, {5, 0});
  expectNear(ConstInsertView(d().bytes(ins)).insertionPoint(), 5, 0);  // wholly inside: moves as a whole
  expectNear(ConstInsertView(d().bytes(ins)).attributePosition(0), 6, 1);

  // The definition on layer 0 stands for the insert's layer 3, which is locked now.
  d().arena.bytes(ins)[9] = 3;
  s().sv.setI(Int::LayerFirst + 3, static_cast<int32_t>(layerWord(s().sv, 3) | kLayerLocked));
  select(ins);
  stretchSelectionIn(s(), {4, -1, 7, 2}, {5, 0});
  expectNear(ConstInsertView(d().bytes(ins)).insertionPoint(), 5, 0);
  expectNear(ConstInsertView(d().bytes(ins)).attributePosition(0), 6, 1);
}

TEST_F(Edit, StretchOfOnlyTheDimensionTextMarksItPlacedByTheUser) {
  DimFields f;
  f.dimLineEnd1 = {0, 0};
  f.dimLineEnd2 = {10, 0};
  f.textPosition = {5, 0};
  const EntityId dim = link(makeEntity(f));
  select(dim);
  stretchSelectionIn(s(), {4, -1, 6, 1}, {0, 3});
  const ConstDimView v(d().bytes(dim));
  expectNear(v.textPosition(), 5, 3);
  EXPECT_NE(v.flags() & kDimUserTextPosition, 0);
  EXPECT_DOUBLE_EQ(v.measuredValue(), 10);
}

// ---- copy ----

TEST_F(Edit, CopyOfAnInsertKeepsItsValuesAndItsBlock) {
  addBlock();
  const EntityId ins = addInsertRecord({2, 3});
  d().arena.bytes(ins)[9] = 4;
  select(ins);
  copySelection(s(), {10, 0});
  ASSERT_EQ(ids().size(), 2u);
  const EntityId copy = ids()[0];
  const ConstInsertView c(d().bytes(copy));
  EXPECT_EQ(c.attributeValue(0), "value");
  EXPECT_EQ(c.blockLink(), ConstInsertView(d().bytes(ins)).blockLink());
  expectNear(c.insertionPoint(), 12, 3);
  expectNear(c.attributePosition(0), 13, 4);
  EXPECT_EQ(c.layer(), 4);  // kept from the source
  EXPECT_EQ(c.status(), 0);
  EXPECT_EQ(view(ins).status(), kEntityMarked);
  EXPECT_EQ(kind(), kOpCopy);
}

TEST_F(Edit, CopyOfAnAttributeDefinitionLeavesTheStringVariablesAndCopiesItsStringsExactly) {
  // A tag longer than a string variable holds, and a tab that a string variable would not keep.
  const std::string tag(140, 'T'), def = "de\tf", prompt(60, 'p');
  const EntityId src = link(makeEntity(AtrdefFields{{}, {1, 1}, 2, 1, 0, 0, tag, def, prompt, 9}));
  s().program.set(1, "one");
  s().program.set(2, "two");
  s().program.set(3, "three");
  select(src);
  copySelection(s(), {5, 0});
  EXPECT_EQ(s().program.text(1), "one");
  EXPECT_EQ(s().program.text(2), "two");
  EXPECT_EQ(s().program.text(3), "three");
  ASSERT_EQ(ids().size(), 2u);
  const EntityId copy = ids().front();
  const AtrdefStrings made = ConstAtrdefView(d().bytes(copy)).strings();
  EXPECT_EQ(made.tag, tag);
  EXPECT_EQ(made.defaultValue, def);
  EXPECT_EQ(made.prompt, prompt);
  EXPECT_EQ(made.flags, 9);
  expectNear(ConstTextView(d().bytes(copy)).alignmentPoint(), 6, 1);
}

TEST_F(Edit, CopyWithPlaneThreeLeavesThreeDPolylinesOut) {
  run({"3d line 0 0 0 1 1 1", "line 0 0 1 1"});
  selectAll();
  copySelection(s(), {5, 0}, kPlaneNone);
  ASSERT_EQ(ids().size(), 3u);
  EXPECT_TRUE(view(ids()[0]).is(EntityClass::Polyline));
  expectNear(vertex(ids()[0], 1), 6, 1);
}

TEST_F(Edit, CopiesKeepSourceOrderAndAttributesPerKeepSwitch) {
  setAttributes(1, 2, 3, 0, 1, 1, 5, 1, 1);
  run({"line 0 0 1 0", "pline 0 0 1 1 2 0"});
  EntityId pline = ids()[0], line = ids()[1];
  d().arena.bytes(pline)[10] = 9;  // colour
  d().arena.bytes(line)[10] = 8;
  setAttributes(6, 7, 3, 0, 1, 1, 5, 1, 1);
  s().selection.keepAttributes = {false, true, true, true, true};
  selectAll();
  copySelection(s(), {0, 10});
  const std::vector<EntityId> e = ids();
  ASSERT_EQ(e.size(), 4u);
  // The copies lie in front, in the sources' order: the pline's copy first.
  EXPECT_EQ(ConstPolylineView(d().bytes(e[0])).count(), 2);
  EXPECT_EQ(ConstPolylineView(d().bytes(e[1])).count(), 1);
  EXPECT_EQ(view(e[0]).colour(), 9);
  EXPECT_EQ(view(e[1]).colour(), 8);
  EXPECT_EQ(view(e[0]).layer(), 6);  // the layer is not kept: the current one
  EXPECT_EQ(s().sv.i(Int::CurrentLayer), 6);       // the current attributes are back
  EXPECT_EQ(s().sv.i(Int::CurrentColour), 7);
}

// A 2D polyline with slack bytes after its vertices goes through the creation routine; the same record
// without them takes the direct byte copy. Both copies must come out alike for points, lines, hatches
// and hatch-flagged lines too short to hatch, under every pattern of the keep switches.
TEST_F(Edit, DirectPolylineCopyBuildsWhatTheCreationRoutineBuilds) {
  skipDrawingCheck();  // the padded source has bytes after its end on purpose
  struct Source {
    const char* name;
    uint8_t tline;
    float size;
    std::vector<Point2> vertices;
  };
  const Source sources[] = {
      {"point", 0x15, 2.5f, {{1, 2}}},
      {"line", 0x03, 7.0f, {{0, 0}, {3, 4}}},
      {"hatch", 0x13, 1.5f, {{0, 0}, {4, 0}, {4, 4}, {0, 4}}},
      {"hatch of three", 0x22, 0.5f, {{0, 0}, {4, 0}, {2, 3}}},
      {"hatch flag on a line", 0x1A, 3.0f, {{0, 0}, {1, 1}}},
  };
  const std::array<bool, 5> keeps[] = {
      {true, true, true, true, true}, {false, false, false, false, false}, {false, true, false, true, false}};
  for (const Source& src : sources) {
    for (const auto& keep : keeps) {
      SCOPED_TRACE(std::string(src.name) + " keep " + std::to_string(keep[0]) + std::to_string(keep[1]) +
                   std::to_string(keep[4]));
      clearDrawing(d());
      setAttributes(6, 7, 3, 9, 5, 2, 4, 0.75, 0.3);
      s().selection.keepAttributes = keep;
      PolylineFields f{{12.5f, 0, 11, 12, 2}, src.size, 4, src.tline, src.vertices};
      Record exact = makeEntity(f);
      exact[16] = 0x55;  // a stray byte the copy does not take over
      Record padded = exact;
      padded.resize(padded.size() + 16, 0xEE);
      const EntityId a = link(exact), b = link(padded);
      select(a);
      select(b);
      copySelection(s(), {10, -2});
      const std::vector<EntityId> e = ids();
      ASSERT_EQ(e.size(), 4u);
      EXPECT_EQ(bytes(e[0]), bytes(e[1]));
      EXPECT_EQ(bytes(e[0]).size(), exact.size());
      EXPECT_EQ(s().sv.i(Int::CurrentLayer), 6);
      EXPECT_DOUBLE_EQ(s().sv.r(Real::PointSize), 0.75);
    }
  }
}

// A copy of most of a large drawing redraws it once instead of drawing each record; its sources then
// settle during the copy's own walk. The records must come out as a copy drawn record by record leaves
// them, also when memory runs out halfway.
TEST_F(Edit, ABulkCopyLeavesTheRecordsAsACopyDrawnOneByOne) {
  const auto scenario = [&](bool drawing, size_t limit) {
    clearDrawing(d());
    s().sv.setSw(Sw::DrawingEnabled, drawing);  // without drawing there is nothing to draw in bulk
    for (int i = 0; i < 3000; ++i) {
      const Point2 p[2] = {{double(i % 50), double(i / 50)}, {double(i % 50) + 1, double(i / 50) + 1}};
      const EntityId id = addPolyline(s(), p, false, false);
      uint8_t t = d().arena.type(id);
      if (i % 7 != 0) t |= kEntitySelected;
      if (i % 5 == 0) t |= kEntityMarked;  // a stale mark the copy clears
      d().arena.setType(id, t);
    }
    d().selectionCount = 3000;
    d().arena.setLimit(limit);
    copySelection(s(), {100, 0});
    d().arena.setLimit(EntityArena::kUnlimited);
    std::vector<Record> out;
    for (EntityId e : ids()) out.push_back(bytes(e));
    return out;
  };
  for (size_t limit : {EntityArena::kUnlimited, size_t{4000 * 52}}) {
    SCOPED_TRACE(limit);
    const std::vector<Record> oneByOne = scenario(false, limit);
    const std::vector<Record> bulk = scenario(true, limit);
    EXPECT_EQ(bulk.size(), oneByOne.size());
    EXPECT_TRUE(bulk == oneByOne);
    EXPECT_EQ(d().selectionCount, 0);
  }
}

TEST_F(Edit, CopyStopsWhenMemoryRunsOutAndKeepsWhatItMade) {
  run({"line 0 0 1 0", "line 0 1 1 1", "line 0 2 1 2"});
  selectAll();
  d().arena.setLimit(4 * 52);  // room for one more line record
  copySelection(s(), {5, 0});
  d().arena.setLimit(EntityArena::kUnlimited);
  ASSERT_EQ(ids().size(), 4u);
  expectNear(vertex(ids()[0], 0), 5, 2);  // the copy of the first selected, the head
  EXPECT_EQ(kind(), kOpCopy);
  undoLast(s());
  EXPECT_EQ(live().size(), 3u);
}

// ---- erase, change ----

TEST_F(Edit, AProtectedBitmapSurvivesErase) {
  BmrefFields f;
  f.imageMode = 0x0400;
  f.fileName = "X.PCX";
  const EntityId bitmap = link(makeEntity(f));
  run({"line 0 0 10 0"});
  selectAll();
  eraseSelection(s());
  EXPECT_FALSE(d().isErased(bitmap));
  EXPECT_EQ(view(bitmap).status(), 0);
  EXPECT_TRUE(d().isErased(ids()[0]));
  EXPECT_EQ(kind(), kOpErase);
}

TEST_F(Edit, EraseThenUndoRestoresAndSelectsAgain) {
  run({"line 0 0 10 0", "line 0 5 10 5", "line 0 9 10 9"});
  const std::vector<Record> before = live();
  selectAll();
  d().selectionCount = 3;
  eraseSelection(s());
  EXPECT_TRUE(live().empty());
  EXPECT_EQ(d().selectionCount, 0);
  undoLast(s());
  EXPECT_EQ(live(), before);
  for (EntityId e : ids()) EXPECT_TRUE(view(e).isSelected());
  EXPECT_EQ(d().selectionCount, 3);
}

TEST_F(Edit, ChangeWithMaskOneTakesTheCurrentLayerOnly) {
  setAttributes(2, 5, 1, 0, 1, 1, 5, 1, 1);
  run({"line 0 0 10 0", "circle 0 0 3"});
  setAttributes(7, 9, 4, 0, 1, 1, 5, 1, 1);
  selectAll();
  changeSelection(s(), 1);
  for (EntityId e : ids()) {
    EXPECT_EQ(view(e).layer(), 7);
    EXPECT_EQ(view(e).colour(), 5);
    EXPECT_EQ(view(e).width(), 1);
    EXPECT_EQ(view(e).status(), kEntityMarked);
  }
  EXPECT_EQ(kind(), kOpNone);
}

TEST_F(Edit, ChangeResolvingByLayerTakesTheOldLayersValueForZeros) {
  run({"line 0 0 10 0", "line 0 1 10 1"});
  const EntityId own = ids()[0], byLayer = ids()[1];
  d().arena.bytes(own)[10] = 4;
  d().arena.bytes(byLayer)[10] = 0;
  s().sv.setI(Int::LayerFirst, static_cast<int32_t>((layerWord(s().sv, 0) & ~0xFFu) | 12));
  s().sv.setSw(Sw::ResolveByLayer, true);
  s().sv.setI(Int::CurrentColour, 6);
  selectAll();
  changeSelection(s(), 2);
  EXPECT_EQ(view(own).colour(), 4);
  EXPECT_EQ(view(byLayer).colour(), 12);
}

// ---- explode ----

TEST_F(Edit, ExplodeOfAnInsertGivesItsMembersAndUndoBringsItBack) {
  addBlock();
  const EntityId ins = addInsertRecord({5, 5});
  s().sv.setI(Int::IndexSettings, 0x100);  // indices from the running value
  const std::vector<Record> before = live();
  select(ins);
  explodeSelection(s());
  EXPECT_TRUE(d().isErased(ins));
  std::vector<EntityId> pieces;
  for (EntityId e : ids()) {
    if (!d().isErased(e)) pieces.push_back(e);
  }
  ASSERT_EQ(pieces.size(), 2u);
  // Creation order: the attribute definition, then the line moved to the insertion point.
  EXPECT_TRUE(view(pieces[0]).is(EntityClass::Atrdef));
  expectNear(vertex(pieces[1], 1), 15, 5);
  EXPECT_FLOAT_EQ(view(pieces[1]).index(), 7);  // the source's index
  EXPECT_EQ(kind(), kOpExplode);
  undoLast(s());
  EXPECT_EQ(live(), before);
  EXPECT_EQ(ids().size(), 1u);
}

TEST_F(Edit, ExplodeTakesOnlyTheSelectedOfTheExplodeKind) {
  run({"pline 0 0 5 5 10 0", "circle 20 20 3"});
  const EntityId circle = ids()[0], pline = ids()[1];
  selectAll();
  s().sv.setI(Int::ExplodeKind, 2);
  explodeSelection(s());
  EXPECT_TRUE(d().isErased(pline));
  EXPECT_EQ(view(circle).status(), kEntityMarked);
  ASSERT_EQ(ids().size(), 4u);
  expectNear(vertex(ids()[0], 0), 0, 0);  // the first segment first
  expectNear(vertex(ids()[1], 1), 10, 0);
}

TEST_F(Edit, ExplodeKindsGivePiecesThatUndoRemoves) {
  const struct {
    int kind;
    const char* create;
    size_t minPieces;
  } cases[] = {{1, "point 5 5", 1}, {5, "arc 0 0 5 0 0 5", 1}, {14, "3d line 0 0 0 5 5 5", 1},
               {6, "text 0 0 5 5 0 0 AB", 0}, {4, "hatch 0 0 5 0 5 5", 0}};
  for (const auto& c : cases) {
    run({"kill", c.create});
    const EntityId source = ids()[0];
    select(source);
    s().sv.setI(Int::ExplodeKind, c.kind);
    explodeSelection(s());
    const size_t pieces = ids().size() - 1;
    EXPECT_GE(pieces, c.minPieces) << c.create;
    // A kind without pieces of its own (hatches) leaves the source in the drawing.
    EXPECT_EQ(d().isErased(source), c.kind != 4) << c.create;
    undoLast(s());
    EXPECT_EQ(ids(), std::vector<EntityId>{source}) << c.create;
    EXPECT_FALSE(d().isErased(source));
  }
}

// ---- undo round trips ----

struct RoundTrip {
  const char* name;
  void (*apply)(Session&);
  bool redoes;
};

class EditUndo : public Edit, public testing::WithParamInterface<RoundTrip> {};

TEST_P(EditUndo, UndoRestoresTheDrawingAndASecondUndoRedoes) {
  run({"line 0 0 10 0", "pline 0 0 5 5 10 0", "circle 20 20 4", "arc 0 0 4 0 0 4", "text 1 12 3 2 0.5 0 ABC",
       "3d line 0 0 0 4 4 4"});
  addBlock();
  addInsertRecord({3, 3});
  const std::vector<Record> before = live();
  selectAll();
  GetParam().apply(s());
  const std::vector<Record> applied = live();
  ASSERT_NE(applied, before);
  undoLast(s());
  EXPECT_EQ(live(), before);
  undoLast(s());
  EXPECT_EQ(live(), GetParam().redoes ? applied : before);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, EditUndo,
    testing::Values(RoundTrip{"Move", [](Session& s) { moveSelection(s, {10, -2.5}); }, true},
                    RoundTrip{"Copy", [](Session& s) { copySelection(s, {10, 0}); }, true},
                    RoundTrip{"Erase", [](Session& s) { eraseSelection(s); }, false},
                    RoundTrip{"Scale", [](Session& s) { scaleSelection(s, {1, 1}, 2, 4, false); }, true},
                    RoundTrip{"Stretch", [](Session& s) { stretchSelectionIn(s, {-1, -1, 1, 1}, {0.5, 2}); }, true},
                    RoundTrip{"Explode", [](Session& s) { explodeSelection(s); }, false}),
    [](const testing::TestParamInfo<RoundTrip>& i) { return std::string(i.param.name); });

TEST_F(Edit, RotateUndoTurnsBackAndSelectsAgain) {
  run({"line 1 0 10 0"});
  select(ids()[0]);
  rotateSelection(s(), {0, 0}, kPi / 2);
  expectNear(vertex(ids()[0], 1), 0, 10);
  undoLast(s());
  expectNear(vertex(ids()[0], 1), 10, 0);
  EXPECT_TRUE(view(ids()[0]).isSelected());
  EXPECT_EQ(kind(), kOpRotate);
  undoLast(s());
  expectNear(vertex(ids()[0], 1), 0, 10);
}

TEST_F(Edit, UndoOfAMoveTouchesOnlyTheMovedEntities) {
  run({"line 0 0 10 0", "line 0 5 10 5"});
  const EntityId moved = ids()[0], other = ids()[1];
  select(moved);
  moveSelection(s(), {5, 0});
  select(other);  // selected meanwhile: undo deselects it and leaves it in place
  undoLast(s());
  expectNear(vertex(moved, 0), 0, 5);
  expectNear(vertex(other, 0), 0, 0);
  EXPECT_FALSE(view(other).isSelected());
}

TEST_F(Edit, ReferencePointTransformMapsTheSelection) {
  run({"line 1 1 2 2"});
  select(ids()[0]);
  const double quad[] = {0, 0, 10, 0, 10, 10, 0, 10};
  for (int k = 0; k < 8; ++k) {
    s().sv.setR(Real::MappingSource + k, quad[k]);
    s().sv.setR(Real::MappingTarget + k, 2 * quad[k]);
  }
  ASSERT_TRUE(moveSelectionByReferencePoints(s()));
  expectNear(vertex(ids()[0], 0), 2, 2);
  expectNear(vertex(ids()[0], 1), 4, 4);
  for (int k = 0; k < 8; ++k) s().sv.setR(Real::MappingSource + k, 0);
  EXPECT_FALSE(moveSelectionByReferencePoints(s()));
}

// ---- the statements ----

// Headless, the interactive forms end as cancelled requests: nothing changes but the selection.
TEST_F(Edit, CancelledInteractiveFormsOnlyClearTheSelection) {
  run({"line 0 0 10 0"});
  const std::vector<Record> before = live();
  const int kindBefore = kind();
  select(ids()[0]);
  run({"move 5", "copy", "rotate 0 0", "scale 0 0 2", "stretch 1"});
  EXPECT_EQ(live(), before);
  EXPECT_FALSE(view(ids()[0]).isSelected());
  EXPECT_EQ(kind(), kindBefore);
}

TEST_F(Edit, TheModeArgumentSetsTheWorkingPlane) {
  const struct {
    const char* statement;
    int plane;
  } cases[] = {{"move 0 0", kPlaneXY}, {"move 0 0 2", kPlaneYZ}, {"copy 0 0 1", kPlaneXZ},
               {"rotate 0 0 1 7", kPlaneNone}, {"stretch 0 0 -1", kPlaneNone}, {"scale 0 0 1 1 0 2", kPlaneYZ},
               {"move 0 0 1.5", kPlaneNone}};
  for (const auto& c : cases) {
    s().undo.transform.plane = -1;
    run({c.statement});
    EXPECT_EQ(s().undo.transform.plane, c.plane) << c.statement;
  }
}

TEST_F(Edit, ScaleErasesTheOldImageUnlessItsSwitchIsSet) {
  const uint32_t background = static_cast<uint32_t>(s().sv.i(Int::Background)) & 0xFFFFFFu;
  for (const char* sw : {"0", "1"}) {
    run({"kill", "line 10 50 100 50"});
    select(ids()[0]);
    run({std::string("scale 0 0 1 0.5 ") + sw});
    expectNear(vertex(ids()[0], 0), 10, 25);
    const bool erased = (s().render.screen.pixel(50, 49) & 0xFFFFFFu) == background;
    EXPECT_EQ(erased, std::string(sw) == "0") << sw;
  }
}

TEST_F(Edit, EraseStatementClearsTheCurrentEntity) {
  run({"line 0 0 10 0"});
  d().current = ids()[0];
  select(ids()[0]);
  run({"erase"});
  EXPECT_EQ(d().current, kNoEntity);
  EXPECT_TRUE(d().isErased(ids()[0]));
}

TEST_F(Edit, StatementsEditTheSelectionAndUndoRedoes) {
  run({"line 0 0 10 0"});
  select(ids()[0]);
  run({"move 5 0", "u", "u", "u K"});
  expectNear(vertex(ids()[0], 0), 5, 0);
  EXPECT_EQ(var('K'), kOpMove);
  select(ids()[0]);
  run({"change 1"});
  EXPECT_EQ(kind(), kOpNone);
}

}  // namespace
}  // namespace vk::test

namespace vk::test {
namespace {

// An operation that redraws about as many entities as the drawing holds draws the whole view once
// instead: the picture must be that of a fresh redraw, without the gaps that erasing images one by one
// leaves where they crossed other entities. A small selection in the same drawing is still drawn one by
// one, which those gaps show.
class BulkEdit : public Edit {
 protected:
  void SetUp() override {
    Edit::SetUp();
    // A grid of crossing lines, more than the one-by-one limit.
    for (int i = 0; i < 1600; ++i) {
      const double x = i % 40 * 5, y = i / 40 * 2.5;
      const Point2 h[2] = {{x, y}, {x + 8, y}}, v[2] = {{x + 2, y - 3}, {x + 2, y + 3}};
      addPolyline(s(), h, false, false);
      addPolyline(s(), v, false, false);
    }
  }
  RasterCanvas freshPicture() {
    RasterCanvas now(s().render.screen.width(), s().render.screen.height());
    now.draw(0, 0, s().render.screen.image());
    s().render.redraw.viewChanged = true;
    redraw(s().renderer());
    RasterCanvas fresh(now.width(), now.height());
    fresh.draw(0, 0, s().render.screen.image());
    s().render.screen.draw(0, 0, now.image());
    return fresh;
  }
};

TEST_F(BulkEdit, MovingMostOfTheDrawingLeavesTheFreshPicture) {
  for (const char* op : {"move 1 1", "u", "erase", "u"}) {
    SCOPED_TRACE(op);
    selectAll();
    s().drawing.selectionCount = static_cast<double>(ids().size());
    run({op});
    const RasterCanvas fresh = freshPicture();
    EXPECT_TRUE(samePixels(s().render.screen, fresh));
  }
}

TEST_F(BulkEdit, ASmallSelectionIsStillDrawnOneByOne) {
  const EntityId first = ids().back();
  select(first);
  s().drawing.selectionCount = 1;
  run({"move 0 1"});
  EXPECT_FALSE(samePixels(s().render.screen, freshPicture()));
}

}  // namespace
}  // namespace vk::test

namespace vk::test {
namespace {

// FNV-1a over the bytes.
uint64_t digest(const std::vector<uint8_t>& bytes, uint64_t h = 1469598103934665603ull) {
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

// The renderer collects what an explosion makes and the operation stores it: the records, their order and
// the picture must be those the renderer made when it stored the pieces itself (the digests were taken
// from that). The insert holds a line, an arc and a text; a text, a point and a 3D line explode on their own.
TEST_F(Edit, ExplodedRecordsAndPictureAreThoseOfTheRendererStoringThemItself) {
  const struct {
    int kind;
    std::vector<std::string> create;
    uint64_t records, picture;
    size_t pieces;
  } cases[] = {
      {20, {"line 0 0 10 0", "arc 0 0 5 0 0 5", "text 1 2 3 2 0.5 0 ABC", "@block", "insert \"B\" 2 3 0.5 40 20"},
       14228145702550805491ull, 10146393384119202734ull, 3},
      {6, {"text 10 20 8 6 0.3 0 AB"}, 1469598103934665603ull, 16041888470312167811ull, 0},
      {1, {"point 30 30"}, 10542185825238435085ull, 9961633282398498814ull, 1},
      {14, {"3d line 0 0 0 50 40 5"}, 1469598103934665603ull, 4272437786159346958ull, 1},
  };
  for (const auto& c : cases) {
    run({"kill"});
    s().sv.setI(Int::IndexSettings, 0x100);  // indices from the running value
    for (const std::string& line : c.create) {
      if (line == "@block") {
        selectAll();
        run({"block 0 0 \"B\""});
      } else {
        run({line});
      }
    }
    const size_t before = ids().size();
    select(ids()[0]);
    s().sv.setI(Int::ExplodeKind, c.kind);
    s().render.redraw.viewChanged = true;
    redraw(s().renderer());
    explodeSelection(s());
    uint64_t h = 1469598103934665603ull;
    for (const Record& r : live()) h = digest(r, h);
    const RasterCanvas& area = s().render.screen;
    const std::vector<uint8_t> pixels(reinterpret_cast<const uint8_t*>(area.rgbPixels()),
                                      reinterpret_cast<const uint8_t*>(area.rgbPixels() + area.width() * area.height()));
    EXPECT_EQ(ids().size() - before, c.pieces) << c.kind;
    EXPECT_EQ(h, c.records) << c.kind;
    EXPECT_EQ(digest(pixels), c.picture) << c.kind;
  }
}

}  // namespace
}  // namespace vk::test
