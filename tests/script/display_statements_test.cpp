// The display statements: draw on the drawing area's canvas (pen, brush, figures, platform-font text,
// dot-matrix text, blink), cursor, layer and info.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "drawing/entity.h"
#include "drawing/store.h"
#include "tests/render/raster_art.h"
#include "tests/session_fixture.h"

namespace vk::test {
namespace {

// Runs script statement lines through the session fixture and reads the result where the statement
// left it: in pixels of the screen canvas, in its pen and brush, in the calls the recording
// toolkit kept, or in script variables and settings. Tests that compare pixels first give the
// canvas a small white size; text tests look at the toolkit's list instead, as platform-font text
// is recorded there. Pen, brush, font and mode persist from one statement to the next, so the
// order of lines inside a run matters. The dot-matrix tests add a fixed display geometry and read
// it back dot by dot.
class DisplayStatements : public SessionTest {
 protected:
  void canvas(int w, int h) { s().render.screen.resize(w, h, kWhite); }
  RasterCanvas& screen() { return s().render.screen; }
  // An empty record stands in when nothing was drawn, since back() on an empty vector is
  // undefined. The tests still assert the number of texts first, so that a missing text fails as
  // such.
  RecordingToolkit::DrawnText lastText() const {
    return toolkit_.texts.empty() ? RecordingToolkit::DrawnText{} : toolkit_.texts.back();
  }
};

// ---- pen and brush ----

TEST_F(DisplayStatements, PenTakesStyleAndModeOnlyInRange) {
  struct Case {
    const char* line;
    PlatformColour colour;
    int width;
    PenStyle style;
    RasterOp mode;
  };
  // Every case starts from a dashed pen in xor mode.
  const Case cases[] = {
      {"draw pen 255 2 9", 0x0000FF, 2, PenStyle::Dash, RasterOp::XorPen},  // style 9 ignored
      {"draw pen 65280 1 2 15", 0x00FF00, 1, PenStyle::Dot, RasterOp::NotXorPen},
      {"draw pen 0 3 5 4", 0, 3, PenStyle::Clear, RasterOp::CopyPen},
      {"draw pen 0 1 6 16", 0, 1, PenStyle::Solid, RasterOp::XorPen},  // the inside-frame style is solid
      {"draw pen 0 1 -1 0", 0, 1, PenStyle::Dash, RasterOp::Black},
      {"draw pen 0 1 0 1", 0, 1, PenStyle::Solid, RasterOp::White},
  };
  for (const Case& c : cases) {
    // Dash and XorPen are what an ignored argument leaves behind. Style -1 therefore ends as Dash
    // and mode 16 as XorPen, while colour and width are taken in every case.
    screen().setPen({0x123456, 7, PenStyle::Dash, RasterOp::XorPen});
    run({c.line});
    const Pen p = screen().pen();
    EXPECT_EQ(p.colour, c.colour) << c.line;
    EXPECT_EQ(p.width, c.width) << c.line;
    EXPECT_EQ(p.style, c.style) << c.line;
    EXPECT_EQ(p.mode, c.mode) << c.line;
  }
}

TEST_F(DisplayStatements, BrushStylesZeroToSevenAreTaken) {
  // Solid at the start makes the change to Clear by style 1 visible. Style 8 is then out of range
  // and must leave that Clear in place.
  screen().setBrush({0, BrushStyle::Solid});
  run({"draw brush 255 1"});
  EXPECT_EQ(screen().brush().colour, 0x0000FFu);
  EXPECT_EQ(screen().brush().style, BrushStyle::Clear);
  run({"draw brush 255 8"});
  EXPECT_EQ(screen().brush().style, BrushStyle::Clear);
  run({"draw brush 255 7"});  // a hatched brush fills solid
  EXPECT_EQ(screen().brush().style, BrushStyle::Solid);
}

TEST_F(DisplayStatements, ColourOrderSettingExchangesRedAndBlue) {
  // The setting comes first because it acts on the colours of the statements after it. The low and
  // high bytes change places and green stays: 65535 is 0x00FFFF and becomes 0xFFFF00, and 16711680
  // is 0xFF0000 and becomes 0x0000FF.
  run({"sv 349 1", "draw pen 255 1", "draw brush 65535", "draw fnt 16711680 10 \"Sans\" 0 0 0"});
  EXPECT_EQ(screen().pen().colour, 0xFF0000u);
  EXPECT_EQ(screen().brush().colour, 0xFFFF00u);
  EXPECT_EQ(s().render.script.fontColour, 0x0000FFu);
}

// ---- figures ----

TEST_F(DisplayStatements, RectangleIsOutlinedWithThePenAndFilledWithTheBrush) {
  canvas(10, 7);
  // The corners are given in reverse, so the box has to be put in order. Its right and bottom
  // edges are exclusive: 2 to 8 covers columns 2 to 7, and 1 to 6 covers rows 1 to 5.
  run({"draw pen 0 1 0 4", "draw brush 255 0", "draw rectangle 8 6 2 1"});
  EXPECT_EQ(art(screen(), {{kRed, 'r'}}), rows({
                                              "..........",
                                              "..######..",
                                              "..#rrrr#..",
                                              "..#rrrr#..",
                                              "..#rrrr#..",
                                              "..######..",
                                              "..........",
                                          }));
}

TEST_F(DisplayStatements, EllipseIsTheCanvasEllipseOfTheBox) {
  canvas(40, 30);
  run({"draw pen 0 2 0 4", "draw brush 255 0", "draw ellipse 3 4 35 26"});
  RasterCanvas expected(40, 30, kWhite);
  expected.setPen({0, 2, PenStyle::Solid, RasterOp::CopyPen});
  expected.setBrush({0x0000FF, BrushStyle::Solid});
  expected.ellipse(3, 4, 35, 26);
  EXPECT_TRUE(samePixels(screen(), expected));
  // The centre of the box, (3 + 35) / 2 and (4 + 26) / 2. Without this check two blank canvases
  // would also compare as equal.
  EXPECT_EQ(screen().pixel(19, 15), kRed);
  EXPECT_EQ(screen().pixel(3, 4), kWhite);
}

TEST_F(DisplayStatements, PlineJoinsThePointsAndLeavesOutTheLastPixel) {
  canvas(9, 6);
  // Two segments, (1,1) to (6,1) and (6,1) to (6,4). The corner is still set because the second
  // segment starts there, but (6,4) stays white.
  run({"draw pen 0 1 0 4", "draw pline 1 1 6 1 6 4 9"});  // a lone last number starts no segment
  EXPECT_EQ(art(screen()), rows({
                               ".........",
                               ".######..",
                               "......#..",
                               "......#..",
                               ".........",
                               ".........",
                           }));
}

TEST_F(DisplayStatements, HatchFillsThePolygonOfAtMost31Points) {
  canvas(24, 12);
  // A rectangle padded to 31 points by repeating its last corner; a 32nd point far away must not count.
  std::string line = "draw hatch 1 1 8 1 8 6";
  std::vector<PixelPoint> points = {{1, 1}, {8, 1}, {8, 6}};
  // The repeated corner adds edges of no length, so the count rises to 31 while the shape stays a
  // rectangle.
  while (points.size() < 31) {
    line += " 1 6";
    points.push_back({1, 6});
  }
  line += " 22 11";
  run({"draw pen 0 1 0 4", "draw brush 255 0", line});
  RasterCanvas expected(24, 12, kWhite);
  expected.setPen({0, 1, PenStyle::Solid, RasterOp::CopyPen});
  expected.setBrush({0x0000FF, BrushStyle::Solid});
  expected.polygon(points);
  EXPECT_TRUE(samePixels(screen(), expected)) << art(screen(), {{kRed, 'r'}});
  EXPECT_EQ(screen().pixel(4, 3), kRed);
  // If the 32nd point counted, the outline would run from (1,6) to (22,11) and back to (1,1). At x
  // 15 that spike spans about y 7.7 to 9.3, so this pixel would be red.
  EXPECT_EQ(screen().pixel(15, 8), kWhite);
}

// ---- platform-font text (the fixture's font: 7 x 12 pixels a character) ----

struct AlignCase {
  const char* name;
  // The low two bits choose the horizontal anchor and the next two the vertical one. 9 is 1 + 2 *
  // 4, centre and middle: 100 - 28 / 2 = 86 and 100 - 12 / 2 = 94. For "abc" half the width is
  // 10.5, which rounds to 10 and gives 90.
  int align;
  const char* text;
  int x, y;
};

class DrawTextAlign : public DisplayStatements, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(DrawTextAlign, AnchorsTheTextAtThePoint) {
  const AlignCase& c = GetParam();
  run({"draw text 100 100 " + std::to_string(c.align) + " \"" + c.text + "\""});
  ASSERT_EQ(toolkit_.texts.size(), 1u);
  EXPECT_EQ(lastText().x, c.x);
  EXPECT_EQ(lastText().y, c.y);
  EXPECT_EQ(lastText().text, c.text);
}

// "abcd" is 28 x 12. Vertically 0 and 1 put the bottom of the cell on the point, 2 the middle, 3 the top.
INSTANTIATE_TEST_SUITE_P(Anchors, DrawTextAlign,
                         ::testing::Values(AlignCase{"LeftBottom", 0, "abcd", 100, 88},
                                           AlignCase{"CentreBottom", 5, "abcd", 86, 88},
                                           AlignCase{"CentreMiddle", 9, "abcd", 86, 94},
                                           AlignCase{"RightMiddle", 10, "abcd", 72, 94},
                                           AlignCase{"ThreeIsLeftAndTop", 15, "abcd", 100, 100},
                                           AlignCase{"HalfPixelRoundsToEven", 1, "abc", 90, 88},
                                           AlignCase{"HigherBitsIgnored", 16 + 9, "abcd", 86, 94}),
                         [](const ::testing::TestParamInfo<AlignCase>& i) { return std::string(i.param.name); });

TEST_F(DisplayStatements, TextSizeStoresTheMeasureAndDrawsNothing) {
  // The strings are measured as one text: five characters of 7 pixels make 35.
  run({"draw text size W H \"ab\" \"cde\""});
  EXPECT_EQ(var('W'), 35);
  EXPECT_EQ(var('H'), 12);
  EXPECT_TRUE(toolkit_.texts.empty());
}

TEST_F(DisplayStatements, FontSettingsReachTheToolkit) {
  // Style 13 is 8 + 4 + 1, which gives the three flags expected below; the bit of value 2 is not
  // set.
  run({"draw fnt 255 14 \"DejaVu Serif\" 13 0 3", "draw text 10 20 15 \"x\""});
  ASSERT_EQ(toolkit_.texts.size(), 1u);
  const RecordingToolkit::DrawnText t = lastText();
  EXPECT_EQ(t.font.name, "DejaVu Serif");
  EXPECT_EQ(t.font.size, 14);
  EXPECT_EQ(t.font.style, platform::FontSpec::kBold | platform::FontSpec::kUnderline | platform::FontSpec::kStrikeOut);
  EXPECT_EQ(t.colour, 0x0000FFu);
  EXPECT_EQ(s().render.script.quality, 0);  // quality 3 is not taken
}

// With the escapement of 90 degrees the anchor offset turns: the cell's corner lies dy to the left and dx
// below the point. The rotated font serves one text; later texts use the plain font at the turned anchor.
TEST_F(DisplayStatements, EscapementTurnsTheAnchorAndRotatesOneText) {
  // The escapement counts tenths of a degree. Alignment 9 gives dx 14 and dy 6 for this text, so
  // the turned corner is at 100 - 6 = 94 and 100 + 14 = 114.
  run({"draw fnt 0 10 \"Sans\" 0 900 4", "draw text 100 100 9 \"abcd\"", "draw text 100 100 9 \"abcd\""});
  ASSERT_EQ(toolkit_.texts.size(), 2u);
  EXPECT_EQ(toolkit_.texts[0].x, 94);
  EXPECT_EQ(toolkit_.texts[0].y, 114);
  EXPECT_EQ(toolkit_.texts[0].font.escapement, 900);
  EXPECT_EQ(toolkit_.texts[0].font.quality, 4);
  EXPECT_EQ(toolkit_.texts[1].x, 94);
  EXPECT_EQ(toolkit_.texts[1].font.escapement, 0);
  EXPECT_FALSE(s().render.script.rotatedFontPending);
}

TEST_F(DisplayStatements, OpaqueTextNeedsOpaqueModeAndASolidBrush) {
  // The last brush is clear while the mode set by "draw set 0" still holds, so the third text
  // shows that the mode alone is not enough.
  run({"draw brush 65535 0", "draw text 0 0 0 \"a\"", "draw set 0", "draw text 0 0 0 \"a\"", "draw brush 65535 1",
       "draw text 0 0 0 \"a\""});
  ASSERT_EQ(toolkit_.texts.size(), 3u);
  EXPECT_FALSE(toolkit_.texts[0].opaque);  // transparent is the start
  EXPECT_TRUE(toolkit_.texts[1].opaque);
  EXPECT_EQ(toolkit_.texts[1].background, 0x00FFFFu);
  EXPECT_FALSE(toolkit_.texts[2].opaque);
}

TEST_F(DisplayStatements, TextFarOutsideStaysClear) {
  // Turned by 180 degrees, the offset of a right-aligned text is added to x, and 2147483647 + 28
  // would overflow an int. The position handed to the toolkit is held within 2^30 either way.
  run({"draw fnt 0 10 \"Sans\" 0 1800 0", "draw text 2147483647 -2147483648 10 \"abcd\""});
  ASSERT_EQ(toolkit_.texts.size(), 1u);
  EXPECT_EQ(lastText().x, 1 << 30);
  EXPECT_EQ(lastText().y, -(1 << 30));
}

// ---- dot-matrix text ----

class DotMatrix : public DisplayStatements {
 protected:
  // The same colours as the numbers in show(): 255 is lit, 8421504 is 0x808080 for unlit, and 0 is
  // the background.
  static constexpr PlatformColour kLit = 0x0000FF, kUnlit = 0x808080, kBack = 0x000000;
  // The display 0 0 60 30: dots of 3 pixels, 20 columns from x 0, seven rows from y 4.
  void show(const std::string& text, int ms = 0) {
    run({"draw matrix 0 0 60 30 255 8421504 0 " + std::to_string(ms) + " set " + text});
  }
  // The first `columns` display columns as seven rows: '#' lit, '.' unlit, '?' anything else.
  std::string dots(int columns = 6) {
    std::string out;
    for (int r = 0; r < 7; ++r) {
      for (int j = 0; j < columns; ++j) {
        // Samples the top left pixel of a dot, which is never in the gap. Background or untouched
        // canvas comes out as '?' and so fails the comparison.
        const PlatformColour p = screen().pixel(j * 3, 4 + r * 3);
        out += p == kLit ? '#' : p == kUnlit ? '.' : '?';
      }
      out += '\n';
    }
    return out;
  }
};

TEST_F(DotMatrix, BuiltInCharactersServeUntilATableIsFilled) {
  canvas(64, 32);
  show("\"I\"");
  EXPECT_EQ(dots(), rows({".###..", "..#...", "..#...", "..#...", "..#...", "..#...", ".###.."}));
}

TEST_F(DotMatrix, DotsAreSquaresWithAGapOnTheBackground) {
  canvas(64, 32);
  show("\"I\"");
  // The dot at column 2 starts at x 6 and y 4 and is lit over two pixels, which leaves x 8 as the
  // gap.
  EXPECT_EQ(screen().pixel(7, 5), kLit);    // inside the dot at column 2, row 0
  EXPECT_EQ(screen().pixel(8, 4), kBack);   // the gap after it
  EXPECT_EQ(screen().pixel(59, 29), kBack);  // the rectangle was filled first
  EXPECT_EQ(screen().pixel(60, 30), kWhite);
}

TEST_F(DotMatrix, AFilledTableReplacesTheBuiltInCharacters) {
  canvas(64, 32);
  // After the character code come six columns with one bit for a row: 127 lights all seven rows,
  // 65 is 64 + 1 and lights only the top and bottom ones. The lines for codes 31 and 256 must
  // leave no trace in the output.
  run({"draw matrix 65 127 65 127 0 0 0", "draw matrix 31 1 1 1 1 1 1", "draw matrix 256 1 1 1 1 1 1"});
  show("\"AB\"");  // B was never filled: blank
  EXPECT_EQ(dots(12), rows({"###.........", "#.#.........", "#.#.........", "#.#.........", "#.#.........",
                            "#.#.........", "###........."}));
}

TEST_F(DotMatrix, AWideTextEndsWithItsLastColumnAtTheRightEdge) {
  canvas(64, 32);
  show("\"IIII\"");  // 24 columns on a display of 20: the first four scrolled out
  // A character takes six columns, so the view starts at text column 4: two blank columns end the
  // first "I" and the second one follows.
  EXPECT_EQ(dots(), rows({"...###", "....#.", "....#.", "....#.", "....#.", "....#.", "...###"}));
}

TEST_F(DotMatrix, ScrollingEndsWhereTheStillTextStands) {
  canvas(64, 32);
  show("\"IIII\"");
  RasterCanvas still(64, 32);
  // The still picture has to be copied before canvas() starts the screen afresh for the scrolling
  // run.
  still.copyRect({0, 0, 64, 32}, screen().image(), {0, 0, 64, 32});
  canvas(64, 32);
  show("\"IIII\"", 1);
  EXPECT_TRUE(samePixels(screen(), still));
  // Equal pixels alone would also result if the delay were ignored.
  EXPECT_GT(toolkit_.processCalls, 0);
}

TEST_F(DotMatrix, AHugeDisplayCostsNoMoreThanTheCanvas) {
  canvas(64, 32);
  run({"draw matrix -2000000000 0 2000000000 30 255 8421504 0 0 set \"I\""});
  EXPECT_EQ(screen().pixel(0, 4), kUnlit);  // the middle of 32768 columns: far from the text
  canvas(64, 32);
  run({"draw matrix 0 -2000000000 60 2000000000 255 8421504 0 0 set \"I\""});  // dots wider than it
  // What is left is the white strip right of the display, columns 60 to 63 over 32 rows; inside it
  // only background shows.
  EXPECT_EQ(countNot(screen(), kBack), 4 * 32);
}

TEST_F(DotMatrix, ALowRectangleIsOnlyFilled) {
  canvas(64, 32);
  run({"draw matrix 0 0 60 29 255 8421504 0 0 set \"I\""});  // dots of 2 pixels are too small
  EXPECT_EQ(countNot(screen(), kBack), 64 * 32 - 60 * 29);
}

// ---- blink ----

TEST_F(DisplayStatements, BlinkStoresTheRecordAndRunsTheTimerAtHalfTheLastValue) {
  struct Case {
    const char* line;
    int ms;
  };
  const Case cases[] = {{"draw blink 1 2 3 4 5 101", 50}, {"draw blink 1 2 3 4 0 3", 1},
                        {"draw blink 1 2 3 4 -1 100", 0}, {"draw blink 1 2 3 4 5 1", 0}};
  for (const Case& c : cases) {
    // A value no case expects, so that a result of 0 proves the statement set the timer.
    toolkit_.timerMs[1] = -7;
    run({c.line});
    EXPECT_EQ(toolkit_.timerMs[1], c.ms) << c.line;
  }
  // The record keeps the last case as given: the 1 is stored unhalved even though the timer got 0.
  EXPECT_EQ(s().render.script.blink, (std::array<int32_t, 6>{1, 2, 3, 4, 5, 1}));
}

// ---- cursor ----

TEST_F(DisplayStatements, CursorMovesAndReadsThePointer) {
  run({"cursor set 12 34", "cursor get X Y"});
  EXPECT_EQ(var('X'), 12);
  EXPECT_EQ(var('Y'), 34);
}

TEST_F(DisplayStatements, CursorOffAndOnWithTheAfterRunSwitch) {
  run({"cursor off"});
  // Without a second word the after-run switch is on; the later lines give it explicitly, opposite
  // to the visibility.
  EXPECT_FALSE(toolkit_.drawingCursorVisible);
  EXPECT_TRUE(toolkit_.drawingCursorAfterRun);
  run({"cursor on off"});
  EXPECT_TRUE(toolkit_.drawingCursorVisible);
  EXPECT_FALSE(toolkit_.drawingCursorAfterRun);
  run({"cursor off on"});
  EXPECT_FALSE(toolkit_.drawingCursorVisible);
  EXPECT_TRUE(toolkit_.drawingCursorAfterRun);
}

// ---- layer ----

TEST_F(DisplayStatements, LayerOffAndOnChangeOnlyTheOffBit) {
  // The whole words are kept so that the comparisons also catch a change to any other bit. 300 and
  // -1 do not fit the 8-bit layer number and must not disturb the valid ones before them.
  const uint32_t layer3 = layerWord(s().sv, 3), layer5 = layerWord(s().sv, 5);
  run({"layer off 3 5 300 -1"});
  EXPECT_EQ(layerWord(s().sv, 3), layer3 | kLayerOff);
  EXPECT_EQ(layerWord(s().sv, 5), layer5 | kLayerOff);
  EXPECT_FALSE(layerWord(s().sv, 4) & kLayerOff);
  run({"layer on 5"});
  EXPECT_EQ(layerWord(s().sv, 5), layer5);
  EXPECT_EQ(layerWord(s().sv, 3), layer3 | kLayerOff);
}

// ---- info ----

TEST_F(DisplayStatements, InfoDiskGivesTheFileSystemOrMinusOne) {
  run({"info dsk 0 F T", "info dsk 3 G U", "info dsk 27 A B"});
  EXPECT_GT(var('T'), 0);
  EXPECT_GE(var('T'), var('F'));
  EXPECT_GT(var('U'), 0);
  EXPECT_EQ(var('A'), -1);
  EXPECT_EQ(var('B'), -1);
}

TEST_F(DisplayStatements, InfoMemFillsTheTenHeapFigures) {
  // 7 is neither of the accepted error values, so a statement that left this setting alone would
  // fail below.
  s().sv.setRealAt(925, 7);
  run({"info mem"});
  EXPECT_GT(s().sv.r(Real::HeapStatus), 0);
  EXPECT_GE(s().sv.r(Real::HeapStatus), s().sv.realAt(918));
  EXPECT_GT(s().sv.realAt(918), 0);
  EXPECT_EQ(s().sv.realAt(920), s().sv.realAt(921) + s().sv.realAt(922));
  // Under a sanitizer's allocator there are no allocator figures, and the error bits say so.
  const double error = s().sv.realAt(925);
  EXPECT_TRUE(error == 0 || error == 2) << error;
  // Ties the two figures together: 919 is positive exactly when no error is reported.
  EXPECT_EQ(s().sv.realAt(919) > 0, error == 0);
}

TEST_F(DisplayStatements, InfoLayerCountsTheEntitiesOfEachLayer) {
  PolylineFields line;
  line.vertices = {{0, 0}, {1, 1}};
  for (uint8_t layer : {3, 3, 7}) {
    // One set of fields serves three records, because makeEntity builds a new one from it after
    // the layer is changed.
    line.head.layer = layer;
    pushHead(s().drawing, allocateEntity(s().drawing, s().sv, makeEntity(line)));
  }
  run({"info layer"});
  EXPECT_EQ(s().sv.r(Real::LayerCounts + 3), 2);
  EXPECT_EQ(s().sv.r(Real::LayerCounts + 7), 1);
  // A layer without entities must read 0, which a plain total would not give.
  EXPECT_EQ(s().sv.r(Real::LayerCounts + 0), 0);
}

}  // namespace
}  // namespace vk::test
