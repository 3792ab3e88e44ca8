// A save over a drawing with backups: at every step the drawing's name holds a whole drawing, a failed
// step leaves the backups a rotation without gaps, and a leftover temporary file does not block a save.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/shell.h"
#include "files/backups.h"
#include "session/drawing_files.h"
#include "support/files.h"
#include "tests/session/drawing_fixture.h"

namespace vk::test {
namespace {

using Files = std::vector<std::string>;  // what N, N~, N~~, N~~~ and N.~vk hold

std::string stepName(SaveStep step) {
  static constexpr const char* kNames[] = {"RemoveLeftover", "Create",     "Write",       "Sync",
                                           "DropOldest",     "ShiftSecond", "ShiftFirst", "KeepCurrent",
                                           "Replace",        "Close",       "SyncFolder"};
  return kNames[static_cast<size_t>(step)];
}

class DrawingSave : public DrawingStoreFixture {
 protected:
  // Four saves of a growing drawing: N holds v3, N~ v2, N~~ v1, N~~~ v0; then one more change, "new".
  void SetUp() override {
    for (int k = 0; k < 4; ++k) {
      change(k);
      saveDrawing(s(), "", "plan");
      ASSERT_EQ(s().sv.i(Int::IoResult), 0);
      versions_.push_back(slurp(home_ / "plan.VKD"));
    }
    change(4);
    next_ = drawingImage(s(), "");
    ASSERT_TRUE(s().sv.on(Sw::DrawingModified));
  }

  void change(int k) {
    link(makeEntity(PolylineFields{{float(k), 0, 3, 4, 1}, 0, 0, 2, {{0, 0}, {double(k), 1}}}));
    s().sv.setSw(Sw::DrawingModified, true);
  }
  // "v0".."v3", "new", "-" for nothing, "part" for anything else (an empty or a cut file).
  std::string holds(const std::string& name) {
    if (::access((home_ / name).c_str(), F_OK) != 0) return "-";
    const std::string b = slurp(home_ / name);
    if (b == next_) return "new";
    for (size_t k = 0; k < versions_.size(); ++k)
      if (b == versions_[k]) return "v" + std::to_string(k);
    return "part";
  }
  Files files() {
    return {holds("plan.VKD"), holds("plan.VKD~"), holds("plan.VKD~~"), holds("plan.VKD~~~"), holds("plan.VKD.~vk")};
  }

