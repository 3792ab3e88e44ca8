// The explode through the renderer: the pieces of each explode kind, their order and indices, the
// picture they leave, and undo bringing the sources back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "drawing/edit.h"
#include "drawing/undo.h"
#include "render/view.h"
#include "session/explode.h"
#include "tests/session/drawing_fixture.h"
#include "tests/render/raster_art.h"

namespace vk::test {
namespace {

using Record = std::vector<uint8_t>;

class Explode : public EditSessionTest {};

void expectNear(Point2 p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
}

TEST_F(Explode, ExplodeOfAnInsertGivesItsMembersAndUndoBringsItBack) {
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

TEST_F(Explode, ExplodeTakesOnlyTheSelectedOfTheExplodeKind) {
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

TEST_F(Explode, ExplodeKindsGivePiecesThatUndoRemoves) {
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

// ---- undo round trip ----

struct RoundTrip {
  const char* name;
  void (*apply)(Session&);
  bool redoes;
};

class ExplodeUndo : public Explode, public testing::WithParamInterface<RoundTrip> {};

TEST_P(ExplodeUndo, UndoRestoresTheDrawingAndASecondUndoRedoes) {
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
    Operations, ExplodeUndo,
    testing::Values(RoundTrip{"Explode", [](Session& s) { explodeSelection(s); }, false}),
    [](const testing::TestParamInfo<RoundTrip>& i) { return std::string(i.param.name); });

// FNV-1a over the bytes.
uint64_t digest(const std::vector<uint8_t>& bytes, uint64_t h = 1469598103934665603ull) {
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

// The renderer collects what an explosion makes and the operation stores it: the records, their order and
// the picture must be those the renderer made when it stored the pieces itself (the digests were taken
// from that). The insert holds a line, an arc and a text; a text, a point and a 3D line explode on their own.
TEST_F(Explode, ExplodedRecordsAndPictureAreThoseOfTheRendererStoringThemItself) {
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
