// Records marked erased in a drawing file (tests/fixtures/vkd/): the reader drops them, so what is drawn,
// what counts for the extents and what an explosion makes match what the next save writes. The drawing is
// read, drawn and edited over plain objects; a drawing reference to such a file is the session's
// (tests/session/vkd_erased_reference_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "drawing/create.h"
#include "drawing/edit.h"
#include "drawing/entity.h"
#include "drawing/store.h"
#include "drawing/undo.h"
#include "files/vkd/vkd.h"
#include "render/entity_draw.h"
#include "render/stroke_sink.h"
#include "render/view.h"
#include "tests/drawing_check.h"
#include "tests/files/vkd_plain.h"
#include "tests/render/plain_renderer.h"

namespace vk::test {
namespace {

constexpr int kIntExplodeKind = 382;

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(VK_SOURCE_DIR) + "/tests/fixtures/vkd/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

size_t length(const Drawing& d, EntityId head) {
  size_t n = 0;
  for (EntityId e = head; e != kNoEntity; e = d.next(e)) ++n;
  return n;
}

bool holdsErased(const Drawing& d, EntityId head) {
  for (EntityId e = head; e != kNoEntity; e = d.next(e))
    if (d.isErased(e)) return true;
  return false;
}

size_t live(const Drawing& d) {
  size_t n = 0;
  for (EntityId e = d.head; e != kNoEntity; e = d.next(e)) n += d.isErased(e) ? 0 : 1;
  return n;
}

// Where two file images first differ (npos when equal), so a failure names a byte, not two images.
size_t firstDifference(const std::string& a, const std::string& b) {
  const auto m = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return m.first == a.end() && m.second == b.end() ? std::string::npos : size_t(m.first - a.begin());
}

void expectSameBox(const ExtentsBox& a, const ExtentsBox& b, const std::string& what) {
  EXPECT_EQ(a.xmin, b.xmin) << what;
  EXPECT_EQ(a.ymin, b.ymin) << what;
  EXPECT_EQ(a.xmax, b.xmax) << what;
  EXPECT_EQ(a.ymax, b.ymax) << what;
}

// A drawing read, drawn and edited as a load leaves it, with no session: the renderer's line styles, layer
// zoom ranges and extents are those the file is read into and written from; the context's display draws
// through the renderer. The files the drawing refers to are not there: their references are dropped.
struct ErasedDrawing : PlainRendering {
  UndoState undo;
  SelectionState selection;
  RendererDisplay display{renderer()};
  DrawingContext ctx{drawing, sv, undo, selection, prompts, display};
  RecordingReadHooks hooks;
  ErasedDrawing() {
    hooks.ctx = &ctx;
    hooks.referencesMissing = true;
  }