  std::vector<std::string> versions_;
  std::string next_;
};

// Before each step is where a kill or a power loss can stop the save: the name is never absent or cut.
TEST_F(DrawingSave, EveryStepLeavesTheNameAWholeDrawing) {
  std::vector<std::pair<std::string, Files>> seen;
  s().drawingFiles.saveFault = [&](SaveStep step) {
    seen.emplace_back(stepName(step), files());
    return kIoOk;
  };
  saveDrawing(s(), "", "plan");
  ASSERT_EQ(s().sv.i(Int::IoResult), 0);
  const std::vector<std::pair<std::string, Files>> expected = {
      {"RemoveLeftover", {"v3", "v2", "v1", "v0", "-"}},
      {"Create", {"v3", "v2", "v1", "v0", "-"}},
      {"Write", {"v3", "v2", "v1", "v0", "part"}},
      {"Sync", {"v3", "v2", "v1", "v0", "new"}},
      {"DropOldest", {"v3", "v2", "v1", "v0", "new"}},
      {"ShiftSecond", {"v3", "v2", "v1", "-", "new"}},
      {"ShiftFirst", {"v3", "v2", "-", "v1", "new"}},
      {"KeepCurrent", {"v3", "-", "v2", "v1", "new"}},
      {"Replace", {"v3", "v3", "v2", "v1", "new"}},
      {"Close", {"new", "v3", "v2", "v1", "-"}},
      {"SyncFolder", {"new", "v3", "v2", "v1", "-"}},
  };
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(files(), (Files{"new", "v3", "v2", "v1", "-"}));
  EXPECT_FALSE(s().sv.on(Sw::DrawingModified));
}

struct FailedStep {
  const char* name;
  SaveStep step;
  Files after;
  friend void PrintTo(const FailedStep& p, std::ostream* os) { *os << p.name; }
};

class DrawingSaveFailure : public DrawingSave, public ::testing::WithParamInterface<FailedStep> {};

TEST_P(DrawingSaveFailure, LeavesAWholeDrawingAndTheBackupsInOrder) {
  const FailedStep& p = GetParam();
  std::vector<SaveStep> asked;
  s().drawingFiles.saveFault = [&](SaveStep step) {
    asked.push_back(step);
    return step == p.step ? kIoDiskWrite : kIoOk;
  };
  saveDrawing(s(), "", "plan");
  ASSERT_NE(std::find(asked.begin(), asked.end(), p.step), asked.end()) << "the step was not reached";
  // Nothing more is tried after a failure, except syncing what a rename already changed.
  EXPECT_EQ(stepName(asked.back()), stepName(p.step == SaveStep::Close ? SaveStep::SyncFolder : p.step));
  EXPECT_EQ(s().sv.i(Int::IoResult), kIoDiskWrite);
  EXPECT_EQ(files(), p.after);
  EXPECT_TRUE(s().sv.on(Sw::DrawingModified));  // still modified: the next save tries again
  // ... and goes through from what the failure left.
  s().drawingFiles.saveFault = nullptr;
  saveDrawing(s(), "", "plan");
  EXPECT_EQ(s().sv.i(Int::IoResult), 0);
  EXPECT_EQ(files(), (Files{"new", p.after[0], p.after[1], p.after[2], "-"}));
}

// Up to the rename over N the old drawing keeps the name and the backups go back where they were; only
// the oldest, which this save drops, may be gone. After it the new drawing is in place, but the save is
// not known to be on the disk, so it counts as failed.
INSTANTIATE_TEST_SUITE_P(
    Steps, DrawingSaveFailure,
    ::testing::Values(FailedStep{"RemoveLeftover", SaveStep::RemoveLeftover, {"v3", "v2", "v1", "v0", "-"}},
                      FailedStep{"Create", SaveStep::Create, {"v3", "v2", "v1", "v0", "-"}},
                      FailedStep{"Write", SaveStep::Write, {"v3", "v2", "v1", "v0", "-"}},
                      FailedStep{"Sync", SaveStep::Sync, {"v3", "v2", "v1", "v0", "-"}},
                      FailedStep{"DropOldest", SaveStep::DropOldest, {"v3", "v2", "v1", "v0", "-"}},
                      FailedStep{"ShiftSecond", SaveStep::ShiftSecond, {"v3", "v2", "v1", "-", "-"}},
                      FailedStep{"ShiftFirst", SaveStep::ShiftFirst, {"v3", "v2", "v1", "-", "-"}},
                      FailedStep{"KeepCurrent", SaveStep::KeepCurrent, {"v3", "v2", "v1", "-", "-"}},
                      FailedStep{"Replace", SaveStep::Replace, {"v3", "v2", "v1", "-", "-"}},
                      FailedStep{"Close", SaveStep::Close, {"new", "v3", "v2", "v1", "-"}},
                      FailedStep{"SyncFolder", SaveStep::SyncFolder, {"new", "v3", "v2", "v1", "-"}}),
    [](const ::testing::TestParamInfo<FailedStep>& info) { return std::string(info.param.name); });

// A save that a kill cut short left N.~vk behind.
struct Leftover {
  const char* name;
  void (*make)(const TempDir& home, const std::string& temp);
  friend void PrintTo(const Leftover& p, std::ostream* os) { *os << p.name; }
};

class DrawingSaveLeftover : public DrawingSave, public ::testing::WithParamInterface<Leftover> {};

TEST_P(DrawingSaveLeftover, GoesAtTheNextSave) {
  home_.write("outside", "not a drawing");
  GetParam().make(home_, home_ / "plan.VKD.~vk");
  saveDrawing(s(), "", "plan");
  EXPECT_EQ(s().sv.i(Int::IoResult), 0);
  EXPECT_EQ(files(), (Files{"new", "v3", "v2", "v1", "-"}));
  EXPECT_EQ(slurp(home_ / "outside"), "not a drawing");  // nothing written through a link
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DrawingSaveLeftover,
    ::testing::Values(Leftover{"Partial", [](const TempDir& h, const std::string&) { h.write("plan.VKD.~vk", "Vektrina W0"); }},
                      Leftover{"ReadOnly",
                               [](const TempDir& h, const std::string& t) {
                                 h.write("plan.VKD.~vk", "Vektrina W0 Dra");
                                 setFileAttributes(t, kAttrReadOnly);
                               }},
                      Leftover{"LinkElsewhere",
                               [](const TempDir& h, const std::string& t) {
                                 ASSERT_EQ(::symlink((h / "outside").c_str(), t.c_str()), 0);
                               }}),
    [](const ::testing::TestParamInfo<Leftover>& info) { return std::string(info.param.name); });

TEST_F(DrawingSave, ATemporaryFileAnotherSaveIsWritingIsLeftAlone) {
  ByteFile other;
  ASSERT_EQ(other.createHeld(home_ / "plan.VKD.~vk"), kIoOk);
  ASSERT_EQ(other.write("their"), kIoOk);
  saveDrawing(s(), "", "plan");
  EXPECT_NE(s().sv.i(Int::IoResult), 0);
  EXPECT_EQ(files(), (Files{"v3", "v2", "v1", "v0", "part"}));
  EXPECT_EQ(slurp(home_ / "plan.VKD.~vk"), "their");
  EXPECT_TRUE(s().sv.on(Sw::DrawingModified));
}

// N~ is a second name of the old N until the new drawing takes the name: then the backup loses the
// attributes and the drawing gets its own back.
TEST_F(DrawingSave, TheBackupKeepsNoAttributesAndTheDrawingItsOwn) {
  ASSERT_EQ(setFileAttributes(home_ / "plan.VKD", kAttrReadOnly), kIoOk);
  saveDrawing(s(), "", "plan");
  ASSERT_EQ(s().sv.i(Int::IoResult), 0);
  uint32_t drawing = 0, backup = 0;
  ASSERT_EQ(getFileAttributes(home_ / "plan.VKD", drawing), kIoOk);
  ASSERT_EQ(getFileAttributes(home_ / "plan.VKD~", backup), kIoOk);
  EXPECT_EQ(drawing, uint32_t{kAttrReadOnly});
  EXPECT_EQ(backup, 0u);
  EXPECT_EQ(files(), (Files{"new", "v3", "v2", "v1", "-"}));
}

TEST_F(DrawingStoreFixture, StartUpRemovesALeftoverOfTheUnnamedDrawing) {
  home_.write("NONAME.VKD.~vk", "Vektrina W0 Drawing\r\n");
  mainWindowCreated(s());
  EXPECT_FALSE(fileExists(home_ / "NONAME.VKD.~vk"));
}

}  // namespace
}  // namespace vk::test
