// Editing operations on the selection over a plain drawing context: the transforms of each class, copy,
// erase, change, the protected bitmaps, and their undo round trips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "drawing/edit.h"
#include "drawing/undo.h"
#include "tests/drawing/context_fixture.h"

namespace vk::test {
namespace {

using Record = std::vector<uint8_t>;

// Fixture for edits of a selection. Records are linked at the head of the drawing's chain, so
// ids() gives the newest first, and the tests index it that way. An edit runs inside edit(), which
// hands back what the callable returns. The edit leaves its entities deselected, so a record has
// to be selected again before the next one.
class Edit : public CreationContextTest {
 protected:
  void selectAll() {
    for (EntityId e : ids()) select(e);
  }
  // The live records, head first, with the status bits left out.
  std::vector<Record> live() const {
    std::vector<Record> out;
    for (EntityId e : ids()) {
      // Erasing only sets a status bit and leaves the record in the chain, so ids() still lists it
      // and it has to be skipped here.
      if (drawing.isErased(e)) continue;
      Record r = bytes(e);
      // Byte 8 holds the class code in its high four bits and the status in its low four. A marked
      // polyline, 0x12, becomes 0x10, so a record compares equal before an edit and after its undo
      // although the marks differ.
      r[8] &= 0xF0;
      out.push_back(r);
    }
    return out;
  }
  Point2 vertex(EntityId id, int i) const {
    const Vertex3 v = ConstPolylineView(drawing.bytes(id)).vertex(i);
    return {v.x, v.y};
  }
  // A block "B" of one line from (0, 0) to (10, 0) and one attribute definition; returns its index.
  int addBlock() {
    // link() puts a record in front of drawing.head. Emptying the head before each link keeps the
    // block's two records out of the drawing's own chain, and the saved head brings that chain
    // back. Otherwise ids() and selectAll() would reach the block's contents too.
    const EntityId head = drawing.head;
    drawing.head = kNoEntity;
    const EntityId atr = link(makeEntity(AtrdefFields{{}, {1, 1}, 2, 1, 0, 0, "TAG", "def", "prompt", 1}));
    drawing.head = kNoEntity;
    const EntityId line = link(makeEntity(PolylineFields{{}, 0, 0, 1, {{0, 0}, {10, 0}}}));
    drawing.head = head;
    // The block's own chain is joined by hand, with the attribute definition first because the
    // block entry below names that record as its start.
    drawing.arena.setNext(atr, line);
    drawing.blocks.push_back({"B", {0, 0}, atr, false});
    return static_cast<int>(drawing.blocks.size()) - 1;
  }
  // The attribute point lies at (1, 1) from the insertion point, like the alignment point of the
  // definition in addBlock. An angle passed here sets only the insert's rotation field and does
  // not turn that point.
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
  addLine({0, 0}, {10, 0});
  circle({20, 20}, 5);
  text(1, 2, 3, 2, 0.5, 0, "ABC");
  addLine({50, 50}, {60, 60});
  const std::vector<EntityId> e = ids();  // newest first: the second line, text, circle, first line
  for (int i = 0; i < 3; ++i) select(e[static_cast<size_t>(i)]);
  drawing.arena.setType(e[3], static_cast<uint8_t>(drawing.arena.type(e[3]) | kEntityMarked));  // stale mark
  edit([&] { moveSelection(ctx, {10, -1}); });
  expectNear(ConstTextView(drawing.bytes(e[1])).alignmentPoint(), 11, 1);
  EXPECT_DOUBLE_EQ(ConstTextView(drawing.bytes(e[1])).angle(), 0.5);
  // A circle keeps its radius as a start point beside the centre. Radius 5 around (20, 20) starts
  // at (25, 20), so both points have to shift together.
  expectNear(ConstArcView(drawing.bytes(e[2])).centre(), 30, 19);
  expectNear(ConstArcView(drawing.bytes(e[2])).start(), 35, 19);
  expectNear(vertex(e[0], 1), 70, 59);
  // Comparing the whole status shows both halves of the change: the selected bit is gone and the
  // marked bit is set.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(view(e[static_cast<size_t>(i)]).status(), kEntityMarked);
  EXPECT_EQ(view(e[3]).status(), 0);  // not selected: bits 0 and 1 cleared
  EXPECT_EQ(kind(), kOpMove);
  EXPECT_EQ(drawing.selectionCount, 0);
}

TEST_F(Edit, RotateAFullTurnKeepsCoordinatesAndNormalisesAngles) {
  text(3, 4, 1, 1, 1, 0, "T");
  addLine({1, 2}, {3, 4});
  selectAll();
  const EntityId line = ids()[0], text = ids()[1];
  // The text's angle of 1 plus a full turn is about 7.283 and has to be brought back to 1. The
  // coordinates need a tolerance because the sine of a rounded full turn is not exactly 0.
  edit([&] { rotateSelection(ctx, {0, 0}, kTwoPi); });
  expectNear(vertex(line, 0), 1, 2);
  expectNear(vertex(line, 1), 3, 4);
  expectNear(ConstTextView(drawing.bytes(text)).alignmentPoint(), 3, 4);
  const double a = ConstTextView(drawing.bytes(text)).angle();
  EXPECT_NEAR(a, 1, 1e-12);
  EXPECT_LT(a, kTwoPi);
  EXPECT_EQ(kind(), kOpRotate);
}

TEST_F(Edit, RotateTurnsInsertAnglesOnlyWithTheRotateInsertsSwitch) {
  addBlock();
  const EntityId ins = addInsertRecord({10, 0});
  // The same insert serves both passes, so its point and angle are reset and it is selected
  // afresh. The point turns from (10, 0) to (0, 10) either way; the switch decides only whether
  // the insert's own angle takes the quarter turn.
  for (bool on : {true, false}) {
    sv.setSw(Sw::RotateInserts, on);
    InsertView(drawing.bytes(ins)).setInsertionPoint({10, 0});
    InsertView(drawing.bytes(ins)).setRotation(0);
    select(ins);
    edit([&] { rotateSelection(ctx, {0, 0}, kPi / 2); });
    expectNear(ConstInsertView(drawing.bytes(ins)).insertionPoint(), 0, 10);
    EXPECT_DOUBLE_EQ(ConstInsertView(drawing.bytes(ins)).rotation(), on ? kPi / 2 : 0) << on;
  }
}

// Mirroring in x takes the start (5, 0) to (-5, 0) and leaves the end (0, 5) where it is, which
// would make the arc run clockwise. The two points therefore change places, and the arc runs from
// 90 to 180 degrees.
TEST_F(Edit, MirroringScaleKeepsArcsCounterClockwise) {
  arc({0, 0}, {5, 0}, {0, 5});
  select(ids()[0]);
  edit([&] { scaleSelection(ctx, {0, 0}, -1, 1, false); });
  const ConstArcView a(drawing.bytes(ids()[0]));
  expectNear(a.start(), 0, 5);  // the old end, mirrored
  expectNear(a.end(), -5, 0);
}

// The product 0 * 5 is 0, so neither factor is used: y is not scaled by 5 either, and undo
// receives the factor 1. A factor of 0 would flatten the points onto one line, with no way back.
TEST_F(Edit, ZeroFactorProductScalesByOne) {
  addLine({1, 2}, {3, 4});
  select(ids()[0]);
  const Record before = bytes(ids()[0]);
  edit([&] { scaleSelection(ctx, {7, 7}, 0, 5, false); });
  Record after = bytes(ids()[0]);
  // Byte 8 carries the mark that the edit leaves, so it is levelled before the rest is compared.
  after[8] = before[8];
  EXPECT_EQ(after, before);
  EXPECT_EQ(undo.transform.sx, 1);
}

// One scaling of the starting text: the factors, the angle and the switch go in, and the remaining
// fields are what the text must read afterwards.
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
  sv.setSw(Sw::KeepMirroredTexts, c.mirroredTexts);
  text(0, 0, 2, 1, c.angle, 0, "T");
  select(ids()[0]);
  edit([&] { scaleSelection(ctx, {0, 0}, c.sx, c.sy, false); });
  const ConstTextView t(drawing.bytes(ids()[0]));
  EXPECT_DOUBLE_EQ(t.height(), c.height);
  EXPECT_DOUBLE_EQ(t.charWidth(), c.width);
  // The comparison does not wrap around, so a case that expects a full turn is not met by an angle
  // of 0.
  EXPECT_NEAR(t.angle(), c.angleAfter, 1e-6);
  EXPECT_EQ(t.hAlign(), c.hAlign);
  EXPECT_EQ(t.vAlign(), c.vAlign);
}

// Height follows the y factor and width the x factor: 2 * 3 = 6 and 1 * 2 = 2. Level text mirrored
// in x stays readable by changing its horizontal alignment from 0 to 2. At 1.5 radians the text
// runs nearly along y, so the same mirror gives the angle pi - 1.5 and changes the vertical
// alignment from 0 to 3. With the switch on, the width takes the sign instead and the alignment
// stays.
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
    sv.setSw(Sw::Remeasure, remeasure);
    const EntityId dim = link(makeEntity(f));
    select(dim);
    edit([&] { scaleSelection(ctx, {0, 0}, 2, 2, false); });
    const ConstDimView v(drawing.bytes(dim));
    EXPECT_DOUBLE_EQ(v.measuredValue(), remeasure ? 20 : 10);
    EXPECT_EQ((v.flags() & kDimChangedByHand) != 0, !remeasure);
    expectNear(v.textPosition(), 10, 0);  // recomputed at the dimension line's middle
  }
}

