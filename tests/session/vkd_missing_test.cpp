// Opening a drawing whose references name files that have gone: the directory last chosen is tried, then
// the user is asked; a file found elsewhere replaces the stored name, a file not found drops the reference.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>

#include "session/drawing_files.h"
#include "tests/session/drawing_fixture.h"

namespace vk::test {
namespace {

class DialogToolkit : public RecordingToolkit {
 public:
  struct Asked {
    std::string title, filter;
  };
  std::vector<Asked> asked;
  std::deque<std::optional<std::string>> choices;  // host paths; nothing = cancelled
  std::optional<std::string> chooseFileToOpen(std::string_view title, std::string_view filter) override {
    asked.push_back({std::string(title), std::string(filter)});
    if (choices.empty()) return std::nullopt;
    auto c = choices.front();
    choices.pop_front();
    return c;
  }
};

class VkdMissing : public BasicSessionTest<DialogToolkit> {
 protected:
  VkdMissing() { s().messages.texts[127] = "Where is "; }

  std::string home() const { return std::string(session_->shell.home); }
  void touch(const std::string& hostFile) {
    std::filesystem::create_directories(std::filesystem::path(hostFile).parent_path());
    std::ofstream(hostFile) << "x";
  }
  // MAIN.VKD holding a line and drawing references to the given script paths.
  void saveMain(const std::vector<std::string>& names) {
    Session x(toolkit_, system_);
    installShellHost(x);
    x.shell.home = s().shell.home;
    pushHead(x.drawing, allocateEntity(x.drawing, x.sv, makeEntity(PolylineFields{{}, 0, 0, 1, {{0, 0}, {1, 1}}})));
    for (const std::string& n : names) {
      pushHead(x.drawing, allocateEntity(x.drawing, x.sv, makeEntity(VkdrefFields{{}, 1, 1, 0, {0, 0}, n})));
    }
    saveDrawing(x, "", "MAIN");
    ASSERT_EQ(x.sv.i(Int::IoResult), 0);
  }
  // The file names of the references loaded, in list order.
  std::vector<std::string> loadedReferences() {
    std::vector<std::string> out;
    const Drawing& d = s().drawing;
    for (EntityId e = d.head; e != kNoEntity; e = d.next(e)) {
      if ((d.arena.type(e) >> 4) == kClassVkdref) out.emplace_back(ConstVkdrefView(d.bytes(e)).fileName());
    }
    return out;
  }
  size_t records() {
    size_t n = 0;
    for (EntityId e = s().drawing.head; e != kNoEntity; e = s().drawing.next(e)) ++n;
    return n;
  }
};

TEST_F(VkdMissing, APresentFileIsKeptWithoutAsking) {
  touch(home_.path() + "/HERE.VKD");
  saveMain({home() + "HERE.VKD"});
  loadDrawing(s(), "", "MAIN");
  EXPECT_EQ(loadedReferences(), std::vector<std::string>{home() + "HERE.VKD"});
  EXPECT_TRUE(toolkit_.asked.empty());
  EXPECT_FALSE(s().sv.drawingModified());
}

TEST_F(VkdMissing, TheUsersChoiceRenamesAndItsDirectoryServesTheNextMissingFile) {
  touch(home_.path() + "/moved/A.VKD");
  touch(home_.path() + "/moved/B.VKD");
  const std::string gone = home() + "OLD\\";
  saveMain({gone + "A.VKD", gone + "B.VKD"});  // B is read first: the list is newest first
  toolkit_.choices.push_back(home_.path() + "/moved/B.VKD");
  loadDrawing(s(), "", "MAIN");
  ASSERT_EQ(toolkit_.asked.size(), 1u);  // A is found where B was
  EXPECT_EQ(toolkit_.asked[0].title, "Where is " + gone + "B.VKD");
  EXPECT_EQ(toolkit_.asked[0].filter, "*.VKD|*.VKD");
  const std::string moved = scriptPathFromHost(home_.path() + "/moved/");
  EXPECT_EQ(loadedReferences(), (std::vector<std::string>{moved + "B.VKD", moved + "A.VKD"}));
  EXPECT_EQ(s().drawingFiles.missingFileDirectory, moved);
  // Opened into an empty drawing, but the names changed: the drawing is modified.
  EXPECT_TRUE(s().sv.drawingModified());
}

TEST_F(VkdMissing, AFileNotFoundDropsItsReferenceAndKeepsTheRest) {
  saveMain({home() + "NOWHERE.VKD"});
  loadDrawing(s(), "", "MAIN");  // no choice: cancelled, as without a window
  EXPECT_EQ(toolkit_.asked.size(), 1u);
  EXPECT_TRUE(loadedReferences().empty());
  EXPECT_EQ(records(), 1u);
  EXPECT_EQ(s().sv.i(Int::IoResult), kVkdOk);
  EXPECT_FALSE(s().sv.drawingModified());
}

}  // namespace
}  // namespace vk::test
