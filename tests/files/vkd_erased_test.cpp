// Records marked erased in a drawing file (tests/fixtures/vkd/): the reader drops them, so what is drawn,
// what counts for the extents and what an explosion makes match what the next save writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "drawing/edit.h"
#include "drawing/entity.h"
#include "drawing/undo.h"
#include "session/drawing_files.h"
#include "session/explode.h"
#include "render/view.h"
#include "tests/drawing/drawing_fixture.h"

namespace vk::test {
namespace {

constexpr int kIntExplodeKind = 382, kExplodeInserts = 20;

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

// Every insert of the main list exploded.
void explodeInserts(Session& x) {
  Drawing& d = x.drawing;
  for (EntityId e = d.head; e != kNoEntity; e = d.next(e))
    if ((d.arena.type(e) >> 4) == kClassInsert) d.arena.setType(e, static_cast<uint8_t>(d.arena.type(e) | kEntitySelected));
  x.sv.setIntAt(kIntExplodeKind, kExplodeInserts);
  explodeSelection(x);
}

class VkdErased : public DrawingStoreFixture {
 protected:
  std::unique_ptr<Session> fresh() {
    auto x = makeShellSession(toolkit_, system_);
    x->shell.home = s().shell.home;
    return x;
  }
};

TEST_F(VkdErased, ErasedRecordsAreDroppedOnReadingAndTheRoundTripIsExact) {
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
    auto first = fresh();
    const VkdReadResult r = readDrawingImage(*first, image, "", true, "FIXTURE.VKD");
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
    const std::string saved = drawingImage(*first, "");
    auto second = fresh();
    ASSERT_EQ(readDrawingImage(*second, saved, "", true, "FIXTURE.VKD").status, kVkdOk);
    EXPECT_DRAWING_SOUND(second->drawing);
    EXPECT_EQ(firstDifference(drawingImage(*second, ""), saved), std::string::npos);

    // Drawn for the extents and exploded, the drawing read from the file and the one read from what
    // was written agree.
    computeExtents(first->renderer());
    computeExtents(second->renderer());
    expectSameBox(first->render.extents, second->render.extents, "extents");
    explodeInserts(*first);
    explodeInserts(*second);
    EXPECT_EQ(firstDifference(drawingImage(*first, ""), drawingImage(*second, "")), std::string::npos);
  }
}

TEST_F(VkdErased, NothingErasedInTheFileIsDrawnOrComesBackWithUndo) {
  // Every erased record of the file lies outside this box; the live ones inside it.
  const auto inside = [](const ExtentsBox& e) {
    return e.xmin >= 0 && e.ymin >= -1 && e.xmax < 100 && e.ymax < 100;
  };
  ASSERT_EQ(readDrawingImage(s(), fixture("erased-records.vkd"), "", true, "FIXTURE.VKD").status, kVkdOk);
  EXPECT_DRAWING_SOUND(s().drawing);
  computeExtents(s().renderer());
  EXPECT_TRUE(inside(s().render.extents));
  // An erase undone brings back what it erased, not what the file held erased.
  const EntityId newest = d().head;
  select(newest);
  d().selectionCount = 1;
  eraseSelection(s());
  EXPECT_EQ(live(d()), 2u);
  undoLast(s());
  EXPECT_EQ(live(d()), 3u);
  EXPECT_FALSE(d().isErased(newest));

  // Drawn as the file of a drawing reference, it shows the same.
  home_.write("REF.VKD", fixture("erased-records.vkd"));
  auto x = fresh();
  const std::vector<uint8_t> ref =
      makeEntity(VkdrefFields{{}, 1, 1, 0, {0, 0}, std::string(s().shell.home) + "REF.VKD"});
  pushHead(x->drawing, allocateEntity(x->drawing, x->sv, ref));
  computeExtents(x->renderer());
  EXPECT_TRUE(inside(x->render.extents));
  expectSameBox(x->render.extents, s().render.extents, "referenced");
}

}  // namespace
}  // namespace vk::test