TEST_F(Edit, ThreeDPolylinesMoveInTheWorkingPlane) {
  line3D({{1, 2, 3}, {4, 5, 6}});
  const EntityId e = ids()[0];
  const struct {
    int plane;
    Vertex3 first;
  } cases[] = {{kPlaneXY, {11, 22, 3}}, {kPlaneXZ, {21, 22, 23}}, {kPlaneYZ, {21, 32, 43}}, {kPlaneNone, {21, 32, 43}}};
  // The cases build on one another because they all move the same record by (10, 20): XY adds to x
  // and y, XZ to x and z, YZ to y and z, and kPlaneNone to nothing. Changing their order changes
  // the expected vertices.
  for (const auto& c : cases) {
    select(e);
    edit([&] { moveSelection(ctx, {10, 20}, c.plane); });
    const Vertex3 v = ConstPolylineView(drawing.bytes(e)).vertex(0);
    EXPECT_EQ(v.x, c.first.x) << c.plane;
    EXPECT_EQ(v.y, c.first.y) << c.plane;
    EXPECT_EQ(v.z, c.first.z) << c.plane;
  }
  select(e);
  edit([&] { moveSelection(ctx, {1, 1}); });  // without a plane the last one stays: 3D polylines stay
  EXPECT_EQ(ConstPolylineView(drawing.bytes(e)).vertex(0).x, 21);
}

