#include "drawing/store_ops.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/drawing/drawing_fixture.h"

namespace vk::test {
namespace {

class StoreOpsTest : public DrawingStoreFixture {};

PolylineFields lineFields(double x2) {
  PolylineFields f;
  f.head.layer = 1;
  f.head.colour = 2;
  f.head.width = 3;
  f.head.index = 4;
  f.tline = 1;
  f.vertices = {{0, 0}, {x2, 1}};
  return f;
}

// ---- toplist ----

class StoreToplistTest : public DrawingStoreFixture {
 protected:
  // Created in this order, so the list from the head is arc2, line, arc1, point.
  void SetUp() override {
    run({"point 0 0", "arc 0 0 1 0 0 1", "line 0 0 1 1", "circle 0 0 2"});
    const std::vector<EntityId> list = ids();
    created = {list[3], list[2], list[1], list[0]};
  }
  std::vector<EntityId> order(std::initializer_list<int> creation) {
    std::vector<EntityId> out;
    for (int i : creation) out.push_back(created[static_cast<size_t>(i)]);
    return out;
  }
  void relinkForTest(const std::vector<EntityId>& order) {
    d().head = order.front();
    for (size_t i = 0; i < order.size(); ++i) d().arena.setNext(order[i], i + 1 < order.size() ? order[i + 1] : kNoEntity);
  }
  std::vector<EntityId> created;
};

TEST_F(StoreToplistTest, MovesMatchesToTheHeadInReverseOrder) {
  struct Case {
    const char* name;
    int classCode;
    std::vector<int> expected;  // creation numbers from the head
  };
  const Case cases[] = {
      {"arcs", 2, {1, 3, 2, 0}},
      {"all reversed", 0, {0, 1, 2, 3}},
      {"selected", -1, {0, 2, 3, 1}},
      {"a class nobody has", 10, {3, 2, 1, 0}},
  };
  select(created[0]);
  select(created[2]);
  const std::vector<EntityId> original = ids();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    relinkForTest(original);
    toplist(s().drawingContext(), c.classCode);
    std::vector<EntityId> expected;
    for (int i : c.expected) expected.push_back(created[static_cast<size_t>(i)]);
    EXPECT_EQ(ids(), expected);
  }
}

TEST_F(StoreToplistTest, StatementEndsTheUndoOfTheLastCreation) {
  EXPECT_EQ(kind(), kOpCircle);
  run({"toplist 1"});
  EXPECT_EQ(ids(), order({0, 2, 3, 1}));
  EXPECT_EQ(kind(), kOpNone);
}

TEST_F(StoreOpsTest, ToplistOfNothingOrOfOneRecordChangesNothing) {
  toplist(s().drawingContext(), 0);
  EXPECT_EQ(d().head, kNoEntity);
  run({"line 0 0 1 1"});
  const EntityId only = d().head;
  toplist(s().drawingContext(), 0);
  toplist(s().drawingContext(), -1);
  EXPECT_EQ(ids(), std::vector<EntityId>{only});
  EXPECT_EQ(d().next(only), kNoEntity);
}

// ---- killdup ----

struct DupCase {
  const char* name;
  std::function<void(const EntityView&)> changeB;
  bool ignoreIndex = false, ignoreLayer = false, ignoreColour = false;
  bool entityWidths = true;
  bool duplicate = false;
};

class StoreKillDupRule : public DrawingStoreFixture, public ::testing::WithParamInterface<DupCase> {};

// B is linked first, so A (the head) is processed and B is compared with it.
TEST_P(StoreKillDupRule, ComparesAsConfigured) {
  const DupCase& c = GetParam();
  const EntityId b = link(makeEntity(lineFields(5)));
  const EntityId a = link(makeEntity(lineFields(5)));
  select(a);
  select(b);
  c.changeB(EntityView(d().bytes(b)));
  s().sv.setSw(Sw::EntityWidths, c.entityWidths);
  d().selectionCount = 2;
  killDuplicates(s().drawingContext(), c.ignoreIndex, c.ignoreLayer, c.ignoreColour, 0);
  EXPECT_EQ(ids().size(), c.duplicate ? 1u : 2u);
  EXPECT_EQ(view(a).status(), kEntityMarked);
  // Every selected record was processed (deselected) or removed; an erased one is not counted.
  EXPECT_EQ(d().selectionCount, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Store, StoreKillDupRule,
    ::testing::Values(
        DupCase{"Identical", [](const EntityView&) {}, false, false, false, true, true},
        DupCase{"IndexDiffers", [](const EntityView& v) { v.setIndex(9); }, false, false, false, true, false},
        DupCase{"IndexIgnored", [](const EntityView& v) { v.setIndex(9); }, true, false, false, true, true},
        DupCase{"LayerDiffers", [](const EntityView& v) { v.setLayer(8); }, false, false, false, true, false},
        DupCase{"LayerIgnored", [](const EntityView& v) { v.setLayer(8); }, false, true, false, true, true},
        DupCase{"ColourDiffers", [](const EntityView& v) { v.setColour(8); }, false, false, false, true, false},
        DupCase{"ColourIgnored", [](const EntityView& v) { v.setColour(8); }, false, false, true, true, true},
        DupCase{"WidthDiffers", [](const EntityView& v) { v.setWidth(8); }, false, false, false, true, false},
        DupCase{"WidthWithoutEntityWidths", [](const EntityView& v) { v.setWidth(8); }, false, false, false, false,
                true},
        DupCase{"NotSelected", [](const EntityView& v) { v.setSelected(false); }, true, true, true, false, false},
        DupCase{"MarkedIsNotCompared", [](const EntityView& v) { v.setMarked(true); }, false, false, false, true,
                true},
        DupCase{"VertexDiffers", [](const EntityView& v) { v.setF64(36, 5.5); }, true, true, true, false, false},
        DupCase{"LineTypeDiffers", [](const EntityView& v) { v.set8(18, 2); }, true, true, true, false, false},
        DupCase{"ErasedIsNotADuplicate", [](const EntityView& v) { v.setErased(true); }, false, false, false, true,
                false}),
    [](const ::testing::TestParamInfo<DupCase>& i) { return std::string(i.param.name); });

class StoreKillDupTest : public DrawingStoreFixture {};

TEST_F(StoreKillDupTest, RecordsOfOtherLengthsAreNoDuplicates) {
  PolylineFields pline = lineFields(5);
  pline.vertices.push_back({5, 1});
  const EntityId b = link(makeEntity(pline));
  const EntityId a = link(makeEntity(lineFields(5)));
  select(a);
  select(b);
  killDuplicates(s().drawingContext(), true, true, true, 0);
  EXPECT_EQ(ids().size(), 2u);
}

TEST_F(StoreKillDupTest, BitmapReferencesIgnoreTheirImageHandles) {
  BmrefFields f;
  f.fileName = "C:\\IMG.PCX";
  f.pixelWidthMinus1 = 15;
  std::vector<uint8_t> record = makeEntity(f);
  const EntityId b = link(record);
  record[12] = 0x55;  // another run-time handle
  const EntityId a = link(record);
  record[16] = 14;    // another stored pixel width
  const EntityId c = link(record);
  for (EntityId e : {a, b, c}) select(e);
  killDuplicates(s().drawingContext(), false, false, false, 0);
  EXPECT_EQ(ids(), (std::vector<EntityId>{c, a}));
}

TEST_F(StoreKillDupTest, StatementRemovesEveryDuplicateAndShowsProgress) {
  const EntityId x1 = link(makeEntity(lineFields(5)));
  const EntityId x2 = link(makeEntity(lineFields(5)));
  const EntityId x3 = link(makeEntity(lineFields(5)));
  const EntityId y = link(makeEntity(lineFields(6)));
  const EntityId loose = link(makeEntity(lineFields(5)));  // not selected: stays
  for (EntityId e : {x1, x2, x3, y}) select(e);
  d().selectionCount = 4;
  run({"killdup 0 0 0 1"});
  EXPECT_EQ(ids(), (std::vector<EntityId>{loose, y, x3}));
  EXPECT_EQ(toolkit_.status, "2/2");
  EXPECT_EQ(view(x3).status(), kEntityMarked);
  EXPECT_EQ(view(y).status(), kEntityMarked);
  EXPECT_EQ(view(loose).status(), 0);
  EXPECT_EQ(d().selectionCount, 0);
}

TEST_F(StoreKillDupTest, NoSelectionChangesNothing) {
  link(makeEntity(lineFields(5)));
  link(makeEntity(lineFields(5)));
  d().selectionCount = 3;  // a stale display
  run({"killdup 1 1 1 0"});
  EXPECT_EQ(ids().size(), 2u);
  EXPECT_EQ(d().selectionCount, 0);
}

// ---- 3d hidden ----

TEST_F(StoreOpsTest, HiddenOrdersThe3DPolylinesByMeanDepth) {
  // In the plan view a vertex's depth is its z.
  run({"3d line 0 0 4 0 0 6", "line 0 0 1 1", "3d point 0 0 1", "3d line 0 0 2 1 1 4", "3d line 5 5 3 1 1 3",
       "text 0 0 1 1 0 0 t"});
  const std::vector<EntityId> list = ids();
  const EntityId text = list[0], tie2 = list[1], tie1 = list[2], low = list[3], line = list[4], high = list[5];
  run({"3d hidden"});
  // Ascending from the head. toplist reversed the 3D run, so tie1 comes first in it, is picked first of
  // the two of depth 3 and ends nearer the rest.
  EXPECT_EQ(ids(), (std::vector<EntityId>{low, tie2, tie1, high, text, line}));
  EXPECT_EQ(view(high).index(), 5.0f);
  EXPECT_EQ(view(tie2).index(), 3.0f);
  EXPECT_EQ(view(low).index(), 1.0f);
}

// ---- info statistics ----

class StoreStatisticsTest : public DrawingStoreFixture {
 protected:
  EntityId insertOf(int block) {
    InsertFields f;
    std::vector<uint8_t> r = makeEntity(f);
    InsertView(std::span<uint8_t>(r)).setBlockLink(static_cast<uint32_t>(block));
    return link(r);
  }
  // A block whose members are the given records, taken off the main list.
  void makeBlock(const char* name, const std::vector<EntityId>& members) {
    BlockDefinition b;
    b.name = name;
    for (EntityId e : members) unlinkFromListKeeping(e);
    for (size_t i = 0; i < members.size(); ++i)
      d().arena.setNext(members[i], i + 1 < members.size() ? members[i + 1] : kNoEntity);
    b.head = members.empty() ? kNoEntity : members.front();
    d().blocks.push_back(b);
  }
  void unlinkFromListKeeping(EntityId e) {
    if (d().boundary == e) d().boundary = d().next(e);  // as the store's own unlinking keeps it
    EntityId prev = kNoEntity;
    for (EntityId x = d().head; x != e; x = d().next(x)) prev = x;
    if (prev == kNoEntity) {
      d().head = d().next(e);
    } else {
      d().arena.setNext(prev, d().next(e));
    }
  }
};

TEST_F(StoreStatisticsTest, DrawingStatisticsCountEveryKind) {
  run({"svxy 5 0", "point 0 0", "line 0 0 1 1", "pline 0 0 1 1 2 0", "hatch 0 0 1 1 2 0", "circle 0 0 1",
       "arc 0 0 1 0 0 1", "arc 0 0 1 0 0 2", "text 0 0 1 1 0 0 t", "dim 0", "1$ = \"A\"", "atrdef 0 0 1 1 0 0 1",
       "3d line 0 0 0 1 1 1", "3d point 0 0 0", "vkdref 0 0 1 1 0 x", "line 5 5 6 6"});
  EntityView(d().bytes(d().head)).setErased(true);
  s().sv.setI(Int::CurrentSline, 3);
  run({"line 0 0 1 1", "line 0 0 2 2", "pline 0 0 1 1 2 0", "hatch 0 0 1 1 2 0"});
  link(makeEntity(BmrefFields{}));
  // Block 1 holds three records; block 0 two lines and an insert of block 1.
  run({"point 9 9", "point 9 8", "point 9 7"});
  std::vector<EntityId> list = ids();
  const std::vector<EntityId> inner{list[0], list[1], list[2]};
  const EntityId nested = insertOf(1);
  run({"line 9 9 8 8", "line 9 9 7 7"});
  list = ids();
  makeBlock("B", {list[0], list[1], nested});
  makeBlock("C", inner);
  insertOf(0);
  insertOf(1);
  d().pointsDelivered = 4;
  drawingStatistics(d(), s().sv);
  const double expected[] = {
      1,   // 788 points
      1, 2,  // 789, 790 lines without and with a line style
      1, 1,  // 791, 792 plines
      1, 1,  // 793, 794 hatches
      1, 2,  // 795 circles, 796 arcs
      1, 1, 1,  // 797 texts, 798 dimensions, 799 attribute definitions
      2,   // 800 3D polylines
      2,   // 801 inserts
      1, 1,  // 802 drawing references, 803 bitmap references
      20,  // 804 all counted entities (the erased line is not among them)
      2,   // 805 block definitions
      6,   // 806 entities inside them
      8,   // 807 block 0 counts 2 + 3, block 1 counts 3
      26,  // 808 = 804 - 801 + 807
  };
  for (int i = 0; i < 21; ++i) EXPECT_EQ(s().sv.r(Real::PointBufferFirst + i), expected[i]) << "system variable " << 788 + i;
  EXPECT_EQ(s().sv.realAt(809), 5);
  EXPECT_EQ(s().sv.r(Real::StatisticsPointsDelivered), 4);
  EXPECT_EQ(blockEntityCount(d(), 0), 5);
  EXPECT_EQ(blockEntityCount(d(), 1), 3);
  EXPECT_EQ(blockEntityCount(d(), 2), 0);
}

TEST_F(StoreStatisticsTest, ABlockThatInsertsItselfCountsTheInsertOnce) {
  const EntityId self = insertOf(0);
  run({"point 0 0"});
  makeBlock("LOOP", {d().head, self});
  EXPECT_EQ(blockEntityCount(d(), 0), 2);
}

TEST_F(StoreStatisticsTest, LayerStatisticsCountNonErasedEntitiesPerLayer) {
  run({"svxy 5 0", "line 0 0 1 1"});
  s().sv.setI(Int::CurrentLayer, 3);
  run({"line 0 0 1 1", "point 0 0", "circle 0 0 1"});
  EntityView(d().bytes(d().head)).setErased(true);
  s().sv.setI(Int::CurrentLayer, 255);
  run({"point 0 0"});
  layerStatistics(d(), s().sv);
  EXPECT_EQ(s().sv.r(Real::LayerCounts), 1);
  EXPECT_EQ(s().sv.realAt(1047), 2);
  EXPECT_EQ(s().sv.r(Real::LayerCounts + 255), 1);
  EXPECT_EQ(s().sv.realAt(1045), 0);
  EXPECT_EQ(s().sv.realAt(1043), 5);
}

// ---- index ----

TEST_F(StoreOpsTest, IndexStatementForms) {
  run({"line 0 0 1 1", "line 0 0 2 2", "line 0 0 3 3"});
  const std::vector<EntityId> list = ids();
  s().sv.setSw(Sw::DrawingModified, false);
  run({"index set 10 -2", "index minmax A B", "index exist 8 C", "index exist 7 D"});
  EXPECT_EQ(view(list[0]).index(), 10.0f);
  EXPECT_EQ(view(list[2]).index(), 6.0f);
  EXPECT_TRUE(s().sv.on(Sw::DrawingModified));
  EXPECT_EQ(var('A'), 6);
  EXPECT_EQ(var('B'), 10);
  EXPECT_EQ(var('C'), 1);
  EXPECT_EQ(var('D'), 0);
  select(list[2]);
  run({"index set not 1", "index minmax A B 1", "index exist -6 C 1", "index exist 10 D 1"});
  EXPECT_EQ(view(list[0]).index(), 10.0f);
  EXPECT_EQ(var('A'), -6);
  EXPECT_EQ(var('B'), -6);
  EXPECT_EQ(var('C'), 1);
  EXPECT_EQ(var('D'), 0);
  // Erased records are not counted.
  EntityView(d().bytes(list[0])).setErased(true);
  run({"index set 100 1 1", "index set not", "index minmax A B", "index exist -10 C"});
  EXPECT_EQ(view(list[2]).index(), -100.0f);
  EXPECT_EQ(view(list[0]).index(), 10.0f);
  EXPECT_EQ(var('A'), -100);
  EXPECT_EQ(var('B'), -8);
  EXPECT_EQ(var('C'), 0);
  run({"kill", "index minmax A B"});
  EXPECT_EQ(var('A'), 3.39e38);
  EXPECT_EQ(var('B'), -3.39e38);
}

TEST_F(StoreOpsTest, IndexLastsetTakesAnIntegerAndAStepWithinOne) {
  run({"index lastset 7.9 0.25", "index lastget P Q"});
  EXPECT_EQ(var('P'), 7);
  EXPECT_EQ(var('Q'), 0.25);
  run({"index lastset -3 2", "index lastget P Q", "index lastset 1 0", "index lastget R S"});
  EXPECT_EQ(var('P'), -3);
  EXPECT_EQ(var('Q'), 0.25);
  EXPECT_EQ(var('S'), 0.25);
  run({"index lastset 1 -1", "index lastget R S"});
  EXPECT_EQ(var('S'), -1);
}

// ---- kill ----

TEST_F(StoreOpsTest, KillFreesEverythingAndCannotBeUndone) {
  run({"line 0 0 1 1", "circle 0 0 1", "text 0 0 1 1 0 0 x"});
  d().current = d().head;
  d().pcxRowIndex[d().head] = {128, 130};
  run({"kill"});
  EXPECT_EQ(d().head, kNoEntity);
  EXPECT_EQ(d().boundary, kNoEntity);
  EXPECT_EQ(d().current, kNoEntity);
  EXPECT_EQ(d().arena.recordCount(), 0u);
  EXPECT_TRUE(d().pcxRowIndex.empty());
  EXPECT_EQ(kind(), kOpNone);
  run({"line 0 0 1 1"});
  EXPECT_EQ(ids().size(), 1u);
}

// ---- svxy and 3d get/set ----

TEST_F(StoreOpsTest, SvxyFillsAndShiftsThePointBuffer) {
  run({"svxy 1.5 0.25"});
  EXPECT_EQ(s().sv.r(Real::PointBufferFirst), 1.5);
  EXPECT_EQ(s().sv.r(Real::PointBufferLast), 1.5 + 511 * 0.25);
  EXPECT_EQ(s().sv.r(Real::MappingSource), 0);
  run({"svxy 0 1", "svxy + 2"});
  EXPECT_EQ(s().sv.realAt(789), 1);
  EXPECT_EQ(s().sv.realAt(790), 2);
  EXPECT_EQ(s().sv.realAt(791), 2);
  EXPECT_EQ(s().sv.realAt(792), 3);
  EXPECT_EQ(s().sv.r(Real::PointBufferLast), 510);
  run({"svxy 0 1", "svxy - 2"});
  EXPECT_EQ(s().sv.realAt(789), 1);
  EXPECT_EQ(s().sv.realAt(790), 3);
  EXPECT_EQ(s().sv.realAt(1298), 511);
  EXPECT_EQ(s().sv.r(Real::PointBufferLast), 511);
  run({"svxy 0 1", "svxy + 511", "svxy - -1", "svxy + 510"});
  EXPECT_EQ(s().sv.realAt(1298), 510);
  EXPECT_EQ(s().sv.r(Real::PointBufferLast), 510);
  EXPECT_EQ(s().sv.realAt(1297), 509);
  EXPECT_EQ(s().sv.r(Real::PointBufferFirst), 0);
}

TEST_F(StoreOpsTest, ThreeDReferencePointIsKeptAndProjected) {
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

}  // namespace
}  // namespace vk::test
