// The drawing reader's refusals reach the session's Prompter by message number; a session with no shell
// and no home directory is enough. The DXF import's are in dxf_format_test.cpp, over plain state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/platform/null_toolkit.h"
#include "app/platform/posix_system.h"
#include "drawing/create.h"
#include "session/drawing_files.h"
#include "session/drawing_ops.h"
#include "session/session.h"
#include "tests/files/vkd_plain.h"
#include "tests/recording_hosts.h"

namespace vk::test {
namespace {

using Kind = Prompter::Kind;

class ReaderPrompts : public ::testing::Test {
 protected:
  ReaderPrompts() { s.prompter = &prompter; }

  std::vector<Prompt> vkd(const std::string& image, bool readSettings = true) {
    PlainDrawing plain;
    plain.read(image, readSettings);
    return plain.prompter.prompts;
  }
  // The image of a drawing holding one polyline.
  std::string polylineImage() {
    const Point2 points[] = {{0, 0}, {10, 0}, {10, 10}};
    addPolyline(s, points, false, false);
    std::string image = drawingImage(s, "");
    clearDrawing(s.drawing);
    return image;
  }

  platform::NullToolkit toolkit;
  platform::PosixSystem system{"/nonexistent"};
  RecordingPrompter prompter;
  Session s{toolkit, system};
};

TEST_F(ReaderPrompts, VkdDamageIsOneError) {
  const std::string image = polylineImage();
  ASSERT_EQ(vkd(image), std::vector<Prompt>{});
  struct Case {
    const char* name;
    std::string image;
  };
  const std::vector<Case> cases = {
      {"not a drawing", "not a drawing at all, just some text long enough to be read"},
      {"empty", ""},
      {"cut in the record", image.substr(0, image.size() - 5)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vkd(c.image), (std::vector<Prompt>{{Kind::Error, kMsgFileDamaged, ""}})) << c.name;
}

}  // namespace
}  // namespace vk::test