// ---- stretch ----

TEST_F(Edit, StretchMovesOnlyTheEndInsideTheWindow) {
  addLine({0, 0}, {10, 0});
  circle({0, 0}, 3);
  selectAll();
  const EntityId circle = ids()[0], line = ids()[1];
  const Record circleBefore = bytes(circle);
  edit([&] { stretchSelectionIn(ctx, {-1, -1, 1, 1}, {5, 5}); });
  expectNear(vertex(line, 0), 5, 5);
  expectNear(vertex(line, 1), 10, 0);
  Record c = bytes(circle);
  c[8] = circleBefore[8];
  EXPECT_EQ(c, circleBefore);  // only its centre was inside
}

TEST_F(Edit, StretchWindowComesFromTheSelectionWindowNormalised) {
  addLine({0, 0}, {10, 0});
  select(ids()[0]);
  // The corners are stored in reverse, x from 11 to 9 and y from 1 to -1. Only when sorted into 9
  // to 11 and -1 to 1 does the window hold the end (10, 0).
  const double w[] = {11, 1, 9, -1};
  for (int k = 0; k < 4; ++k) sv.setR(Real::NormalWindow + k, w[k]);
  edit([&] { stretchSelection(ctx, {0, 3}); });
  expectNear(vertex(ids()[0], 1), 10, 3);
  expectNear(vertex(ids()[0], 0), 0, 0);
}

