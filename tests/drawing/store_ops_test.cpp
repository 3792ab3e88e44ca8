/*
 * Tests the operations that reorder, thin out, count and clear the drawing's entity list. Records
 * are made either through the creation routines, as the statements do it, or as raw bytes from
 * makeEntity joined to the list with link. New records go to the head, so ids() reads newest
 * first, and the expected orders depend on that. The operations run directly on the context or on
 * the drawing and system variables, and the tests then look at the list order, the status and
 * index of records, the selection count, the undo kind and the result cells in the system
 * variables.
 */
#include "drawing/store_ops.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "support/paths.h"
#include "support/view_geometry.h"
#include "tests/drawing/context_fixture.h"

namespace vk::test {
namespace {

class StoreOpsTest : public CreationContextTest {
 protected:
  // As the creating statements make them.
  void polyline(std::vector<Point2> pts, bool hatch) { create([&] { addPolyline(ctx, currentAttributes(ctx.sv), pts, hatch, true); }); }
  void line3D(Vertex3 a, Vertex3 b) {
    const Vertex3 v[] = {a, b};
    create([&] { addPolyline3D(ctx, currentAttributes(ctx.sv), v, false); });
  }
  // A span over the single parameter gives a 3D polyline of one vertex, which stands for a 3D
  // point.
  void point3D(Vertex3 a) { create([&] { addPolyline3D(ctx, currentAttributes(ctx.sv), std::span<const Vertex3>(&a, 1), false); }); }
  void text(const char* t) { create([&] { addText(ctx, currentAttributes(ctx.sv), t, 0, 0, 0, 1, 1, 0); }); }
  // svxy v 0: every value of the point buffer v.
  void fillPointBuffer(double v) {
    for (int k = 0; k < kPointBufferValues; ++k) sv.setR(pointBufferCell(k), v);
  }
  // The text of the last progress call on the display, the status line's text.
  std::string lastProgress() const {
    // Searching from the end finds the latest call; the 9 characters cut off are the length of the
    // prefix "progress " with its space. Without such a call the result is empty.
    for (auto it = display.calls.rbegin(); it != display.calls.rend(); ++it)
      if (it->rfind("progress ", 0) == 0) return it->substr(9);
    return {};
  }
};

// Two calls with the same x2 give records that agree in all these fields, so a test can change one
// of them and know that nothing else tells the records apart.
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

class StoreToplistTest : public CreationContextTest {
 protected:
  // Created in this order, so the list from the head is arc2, line, arc1, point.
  void SetUp() override {
    point({0, 0});
    create([&] { addArc(ctx, currentAttributes(ctx.sv), {0, 0}, {1, 0}, {0, 1}); });
    addLine({0, 0}, {1, 1});
    circle({0, 0}, 2);
    const std::vector<EntityId> list = ids();
    // Turns the head-first list round into creation order, which gives the numbers used in the
    // tests: 0 point, 1 arc, 2 line, 3 circle.
    created = {list[3], list[2], list[1], list[0]};
  }
  std::vector<EntityId> order(std::initializer_list<int> creation) {
    std::vector<EntityId> out;
    for (int i : creation) out.push_back(created[static_cast<size_t>(i)]);
    return out;
  }
  // Rebuilds the chain in the given order, which must not be empty, and ends it with kNoEntity. It
  // lets each case start from the same list after an earlier one has moved records;
  // drawing.boundary is not touched.
  void relinkForTest(const std::vector<EntityId>& order) {
    drawing.head = order.front();
    for (size_t i = 0; i < order.size(); ++i) drawing.arena.setNext(order[i], i + 1 < order.size() ? order[i + 1] : kNoEntity);
  }
  std::vector<EntityId> created;
};

TEST_F(StoreToplistTest, MovesMatchesToTheHeadInReverseOrder) {
  struct Case {
    const char* name;
    int classCode;
    std::vector<int> expected;  // creation numbers from the head
  };
  // The list starts as 3, 2, 1, 0, and matches go to the head one after another, which reverses
  // them while the rest keep their order. For arcs, 3 is moved first and 1 is then put before it:
  // 1, 3, 2, 0. The circle counts as an arc here. For the selected records 2 goes first and 0
  // lands before it: 0, 2, 3, 1.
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
    toplist(ctx, c.classCode);
    std::vector<EntityId> expected;
    for (int i : c.expected) expected.push_back(created[static_cast<size_t>(i)]);
    EXPECT_EQ(ids(), expected);
  }
}

TEST_F(StoreToplistTest, StatementEndsTheUndoOfTheLastCreation) {
  EXPECT_EQ(kind(), kOpCircle);
  // Class 1 takes in the point as well as the line, so records 2 and 0 move, as in the selected
  // case above.
  toplist(ctx, 1);
  EXPECT_EQ(ids(), order({0, 2, 3, 1}));
  EXPECT_EQ(kind(), kOpNone);
}

TEST_F(StoreOpsTest, ToplistOfNothingOrOfOneRecordChangesNothing) {
  toplist(ctx, 0);
  EXPECT_EQ(drawing.head, kNoEntity);
  addLine({0, 0}, {1, 1});
  const EntityId only = drawing.head;
  toplist(ctx, 0);
  toplist(ctx, -1);
  EXPECT_EQ(ids(), std::vector<EntityId>{only});
  // Moving a lone record to the head must not link it to itself, since a walk along the list would
  // then never end.
  EXPECT_EQ(drawing.next(only), kNoEntity);
}

// ---- killdup ----

struct DupCase {
  const char* name;
  // Runs on B after both records have been selected, so a case can also take the selection away
  // again.
  std::function<void(const EntityView&)> changeB;
  bool ignoreIndex = false, ignoreLayer = false, ignoreColour = false;
  // The value of the EntityWidths switch for the case; with it off, records that differ in width
  // still count as duplicates.
  bool entityWidths = true;
  bool duplicate = false;
};

class StoreKillDupRule : public CreationContextTest, public ::testing::WithParamInterface<DupCase> {};

// B is linked first, so A (the head) is processed and B is compared with it.
TEST_P(StoreKillDupRule, ComparesAsConfigured) {
  const DupCase& c = GetParam();
  const EntityId b = link(makeEntity(lineFields(5)));
  const EntityId a = link(makeEntity(lineFields(5)));
  select(a);
  select(b);
  c.changeB(EntityView(drawing.bytes(b)));
  sv.setSw(Sw::EntityWidths, c.entityWidths);
  // Set by hand. In the NotSelected case just one record is processed, yet the count must still
  // end at 0, so taking one off per processed record would not be enough.
  drawing.selectionCount = 2;
  killDuplicates(ctx, c.ignoreIndex, c.ignoreLayer, c.ignoreColour, 0);
  EXPECT_EQ(ids().size(), c.duplicate ? 1u : 2u);
  // The status must equal the mark exactly, so this also checks that the selection bit of A is
  // gone.
  EXPECT_EQ(view(a).status(), kEntityMarked);
  // Every selected record was processed (deselected) or removed; an erased one is not counted.
  EXPECT_EQ(drawing.selectionCount, 0);
}

// The flags after the change are ignoreIndex, ignoreLayer, ignoreColour, entityWidths and the
// expected result. The vertex and line type cases ignore everything that can be ignored and switch
// widths off, so the changed value alone keeps the records apart. In the erased case both records
// stay in the list, because ids() also returns erased ones.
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

class StoreKillDupTest : public StoreOpsTest {};

// The longer polyline begins with the same two vertices, and all three properties are ignored, so
// the extra vertex is what must keep the records apart.
TEST_F(StoreKillDupTest, RecordsOfOtherLengthsAreNoDuplicates) {
  PolylineFields pline = lineFields(5);
  pline.vertices.push_back({5, 1});
  const EntityId b = link(makeEntity(pline));
  const EntityId a = link(makeEntity(lineFields(5)));
  select(a);
  select(b);
  killDuplicates(ctx, true, true, true, 0);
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
  // The list is now built up to c, a, b from the head. c differs from both others in byte 16 and
  // matches nothing; a and b differ just in byte 12, the image handle, so a is kept and b is
  // removed.
  record[16] = 14;    // another stored pixel width
  const EntityId c = link(record);
  for (EntityId e : {a, b, c}) select(e);
  killDuplicates(ctx, false, false, false, 0);
  EXPECT_EQ(ids(), (std::vector<EntityId>{c, a}));
}

TEST_F(StoreKillDupTest, StatementRemovesEveryDuplicateAndShowsProgress) {
  const EntityId x1 = link(makeEntity(lineFields(5)));
  const EntityId x2 = link(makeEntity(lineFields(5)));
  const EntityId x3 = link(makeEntity(lineFields(5)));
  const EntityId y = link(makeEntity(lineFields(6)));
  const EntityId loose = link(makeEntity(lineFields(5)));  // not selected: stays
  for (EntityId e : {x1, x2, x3, y}) select(e);
  drawing.selectionCount = 4;
  // From the head the list is loose, y, x3, x2, x1. y has no equal, and x3 removes x2 and x1. Two
  // of the four selected records are thus gone before their turn, which is why the progress ends
  // at 2/2 and not at 4/4. loose equals x3 but is neither removed nor marked, as it is not
  // selected.
  killDuplicates(ctx, false, false, false, 1);
  EXPECT_EQ(ids(), (std::vector<EntityId>{loose, y, x3}));
  EXPECT_EQ(lastProgress(), "2/2");
  EXPECT_EQ(view(x3).status(), kEntityMarked);
  EXPECT_EQ(view(y).status(), kEntityMarked);
  EXPECT_EQ(view(loose).status(), 0);
  EXPECT_EQ(drawing.selectionCount, 0);
}

TEST_F(StoreKillDupTest, NoSelectionChangesNothing) {
  link(makeEntity(lineFields(5)));
  link(makeEntity(lineFields(5)));
  drawing.selectionCount = 3;  // a stale display
  killDuplicates(ctx, true, true, true, 0);
  EXPECT_EQ(ids().size(), 2u);
  EXPECT_EQ(drawing.selectionCount, 0);
}

// ---- 3d hidden ----

TEST_F(StoreOpsTest, HiddenOrdersThe3DPolylinesByMeanDepth) {
  // In the plan view a vertex's depth is its z.
  line3D({0, 0, 4}, {0, 0, 6});
  // Neither this line nor the text is a 3D polyline, so both must end behind the 3D records in
  // their old relative order.
  addLine({0, 0}, {1, 1});
  point3D({0, 0, 1});
  line3D({0, 0, 2}, {1, 1, 4});
  line3D({5, 5, 3}, {1, 1, 3});
  text("t");
  const std::vector<EntityId> list = ids();
  // Newest first, so the names run backwards through the creations above. The mean depths are high
  // (4 + 6) / 2 = 5, tie1 (2 + 4) / 2 = 3, tie2 3 and low 1.
  const EntityId text = list[0], tie2 = list[1], tie1 = list[2], low = list[3], line = list[4], high = list[5];
  // After the 3D records have been brought to the front they stand as high, low, tie1, tie2.
  // Putting the deepest remaining one at the head each time takes high, tie1, tie2 and low, which
  // leaves low, tie2, tie1, high.
  hiddenOrder(ctx, deriveView(ViewRecord{}, 200, 100));
  // Ascending from the head. toplist reversed the 3D run, so tie1 comes first in it, is picked first of
  // the two of depth 3 and ends nearer the rest.
  EXPECT_EQ(ids(), (std::vector<EntityId>{low, tie2, tie1, high, text, line}));
  // The ordering overwrites the index of a 3D polyline with its mean depth, so an index set
  // earlier is lost.
  EXPECT_EQ(view(high).index(), 5.0f);
  EXPECT_EQ(view(tie2).index(), 3.0f);
  EXPECT_EQ(view(low).index(), 1.0f);
}

// ---- info statistics ----

class StoreStatisticsTest : public StoreOpsTest {
 protected:
  // The link is an index into drawing.blocks and may be set before that block exists; the tests
  // rely on this to nest blocks. The record is complete before it joins the list.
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
    // All members must leave the main list before the first setNext below, because unlinking reads
    // their old next links. The new block's index is the number of blocks pushed before it.
    for (EntityId e : members) unlinkFromListKeeping(e);
    for (size_t i = 0; i < members.size(); ++i)
      drawing.arena.setNext(members[i], i + 1 < members.size() ? members[i + 1] : kNoEntity);
    b.head = members.empty() ? kNoEntity : members.front();
    drawing.blocks.push_back(b);
  }
  // Takes the record out of the chain but leaves it in the arena, so a block can still use it. The
  // record must be on the main list, since the search stops when it meets it.
  void unlinkFromListKeeping(EntityId e) {
    if (drawing.boundary == e) drawing.boundary = drawing.next(e);  // as the store's own unlinking keeps it
    EntityId prev = kNoEntity;
    for (EntityId x = drawing.head; x != e; x = drawing.next(x)) prev = x;
    if (prev == kNoEntity) {
      drawing.head = drawing.next(e);
    } else {
      drawing.arena.setNext(prev, drawing.next(e));
    }
  }
};

