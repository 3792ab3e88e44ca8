// The DXF import alone, over plain state: an image in, the drawing, the system variables, the name tables
// and a recording Prompter and display out. No session, no home directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing/drawing_context.h"
#include "drawing/entity.h"
#include "drawing/selection.h"
#include "drawing/store.h"
#include "drawing/undo.h"
#include "files/dxf/dxf.h"
#include "files/vkd/vkd.h"
#include "state/program.h"
#include "state/sysvars.h"
#include "tests/recording_hosts.h"

namespace vk::test {
namespace {

using Kind = Prompter::Kind;

// Keeps the ids passed to draw in call order, so a test can compare them with the entities an
// import adds. The other calls do nothing.
struct CountingDisplay final : EntityDisplay {
  std::vector<EntityId> drawn;
  void draw(EntityId id, bool) override { drawn.push_back(id); }
  void drawRecord(std::span<const uint8_t>, bool) override {}
  void redrawAll() override {}
  void redrawView() override {}
  void hideDrawingCursor() override {}
  void progress(std::string_view) override {}
  void processEvents() override {}
  bool stopRequested() override { return false; }
};

class DxfFormat : public ::testing::Test {
 protected:
  // Resets only the recorded prompts and drawn ids. The drawing and the name tables carry over, so
  // a second import in one test adds to what the first left.
  DxfReadResult import(const std::string& image) {
    prompter.prompts.clear();
    display.drawn.clear();
    return readDxfImage(c, names, image, "T.DXF");
  }
  std::vector<Prompt> prompts(const std::string& image) {
    import(image);
    return prompter.prompts;
  }

  Drawing drawing;
  SysVars sv;
  UndoState undo;
  SelectionState selection;
  RecordingPrompter prompter;
  CountingDisplay display;
  ProgramStore names;
  // Comes last because members are constructed in declaration order and it takes the ones above.
  // The name tables are not part of it and go to readDxfImage separately.
  DrawingContext c{drawing, sv, undo, selection, prompter, display};
};

// Each fragment holds whole pairs of a code line and a value line, so fragments can be joined
// without shifting a pair. Expected line numbers rest on their lengths: kEntities has 4 lines,
// kLine 12.
const std::string kEntities = "0\nSECTION\n2\nENTITIES\n";
const std::string kEnd = "0\nENDSEC\n0\nEOF\n";
const std::string kLine = "0\nLINE\n8\nWALLS\n10\n0\n20\n0\n11\n1\n21\n1\n";
std::string insertOf(const std::string& block) { return "0\nINSERT\n2\n" + block + "\n10\n0\n20\n0\n"; }
const std::string kBlockB = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n10\n0\n20\n0\n0\nENDBLK\n0\nENDSEC\n";

// Damage stops the import with one error naming the line; what was read before it stays in the drawing.
TEST_F(DxfFormat, DamageIsTheReasonAndOneErrorNamingTheLine) {
  struct Case {
    const char* name;
    std::string image;
    long errorLine;
    bool binary;
    size_t entities;
  };
  const std::vector<Case> cases = {
      {"binary", std::string("AutoCAD Binary DXF\r\n\x1a\0\0\0ENTITIES", 31), 1, true, 0},
      {"bad group code", kEntities + "0\nLINE\n1O\n5\n" + kEnd, 7, false, 0},
      {"cut after a code", kEntities + "0\nLINE\n10\n", 8, false, 0},
      {"bad code after a sound line", kEntities + kLine + "0\nLINE\nx\n" + kEnd, 19, false, 1},
      {"empty", "", 1, false, 0},
  };
  for (const Case& k : cases) {
    clearDrawing(drawing);
    const DxfReadResult r = import(k.image);
    EXPECT_TRUE(r.opened) << k.name;
    EXPECT_EQ(r.errorLine, k.errorLine) << k.name;
    EXPECT_EQ(r.binary, k.binary) << k.name;
    EXPECT_EQ(r.entities, k.entities) << k.name;
    EXPECT_EQ(display.drawn.size(), k.entities) << k.name;
    EXPECT_EQ(prompter.prompts, (std::vector<Prompt>{{Kind::Error, kMsgDxfError, std::to_string(k.errorLine)}}))
        << k.name;
  }
}

TEST_F(DxfFormat, SoundImageAsksNothing) {
  const DxfReadResult r = import(kEntities + kLine + kEnd);
  EXPECT_EQ(r.errorLine, 0);
  EXPECT_EQ(r.entities, 1u);
  EXPECT_EQ(prompter.prompts, std::vector<Prompt>{});
  ASSERT_EQ(display.drawn.size(), 1u);
  EXPECT_EQ(display.drawn[0], drawing.head);
}

// The layer's name takes the first free layer name variable; the entity left out is in the log text.
TEST_F(DxfFormat, NamesAndLogGoToTheCaller) {
  names.setData(745, "FLOOR");
  const DxfReadResult r = import(kEntities + kLine + "0\nHELIX\n8\nFLOOR\n" + kEnd);
  EXPECT_EQ(names.text(746), "WALLS");
  ASSERT_NE(drawing.head, kNoEntity);
  EXPECT_EQ(ConstEntityView(drawing.bytes(drawing.head)).layer(), 2);
  EXPECT_EQ(r.logLines, 1u);
  EXPECT_EQ(r.log, "T.DXF\r\n18: HELIX\r\nEOF\r\n");
  EXPECT_EQ(import(kEntities + kLine + kEnd).log, "");
}

TEST_F(DxfFormat, UnknownBlockIsAskedUntilAnsweredYes) {
  const std::string image = kEntities + insertOf("MISSING") + insertOf("GONE") + kEnd;
  EXPECT_EQ(prompts(image), (std::vector<Prompt>{{Kind::Question, kMsgUnknownBlock, "MISSING"},
                                                 {Kind::Question, kMsgUnknownBlock, "GONE"}}));
  // With no answer queued each missing block brought its own question; one yes to MISSING also
  // covers GONE.
  prompter.answers = {true};
  EXPECT_EQ(prompts(image), (std::vector<Prompt>{{Kind::Question, kMsgUnknownBlock, "MISSING"}}));
}

TEST_F(DxfFormat, BlockDefinedAgainIsAsked) {
  const DxfReadResult first = import(kBlockB + kEntities + insertOf("B") + kEnd);
  EXPECT_EQ(prompter.prompts, std::vector<Prompt>{});
  EXPECT_EQ(first.blocks, 1u);
  EXPECT_EQ(first.entities, 1u);
  // The drawing still holds B from the first import, so the same image now raises the question,
  // and the block count stays at one.
  EXPECT_EQ(prompts(kBlockB + kEntities + insertOf("B") + kEnd),
            (std::vector<Prompt>{{Kind::Question, kMsgDuplicateBlock, "B"}}));
  EXPECT_EQ(drawing.blocks.size(), 1u);
}

}  // namespace
}  // namespace vk::test