TEST_F(Edit, StretchHoldsBackAttributePointsOnLockedLayers) {
  addBlock();
  const EntityId ins = addInsertRecord({0, 0});  // attribute point (1, 1)
  select(ins);
  edit([&] { stretchSelectionIn(ctx, {-1, -1, 2, 2}, {5, 0}); });
  expectNear(ConstInsertView(drawing.bytes(ins)).insertionPoint(), 5, 0);  // wholly inside: moves as a whole
  expectNear(ConstInsertView(drawing.bytes(ins)).attributePosition(0), 6, 1);

  // The definition on layer 0 stands for the insert's layer 3, which is locked now.
  drawing.arena.bytes(ins)[9] = 3;
  // Only the lock bit is added, so the rest of the layer word stays. The next window holds both
  // the insertion point (5, 0) and the attribute point (6, 1), yet the lock keeps the two in
  // place.
  sv.setI(Int::LayerFirst + 3, static_cast<int32_t>(layerWord(sv, 3) | kLayerLocked));
  select(ins);
  edit([&] { stretchSelectionIn(ctx, {4, -1, 7, 2}, {5, 0}); });
  expectNear(ConstInsertView(drawing.bytes(ins)).insertionPoint(), 5, 0);
  expectNear(ConstInsertView(drawing.bytes(ins)).attributePosition(0), 6, 1);
}

// The window holds the text at (5, 0) but neither end of the dimension line. The text moves alone,
// the value stays the distance of 10 between the ends, and the flag tells this position from one
// computed at the middle.
TEST_F(Edit, StretchOfOnlyTheDimensionTextMarksItPlacedByTheUser) {
  DimFields f;
  f.dimLineEnd1 = {0, 0};
  f.dimLineEnd2 = {10, 0};
  f.textPosition = {5, 0};
  const EntityId dim = link(makeEntity(f));
  select(dim);
  edit([&] { stretchSelectionIn(ctx, {4, -1, 6, 1}, {0, 3}); });
  const ConstDimView v(drawing.bytes(dim));
  expectNear(v.textPosition(), 5, 3);
  EXPECT_NE(v.flags() & kDimUserTextPosition, 0);
  EXPECT_DOUBLE_EQ(v.measuredValue(), 10);
}

// ---- copy ----

TEST_F(Edit, CopyOfAnInsertKeepsItsValuesAndItsBlock) {
  addBlock();
  const EntityId ins = addInsertRecord({2, 3});
  drawing.arena.bytes(ins)[9] = 4;
  select(ins);
  edit([&] { copySelection(ctx, {10, 0}); });
  ASSERT_EQ(ids().size(), 2u);
  const EntityId copy = ids()[0];
  const ConstInsertView c(drawing.bytes(copy));
  EXPECT_EQ(c.attributeValue(0), "value");
  EXPECT_EQ(c.blockLink(), ConstInsertView(drawing.bytes(ins)).blockLink());
  expectNear(c.insertionPoint(), 12, 3);
  expectNear(c.attributePosition(0), 13, 4);
  EXPECT_EQ(c.layer(), 4);  // kept from the source
  // Source and copy come out differently: the source carries the mark, while the new record starts
  // with no status bits.
  EXPECT_EQ(c.status(), 0);
  EXPECT_EQ(view(ins).status(), kEntityMarked);
  EXPECT_EQ(kind(), kOpCopy);
}

TEST_F(Edit, CopyOfAnAttributeDefinitionLeavesTheStringVariablesAndCopiesItsStringsExactly) {
  // A tag longer than a string variable holds, and a tab that a string variable would not keep. The
  // context holds no string variables, so the copy cannot pass the strings through them.
  const std::string tag(140, 'T'), def = "de\tf", prompt(60, 'p');
  // The strings come to 140 + 4 + 60 = 204 bytes, within the 251 that an attribute definition may
  // hold in all.
  const EntityId src = link(makeEntity(AtrdefFields{{}, {1, 1}, 2, 1, 0, 0, tag, def, prompt, 9}));
  select(src);
  edit([&] { copySelection(ctx, {5, 0}); });
  ASSERT_EQ(ids().size(), 2u);
  const EntityId copy = ids().front();
  const AtrdefStrings made = ConstAtrdefView(drawing.bytes(copy)).strings();
  EXPECT_EQ(made.tag, tag);
  EXPECT_EQ(made.defaultValue, def);
  EXPECT_EQ(made.prompt, prompt);
  EXPECT_EQ(made.flags, 9);
  expectNear(ConstTextView(drawing.bytes(copy)).alignmentPoint(), 6, 1);
}

