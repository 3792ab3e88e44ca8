// A saved drawing lists every block before the blocks that insert it, so that a reader links each insert
// to a definition it has already read.
#include <gtest/gtest.h>

#include <string>

#include "drawing/create.h"
#include "drawing/entity.h"
#include "files/vkd/vkd_internal.h"
#include "tests/drawing_check.h"
#include "tests/files/vkd_plain.h"

namespace vk::test {
namespace {

class VkdBlockOrder : public ::testing::Test {
 protected:
  PlainDrawing plain_;
  Drawing& d() { return plain_.drawing; }
  void addBlock(const std::string& name, Point2 base, const std::vector<uint8_t>& member) {
    plain_.addBlock(name, base, {member});
  }
  static std::vector<uint8_t> insertOf(uint32_t block) {
    InsertFields f;
    f.xScale = f.yScale = 1;
    std::vector<uint8_t> r = makeEntity(f);
    InsertView(std::span<uint8_t>(r)).setBlockLink(block);
    return r;
  }
  // Where the definition header of the named block starts in the image (npos when absent).
  static size_t headerAt(const std::string& image, const std::string& name, Point2 base) {
    std::string h;
    vkd::putI16(h, -(17 + static_cast<int>(name.size())));
    vkd::put(h, base.x);
    vkd::put(h, base.y);
    h += static_cast<char>(name.size());
    h += name;
    return image.find(h);
  }
};

TEST_F(VkdBlockOrder, AnInsertedBlockIsWrittenBeforeItsUsers) {
  // List order: A (inserting B), then B, then C (inserting A): the file needs B, A, C.
  addBlock("A", {1, 1}, insertOf(1));
  addBlock("B", {2, 2}, makeEntity(PolylineFields{{}, 0, 0, 1, {{0, 0}, {1, 1}}}));
  addBlock("C", {3, 3}, insertOf(0));
  const std::string image = plain_.savedImage();
  const size_t a = headerAt(image, "A", {1, 1}), b = headerAt(image, "B", {2, 2}), c = headerAt(image, "C", {3, 3});
  ASSERT_NE(a, std::string::npos);
  ASSERT_NE(b, std::string::npos);
  ASSERT_NE(c, std::string::npos);
  EXPECT_LT(b, a);
  EXPECT_LT(a, c);

  // Read back, each insert still names the block it inserted.
  clearDrawing(d());
  ASSERT_EQ(plain_.read(image).status, kVkdOk);
  EXPECT_DRAWING_SOUND(d());
  ASSERT_EQ(d().blocks.size(), 3u);
  const auto linkedName = [&](const std::string& user) {
    for (const BlockDefinition& def : d().blocks) {
      if (def.name != user) continue;
      const uint32_t link = ConstInsertView(d().bytes(def.head)).blockLink();
      return link < d().blocks.size() ? d().blocks[link].name : std::string("?");
    }
    return std::string("none");
  };
  EXPECT_EQ(linkedName("A"), "B");
  EXPECT_EQ(linkedName("C"), "A");
}

}  // namespace
}  // namespace vk::test