TEST_F(StoreStatisticsTest, DrawingStatisticsCountEveryKind) {
  // A value that differs from the results shows which cells the statistics write: cell 809, just
  // behind the last one, must still hold 5 afterwards.
  fillPointBuffer(5);
  point({0, 0});
  addLine({0, 0}, {1, 1});
  polyline({{0, 0}, {1, 1}, {2, 0}}, false);
  polyline({{0, 0}, {1, 1}, {2, 0}}, true);
  circle({0, 0}, 1);
  create([&] { addArc(ctx, currentAttributes(ctx.sv), {0, 0}, {1, 0}, {0, 1}); });
  create([&] { addArc(ctx, currentAttributes(ctx.sv), {0, 0}, {1, 0}, {0, 2}); });
  text("t");
  // dim takes its values from the point buffer.
  std::array<double, 11> values{};
  values.fill(5);
  create([&] { addDimension(ctx, currentAttributes(ctx.sv), values, 0, ""); });
  create([&] { addAttributeDefinition(ctx, currentAttributes(ctx.sv), "A", "", "", 0, 1, 0, 0, 1, 1, 0); });
  line3D({0, 0, 0}, {1, 1, 1});
  point3D({0, 0, 0});
  create([&] { addDrawingReference(ctx, currentAttributes(ctx.sv), resolvePath("C:\\HOME\\", ".VKD", "x"), 1, 1, 0, 0, 0); });
  addLine({5, 5}, {6, 6});
  EntityView(drawing.arena.bytes(drawing.head)).setErased(true);
  // The lines, plines and hatches created from here on have a line style and so fall into the
  // second cell of their pair: 2, 1 and 1.
  sv.setI(Int::CurrentSline, 3);
  addLine({0, 0}, {1, 1});
  addLine({0, 0}, {2, 2});
  polyline({{0, 0}, {1, 1}, {2, 0}}, false);
  polyline({{0, 0}, {1, 1}, {2, 0}}, true);
  link(makeEntity(BmrefFields{}));
  // Block 1 holds three records; block 0 two lines and an insert of block 1.
  point({9, 9});
  point({9, 8});
  point({9, 7});
  std::vector<EntityId> list = ids();
  const std::vector<EntityId> inner{list[0], list[1], list[2]};
  // Refers to block C, which gets index 1 because B is pushed first; swapping the two makeBlock
  // calls below would make B insert itself.
  const EntityId nested = insertOf(1);
  addLine({9, 9}, {8, 8});
  addLine({9, 9}, {7, 7});
  list = ids();
  makeBlock("B", {list[0], list[1], nested});
  makeBlock("C", inner);
  insertOf(0);
  insertOf(1);
  drawing.pointsDelivered = 4;
  drawingStatistics(drawing, sv);
  // Cell 806 counts stored records, 3 + 3, with the nested insert as one of them. Cell 807 counts
  // what the two inserts on the main list show, so there the nested insert gives way to its
  // contents: 5 + 3 = 8. Cell 808 does the same for the whole drawing: 20 - 2 + 8 = 26.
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
  for (int i = 0; i < 21; ++i) EXPECT_EQ(sv.r(Real::PointBufferFirst + i), expected[i]) << "system variable " << 788 + i;
  EXPECT_EQ(sv.realAt(809), 5);
  EXPECT_EQ(sv.r(Real::StatisticsPointsDelivered), 4);
  EXPECT_EQ(blockEntityCount(drawing, 0), 5);
  EXPECT_EQ(blockEntityCount(drawing, 1), 3);
  // There are two blocks, so index 2 lies past the end and counts as 0.
  EXPECT_EQ(blockEntityCount(drawing, 2), 0);
}