TEST_F(Edit, CopyWithPlaneThreeLeavesThreeDPolylinesOut) {
  line3D({{0, 0, 0}, {1, 1, 1}});
  addLine({0, 0}, {1, 1});
  selectAll();
  edit([&] { copySelection(ctx, {5, 0}, kPlaneNone); });
  ASSERT_EQ(ids().size(), 3u);
  EXPECT_TRUE(view(ids()[0]).is(EntityClass::Polyline));
  expectNear(vertex(ids()[0], 1), 6, 1);
}

TEST_F(Edit, CopiesKeepSourceOrderAndAttributesPerKeepSwitch) {
  setAttributes(1, 2, 3, 0, 1, 1, 5, 1, 1);
  addLine({0, 0}, {1, 0});
  pline({{0, 0}, {1, 1}, {2, 0}});
  EntityId pline = ids()[0], line = ids()[1];
  drawing.arena.bytes(pline)[10] = 9;  // colour
  drawing.arena.bytes(line)[10] = 8;
  setAttributes(6, 7, 3, 0, 1, 1, 5, 1, 1);
  // The first switch stands for the layer and the second for the colour. The copies therefore take
  // layer 6 from the current attributes but the colours 9 and 8 from their sources.
  selection.keepAttributes = {false, true, true, true, true};
  selectAll();
  edit([&] { copySelection(ctx, {0, 10}); });
  const std::vector<EntityId> e = ids();
  ASSERT_EQ(e.size(), 4u);
  // The copies lie in front, in the sources' order: the pline's copy first.
  EXPECT_EQ(ConstPolylineView(drawing.bytes(e[0])).count(), 2);
  // count() gives segments, not vertices: 2 for the three vertices of the pline and 1 for the
  // line.
  EXPECT_EQ(ConstPolylineView(drawing.bytes(e[1])).count(), 1);
  EXPECT_EQ(view(e[0]).colour(), 9);
  EXPECT_EQ(view(e[1]).colour(), 8);
  EXPECT_EQ(view(e[0]).layer(), 6);  // the layer is not kept: the current one
  EXPECT_EQ(sv.i(Int::CurrentLayer), 6);       // the current attributes are back
  EXPECT_EQ(sv.i(Int::CurrentColour), 7);
}

// A 2D polyline with slack bytes after its vertices goes through the creation routine; the same record
// without them takes the direct byte copy. Both copies must come out alike for points, lines, hatches
// and hatch-flagged lines too short to hatch, under every pattern of the keep switches.
TEST_F(Edit, DirectPolylineCopyBuildsWhatTheCreationRoutineBuilds) {
  skipDrawingCheck();  // the padded source has bytes after its end on purpose
  struct Source {
    const char* name;
    // The hatch pattern sits in tline from bit 3 up: 0x1A gives pattern 3 and 0x03 gives none. A
    // pattern makes a hatch only from three vertices on, which the last source tries out with two.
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
      // Switches 0, 1 and 4 are enough to tell the three patterns apart: 111, 000 and 010.
      SCOPED_TRACE(std::string(src.name) + " keep " + std::to_string(keep[0]) + std::to_string(keep[1]) +
                   std::to_string(keep[4]));
      clearDrawing(drawing);
      setAttributes(6, 7, 3, 9, 5, 2, 4, 0.75, 0.3);
      selection.keepAttributes = keep;
      PolylineFields f{{12.5f, 0, 11, 12, 2}, src.size, 4, src.tline, src.vertices};
      Record exact = makeEntity(f);
      exact[16] = 0x55;  // a stray byte the copy does not take over
      Record padded = exact;
      // The count byte still gives the true number of vertices; the sixteen bytes behind them are
      // all that sets the two sources apart.
      padded.resize(padded.size() + 16, 0xEE);
      const EntityId a = link(exact), b = link(padded);
      select(a);
      select(b);
      edit([&] { copySelection(ctx, {10, -2}); });
      const std::vector<EntityId> e = ids();
      ASSERT_EQ(e.size(), 4u);
      // The padded source was linked last, so e[0] is its copy and e[1] the copy of the exact one.
      // The size check then shows that the padding was not taken along.
      EXPECT_EQ(bytes(e[0]), bytes(e[1]));
      EXPECT_EQ(bytes(e[0]).size(), exact.size());
      EXPECT_EQ(sv.i(Int::CurrentLayer), 6);
      EXPECT_DOUBLE_EQ(sv.r(Real::PointSize), 0.75);
    }
  }
}

