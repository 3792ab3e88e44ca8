// The entity statements: etsv and svte create round trips for every class, deleting while stepping,
// text replacement in place, the highlight, sort and the line-style table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/blocks.h"
#include "render/entity_draw.h"
#include "render/view.h"
#include "tests/session/drawing_fixture.h"
#include "tests/render/raster_art.h"

namespace vk::test {
namespace {

// Runs script statements on a session and checks the entity list, record bytes, system variables
// and pixels they leave. Most tests mark entities as selected, then use etsv to step onto one,
// which makes it current and loads its data into system variables; svte create, etext, edim,
// eunsel or edraw then work from that. A run starts without a current entity, so the etsv has to
// stand in the same run as the statement relying on it. The sort and udsl tests need no entity and
// check variables and the line-style table instead.
constexpr PlatformColour kGrey = 0x808080;  // the initial background
constexpr PlatformColour kSelection = 0x0000FF;

// A one-bit PCX image of 16 x 1 pixels.
std::string tinyPcx() {
  std::string h(128, '\0');
  h[0] = 10, h[1] = 5, h[2] = 1, h[3] = 1, h[8] = 15, h[65] = 1, h[66] = 2, h[68] = 1;
  // In PCX a byte with its two top bits set is a run whose length is in the low six bits, so C2 FF
  // means FF twice: two bytes, or 16 pixels of one bit.
  return h + "\xC2\xFF";
}

class EntityStatements : public DrawingStoreFixture {
 protected:
  EntityStatements() { s().shell.started = true; }

