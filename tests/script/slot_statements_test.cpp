// The slots' statements: pdmenu, pumenu, icon and pnl, and the pumenu function that shows the popup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/models/slots.h"
#include "formats/bmp.h"
#include "tests/slot_toolkit.h"

namespace vk::test {
namespace {

class SlotStatements : public SlotSessionTest {
 protected:
  // Menus and items are numbered from 1 as in the script, while the arrays start at 0.
  const MenuItemSlot& item(int m, int k) {
    return s().slots.menus[static_cast<size_t>(m - 1)].items[static_cast<size_t>(k - 1)];
  }
  // The arguments follow the script's order, kind before row, but the storage is indexed by row
  // first.
  PanelControlSlot& panel(int kind, int row) {
    return s().slots.panel.rows[static_cast<size_t>(row - 1)][static_cast<size_t>(kind - 1)];
  }
  // The numbers a statement returned into the named letters, as one text.
  std::string nums(const std::string& letters) {
    std::string out;
    for (char c : letters) out += (out.empty() ? "" : " ") + std::to_string(static_cast<int>(var(c)));
    return out;
  }
};

// ---- pdmenu, pumenu ----

TEST_F(SlotStatements, MenuItemsAreSetAndReadBack) {
  // After set come visible, enabled, checked and break kind, then the caption. Its parts are
  // joined with a blank, so "Open" "file" reads back as "Open file".
  run({"pdmenu 2 5 set 1 0 1 2 \"Open\" \"file\"", "pdmenu 2 5 get V E C B 1$"});
  EXPECT_EQ(nums("VECB"), "1 0 1 2");
  EXPECT_EQ(str(1), "Open file");
  // Missing or negative arguments keep what was set; a break above 2 is no break kind.
  run({"pdmenu 2 5 set -1 1 -1 3", "pdmenu 2 5 get V E C B 1$"});
  // Traced from 1 0 1 2: -1 keeps visible at 1, 1 enables the item, -1 keeps the check mark, and 3
  // is refused so the break stays 2.
  EXPECT_EQ(nums("VECB"), "1 1 1 2");
  EXPECT_EQ(str(1), "Open file");
  run({"pdmenu 2 5 set 0", "pdmenu 2 5 get V E C B 1$"});
  EXPECT_EQ(nums("VECB"), "0 1 1 2");
  EXPECT_GT(toolkit_.slotsChanges, 0);
}

TEST_F(SlotStatements, TopLevelItemIsItemZero) {
  // Item 0 stands for the menu itself, which takes only a visibility and a caption, so the text
  // follows directly after the first number.
  run({"pdmenu 12 0 set 0 \"Tools\" 2", "pdmenu 12 0 get V 1$"});
  EXPECT_EQ(var('V'), 0);
  EXPECT_EQ(str(1), "Tools 2");
  EXPECT_FALSE(s().slots.menus[11].visible);
  EXPECT_EQ(s().slots.menus[11].caption, "Tools 2");
  EXPECT_TRUE(item(12, 1).visible);  // the items are not touched
}

TEST_F(SlotStatements, OutOfRangeMenusAndItemsDoNothing) {
  // The count is compared with its own earlier value, so the check does not depend on what was
  // reported before.
  const int changes = toolkit_.slotsChanges;
  // The numbers lie just outside the valid ranges: menus 1 to 12, items 0 to 32 in a menu, items 1
  // to 32 in the popup. V is preset to 7 to show that a get out of range writes nothing.
  run({"V = 7", "pdmenu 0 1 set 0 0 1 1 \"x\"", "pdmenu 13 1 set 0 0 1 1 \"x\"", "pdmenu 1 33 set 0 0 1 1 \"x\"",
       "pdmenu 1 -1 set 0 0 1 1 \"x\"", "pdmenu 13 1 get V", "pumenu 0 0 1 1 \"x\"", "pumenu 33 0 1 1 \"x\""});
  EXPECT_EQ(var('V'), 7);
  EXPECT_EQ(toolkit_.slotsChanges, changes);
  for (const PullDownMenu& m : s().slots.menus) {
    for (const MenuItemSlot& it : m.items) EXPECT_TRUE(it.visible && it.enabled && !it.checked && it.caption.empty());
  }
  for (const MenuItemSlot& it : s().slots.popup.items) EXPECT_TRUE(it.enabled && it.caption.empty());
}

TEST_F(SlotStatements, PopupItems) {
  // Popup items have no visible argument; the numbers are enabled, checked and break kind.
  run({"pumenu 3 0 1 1 \"Zoom\" \"all\""});
  const MenuItemSlot& it = s().slots.popup.items[2];
  EXPECT_FALSE(it.enabled);
  EXPECT_TRUE(it.checked);
  EXPECT_EQ(it.breakKind, 1);
  EXPECT_EQ(it.caption, "Zoom all");
}

// ---- the pumenu function ----

TEST_F(SlotStatements, PopupReturnsTheChoiceOnceTheUserMadeIt) {
  // The hook runs on every wait, with waits already counting the current one. The choice comes
  // only on the third, so the function must keep waiting through two rounds in which nothing was
  // chosen.
  toolkit_.onWait = [&] {
    if (toolkit_.waits == 3) choosePopupItem(s(), 2);
  };
  // The pointer is set away from 50,60, so the recorded position must come from the arguments.
  toolkit_.cursor = {300, 200};
  toolkit_.drawingCursorVisible = false;
  // The arguments are the number of items to show, the alignment, and the position.
  run({"X = pumenu 4 1 50 60"});
  EXPECT_EQ(var('X'), 2);
  EXPECT_EQ(toolkit_.waits, 3);
  ASSERT_EQ(toolkit_.popups.size(), 1u);
  EXPECT_EQ(toolkit_.popups[0].x, 50);
  EXPECT_EQ(toolkit_.popups[0].y, 60);
  EXPECT_TRUE(toolkit_.drawingCursorVisible);
  const PopupMenuSlots& p = s().slots.popup;
  EXPECT_EQ(p.shownCount, 4);
  EXPECT_EQ(p.alignment, 1);
  EXPECT_FALSE(p.open);
}

TEST_F(SlotStatements, PopupWithoutPositionOpensAtThePointer) {
  // Choosing 0 means no item, but it ends the wait like any other choice.
  toolkit_.onWait = [&] { choosePopupItem(s(), 0); };
  toolkit_.cursor = {300, 200};
  s().slots.popup.chosen = 5;
  // The count 40 is cut to the 32 items there are, and with no position given the pointer's
  // 300,200 is used.
  run({"X = pumenu 40 7"});
  EXPECT_EQ(var('X'), 0);
  ASSERT_EQ(toolkit_.popups.size(), 1u);
  EXPECT_EQ(toolkit_.popups[0].x, 300);
  EXPECT_EQ(toolkit_.popups[0].y, 200);
  EXPECT_EQ(s().slots.popup.shownCount, 32);
  EXPECT_EQ(s().slots.popup.alignment, 0);  // 7 is no alignment
}

TEST_F(SlotStatements, PopupThatCannotBeShownChoosesNothingAtOnce) {
  toolkit_.popupShown = false;
  // A choice left over from an earlier popup must not be returned: 5 is cleared and X becomes 0
  // without a single wait.
  s().slots.popup.chosen = 5;
  run({"X = 9", "X = pumenu 4 0 1 1"});
  EXPECT_EQ(var('X'), 0);
  EXPECT_EQ(toolkit_.waits, 0);
  EXPECT_FALSE(s().slots.popup.open);
}

TEST_F(SlotStatements, StopRequestEndsTheWaitForThePopup) {
  // No choice is ever made here, so the stop request on the second wait is what ends the loop; the
  // popup must be closed and its choice 0.
  toolkit_.onWait = [&] {
    if (toolkit_.waits == 2) s().run.stopRequest = true;
    if (toolkit_.waits > 100) choosePopupItem(s(), 1);  // the test's own way out
  };
  run({"X = 9", "X = pumenu 4 0 1 1"});
  EXPECT_EQ(toolkit_.waits, 2);
  EXPECT_FALSE(s().slots.popup.open);
  EXPECT_EQ(s().slots.popup.chosen, 0);
}

// ---- icon ----

TEST_F(SlotStatements, IconWithAGlyphFromABmpFile) {
  // Six different colours in two rows show up swapped rows or colour bytes. A width of 3 also
  // matters, because BMP rows are padded to four bytes: 9 bytes of pixels take 12.
  const std::vector<uint32_t> pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080};
  home_.write("G.BMP", encodeBmp24(3, 2, pixels));
  // The old caption is there to show that a loaded glyph clears it.
  s().slots.icons[2].caption = "old";
  run({"icon 3 set 1 10 20 30 40 \"two%%lines\" \"G.BMP\"", "icon 3 get V L T W H 1$"});
  const IconButtonSlot& b = s().slots.icons[2];
  EXPECT_EQ(b.glyph.width, 3);
  EXPECT_EQ(b.glyph.height, 2);
  EXPECT_EQ(b.glyph.pixels, pixels);
  EXPECT_EQ(b.caption, "");
  EXPECT_EQ(nums("VLTWH"), "1 10 20 30 40");
  EXPECT_EQ(str(1), "two\r\nlines");
}

TEST_F(SlotStatements, IconWhoseGlyphCannotBeLoadedShowsTheFileName) {
  home_.write("G.BMP", encodeBmp24(1, 1, std::vector<uint32_t>{0xFFFFFF}));
  home_.write("BAD.BMP", "BM not a bitmap");
  // A good glyph is loaded first, so the first bad name is seen to remove it.
  run({"icon 3 set 1 -1 -1 -1 -1 \"hint\" \"G.BMP\""});
  ASSERT_FALSE(s().slots.icons[2].glyph.empty());
  // The names stand for a missing file, a file that is no bitmap, and a name given in two parts
  // that are joined with a blank.
  for (const char* name : {"\"NOFILE.BMP\"", "\"BAD.BMP\"", "\"my\" \"icon.bmp\""}) {
    SCOPED_TRACE(name);
    // The sixth -1 stands in the hint's place, so the hint set above must survive every failed
    // load.
    run({std::string("icon 3 set 1 -1 -1 -1 -1 -1 ") + name});
    const IconButtonSlot& b = s().slots.icons[2];
    EXPECT_TRUE(b.glyph.empty());
    EXPECT_EQ(b.hint, "hint");
    EXPECT_TRUE(b.visible);
  }
  EXPECT_EQ(s().slots.icons[2].caption, "my icon.bmp");
  run({"icon 3 set 1 -1 -1 -1 -1 -1 \"NOFILE.BMP\""});
  EXPECT_EQ(s().slots.icons[2].caption, "NOFILE.BMP");
}

TEST_F(SlotStatements, FixedToolsTakeOnlyTheirPlaceAndVisibility) {
  // Negative numbers address the fixed tools, so -5 is tools[4]. The size, hint and file after the
  // position are accepted but have no effect on the tool.
  run({"icon -5 set 0 7 8 30 40 \"h\" \"X.BMP\"", "icon -5 get V L T W H"});
  const FixedToolSlot& t = s().slots.tools[4];
  EXPECT_FALSE(t.visible);
  EXPECT_EQ(t.left, 7);
  EXPECT_EQ(t.top, 8);
  EXPECT_EQ(nums("VLT"), "0 7 8");
  run({"W = 99", "icon -80 get V L T W"});
  EXPECT_EQ(var('W'), 99);  // a fixed tool reports no size
}

TEST_F(SlotStatements, IconNumbersOutOfRangeDoNothing) {
  const int changes = toolkit_.slotsChanges;
  // Valid numbers are 1 to 168 for icons and -1 to -80 for fixed tools. Icons start hidden and
  // tools visible, so the script tries to show the former and hide the latter; a write that got
  // through would be seen.
  run({"V = 7", "icon 0 set 1", "icon 169 set 1", "icon -81 set 0", "icon 169 get V", "icon 0 get V"});
  EXPECT_EQ(var('V'), 7);
  EXPECT_EQ(toolkit_.slotsChanges, changes);
  for (const IconButtonSlot& b : s().slots.icons) EXPECT_FALSE(b.visible);
  for (const FixedToolSlot& t : s().slots.tools) EXPECT_TRUE(t.visible);
}

// ---- pnl ----

TEST_F(SlotStatements, ComboFilledFromStringVariablesAsAList) {
  // Variables above the program's own lines.
  for (int n = 101; n <= 106; ++n) s().program.set(n, "e" + std::to_string(n));
  // The 2 is the selected index and 101 105 the range of string variables. The last argument
  // serves twice, as the end of the range and as the hint. The index counts from 0, so reading the
  // control into a string gives the third entry, e103.
  run({"pnl 6 1 set 1 1 -1 -1 -1 -1 0 0 2 0 101 105", "pnl 6 1 get V E L T W H M N",
       "pnl 6 1 get V E L T W H M 120$"});
  const PanelControlSlot& c = panel(6, 1);
  EXPECT_EQ(c.entries, (std::vector<std::string>{"e101", "e102", "e103", "e104", "e105"}));
  EXPECT_EQ(c.maxLength, 0);
  EXPECT_EQ(c.selected, 2);
  EXPECT_EQ(c.hint, "105");
  EXPECT_EQ(nums("VEMN"), "1 1 0 2");
  EXPECT_EQ(str(120), "e103");
  // An index beyond the list is ignored; refilling clears the list.
  run({"pnl 6 1 set -1 -1 -1 -1 -1 -1 -1 0 9"});
  EXPECT_EQ(c.selected, 2);
  // Everything before the range is -1, so only the list is replaced; the new entries do not follow
  // the five old ones.
  run({"pnl 6 1 set -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 104 105"});
  EXPECT_EQ(c.entries, (std::vector<std::string>{"e104", "e105"}));
  // The list ends below 1000.
  run({"pnl 6 1 set -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 998 1005"});
  EXPECT_EQ(c.entries.size(), 2u);
}

TEST_F(SlotStatements, EditableComboTakesItsText) {
  // With a length of 12 the ninth argument is taken as text; in the test above the length is 0 and
  // the same place holds a list index.
  run({"pnl 6 2 set 1 1 -1 -1 -1 -1 3 12 \"typed\"", "pnl 6 2 get V E L T W H M 1$"});
  EXPECT_EQ(panel(6, 2).text, "typed");
  EXPECT_EQ(panel(6, 2).colour, 3);
  EXPECT_EQ(var('M'), 12);
  EXPECT_EQ(str(1), "typed");
}

// All kinds begin with visible, enabled and the four geometry numbers; what follows differs by
// kind. Kind 1 joins its remaining texts into one, "bevel hint", while kinds 2, 4 and 5 keep
// caption and hint apart.
TEST_F(SlotStatements, ControlsOfEachKindAreSetAndReadBack) {
  run({"pnl 1 4 set 1 1 1 2 3 4 1 \"bevel\" \"hint\"", "pnl 1 4 get V E L T W H S 1$"});
  EXPECT_EQ(nums("VELTWHS"), "1 1 1 2 3 4 1");
  EXPECT_EQ(str(1), "bevel hint");
  run({"pnl 2 4 set 1 1 -1 -1 -1 -1 5 \"caption\" \"a%%b\"", "pnl 2 4 get V E L T W H 1$ 2$"});
  EXPECT_EQ(str(1), "caption");
  EXPECT_EQ(str(2), "a%%b");  // only an icon's hint breaks its lines
  EXPECT_EQ(panel(2, 4).colour, 5);
  run({"pnl 3 4 set 1 0 -1 -1 -1 -1 -1 \"text\"", "pnl 3 4 get V E L T W H 1$"});
  EXPECT_EQ(nums("VE"), "1 0");
  EXPECT_EQ(str(1), "text");
  run({"pnl 4 4 set 1 2 -1 -1 -1 -1 \"OK\" \"press\"", "pnl 4 4 get V E L T W H 1$ 2$"});
  EXPECT_EQ(var('E'), 2);  // enabled and the default button
  EXPECT_EQ(str(1), "OK");
  EXPECT_EQ(str(2), "press");
  // Writing 1 keeps the button enabled but takes the default role away.
  run({"pnl 4 4 set -1 1", "pnl 4 4 get V E"});
  EXPECT_EQ(var('E'), 1);
  run({"pnl 5 4 set 1 1 -1 -1 -1 -1 2 \"box\" 1 \"tick\"", "pnl 5 4 get V E L T W H 1$ K 2$"});
  EXPECT_EQ(str(1), "box");
  EXPECT_EQ(var('K'), 1);
  EXPECT_EQ(str(2), "tick");
  EXPECT_GT(toolkit_.slotsChanges, 0);
}

struct DialogUnitCase {
  const char* name;
  int pixelsPerInch;
  int units;
  // The units times the resolution over 96, rounded to the nearest pixel, with any resolution
  // below 96 counted as 96.
  int pixels;
  // The stored pixels turned back into units, again rounded to nearest.
  int readBack;
};

class PanelDialogUnits : public SlotStatements, public ::testing::WithParamInterface<DialogUnitCase> {};

TEST_P(PanelDialogUnits, ScaleWithTheScreenNeverBelow96PerInch) {
  const DialogUnitCase& c = GetParam();
  // The resolution must be set before the statement runs, since the units are turned into pixels
  // when the control is set.
  toolkit_.pixelsPerInch = c.pixelsPerInch;
  const std::string u = std::to_string(c.units);
  run({"pnl 4 1 set 1 1 " + u + " " + u + " " + u + " " + u, "pnl 4 1 get V E L T W H"});
  const PanelControlSlot& b = panel(4, 1);
  EXPECT_EQ(std::vector<int>({b.left, b.top, b.width, b.height}), std::vector<int>(4, c.pixels));
  EXPECT_EQ(nums("LTWH"), std::to_string(c.readBack) + " " + std::to_string(c.readBack) + " " +
                              std::to_string(c.readBack) + " " + std::to_string(c.readBack));
}

// At 120 per inch the factor is 1.25: 3 units give 3.75, stored as 4, and 4 / 1.25 = 3.2 reads
// back as 3; 5 units give 6.25, stored as 6, and 4.8 reads back as 5. At 168 the factor is 1.75,
// so 3 units become 5.25 and 5 pixels.
INSTANTIATE_TEST_SUITE_P(Slots, PanelDialogUnits,
                         ::testing::Values(DialogUnitCase{"At96", 96, 10, 10, 10},
                                           DialogUnitCase{"Below96", 72, 10, 10, 10},
                                           DialogUnitCase{"At144", 144, 10, 15, 10},
                                           DialogUnitCase{"RoundsUp", 120, 3, 4, 3},
                                           DialogUnitCase{"RoundsDown", 120, 5, 6, 5},
                                           DialogUnitCase{"RoundsToNearest", 168, 3, 5, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SlotStatements, PanelNullHidesEveryControlClearsTheStatusAndTheFont) {
  // The controls are spread over kinds and rows, including the first row and the last, so hiding
  // only part of the grid would be noticed.
  run({"pnl 1 1 set 1", "pnl 4 16 set 1", "pnl 6 9 set 1", "pnl fnt 3 14 4"});
  const PanelFont& f = s().slots.panel.font;
  EXPECT_EQ(f.style, 3);
  EXPECT_EQ(f.height, 14);
  EXPECT_EQ(f.colour, 4);
  EXPECT_FALSE(f.isDefault);
  s().slots.panel.status = 4;
  run({"pnl null"});
  for (const auto& row : s().slots.panel.rows) {
    for (const PanelControlSlot& c : row) EXPECT_FALSE(c.visible);
  }
  EXPECT_EQ(s().slots.panel.status, 0);
  EXPECT_TRUE(s().slots.panel.font.isDefault);
  // The second form resets the font alone; the colour ends at -1, which stands for none.
  run({"pnl fnt 1 -1 300", "pnl fnt null"});
  EXPECT_TRUE(s().slots.panel.font.isDefault);
  EXPECT_EQ(s().slots.panel.font.colour, -1);
}

TEST_F(SlotStatements, PanelFontColourMustBeAPaletteEntry) {
  // 256 is one past the last palette entry. Only the colour is refused; the style from the same
  // statement is taken.
  run({"pnl fnt 1 10 256"});
  EXPECT_EQ(s().slots.panel.font.colour, -1);
  EXPECT_EQ(s().slots.panel.font.style, 1);
}

TEST_F(SlotStatements, PanelPaletteStartsAsTheDrawingPalette) {
  for (int k : {0, 1, 7, 8, 15, 255}) {
    EXPECT_EQ(s().slots.panel.palette[static_cast<size_t>(k)], static_cast<uint32_t>(SysVars::defaultPaletteColour(k))) << k;
  }
}

TEST_F(SlotStatements, OutOfRangeKindsAndRowsDoNothing) {
  const int changes = toolkit_.slotsChanges;
  // Kinds run from 1 to 6 and rows from 1 to 16; each statement is one step outside.
  run({"V = 7", "pnl 0 1 set 1", "pnl 7 1 set 1", "pnl 1 0 set 1", "pnl 1 17 set 1", "pnl 7 1 get V"});
  EXPECT_EQ(var('V'), 7);
  EXPECT_EQ(toolkit_.slotsChanges, changes);
  for (const auto& row : s().slots.panel.rows) {
    for (const PanelControlSlot& c : row) EXPECT_FALSE(c.visible);
  }
}

}  // namespace
}  // namespace vk::test