// A copy of most of a large drawing redraws it once instead of drawing each record; its sources then
// settle during the copy's own walk. The records must come out as a copy drawn record by record leaves
// them, also when memory runs out halfway.
TEST_F(Edit, ABulkCopyLeavesTheRecordsAsACopyDrawnOneByOne) {
  // Builds the same drawing on each call and returns its records after the copy. Unlike live(),
  // bytes() keeps the status bits, so a difference in the marks counts too.
  const auto scenario = [&](bool drawn, size_t limit) {
    clearDrawing(drawing);
    sv.setSw(Sw::DrawingEnabled, drawn);  // without drawing there is nothing to draw in bulk
    display.grantBulk = drawn;
    for (int i = 0; i < 3000; ++i) {
      const Point2 p[2] = {{double(i % 50), double(i / 50)}, {double(i % 50) + 1, double(i / 50) + 1}};
      const EntityId id = addPolyline(ctx, currentAttributes(ctx.sv), p, false, false);
      uint8_t t = drawing.arena.type(id);
      // Lines whose number divides by 7, 429 of the 3000, stay unselected, which leaves 2571 to
      // copy. The stale marks fall on selected and unselected lines alike.
      if (i % 7 != 0) t |= kEntitySelected;
      if (i % 5 == 0) t |= kEntityMarked;  // a stale mark the copy clears
      drawing.arena.setType(id, t);
    }
    drawing.selectionCount = 3000;
    drawing.arena.setLimit(limit);
    edit([&] { copySelection(ctx, {100, 0}); });
    drawing.arena.setLimit(EntityArena::kUnlimited);
    // The display granted the bulk scope only with drawing on.
    EXPECT_EQ(std::count(display.calls.begin(), display.calls.end(), "bulk end") > 0, drawn);
    display.calls.clear();
    std::vector<Record> out;
    for (EntityId e : ids()) out.push_back(bytes(e));
    return out;
  };
  // A line record takes 20 + 2 * 16 = 52 bytes. The second limit has room for 4000 of them, 3000
  // being sources, so the copy stops after 1000 of the 2571 selected lines.
  for (size_t limit : {EntityArena::kUnlimited, size_t{4000 * 52}}) {
    SCOPED_TRACE(limit);
    const std::vector<Record> oneByOne = scenario(false, limit);
    const std::vector<Record> bulk = scenario(true, limit);
    EXPECT_EQ(bulk.size(), oneByOne.size());
    // Compared as a bool, so a mismatch does not print thousands of records.
    EXPECT_TRUE(bulk == oneByOne);
    EXPECT_EQ(drawing.selectionCount, 0);
  }
}

TEST_F(Edit, CopyStopsWhenMemoryRunsOutAndKeepsWhatItMade) {
  addLine({0, 0}, {1, 0});
  addLine({0, 1}, {1, 1});
  addLine({0, 2}, {1, 2});
  selectAll();
  drawing.arena.setLimit(4 * 52);  // room for one more line record
  edit([&] { copySelection(ctx, {5, 0}); });
  drawing.arena.setLimit(EntityArena::kUnlimited);
  ASSERT_EQ(ids().size(), 4u);
  expectNear(vertex(ids()[0], 0), 5, 2);  // the copy of the first selected, the head
  EXPECT_EQ(kind(), kOpCopy);
  // The copy was recorded although it was cut short, so one undo takes back the single record it
  // made.
  undoOperation();
  EXPECT_EQ(live().size(), 3u);
}