  int i(int n) { return s().sv.intAt(n); }
  double r(int n) { return s().sv.realAt(n); }
  void selectAll() {
    for (EntityId e : ids()) select(e);
    d().selectionCount = static_cast<double>(ids().size());
  }
  // The record without its index, which every creation takes anew, and unselected.
  std::vector<uint8_t> withoutIndex(EntityId id) {
    std::vector<uint8_t> b = bytes(id);
    std::fill(b.begin() + 4, b.begin() + 8, 0);
    b[8] &= static_cast<uint8_t>(~kEntitySelected);
    return b;
  }
};

// ---- etsv and svte create: every class read back and rebuilt ----

struct RoundTrip {
  const char* name;
  std::vector<std::string> program;  // makes the entity at the head
  int classCode;
};

class EntityRoundTrip : public EntityStatements, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(EntityRoundTrip, CopyMatchesTheOriginalByteForByte) {
  const RoundTrip& c = GetParam();
  home_.write("IMG.PCX", tinyPcx());
  s().program.set(1, "TAG");
  s().program.set(2, "default");
  s().program.set(3, "prompt?");
  setAttributes(3, 5, 2, 0, 2, 4, 6, 2.5, 7.0);
  run(c.program);
  ASSERT_EQ(ids().size(), 1u);
  const EntityId original = d().head;
  select(original);
  // Other current attributes while copying: the copy must take the entity's, and these come back.
  setAttributes(9, 9, 9, 9, 9, 9, 9, 9.0, 9.0);
  run({"etsv 0", "svte create"});
  ASSERT_EQ(ids().size(), 2u);
  EXPECT_EQ(i(78), c.classCode);
  // The copy goes in front of the list, directly before the entity it was made from.
  EXPECT_EQ(d().next(d().head), original);
  EXPECT_EQ(withoutIndex(d().head), withoutIndex(original));
  // svte create builds the copy with the entity's attributes, so the current ones have to be back
  // at 9 afterwards.
  for (int n = 702; n <= 708; ++n) EXPECT_EQ(i(n), 9) << n;
  EXPECT_EQ(r(1321), 9.0);
  EXPECT_EQ(r(1322), 9.0);
}

// Points, lines, polylines and hatches share class 1, and circles and arcs share class 2. The
// class code alone cannot rebuild them; the other variables filled by etsv must carry the
// difference.
const RoundTrip kRoundTrips[] = {
    {"Point", {"point 3 4"}, 1},
    {"Line", {"sv 705 7", "line 0 0 10 5"}, 1},
    {"Pline", {"pline 0 0 1 1 2 0 3 3"}, 1},
    {"Hatch", {"hatch 0 0 4 0 4 4"}, 1},
    {"Circle", {"circle 1 2 5"}, 2},
    {"Arc", {"arc 0 0 1 0 0 1"}, 2},
    {"Text", {"text 1 2 3 1.5 0.5 38 \"hello world\""}, 3},
    {"Atrdef", {"atrdef 1 2 3 1.5 0.5 6 1"}, 5},
    {"Dimension", {"svxy 1 0.5", "dim 3 \"mm\""}, 4},
    {"Polyline3D", {"3d pline 0 0 0 1 2 3 4 5 6"}, 7},
    {"DrawingReference", {"vkdref 1 2 2 3 0.5 \"PLAN\""}, 14},
    {"BitmapReference", {"bmref 10 20 2 3 \"IMG.PCX\""}, 15},
};

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Classes, EntityRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EntityStatements, InsertCopyKeepsBlockValuesAndFlags) {
  run({"line 0 0 1 1", "atrdef 2 0 1 1 0 0 1"});
  BlockDefinition b;
  b.name = "B";
  b.head = d().head;  // the attribute definition (a variable one), then the line
  d().head = kNoEntity;
  d().blocks.push_back(b);
  s().program.set(1, "value one");
  beginCreation(s());
  const EntityId original = addInsert(s().drawingContext(), currentAttributes(s().sv), insertValues(s()), 0, 2, 3, 0.5, 10, 20);
  endCreation(s().drawing);
  ASSERT_NE(original, kNoEntity);
  InsertView(d().bytes(original)).setDisplayOptions(4);
  select(original);
  const auto versions = [&] {
    std::vector<uint32_t> v;
    for (int k = 1; k <= kMaxInsertAttributes; ++k) v.push_back(s().program.version(k));
    return v;
  };
  s().program.set(1, normaliseLine("etsv 0"));
  s().program.set(2, normaliseLine("svte create"));
  s().program.set(3, normaliseLine("stop"));
  const std::vector<uint32_t> before = versions();
  s().run.shutdown = -1;
  interpreter(s()).run(s());
  ASSERT_EQ(ids().size(), 2u);
  EXPECT_EQ(i(79), 1);
  EXPECT_EQ(i(404), 4);
  EXPECT_EQ(withoutIndex(d().head), withoutIndex(original));
  EXPECT_EQ(ConstInsertView(d().bytes(d().head)).attributeValue(0), "value one");
  // The copy's values come from the insert, not through the string variables: none is stored.
  EXPECT_EQ(versions(), before);
  EXPECT_EQ(str(1), "etsv 0");
}

TEST_F(EntityStatements, AtrdefCopyKeepsStringsLongerThanAStringVariable) {
  AtrdefFields f;
  f.height = 1;
  // A string variable takes 127 characters. A copy passed through the variables alone would lose
  // 73 characters of this tag and fail the byte comparison.
  f.tag = std::string(200, 't');
  f.defaultValue = "d";
  f.prompt = std::string(40, 'p');
  f.attributeFlags = 0x81;
  const EntityId original = link(makeEntity(f));
  ASSERT_NE(original, kNoEntity);
  select(original);
  run({"etsv 0", "svte create"});
  ASSERT_EQ(ids().size(), 2u);
  EXPECT_EQ(withoutIndex(d().head), withoutIndex(original));
}

TEST_F(EntityStatements, EtsvFillsTheVariablesOfALine) {
  setAttributes(4, 6, 3, 2, 5, 1, 0, 2, 10);
  run({"line 0 0 10 5"});
  select(d().head);
  run({"etsv 0"});
  EXPECT_EQ(d().current, d().head);
  EXPECT_EQ(r(1317), ConstEntityView(d().bytes(d().head)).index());
  EXPECT_EQ(i(78), 1);
  // The count is the index of the last vertex: two vertices give 1.
  EXPECT_EQ(i(79), 1);
  // Variable 400 receives the line type 5. The point style 1 set above is not reported for a line,
  // and 401, which takes a hatch's pattern, is 0.
  EXPECT_EQ((std::vector<int>{i(395), i(396), i(397), i(398), i(400), i(401)}), (std::vector<int>{4, 6, 3, 2, 5, 0}));
  EXPECT_EQ((std::vector<double>{r(788), r(789), r(790), r(791)}), (std::vector<double>{0, 0, 10, 5}));
  EXPECT_EQ(r(1318), 0);
}

TEST_F(EntityStatements, EtsvReportsAPointStyleAndAHatchPattern) {
  setAttributes(0, 0, 0, 0, 3, 12, 5, 2.5, 8);
  run({"point 1 1"});
  select(d().head);
  run({"etsv 0"});
  EXPECT_EQ(i(400), 12);  // the whole byte: a point's style
  EXPECT_EQ(r(1318), 2.5);
  run({"hatch 0 0 4 0 4 4"});
  select(d().head);
  run({"etsv 0"});
  // A hatch reports its line type here, where the point before reported its style 12. Variable
  // 1318 likewise changes meaning, from the point's 2.5 to the hatch's 8.
  EXPECT_EQ(i(400), 3);
  EXPECT_EQ(i(401), 5);
  EXPECT_EQ(r(1318), 8);
}

TEST_F(EntityStatements, EtsvStepsThroughTheSelectedInListOrderThenEnds) {
  run({"line 0 0 1 1", "line 0 0 2 2", "line 0 0 3 3"});
  const std::vector<EntityId> list = ids();  // 3, 2, 1
  select(list[0]);
  select(list[2]);
  run({"etsv 0", "A = sv 790", "etsv 0", "B = sv 790", "etsv 0", "C = sv 78", "etsv 0", "D = sv 790"});
  EXPECT_EQ(var('A'), 3);
  EXPECT_EQ(var('B'), 1);
  EXPECT_EQ(var('C'), 0);
  EXPECT_EQ(var('D'), 3);  // after the end the walk starts again at the head
  EXPECT_EQ(d().current, list[0]);
}

TEST_F(EntityStatements, EtsvWithBitZeroDeletesAsItSteps) {
  run({"line 0 0 1 1", "line 0 0 2 2", "line 0 0 3 3", "line 0 0 4 4"});
  std::vector<EntityId> list = ids();  // 4, 3, 2, 1
  select(list[1]);
  select(list[3]);
  d().selectionCount = 2;
  run({"etsv 1", "A = sv 790", "etsv 1", "B = sv 790", "etsv 1", "C = sv 78"});
  EXPECT_EQ(var('A'), 3);  // nothing current yet: nothing deleted
  EXPECT_EQ(var('B'), 1);
  EXPECT_EQ(var('C'), 0);
  EXPECT_EQ(ids(), (std::vector<EntityId>{list[0], list[2]}));
  EXPECT_EQ(d().selectionCount, 0);
  EXPECT_EQ(d().current, kNoEntity);
}

TEST_F(EntityStatements, EtsvDeletingTheHeadStartsAgainAtTheNewHead) {
  run({"line 0 0 1 1", "line 0 0 2 2"});
  selectAll();
  run({"etsv 0", "etsv 1", "A = sv 790"});
  EXPECT_EQ(ids().size(), 1u);
  EXPECT_EQ(var('A'), 1);
  EXPECT_EQ(d().current, d().head);
}

TEST_F(EntityStatements, EtsvBitOneWritesTheExtents) {
  resizeDrawingArea(s().renderer(), 200, 100);
  run({"line 2 1 10 5"});
  select(d().head);
  run({"etsv 2"});
  EXPECT_EQ((std::vector<double>{r(783), r(784), r(785), r(786)}), (std::vector<double>{2, 1, 10, 5}));
}

TEST_F(EntityStatements, EtsvSkipsErasedRecords) {
  run({"line 0 0 1 1", "line 0 0 2 2"});
  selectAll();
  // The record stays linked and selected; just the erased bit in its type is set, so etsv has to
  // test that bit itself.
  d().arena.setType(d().head, static_cast<uint8_t>(d().arena.type(d().head) | kEntityErased));
  run({"etsv 0", "A = sv 790"});
  EXPECT_EQ(var('A'), 1);
}

// ---- svte create from variables set by the program ----

TEST_F(EntityStatements, SvteCreateTakesClassAndCountFromItsArguments) {
  // svxy 0 1 leaves 0, 1, 2 and so on in the coordinates, which makes the third pair 4 and 5.
  // Class 1 with count 2 takes the pairs 0 to 2, three vertices.
  run({"svxy 0 1", "sv 395 7", "sv 396 2", "sv 400 9", "svte create 1 2"});
  ASSERT_EQ(ids().size(), 1u);
  const ConstPolylineView p(d().bytes(d().head));
  EXPECT_EQ(p.count(), 2);
  EXPECT_EQ(p.layer(), 7);
  EXPECT_EQ(p.colour(), 2);
  EXPECT_EQ(p.lineType(), 1);  // 7 and more become 1
  EXPECT_EQ(p.vertex(2).x, 4);
  EXPECT_EQ(p.vertex(2).y, 5);
  // Layer 7 came from variable 395; the current layer in 702 is not disturbed.
  EXPECT_EQ(i(702), 0);
}

TEST_F(EntityStatements, SvteCreateJoinsTheTextFromArgumentThree) {
  run({"svxy 1 0", "svte create 3 \"a b\" \"c\""});
  ASSERT_EQ(ids().size(), 1u);
  EXPECT_EQ(ConstTextView(d().bytes(d().head)).text(), "a bc");
}

TEST_F(EntityStatements, SvteCreateTakesTheCurrentTextWithoutOne) {
  run({"text 0 0 1 1 0 0 \"first\""});
  select(d().head);
  run({"etsv 0", "svte create 3"});
  ASSERT_EQ(ids().size(), 2u);
  EXPECT_EQ(ConstTextView(d().bytes(d().head)).text(), "first");
}

TEST_F(EntityStatements, SvteCreateWithoutClassNeedsACurrentEntity) {
  // A class in variable 78 is not enough without a current entity. Classes 0 and 6 create nothing
  // here, and neither does a word other than create.
  run({"svxy 0 1", "sv 78 1", "svte create", "svte create 0", "svte create 6", "svte make 1 1"});
  EXPECT_TRUE(ids().empty());
}

TEST_F(EntityStatements, SvteCreateRefusesCountsBeyondTheClassLimit) {
  // The highest counts are 255 for class 1 and 169 for class 7. The first values beyond them, and
  // a negative count, create nothing.
  run({"svte create 1 256", "svte create 1 -1", "svte create 7 170"});
  EXPECT_TRUE(ids().empty());
  run({"svte create 1 255", "svte create 7 169"});
  EXPECT_EQ(ids().size(), 2u);
}

// ---- etext and edim ----

TEST_F(EntityStatements, EtextKeepsTheRecordsIdAndPlace) {
  run({"line 0 0 1 1", "text 0 0 1 1 0 0 \"mid\"", "line 0 0 2 2"});
  const std::vector<EntityId> list = ids();
  select(list[1]);
  const std::vector<uint8_t> before = bytes(list[1]);
  // The new text is longer than the old one, so the record must grow while its id and its place
  // between the two lines stay the same.
  run({"etsv 0", "etext \"a much longer text than before\""});
  EXPECT_EQ(ids(), list);
  EXPECT_EQ(ConstTextView(d().bytes(list[1])).text(), "a much longer text than before");
  run({"etsv 0", "etext \"m\""});
  EXPECT_EQ(ids(), list);
  EXPECT_EQ(ConstTextView(d().bytes(list[1])).text(), "m");
  run({"etsv 0", "etext \"mid\""});
  // After growing and shrinking, the original text must give back the original bytes, including
  // the index and the selected bit.
  EXPECT_EQ(bytes(list[1]), before);
}

TEST_F(EntityStatements, EtextAndEdimChangeOnlyTheirOwnClass) {
  run({"text 0 0 1 1 0 0 \"t\"", "dim 0 \"d\""});
  selectAll();
  run({"etsv 0", "etext \"x\"", "etsv 0", "edim \"y\""});  // the dimension first, then the text
  const std::vector<EntityId> list = ids();
  EXPECT_EQ(ConstDimView(d().bytes(list[0])).text(), "d");
  EXPECT_EQ(ConstTextView(d().bytes(list[1])).text(), "t");
  run({"etsv 0", "edim \"y\"", "etsv 0", "etext \"z\""});
  EXPECT_EQ(ConstDimView(d().bytes(list[0])).text(), "y");
  EXPECT_EQ(ConstTextView(d().bytes(list[1])).text(), "z");
}

TEST_F(EntityStatements, EtextWithoutMemoryKeepsTheOldText) {
  run({"text 0 0 1 1 0 0 \"short\""});
  select(d().head);
  // The limit equals the size of the sole record, so there is no room for a longer one. The
  // statement must then leave the old record whole, and sv 2 reads 1.
  d().arena.setLimit(d().bytes(d().head).size());
  run({"etsv 0", "etext \"much longer than before\"", "A = sv 2"});
  EXPECT_EQ(ConstTextView(d().bytes(d().head)).text(), "short");
  EXPECT_EQ(var('A'), 1);
}

// ---- eunsel and edraw ----

TEST_F(EntityStatements, EunselDrawsTheEntityUnselected) {
  resizeDrawingArea(s().renderer(), 40, 30);
  run({"line 0 10 30 10"});
  select(d().head);
  d().selectionCount = 1;
  drawEntity(s().renderer(), d().head, false);
  const RasterCanvas& screen = s().render.screen;
  const int y = s().render.context.view.h1 - 10;
  EXPECT_EQ(screen.pixel(5, y), kSelection);
  run({"etsv 0", "eunsel"});
  EXPECT_FALSE(ConstEntityView(d().bytes(d().head)).isSelected());
  EXPECT_EQ(d().selectionCount, 0);
  EXPECT_NE(screen.pixel(5, y), kSelection);
  EXPECT_NE(screen.pixel(5, y), kGrey);
}

TEST_F(EntityStatements, EdrawDrawsOrErasesTheCurrentEntity) {
  resizeDrawingArea(s().renderer(), 40, 30);
  run({"line 0 10 30 10", "cls"});
  select(d().head);
  run({"cls"});
  EXPECT_EQ(countNot(s().render.screen, kGrey), 0);
  run({"etsv 0", "edraw"});
  EXPECT_GT(countNot(s().render.screen, kGrey), 0);
  run({"etsv 0", "edraw 1"});
  EXPECT_EQ(countNot(s().render.screen, kGrey), 0);
}

// ---- sort ----

TEST_F(EntityStatements, SortArrayRangeAscending) {
  const double values[] = {9, 5, 7, 1, 3, 8};
  for (int k = 0; k < 6; ++k) s().vars.array[static_cast<size_t>(k)] = values[k];
  // Both ends belong to the range and count from zero: 5, 7, 1, 3 become 1, 3, 5, 7, while the 9
  // before and the 8 after stay.
  run({"sort # 1 4"});
  EXPECT_EQ((std::vector<double>(s().vars.array.begin(), s().vars.array.begin() + 6)),
            (std::vector<double>{9, 1, 3, 5, 7, 8}));
  // A reversed range, one beyond the array and one starting below zero are ignored as a whole, not
  // cut to fit.
  run({"sort # 4 1", "sort # 0 1000", "sort # -1 3"});
  EXPECT_EQ(s().vars.array[0], 9);
  EXPECT_EQ(s().vars.array[1], 1);
}

TEST_F(EntityStatements, SortPointsMovesEachPointWhole) {
  run({"svxy 0 0"});
  const double xy[] = {5, 0, 3, 1, 4, 2, 1, 3};
  for (int k = 0; k < 8; ++k) s().sv.setR(Real::PointBufferFirst + k, xy[k]);
  run({"sort xy 0 2 0"});
  EXPECT_EQ((std::vector<double>{r(788), r(789), r(790), r(791), r(792), r(793), r(794)}),
            (std::vector<double>{3, 1, 4, 2, 5, 0, 1}));
  run({"sort xy 0 3 1"});
  EXPECT_EQ((std::vector<double>{r(788), r(789), r(794), r(795)}), (std::vector<double>{5, 0, 1, 3}));
  run({"sort xy 0 256 0"});
  EXPECT_EQ(r(788), 5);
}

TEST_F(EntityStatements, SortWindowOrdersTheCorners) {
  run({"A = 5", "B = 1", "C = 2", "D = 4", "sort w A B C D", "E = 1", "F = 9", "G = 3", "H = 2",
       "sort w E F G H"});
  // x and y are ordered separately. The first window swaps x 5 and 2 but keeps y 1 and 4; the
  // second keeps x 1 and 3 but swaps y 9 and 2.
  EXPECT_EQ((std::vector<double>{var('A'), var('B'), var('C'), var('D')}), (std::vector<double>{2, 1, 5, 4}));
  EXPECT_EQ((std::vector<double>{var('E'), var('F'), var('G'), var('H')}), (std::vector<double>{1, 2, 3, 9}));
}

// ---- udsl ----

TEST_F(EntityStatements, UdslSetThenGetGivesTheSevenValues) {
  run({"udsl 7 set 4 65 66 10 -0.5 1.5 2", "udsl 7 get A B C D E F G"});
  EXPECT_EQ((std::vector<double>{var('A'), var('B'), var('C'), var('D'), var('E'), var('F'), var('G')}),
            (std::vector<double>{4, 65, 66, 10, -0.5, 1.5, 2}));
  const LineStyle* st = s().render.lineStyles.find(7);
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(st->halfWidth, -0.5f);
}

TEST_F(EntityStatements, UdslSetKeepsFieldsNotGivenOrOutOfRange) {
  // 70000 and 300 are out of range, so 4 and 65 stay, while 67 is taken. One bad value does not
  // stop the later ones, and the four fields not given keep theirs.
  run({"udsl 3 set 4 65 66 10 1 2 3", "udsl 3 set 70000 300 67", "udsl 3 get A B C D E F G"});
  EXPECT_EQ((std::vector<double>{var('A'), var('B'), var('C'), var('D'), var('G')}),
            (std::vector<double>{4, 65, 67, 10, 3}));
  run({"udsl 3 set -1 -2 255", "udsl 3 get A B C"});
  EXPECT_EQ((std::vector<double>{var('A'), var('B'), var('C')}), (std::vector<double>{4, 65, 255}));
}

TEST_F(EntityStatements, UdslIgnoresRecordsOutsideTheTable) {
  // Records 0 and 256 are both outside the table. The get writes nothing either, so A keeps its 5.
  run({"A = 5", "udsl 0 set 1 40 40 1 1 1 1", "udsl 256 set 1", "udsl 0 get A"});
  EXPECT_EQ(var('A'), 5);
  for (const LineStyle& st : s().render.lineStyles.entries) EXPECT_TRUE(st.empty());
}

}  // namespace
}  // namespace vk::test