  VkdReadResult read(std::string_view image) {
    return readVkd({drawing, sv, render.lineStyles, render.layerZoom, prompts}, image, VkdReadOptions{{}, true, nullptr},
                   hooks);
  }
  // The image a save writes: the blocks ordered, the extents computed when the settings go with it.
  std::string image() {
    orderBlocks(drawing, undo);
    if (sv.on(Sw::SaveSettings) && !drawingEmpty(drawing)) computeExtents(renderer());
    return vkdImage({drawing, sv, render.lineStyles, render.layerZoom, render.extents}, {});
  }
};

// Every insert of the main list exploded, each through the renderer's explode drawing of an insert.
void explodeInserts(ErasedDrawing& x) {
  Drawing& d = x.drawing;
  for (EntityId e = d.head; e != kNoEntity; e = d.next(e))
    if ((d.arena.type(e) >> 4) == kClassInsert) d.arena.setType(e, static_cast<uint8_t>(d.arena.type(e) | kEntitySelected));
  x.sv.setIntAt(kIntExplodeKind, kExplodeInserts);
  commitPendingUndo(d, x.sv, x.undo);
  beginOperation(x.ctx);
  explodeSelection(x.ctx, [&](std::span<const uint8_t> own, int kind, const CurrentAttributes& a) {
    ASSERT_EQ(kind, kExplodeInserts);
    ExplodeCollector collector(x.drawing, a);
    StrokeSink* const sink = std::exchange(x.render.context.sink, &collector);
    drawInsert(x.renderer(), true, own, false);
    x.render.context.sink = sink;
    std::vector<ExplodedPiece> pieces = collector.take();
    storeExplodedPieces(x.ctx, pieces, [&](const ExplodedPiece& p, std::span<const uint8_t> stored) {
      if (p.kind == ExplodedPiece::Kind::Piece3D) drawPlainEntity(x.renderer(), stored, false);
      else drawExplodedMember(x.renderer(), p, stored);
    });
  });
}

TEST(VkdErased, ErasedRecordsAreDroppedOnReadingAndTheRoundTripIsExact) {
  struct Case {
    const char* file;
    int32_t status;
    size_t records;                // of the drawing, after the missing references are dropped
    size_t membersA, membersB;     // of the two definitions
  };
  // The first three came from the fuzzer (damaged after the definitions); the last is intact.
  const Case cases[] = {
      {"erased-member-1.vkd", kVkdDamaged, 1, 2, 0},  // B's only member, an insert of A, erased
      {"erased-member-2.vkd", kVkdDamaged, 1, 1, 1},  // A's line erased
      {"erased-member-3.vkd", kVkdDamaged, 1, 1, 0},
      {"erased-records.vkd", kVkdOk, 3, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string image = fixture(c.file);
    ASSERT_FALSE(image.empty());
    auto first = std::make_unique<ErasedDrawing>();
    const VkdReadResult r = first->read(image);
    EXPECT_DRAWING_SOUND(first->drawing);
    EXPECT_EQ(r.status, c.status) << r.fault;
    const Drawing& d1 = first->drawing;
    EXPECT_EQ(r.records, c.records);
    EXPECT_EQ(length(d1, d1.head), c.records);
    EXPECT_FALSE(holdsErased(d1, d1.head));
    ASSERT_EQ(d1.blocks.size(), 2u);
    EXPECT_EQ(length(d1, d1.blocks[0].head), c.membersA);
    EXPECT_EQ(length(d1, d1.blocks[1].head), c.membersB);
    for (const BlockDefinition& b : d1.blocks) EXPECT_FALSE(holdsErased(d1, b.head)) << b.name;

    // Saved, read and saved again: the same bytes.
    const std::string saved = first->image();
    auto second = std::make_unique<ErasedDrawing>();
    ASSERT_EQ(second->read(saved).status, kVkdOk);
    EXPECT_DRAWING_SOUND(second->drawing);
    EXPECT_EQ(firstDifference(second->image(), saved), std::string::npos);

    // Drawn for the extents and exploded, the drawing read from the file and the one read from what
    // was written agree.
    computeExtents(first->renderer());
    computeExtents(second->renderer());
    expectSameBox(first->render.extents, second->render.extents, "extents");
    explodeInserts(*first);
    explodeInserts(*second);
    EXPECT_EQ(firstDifference(first->image(), second->image()), std::string::npos);
  }
}

TEST(VkdErased, NothingErasedInTheFileIsDrawnOrComesBackWithUndo) {
  // Every erased record of the file lies outside this box; the live ones inside it.
  const auto inside = [](const ExtentsBox& e) {
    return e.xmin >= 0 && e.ymin >= -1 && e.xmax < 100 && e.ymax < 100;
  };
  ErasedDrawing x;
  Drawing& d = x.drawing;
  ASSERT_EQ(x.read(fixture("erased-records.vkd")).status, kVkdOk);
  EXPECT_DRAWING_SOUND(d);
  computeExtents(x.renderer());
  EXPECT_TRUE(inside(x.render.extents));
  // An erase undone brings back what it erased, not what the file held erased.
  const EntityId newest = d.head;
  d.arena.setType(newest, static_cast<uint8_t>(d.arena.type(newest) | kEntitySelected));
  d.selectionCount = 1;
  commitPendingUndo(d, x.sv, x.undo);
  eraseSelection(x.ctx);
  EXPECT_EQ(live(d), 2u);
  undoLast(x.ctx);
  EXPECT_EQ(live(d), 3u);
  EXPECT_FALSE(d.isErased(newest));
}

}  // namespace
}  // namespace vk::test
