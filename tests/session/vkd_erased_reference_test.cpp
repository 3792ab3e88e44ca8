// A drawing reference to a file holding records marked erased (tests/fixtures/vkd/): drawn in place, it
// shows what the file read as a drawing shows, nothing of what the file held erased.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "drawing/entity.h"
#include "session/drawing_files.h"
#include "render/view.h"
#include "tests/session/drawing_fixture.h"

namespace vk::test {
namespace {

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(VK_SOURCE_DIR) + "/tests/fixtures/vkd/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void expectSameBox(const ExtentsBox& a, const ExtentsBox& b, const std::string& what) {
  EXPECT_EQ(a.xmin, b.xmin) << what;
  EXPECT_EQ(a.ymin, b.ymin) << what;
  EXPECT_EQ(a.xmax, b.xmax) << what;
  EXPECT_EQ(a.ymax, b.ymax) << what;
}

class VkdErasedReference : public DrawingStoreFixture {
 protected:
  std::unique_ptr<Session> fresh() {
    auto x = makeShellSession(toolkit_, system_);
    x->shell.home = s().shell.home;
    return x;
  }
};

TEST_F(VkdErasedReference, DrawsWhatTheFileReadAsADrawingShows) {
  // Every erased record of the file lies outside this box; the live ones inside it.
  const auto inside = [](const ExtentsBox& e) {
    return e.xmin >= 0 && e.ymin >= -1 && e.xmax < 100 && e.ymax < 100;
  };
  ASSERT_EQ(readDrawingImage(s(), fixture("erased-records.vkd"), "", true, "FIXTURE.VKD").status, kVkdOk);
  EXPECT_DRAWING_SOUND(s().drawing);
  computeExtents(s().renderer());
  EXPECT_TRUE(inside(s().render.extents));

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