// ---- erase, change ----

TEST_F(Edit, AProtectedBitmapSurvivesErase) {
  BmrefFields f;
  // This image mode is what makes erase pass the bitmap over. The bitmap loses its selection all
  // the same, as its status of 0 shows.
  f.imageMode = 0x0400;
  f.fileName = "X.PCX";
  const EntityId bitmap = link(makeEntity(f));
  addLine({0, 0}, {10, 0});
  selectAll();
  edit([&] { eraseSelection(ctx); });
  EXPECT_FALSE(drawing.isErased(bitmap));
  EXPECT_EQ(view(bitmap).status(), 0);
  EXPECT_TRUE(drawing.isErased(ids()[0]));
  EXPECT_EQ(kind(), kOpErase);
}

TEST_F(Edit, EraseThenUndoRestoresAndSelectsAgain) {
  addLine({0, 0}, {10, 0});
  addLine({0, 5}, {10, 5});
  addLine({0, 9}, {10, 9});
  const std::vector<Record> before = live();
  selectAll();
  // Undo has to bring back this count together with the selected bits.
  drawing.selectionCount = 3;
  edit([&] { eraseSelection(ctx); });
  EXPECT_TRUE(live().empty());
  EXPECT_EQ(drawing.selectionCount, 0);
  undoOperation();
  EXPECT_EQ(live(), before);
  for (EntityId e : ids()) EXPECT_TRUE(view(e).isSelected());
  EXPECT_EQ(drawing.selectionCount, 3);
}

// The entities have layer 2, colour 5 and width 1, against current values of 7, 9 and 4. Mask 1
// lets only the layer through. The entities end up marked, yet kind() gives kOpNone: a change is
// not recorded as an operation to undo.
TEST_F(Edit, ChangeWithMaskOneTakesTheCurrentLayerOnly) {
  setAttributes(2, 5, 1, 0, 1, 1, 5, 1, 1);
  addLine({0, 0}, {10, 0});
  circle({0, 0}, 3);
  setAttributes(7, 9, 4, 0, 1, 1, 5, 1, 1);
  selectAll();
  edit([&] { changeSelection(ctx, 1); });
  for (EntityId e : ids()) {
    EXPECT_EQ(view(e).layer(), 7);
    EXPECT_EQ(view(e).colour(), 5);
    EXPECT_EQ(view(e).width(), 1);
    EXPECT_EQ(view(e).status(), kEntityMarked);
  }
  EXPECT_EQ(kind(), kOpNone);
}

TEST_F(Edit, ChangeResolvingByLayerTakesTheOldLayersValueForZeros) {
  addLine({0, 0}, {10, 0});
  addLine({0, 1}, {10, 1});
  const EntityId own = ids()[0], byLayer = ids()[1];
  drawing.arena.bytes(own)[10] = 4;
  drawing.arena.bytes(byLayer)[10] = 0;
  // The low byte of a layer word is the layer's colour, and the mask keeps the other bits. The
  // line with colour 0 takes this 12, the line with its own 4 keeps it, and the current colour 6
  // goes to neither.
  sv.setI(Int::LayerFirst, static_cast<int32_t>((layerWord(sv, 0) & ~0xFFu) | 12));
  sv.setSw(Sw::ResolveByLayer, true);
  sv.setI(Int::CurrentColour, 6);
  selectAll();
  edit([&] { changeSelection(ctx, 2); });
  EXPECT_EQ(view(own).colour(), 4);
  EXPECT_EQ(view(byLayer).colour(), 12);
}

// ---- undo round trips ----

struct RoundTrip {
  const char* name;
  void (*apply)(const DrawingContext&);
  // True when a second undo applies the operation again, false when it leaves the restored drawing
  // alone.
  bool redoes;
};

class EditUndo : public Edit, public testing::WithParamInterface<RoundTrip> {};

