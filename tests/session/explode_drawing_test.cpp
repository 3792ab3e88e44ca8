// Drawing through the session's renderer with the explode collector as its sink: the pieces an entity or a
// text draws become records of the drawing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/entity.h"
#include "drawing/store.h"
#include "render/entity_draw.h"
#include "render/text.h"
#include "render/view.h"
#include "session/explode.h"
#include "support/geometry.h"
#include "tests/render/raster_art.h"
#include "tests/session_fixture.h"

namespace vk {
namespace {

using Record = std::vector<uint8_t>;

constexpr PlatformColour kGrey = 0x808080;  // the initial background, palette entry 0
constexpr uint8_t kBlack = 8;                // palette entry 8

EntityHeaderFields ink(uint8_t layer = 0, uint8_t status = 0) {
  return {.status = status, .layer = layer, .colour = kBlack};
}

// Two points make a line record of one segment: count() counts segments and vertexCount()
// vertices, so vertex(count()) is the end of the line.
Record line(std::vector<Point2> pts, uint8_t tline = 1, EntityHeaderFields head = ink()) {
  return makeEntity(PolylineFields{.head = head, .tline = tline, .vertices = std::move(pts)});
}

// A point is a polyline record with a single vertex, and the tline field carries its style bits.
Record point(Point2 at, uint8_t bits, float size = 4) {
  return makeEntity(PolylineFields{.head = ink(), .size = size, .tline = bits, .vertices = {at}});
}

struct Placing {
  EntityHeaderFields head = ink();
  double xScale = 1, yScale = 1;
  Point2 insertionPoint = {};
};

class EntityExplode : public test::SessionTest {
 protected:
  EntityExplode() { resizeDrawingArea(s().renderer(), 40, 30); }

