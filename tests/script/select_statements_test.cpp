// The sel, osnap and hcp statements: their argument forms and their outputs into variables.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "drawing/create.h"
#include "drawing/selection.h"
#include "render/view.h"
#include "session/drawing_ops.h"
#include "tests/session/drawing_fixture.h"

namespace vk::test {
namespace {

// Runs sel, osnap and hcp statements on a small drawing and reads the outcome from entity flags,
// the selection state and script variables. SelectionStatementTest sets the drawing area and
// offers short forms for making lines and layer flags; SelStatementTest adds three lines whose
// selection is spelled out as letters, and SelItems runs a table of statements over them.
// Selection and marks outlive a run, so a later run() in the same test starts from what the
// earlier one left, whereas filters are off at the start of each run.
class SelectionStatementTest : public DrawingStoreFixture {
 protected:
  SelectionStatementTest() { resizeDrawingArea(s().renderer(), 400, 300); }

  SelectionState& sel() { return s().selection; }

  EntityId polyline(std::vector<Point2> pts, bool hatch = false) { return addPolyline(s(), pts, hatch, true); }
  EntityId line(double x1, double y1, double x2, double y2) { return polyline({{x1, y1}, {x2, y2}}); }
  bool selected(EntityId id) { return view(id).isSelected(); }
  // Layer l's table word with the given flags added.
  void setLayerFlags(int layer, uint32_t flags) {
    s().sv.setI(Int::LayerFirst + layer, static_cast<int32_t>(layerWord(s().sv, layer) | flags));
  }
  void attributes(int layer, int colour, int sline = 0, int pattern = 0) {
    setAttributes(layer, colour, 1, sline, 1, 1, pattern, 2, 10);
  }
};

// ---- The sel, osnap and hcp statements ----

// Three lines, oldest first: (0,0)-(10,10) on layer 1, (20,0)-(30,10) with line style 3, (50,50)-(60,60).
class SelStatementTest : public SelectionStatementTest {
 protected:
  // Attributes apply to what is drawn after them, so each call must come before its line. The last
  // one also leaves layer 0 current, which is why "sel 8" finds b and c but not a.
  SelStatementTest() {
    attributes(1, 0);
    a_ = line(0, 0, 10, 10);
    attributes(0, 0, 3);
    b_ = line(20, 0, 30, 10);
    attributes(0, 0);
    c_ = line(50, 50, 60, 60);
  }
  // The letters come in the order a, b, c, whatever the order in which the lines were selected.
  std::string selectedNames() {
    return std::string(selected(a_) ? "a" : "") + (selected(b_) ? "b" : "") + (selected(c_) ? "c" : "");
  }
  EntityId a_, b_, c_;
};

struct SelItemsCase {
  const char* name;
  const char* statement;
  const char* expected;
};

class SelItems : public SelStatementTest, public ::testing::WithParamInterface<SelItemsCase> {};

TEST_P(SelItems, SelectTheExpectedEntities) {
  // Taken as x, y pairs the points are (-1,12) and (12,-1), two opposite corners. The diagonal
  // between them, x + y = 11, meets line a at (5.5,5.5), while line b begins at x = 20, outside
  // the window.
  s().sv.setR(Real::PickedWindow, -1);  // the picked window (-1,-1) to (12,12)
  s().sv.setRealAt(776, 12);
  s().sv.setRealAt(777, 12);
  s().sv.setRealAt(778, -1);
  // No case may report anything, not even those with a word or number that sel does not know:
  // these end the list quietly.
  ASSERT_EQ(output({GetParam().statement}), std::vector<std::string>{});
  EXPECT_EQ(selectedNames(), GetParam().expected);
  EXPECT_EQ(sel().mode, kSelectAll);  // restored after every item
  EXPECT_FALSE(sel().forced);
}

// A sign holds for the items after it: "sel 1 - 1 + 12" selects all three, removes them and adds
// the newest, c. After '^' an item such as 8 switches its filter on, so the 1 behind it selects
// only b and c. Item 0 takes a parameter: in "0 0 1" the second 0 is that parameter, and 1 then
// selects everything again.
INSTANTIATE_TEST_SUITE_P(
    Sel, SelItems,
    ::testing::Values(SelItemsCase{"All", "sel 1", "abc"}, SelItemsCase{"AddThenRemove", "sel 1 - 1", ""},
                      SelItemsCase{"RemoveThenAdd", "sel 1 - 1 + 12", "c"},
                      SelItemsCase{"Window", "sel 2", "a"}, SelItemsCase{"Pick", "sel 3", "a"},
                      SelItemsCase{"Crossing", "sel 4", "a"},
                      SelItemsCase{"Fence", "sel 5", "a"},
                      SelItemsCase{"IndexRangeOfNone", "sel 6 5 1", ""},
                      SelItemsCase{"ClassLinesWithStyle", "sel 7 1.3", "b"},
                      SelItemsCase{"CurrentLayer", "sel 8", "bc"},
                      SelItemsCase{"Newest", "sel 12", "c"},
                      SelItemsCase{"CountLimit", "sel 15 2", "bc"},
                      SelItemsCase{"CountLimitZeroDoesNothing", "sel 15 0 12", "c"},
                      SelItemsCase{"UnknownNumberEndsTheList", "sel 13 1", ""},
                      SelItemsCase{"FractionEndsTheList", "sel 1.5 1", ""},
                      SelItemsCase{"WordEndsTheList", "sel x 1", ""},
                      SelItemsCase{"SymbolMustBeOneCharacter", "sel ++ 1", ""},
                      SelItemsCase{"FilterModeSwitchesInsteadOfSelecting", "sel ^ 8 1", "bc"},
                      SelItemsCase{"ResetClearsFiltersAndSelection", "sel ^ 8 1 0 0 1", "abc"}),
    [](const ::testing::TestParamInfo<SelItemsCase>& i) { return std::string(i.param.name); });

TEST_F(SelStatementTest, WindowItemsNormaliseThePickedPoints) {
  // Picked from the far corner back: 12, 12, -1, -1 must come out as -1, -1, 12, 12 in the
  // normalised window.
  s().sv.setR(Real::PickedWindow, 12);
  s().sv.setRealAt(776, 12);
  s().sv.setRealAt(777, -1);
  s().sv.setRealAt(778, -1);
  run({"sel 2"});
  EXPECT_EQ(selectedNames(), "a");
  EXPECT_EQ(s().sv.r(Real::NormalWindow), -1);
  EXPECT_EQ(s().sv.realAt(780), -1);
  EXPECT_EQ(s().sv.realAt(781), 12);
  EXPECT_EQ(s().sv.realAt(782), 12);
}

TEST_F(SelStatementTest, ForcedSelectionLastsForTheStatement) {
  // Line a is the one on layer 1, so the lock keeps it out of a plain "sel 1"; the '!' lets it in
  // for that statement.
  setLayerFlags(1, kLayerLocked);
  run({"sel 1"});
  EXPECT_EQ(selectedNames(), "bc");
  run({"sel ! 1"});
  EXPECT_EQ(selectedNames(), "abc");
  EXPECT_FALSE(sel().forced);
}

TEST_F(SelStatementTest, ResetWithMarkMarksTheSelection) {
  // Item 12 selects c, then item 0 with parameter 1 clears the selection but leaves a mark on c.
  // Item 11 later selects what is marked.
  run({"sel 12 0 1"});
  EXPECT_EQ(selectedNames(), "");
  EXPECT_TRUE(view(c_).isMarked());
  run({"sel 11"});
  EXPECT_EQ(selectedNames(), "c");
  EXPECT_EQ(d().selectionCount, 1);
}

TEST_F(SelStatementTest, FilterModeParametersAndPersistence) {
  run({"sel ^ 7 1.3"});
  EXPECT_TRUE(sel().filterMode);
  EXPECT_TRUE(sel().filters[kFilterClass]);
  EXPECT_EQ(sel().filterSubtype, 3);
  // A run starts with the filters off; one it switches on restricts its walks and stays on after it.
  run({"sel 1"});
  EXPECT_EQ(selectedNames(), "abc");
  // The run before left all three selected, so "sel 0" has to clear them first; otherwise the
  // filter's effect, b alone, would not show.
  run({"sel 0", "sel ^ 7 1.3", "sel 1"});
  EXPECT_EQ(selectedNames(), "b");
  EXPECT_TRUE(sel().filters[kFilterClass]);
}

TEST_F(SelStatementTest, FiltersAProgramLeftOffComeBackAfterIt) {
  // Set from outside a run. Were it still in force while the program runs, "sel 1" would find only
  // b, the line with style 3.
  setSelectionFilter(sel(), kFilterClass, true);
  sel().filterSubtype = 3;
  run({"sel 1", "A = 1"});
  EXPECT_EQ(var('A'), 1);
  EXPECT_EQ(selectedNames(), "abc");  // off while the program ran
  EXPECT_TRUE(sel().filters[kFilterClass]);
}

TEST_F(SelStatementTest, FirstSelectedItem) {
  d().firstSelected = a_;  // stale
  run({"sel *"});
  EXPECT_EQ(d().firstSelected, kNoEntity);  // nothing is selected
  // The flag is set on the entity itself, past the sel statement, so "sel *" has to find b from
  // the entities' own state.
  EntityView(d().bytes(b_)).setSelected(true);
  run({"sel *"});
  EXPECT_EQ(d().firstSelected, b_);
}

TEST_F(SelStatementTest, InteractiveSelectionEndsAtOnceWithoutAWindow) {
  // Given a value so that the check below can tell that the interactive part resets it.
  d().current = a_;
  EXPECT_EQ(output({"sel ! ? 0 Pick it", "sel 12 > 1 Pick"}), std::vector<std::string>{});
  EXPECT_EQ(selectedNames(), "c");  // the items before it ran
  EXPECT_FALSE(sel().forced);
  EXPECT_FALSE(sel().pickArmed);
  EXPECT_EQ(d().current, kNoEntity);
}

TEST_F(SelStatementTest, StatusTextOfTheLastWalk) {
  run({"sel 1 - 12"});
  // The last walk removed one line, c, and 3 - 1 = 2 remain selected.
  EXPECT_EQ(toolkit_.status, "-1=2");
}

TEST_F(SelectionStatementTest, SelGetAndSetTheSelectionKeys) {
  run({"sel get a b c d e f g h i j k l m n"});
  EXPECT_EQ(var('a'), 'K');
  EXPECT_EQ(var('l'), 'P');
  EXPECT_EQ(var('m'), 0x6B);
  EXPECT_EQ(var('n'), 0x6D);
  // Fourteen values for fourteen keys. Each is judged on its own: 0, -3 and 70000 (above 65535)
  // leave their keys as they were, and the values around them are still stored.
  run({"sel set 65 0 -3 70000 66 66 66 66 66 66 66 66 66 67", "sel get A B C D E F G H I J K L M N"});
  EXPECT_EQ(var('A'), 65);
  EXPECT_EQ(var('B'), 'O');  // below 1: kept
  EXPECT_EQ(var('C'), 'J');
  EXPECT_EQ(var('D'), 'Z');  // beyond 16 bits: kept
  EXPECT_EQ(var('N'), 67);
}

TEST_F(SelectionStatementTest, OsnapGetAndSet) {
  run({"osnap get M a b c d e f g h i j k l m"});
  EXPECT_EQ(var('M'), 0);
  EXPECT_EQ(var('a'), ' ');
  EXPECT_EQ(var('b'), 'V');
  EXPECT_EQ(var('m'), 'G');
  // The mode comes first and the keys follow. A 0 in a key's place keeps that key, so the first
  // stays a blank, whereas 0 in the mode's place is a real mode, as the last step shows.
  run({"osnap set 5 0 88", "osnap get M a b"});
  EXPECT_EQ(var('M'), 5);
  EXPECT_EQ(var('a'), ' ');
  EXPECT_EQ(var('b'), 88);
  run({"osnap set 13", "osnap get M"});
  EXPECT_EQ(var('M'), 5);  // not a snap mode
  run({"osnap set 0", "osnap get M"});
  EXPECT_EQ(var('M'), 0);
}

TEST_F(SelectionStatementTest, HcpGetAndSet) {
  run({"hcp get A"});
  EXPECT_EQ(var('A'), 'W');
  // As with the other keys, 0 keeps the present one, so B still reads 'W' before 81 replaces it.
  run({"hcp set 0", "hcp get B", "hcp set 81", "hcp get C"});
  EXPECT_EQ(var('B'), 'W');
  EXPECT_EQ(var('C'), 81);
}

}  // namespace
}  // namespace vk::test
