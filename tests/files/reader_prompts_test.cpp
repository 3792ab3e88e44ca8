// The readers' refusals and questions reach the session's Prompter by message number, with the name or the
// line as detail; a session with no shell and no home directory is enough.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/platform/null_toolkit.h"
#include "app/platform/posix_system.h"
#include "drawing/create.h"
#include "session/import.h"
#include "files/vkd.h"
#include "session/session.h"
#include "tests/recording_hosts.h"

namespace vk::test {
namespace {

using Kind = Prompter::Kind;

// Each test gets a fresh session whose questions and errors land in a recording prompter. The
// helpers push a file image through a reader and return the prompts of that one read, while the
// drawing stays in the session between calls.
class ReaderPrompts : public ::testing::Test {
 protected:
  ReaderPrompts() { s.prompter = &prompter; }

  // Only the prompts are cleared: blocks from an earlier import and the answers set on the
  // prompter carry over into the next call.
  std::vector<Prompt> dxf(const std::string& image) {
    prompter.prompts.clear();
    importDxfImage(s, image, "T.DXF");
    return prompter.prompts;
  }
  std::vector<Prompt> vkd(const std::string& image, bool readSettings = true) {
    prompter.prompts.clear();
    readDrawingImage(s, image, "", readSettings, "");
    return prompter.prompts;
  }
  // The image of a drawing holding one polyline.
  std::string polylineImage() {
    // The drawing is emptied once its image is taken, so a test that reads the image back starts
    // without the polyline.
    const Point2 points[] = {{0, 0}, {10, 0}, {10, 10}};
    addPolyline(s, points, false, false);
    std::string image = drawingImage(s, "");
    clearDrawing(s.drawing);
    return image;
  }

  // Declaration order matters: the session is built from the toolkit and system, and being last it
  // is destroyed first, while the prompter it points to still exists.
  platform::NullToolkit toolkit;
  platform::PosixSystem system{"/nonexistent"};
  RecordingPrompter prompter;
  Session s{toolkit, system};
};

const std::string kEntities = "0\nSECTION\n2\nENTITIES\n";
const std::string kEnd = "0\nENDSEC\n0\nEOF\n";
// Carries no section of its own, so it belongs between kEntities and kEnd; several can be chained.
std::string insertOf(const std::string& block) { return "0\nINSERT\n2\n" + block + "\n10\n0\n20\n0\n"; }
const std::string kBlockB = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n10\n0\n20\n0\n0\nENDBLK\n0\nENDSEC\n";

TEST_F(ReaderPrompts, DxfRefusalsNameTheLine) {
  struct Case {
    const char* name;
    std::string image;
    std::vector<Prompt> want;
  };
  const std::vector<Case> cases = {
      {"binary", std::string("AutoCAD Binary DXF\r\n\x1a\0\0\0ENTITIES", 31), {{Kind::Error, kMsgDxfError, "1"}}},
      {"bad group code", kEntities + "0\nLINE\n1O\n5\n" + kEnd, {{Kind::Error, kMsgDxfError, "7"}}},
      {"cut after a code", kEntities + "0\nLINE\n10\n", {{Kind::Error, kMsgDxfError, "8"}}},
      {"sound", kEntities + "0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n" + kEnd, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(dxf(c.image), c.want) << c.name;
}

TEST_F(ReaderPrompts, DxfUnknownBlockIsAskedUntilAnsweredYes) {
  const std::string image = kEntities + insertOf("MISSING") + insertOf("GONE") + kEnd;
  EXPECT_EQ(dxf(image), (std::vector<Prompt>{{Kind::Question, kMsgUnknownBlock, "MISSING"},
                                             {Kind::Question, kMsgUnknownBlock, "GONE"}}));
  // With no answer set, both names were asked; a yes to the first block now also silences the
  // question for GONE.
  prompter.answers = {true};
  EXPECT_EQ(dxf(image), (std::vector<Prompt>{{Kind::Question, kMsgUnknownBlock, "MISSING"}}));
}

TEST_F(ReaderPrompts, DxfBlockDefinedAgainIsAsked) {
  // The first import leaves B defined in the session's drawing, which is what makes the same image
  // a redefinition the second time.
  EXPECT_EQ(dxf(kBlockB + kEntities + insertOf("B") + kEnd), std::vector<Prompt>{});
  EXPECT_EQ(dxf(kBlockB + kEntities + insertOf("B") + kEnd),
            (std::vector<Prompt>{{Kind::Question, kMsgDuplicateBlock, "B"}}));
}

TEST_F(ReaderPrompts, VkdDamageIsOneError) {
  const std::string image = polylineImage();
  // The whole image must read silently first, so that the error in the shortened case can only
  // come from the five bytes cut off its end.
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
  for (const Case& c : cases) {
    // Drops whatever the previous read left behind, so each case starts from an empty drawing.
    clearDrawing(s.drawing);
    EXPECT_EQ(vkd(c.image), (std::vector<Prompt>{{Kind::Error, kMsgFileDamaged, ""}})) << c.name;
  }
  clearDrawing(s.drawing);
}

}  // namespace
}  // namespace vk::test