TEST_P(EditUndo, UndoRestoresTheDrawingAndASecondUndoRedoes) {
  addLine({0, 0}, {10, 0});
  pline({{0, 0}, {5, 5}, {10, 0}});
  circle({20, 20}, 4);
  arc({0, 0}, {4, 0}, {0, 4});
  text(1, 12, 3, 2, 0.5, 0, "ABC");
  line3D({{0, 0, 0}, {4, 4, 4}});
  addBlock();
  addInsertRecord({3, 3});
  const std::vector<Record> before = live();
  selectAll();
  edit([&] { GetParam().apply(ctx); });
  const std::vector<Record> applied = live();
  // Without this check an operation that did nothing would pass the comparisons that follow.
  ASSERT_NE(applied, before);
  undoOperation();
  EXPECT_EQ(live(), before);
  undoOperation();
  EXPECT_EQ(live(), GetParam().redoes ? applied : before);
}

// The records are compared byte for byte, so the operands are numbers that binary floating point
// holds exactly: offsets such as -2.5 and 0.5, and factors 2 and 4, which divide out without
// rounding. A rotation rounds, so its undo is tested separately with a tolerance.
INSTANTIATE_TEST_SUITE_P(
    Operations, EditUndo,
    testing::Values(RoundTrip{"Move", [](const DrawingContext& c) { moveSelection(c, {10, -2.5}); }, true},
                    RoundTrip{"Copy", [](const DrawingContext& c) { copySelection(c, {10, 0}); }, true},
                    RoundTrip{"Erase", [](const DrawingContext& c) { eraseSelection(c); }, false},
                    RoundTrip{"Scale", [](const DrawingContext& c) { scaleSelection(c, {1, 1}, 2, 4, false); }, true},
                    RoundTrip{"Stretch", [](const DrawingContext& c) { stretchSelectionIn(c, {-1, -1, 1, 1}, {0.5, 2}); }, true}),
    [](const testing::TestParamInfo<RoundTrip>& i) { return std::string(i.param.name); });

TEST_F(Edit, RotateUndoTurnsBackAndSelectsAgain) {
  addLine({1, 0}, {10, 0});
  select(ids()[0]);
  edit([&] { rotateSelection(ctx, {0, 0}, kPi / 2); });
  expectNear(vertex(ids()[0], 1), 0, 10);
  undoOperation();
  expectNear(vertex(ids()[0], 1), 10, 0);
  EXPECT_TRUE(view(ids()[0]).isSelected());
  // The operation stays on record after its undo, so the next undo can turn the line again.
  EXPECT_EQ(kind(), kOpRotate);
  undoOperation();
  expectNear(vertex(ids()[0], 1), 0, 10);
}

// Undo goes by the marks that the move left and not by the current selection: the marked line
// returns from (5, 5) to (0, 5).
TEST_F(Edit, UndoOfAMoveTouchesOnlyTheMovedEntities) {
  addLine({0, 0}, {10, 0});
  addLine({0, 5}, {10, 5});
  const EntityId moved = ids()[0], other = ids()[1];
  select(moved);
  edit([&] { moveSelection(ctx, {5, 0}); });
  select(other);  // selected meanwhile: undo deselects it and leaves it in place
  undoOperation();
  expectNear(vertex(moved, 0), 0, 5);
  expectNear(vertex(other, 0), 0, 0);
  EXPECT_FALSE(view(other).isSelected());
}

TEST_F(Edit, ReferencePointTransformMapsTheSelection) {
  addLine({1, 1}, {2, 2});
  select(ids()[0]);
  // Four corners as x, y pairs. The target is the same square at twice the size, so the mapping
  // doubles each coordinate.
  const double quad[] = {0, 0, 10, 0, 10, 10, 0, 10};
  for (int k = 0; k < 8; ++k) {
    sv.setR(Real::MappingSource + k, quad[k]);
    sv.setR(Real::MappingTarget + k, 2 * quad[k]);
  }
  ASSERT_TRUE(edit([&] { return moveSelectionByReferencePoints(ctx); }));
  expectNear(vertex(ids()[0], 0), 2, 2);
  expectNear(vertex(ids()[0], 1), 4, 4);
  // With all four source points at the origin no mapping can be determined, and the call returns
  // false.
  for (int k = 0; k < 8; ++k) sv.setR(Real::MappingSource + k, 0);
  EXPECT_FALSE(edit([&] { return moveSelectionByReferencePoints(ctx); }));
}

}  // namespace
}  // namespace vk::test