TEST_F(StoreStatisticsTest, ABlockThatInsertsItselfCountsTheInsertOnce) {
  // Index 0 is the place the block takes when makeBlock pushes it, which closes the loop. The
  // expected 2 is the point plus the insert itself, which is not followed again.
  const EntityId self = insertOf(0);
  point({0, 0});
  makeBlock("LOOP", {drawing.head, self});
  EXPECT_EQ(blockEntityCount(drawing, 0), 2);
}

TEST_F(StoreStatisticsTest, LayerStatisticsCountNonErasedEntitiesPerLayer) {
  // Presets the cells so that the zero for an empty layer is seen to be written, and the 5 in cell
  // 1043 to be left alone.
  fillPointBuffer(5);
  addLine({0, 0}, {1, 1});
  sv.setI(Int::CurrentLayer, 3);
  addLine({0, 0}, {1, 1});
  point({0, 0});
  circle({0, 0}, 1);
  EntityView(drawing.arena.bytes(drawing.head)).setErased(true);
  sv.setI(Int::CurrentLayer, 255);
  point({0, 0});
  layerStatistics(drawing, sv);
  EXPECT_EQ(sv.r(Real::LayerCounts), 1);
  // Layer n is counted in cell 1044 + n, so 1047 is layer 3. It holds the line and the point; the
  // circle there is erased and not counted.
  EXPECT_EQ(sv.realAt(1047), 2);
  EXPECT_EQ(sv.r(Real::LayerCounts + 255), 1);
  EXPECT_EQ(sv.realAt(1045), 0);
  EXPECT_EQ(sv.realAt(1043), 5);
}



// ---- kill ----

TEST_F(StoreOpsTest, KillFreesEverythingAndCannotBeUndone) {
  addLine({0, 0}, {1, 1});
  circle({0, 0}, 1);
  text("x");
  // The current entity and a row index entry are set so that clearing them can be seen; the entry
  // is keyed by an entity that is about to go.
  drawing.current = drawing.head;
  drawing.pcxRowIndex[drawing.head] = {128, 130};
  killAll(drawing, sv);
  EXPECT_EQ(drawing.head, kNoEntity);
  EXPECT_EQ(drawing.boundary, kNoEntity);
  EXPECT_EQ(drawing.current, kNoEntity);
  EXPECT_EQ(drawing.arena.recordCount(), 0u);
  EXPECT_TRUE(drawing.pcxRowIndex.empty());
  EXPECT_EQ(kind(), kOpNone);
  // The emptied drawing must still accept new records, and the list must hold the new one alone.
  addLine({0, 0}, {1, 1});
  EXPECT_EQ(ids().size(), 1u);
}



}  // namespace
}  // namespace vk::test