  // Drawing y grows upward and pixel rows downward, so the row is h1 minus y; fractions are cut
  // off before the lookup.
  PlatformColour at(double x, double y) {
    return s().render.screen.pixel(static_cast<int>(x), s().render.context.view.h1 - static_cast<int>(y));
  }
  // The view goes into the session variables first, and updateView follows so that the renderer
  // works with it.
  void setView(const ViewRecord& v) {
    setCurrentView(s().sv, v);
    updateView(s().renderer());
  }
  // A block of copies of the records, linked in the given order; returns its number.
  uint32_t addBlock(const std::string& name, Point2 base, const std::vector<Record>& members) {
    BlockDefinition b;
    b.name = name;
    b.base = base;
    EntityId last = kNoEntity;
    for (const Record& m : members) {
      // The record is allocated but not pushed onto the drawing's main list, so a test that walks
      // that list from its head meets just what the explode made.
      const EntityId id = allocateEntity(s().drawing, s().sv, m);
      if (last == kNoEntity) {
        // The first member becomes the head and later ones are chained behind it, so the block
        // keeps the caller's order, unlike the main list, where the newest comes first.
        b.head = id;
      } else {
        s().drawing.arena.setNext(last, id);
      }
      last = id;
    }
    s().drawing.blocks.push_back(b);
    return static_cast<uint32_t>(s().drawing.blocks.size() - 1);
  }
  Record insertOf(uint32_t block, const Placing& p) {
    InsertFields f;
    f.head = p.head;
    f.xScale = p.xScale;
    f.yScale = p.yScale;
    f.insertionPoint = p.insertionPoint;
    Record r = makeEntity(f);
    // The view writes into r itself, so the link has to be set before r is returned.
    InsertView(r).setBlockLink(block);
    return r;
  }
};

// With the view turned by -90 degrees, x stays, z becomes the drawing's y and the old y drops out:
// (20, 50, 5) lands on (20, 5). Layer, colour, index and line type must come from the 3D record,
// although the session's current attributes are what is passed in.
TEST_F(EntityExplode, Exploded3DLineBecomesA2DLineOfItsProjection) {
  setView({.scale = 1, .angle0 = -kPi / 2});
  const Record r = makeEntity(Polyline3DFields{
      .head = {.index = 7, .status = kEntitySelected, .layer = 2, .colour = 3},
      .tline = 2,
      .vertices = {{2, 50, 5}, {20, 50, 5}}});
  explodeThroughRenderer(s(), currentAttributes(s().sv), [&](Renderer& through) { draw3DPolyline(through, true, r); });
  // Checked before the head is used as an id, since an explode that made nothing leaves the list
  // empty.
  ASSERT_NE(s().drawing.head, kNoEntity);
  const ConstPolylineView p(s().drawing.bytes(s().drawing.head));
  EXPECT_EQ(p.type(), 0x10);
  EXPECT_EQ(p.layer(), 2);
  EXPECT_EQ(p.colour(), 3);
  EXPECT_EQ(p.index(), 7.0f);
  EXPECT_EQ(p.lineType(), 2);
  ASSERT_EQ(p.count(), 1);
  EXPECT_NEAR(p.vertex(1).x, 20, 1e-12);
  EXPECT_NEAR(p.vertex(1).y, 5, 1e-12);
  EXPECT_EQ(s().drawing.next(s().drawing.head), kNoEntity);
}

// Each member is scaled by 2 and moved by (10, 10), so the end (4, 0) becomes (18, 10) and (0, 4)
// becomes (10, 18). The first member has layer 2 and two status bits; its exploded copy takes
// layer 6 from the insert and has status 0.
TEST_F(EntityExplode, ExplodedInsertLeavesItsMembersInTheDrawing) {
  s().sv.setSw(Sw::DrawOnly, true);
  const uint32_t block = addBlock(
      "B", {0, 0}, {line({{0, 0}, {4, 0}}, 1, ink(2, kEntitySelected | kEntityMarked)), line({{0, 0}, {0, 4}})});
  const Record insert = insertOf(block, {.head = ink(6), .xScale = 2, .yScale = 2, .insertionPoint = {10, 10}});
  explodeThroughRenderer(s(), currentAttributes(s().sv), [&](Renderer& through) { drawInsert(through, true, insert, false); });
  std::vector<EntityId> made;
  for (EntityId e = s().drawing.head; e != kNoEntity; e = s().drawing.next(e)) made.push_back(e);
  ASSERT_EQ(made.size(), 2u);
  // The list is newest first, so made[1] comes from the block's first member and made[0] from its
  // second.
  const ConstPolylineView last(s().drawing.bytes(made[0])), first(s().drawing.bytes(made[1]));
  EXPECT_EQ(first.status(), 0);
  EXPECT_EQ(first.layer(), 6);
  EXPECT_EQ(first.vertex(1).x, 18);
  EXPECT_EQ(last.vertex(1).y, 18);
  // Collecting does not replace drawing: the end of the first line must also show on the screen.
  EXPECT_NE(at(18, 10), kGrey);
  // The block keeps its own records.
  EXPECT_EQ(ConstPolylineView(s().drawing.bytes(s().drawing.blocks[block].head)).vertex(1).x, 4);
}

// The point at size 3 has to come out as two separate records of one segment each, not as one
// polyline or as a point record.
TEST_F(EntityExplode, ExplodedPointBecomesLines) {
  explodeThroughRenderer(s(), currentAttributes(s().sv), [&](Renderer& through) { drawPoint(through, point({10, 10}, 0x08, 3)); });
  int lines = 0;
  for (EntityId e = s().drawing.head; e != kNoEntity; e = s().drawing.next(e)) {
    EXPECT_EQ(ConstPolylineView(s().drawing.bytes(e)).count(), 1);
    ++lines;
  }
  EXPECT_EQ(lines, 2);
}

// ---- texts ----------------------------------------------------------------------------------------------

constexpr int kSquare = 0, kSolid = 2;

// Grid 0..5 wide, 2..7 high (baseline 2); a space of advance 5, '!' a square filling the grid.
constexpr std::string_view kSquareFont =
    "2 7 0 5 0\n"
    "  133 2\n"
    "!128 2 5 2 5 7 0 7 0 2\n"
    "\"\n";
// A solid outline font; the triangle is left open, so only a fill closes it.
constexpr std::string_view kSolidFont =
    "0 8 0 8 2\n"
    "  136 0\n"
    "!128 0 8 0 4 8\n";

// A character line of n points: a pen-up start, then a path visiting distinct points.
std::string longGlyphFont(int n) {
  // The start counts as point 0 and the loop adds points 1 to n - 1, with point i at (i % 100, i /
  // 100). For n = 300 the last is point 299 at (99, 2).
  std::string font = "0 8 0 8 0\n  136 0\n!128 0";
  for (int i = 1; i < n; ++i) font += " " + std::to_string(i % 100) + " " + std::to_string(i / 100);
  return font + "\n";
}

// Newest first, so for a text the front element is the last piece drawn.
std::vector<EntityId> entities(const Drawing& d) {
  std::vector<EntityId> out;
  for (EntityId e = d.head; e; e = d.next(e)) out.push_back(e);
  return out;
}

class TextExplode : public test::SessionTest {
 protected:
  // The font files are named by font number and must be in the home directory before a text asks
  // for that number in TextParams.
  void SetUp() override {
    home_.write("0.VKF", kSquareFont);
    home_.write("2.VKF", kSolidFont);
    resizeDrawingArea(s().renderer(), 40, 40);
    s().render.screen.clear(test::kWhite);
    s().render.screen.setPen(Pen{test::kBlack, 1});
  }
  static TextParams params(int font, double x, double y, double h, double w) {
    TextParams p;
    p.font = font;
    p.x = x;
    p.y = y;
    p.height = h;
    p.width = w;
    return p;
  }
};

// Height and width 5 on a 5 by 5 grid give scale 1. The first square spans x 20 to 25 and the
// second 25 to 30, with the baseline, grid y 2, at y 10. The strokes carry sline 0 although the
// session's current value is 3, and that value must be back afterwards.
TEST_F(TextExplode, ExplodeLeavesOnePolylinePerStrokeWithoutLineStyle) {
  s().sv.setI(Int::CurrentSline, 3);
  explodeThroughRenderer(s(), currentAttributes(s().sv), [&](Renderer& through) {
    drawText(through, true, false, "!!", params(kSquare, 20, 10, 5, 5));
  });
  EXPECT_EQ(s().sv.i(Int::CurrentSline), 3);
  EXPECT_EQ(s().drawing.operation.suspended, 0);
  const std::vector<EntityId> made = entities(s().drawing);
  ASSERT_EQ(made.size(), 2u);
  ConstPolylineView second(s().drawing.bytes(made[0]));  // the newest is at the head
  ASSERT_EQ(second.vertexCount(), 5);
  EXPECT_EQ(second.sline(), 0);
  EXPECT_EQ(second.hatchPattern(), 0);
  const double xs[] = {25, 30, 30, 25, 25}, ys[] = {10, 10, 15, 15, 10};
  for (int i = 0; i < 5; ++i) {
    EXPECT_DOUBLE_EQ(second.vertex(i).x, xs[i]) << i;
    EXPECT_DOUBLE_EQ(second.vertex(i).y, ys[i]) << i;
  }
}

// The triangle keeps its three vertices, with no repeated closing point. The records get pattern
// 30 rather than the current 5, which must still be set after the explode.
TEST_F(TextExplode, ExplodedFilledFontBecomesSolidHatchesAtAnySize) {
  s().sv.setI(Int::CurrentHatchPattern, 5);
  explodeThroughRenderer(s(), currentAttributes(s().sv), [&](Renderer& through) {
    drawText(through, true, false, "!", params(kSolid, 10, 10, 2, 2));
  });
  EXPECT_EQ(s().sv.i(Int::CurrentHatchPattern), 5);
  const std::vector<EntityId> made = entities(s().drawing);
  ASSERT_EQ(made.size(), 1u);
  ConstPolylineView hatch(s().drawing.bytes(made[0]));
  EXPECT_EQ(hatch.vertexCount(), 3);
  EXPECT_EQ(hatch.hatchPattern(), 30);
}

// The first piece holds points 0 to 255. The second starts by repeating point 255 and goes on to
// 299, which makes 300 - 256 + 1 = 45 vertices, the last at index 44. Size 8 on a grid of 8 keeps
// the font's coordinates, so that vertex is (99, 2).
TEST_F(TextExplode, ALongStrokeIsExplodedInPiecesOf256PointsThatJoin) {
  home_.write("3.VKF", longGlyphFont(300));
  ASSERT_TRUE(loadFont(s().renderer(), 3));
  // All 300 points are in the loaded glyph, so the split seen below happens while drawing, not
  // while reading the font.
  EXPECT_EQ(s().render.fonts.fonts[3]->glyph('!').size(), 300u);
  explodeThroughRenderer(s(), currentAttributes(s().sv), [&](Renderer& through) { drawText(through, true, false, "!", params(3, 0, 0, 8, 8)); });
  const std::vector<EntityId> made = entities(s().drawing);
  ASSERT_EQ(made.size(), 2u);
  ConstPolylineView first(s().drawing.bytes(made[1])), rest(s().drawing.bytes(made[0]));
  ASSERT_EQ(first.vertexCount(), 256);
  ASSERT_EQ(rest.vertexCount(), 300 - 256 + 1);
  EXPECT_DOUBLE_EQ(rest.vertex(0).x, first.vertex(255).x);
  EXPECT_DOUBLE_EQ(rest.vertex(0).y, first.vertex(255).y);
  EXPECT_DOUBLE_EQ(rest.vertex(44).x, 99);
  EXPECT_DOUBLE_EQ(rest.vertex(44).y, 2);
}

}  // namespace
}  // namespace vk
