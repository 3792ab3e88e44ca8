// Saving and loading drawing files as the user does: names against the home directory, the temporary
// file and the backups, system variable 77, and the settings of a read making the file the current drawing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "drawing/blocks.h"
#include "drawing/undo.h"
#include "session/drawing_files.h"
#include "files/vkd/vkd_internal.h"
#include "support/files.h"
#include "tests/session/drawing_fixture.h"
#include "tests/files/vkd_samples.h"

namespace vk::test {
namespace {

using Record = std::vector<uint8_t>;

// The records of a list, head first.
std::vector<Record> records(const Drawing& dr, EntityId head) {
  std::vector<Record> out;
  for (EntityId e = head; e != kNoEntity; e = dr.next(e)) out.emplace_back(dr.bytes(e).begin(), dr.bytes(e).end());
  return out;
}

// Where two file images first differ (npos when equal), so a failure names a byte, not two images.
size_t firstDifference(const std::string& a, const std::string& b) {
  const auto m = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return m.first == a.end() && m.second == b.end() ? std::string::npos : size_t(m.first - a.begin());
}

class VkdSessionTest : public DrawingStoreFixture {
 protected:
  VkdSessionTest() { setMessages(s()); }

  static void setMessages(Session& x) {
    x.messages.texts[kMsgFileDamaged] = "Damaged drawing";
    x.messages.texts[kMsgUnknownBlock] = "No block ";
    x.messages.texts[kMsgDuplicateBlock] = "Duplicate block ";
  }
  // A second session over the same home, the toolkit and the system.
  std::unique_ptr<Session> fresh() {
    auto x = makeShellSession(toolkit_, system_);
    x->shell.home = s().shell.home;
    setMessages(*x);
    return x;
  }

  // A definition of the records, in block order.
  int addBlock(Session& x, const std::string& name, Point2 base, const std::vector<Record>& records) {
    x.drawing.blocks.push_back({name, base, kNoEntity, false});
    EntityId tail = kNoEntity;
    for (const Record& r : records) {
      const EntityId id = allocateEntity(x.drawing, x.sv, r);
      if (tail == kNoEntity) x.drawing.blocks.back().head = id;
      else x.drawing.arena.setNext(tail, id);
      tail = id;
    }
    return static_cast<int>(x.drawing.blocks.size()) - 1;
  }
  // A file in the home directory, as the script path a reference stores: opening a drawing drops the
  // references whose files cannot be found.
  std::string existing(const std::string& file) {
    home_.write(file, "x");
    return s().shell.home + file;
  }
  static Record insertOf(int block, Point2 at, std::vector<InsertAttribute> attrs = {}) {
    return vkd_samples::insertOf(block, at, std::move(attrs));
  }
  static Record line(float index, Point2 a, Point2 b) { return vkd_samples::line(index, a, b); }

  void buildEveryClass() {
    vkd_samples::buildEveryClass(
        [&](const std::string& name, Point2 base, const std::vector<Record>& records) {
          return addBlock(s(), name, base, records);
        },
        [&](const Record& r) { return link(r); }, [&](const std::string& file) { return existing(file); });
  }
  void setSettings(Session& x) { vkd_samples::setSettings(x.sv, x.render.lineStyles, x.render.layerZoom); }

  std::string fileBytes(const std::string& name) {
    std::ifstream in(home_ / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::vector<std::string> boxes() { return toolkit_.lines(); }
};

void expectSameDrawing(const Session& a, const Session& b) {
  EXPECT_EQ(records(a.drawing, a.drawing.head), records(b.drawing, b.drawing.head));
  ASSERT_EQ(a.drawing.blocks.size(), b.drawing.blocks.size());
  for (size_t i = 0; i < a.drawing.blocks.size(); ++i) {
    EXPECT_EQ(a.drawing.blocks[i].name, b.drawing.blocks[i].name);
    EXPECT_EQ(a.drawing.blocks[i].base.x, b.drawing.blocks[i].base.x);
    EXPECT_EQ(a.drawing.blocks[i].base.y, b.drawing.blocks[i].base.y);
    EXPECT_EQ(records(a.drawing, a.drawing.blocks[i].head), records(b.drawing, b.drawing.blocks[i].head));
  }
}

TEST_F(VkdSessionTest, SaveAndLoadThroughFiles) {
  buildEveryClass();
  setSettings(s());
  saveDrawing(s(), "", "plan");
  EXPECT_EQ(s().sv.i(Int::IoResult), 0);
  EXPECT_EQ(s().drawing.fileName, s().shell.home + "plan.VKD");
  EXPECT_FALSE(s().sv.on(Sw::DrawingModified));
  const std::string first = fileBytes("plan.VKD");
  ASSERT_FALSE(first.empty());
  auto other = fresh();
  const VkdReadResult r = loadDrawing(*other, "", "PLAN.VKD");
  ASSERT_EQ(r.status, kVkdOk) << r.fault;
  EXPECT_EQ(other->sv.i(Int::IoResult), 0);
  EXPECT_FALSE(other->sv.on(Sw::DrawingModified));  // opened into an empty drawing
  EXPECT_EQ(other->drawing.operation.kind, kOpLoad);
  saveDrawing(*other, "", "again");
  EXPECT_EQ(firstDifference(fileBytes("again.VKD"), first), std::string::npos);
  EXPECT_EQ(fileBytes("plan.VKD"), first);
}

// Files larger than the pieces the writer hands out and the reader takes in, with records across every
// piece boundary.
class VkdLargeFileSessionTest : public VkdSessionTest {
 protected:
  void linkLines(int n) {
    for (int i = 0; i < n; ++i) {
      const double x = i % 977, y = i / 977;
      link(line(static_cast<float>(i), {x, y}, {x + 0.5 * (i % 7), y - 0.25 * (i % 5)}));
    }
  }
};

TEST_F(VkdLargeFileSessionTest, SavedFileIsTheImageAndLoadsBackWhole) {
  linkLines(30000);  // about 1.5 MB
  setSettings(s());
  s().sv.setI(Int::IndexSettings, 0x400);  // the indices are saved
  const std::string image = drawingImage(s(), "");
  ASSERT_GT(image.size(), size_t{1} << 20);
  saveDrawing(s(), "", "big");
  ASSERT_EQ(s().sv.i(Int::IoResult), 0);
  EXPECT_EQ(firstDifference(fileBytes("big.VKD"), image), std::string::npos);
  auto other = fresh();
  other->sv.setI(Int::IndexSettings, 0xC00);  // kept and saved again
  const VkdReadResult r = loadDrawing(*other, "", "big");
  ASSERT_EQ(r.status, kVkdOk) << r.fault;
  EXPECT_EQ(r.records, 30000u);
  EXPECT_TRUE(r.settingsRead);
  expectSameDrawing(s(), *other);
  EXPECT_EQ(firstDifference(drawingImage(*other, ""), image), std::string::npos);
}

TEST_F(VkdLargeFileSessionTest, TruncatedFileReadsLikeTheTruncatedImage) {
  linkLines(8000);  // about 400 KB, several buffers of the reader
  s().sv.setI(Int::IndexSettings, 0x400);
  const std::string image = drawingImage(s(), "");
  const size_t piece = size_t{64} << 10;
  ASSERT_GT(image.size(), piece + 100);
  for (size_t cut : {size_t{21}, size_t{22}, size_t{5000}, piece - 1, piece, piece + 1, piece + 23, piece + 24,
                     image.size() - 49, image.size() - 1}) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    home_.write("CUT.VKD", image.substr(0, cut));
    auto fromFile = fresh();
    auto fromImage = fresh();
    const VkdReadResult a = loadDrawing(*fromFile, "", "CUT");
    const VkdReadResult b = readDrawingImage(*fromImage, image.substr(0, cut), "", true, "");
    EXPECT_DRAWING_SOUND(fromImage->drawing);
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.fault, b.fault);
    EXPECT_EQ(a.records, b.records);
    EXPECT_EQ(fromFile->sv.i(Int::IoResult), b.status);
    EXPECT_EQ(records(fromFile->drawing, fromFile->drawing.head), records(fromImage->drawing, fromImage->drawing.head));
  }
}

TEST_F(VkdSessionTest, WhatIsNoRegularFileIsUnreadable) {
  ASSERT_EQ(::mkfifo((home_ / "PIPE.VKD").c_str(), 0600), 0);
  home_.mkdir("DIR.VKD");
  for (const char* name : {"PIPE", "DIR", "ABSENT"}) {
    SCOPED_TRACE(name);
    auto other = fresh();
    EXPECT_EQ(loadDrawing(*other, "", name).status, kVkdUnreadable);
    EXPECT_EQ(other->sv.i(Int::IoResult), kVkdUnreadable);
    EXPECT_EQ(other->drawing.head, kNoEntity);
  }
  EXPECT_EQ(boxes(), std::vector<std::string>{});
}

TEST_F(VkdSessionTest, AFailedSaveLeavesTheFileAsItWas) {
  link(line(1, {0, 0}, {1, 1}));
  home_.write("KEEP.VKD", "previous work");
  std::filesystem::create_directory(home_ / "KEEP.VKD.~vk");  // the temporary file cannot be made
  saveDrawing(s(), "", "KEEP");
  EXPECT_NE(s().sv.i(Int::IoResult), 0);
  EXPECT_EQ(fileBytes("KEEP.VKD"), "previous work");
  EXPECT_EQ(s().drawing.fileName, "NONAME.VKD");
  link(line(2, {0, 0}, {1, 1}));
  saveDrawing(s(), "", "");  // no name: nothing
  saveDrawing(s(), "NOSUCH", "KEEP2");
  EXPECT_FALSE(fileExists(home_ / "KEEP2.VKD"));
}

TEST_F(VkdSessionTest, BackupsKeepTheFourNewestVersions) {
  std::vector<std::string> versions;
  for (int k = 0; k < 5; ++k) {
    link(line(float(k), {0, 0}, {double(k), 1}));
    saveDrawing(s(), "", "ROT");
    ASSERT_EQ(s().sv.i(Int::IoResult), 0);
    versions.push_back(fileBytes("ROT.VKD"));
  }
  EXPECT_EQ(fileBytes("ROT.VKD~"), versions[3]);
  EXPECT_EQ(fileBytes("ROT.VKD~~"), versions[2]);
  EXPECT_EQ(fileBytes("ROT.VKD~~~"), versions[1]);
  EXPECT_FALSE(fileExists(home_ / "ROT.VKD.~vk"));
  // An oldest backup that cannot be deleted stops the save before anything changes.
  std::filesystem::remove(home_ / "ROT.VKD~~~");
  std::filesystem::create_directories(home_ / "ROT.VKD~~~/inside");
  link(line(9, {0, 0}, {9, 1}));
  saveDrawing(s(), "", "ROT");
  EXPECT_NE(s().sv.i(Int::IoResult), 0);
  EXPECT_EQ(fileBytes("ROT.VKD"), versions[4]);
  EXPECT_EQ(fileBytes("ROT.VKD~"), versions[3]);
  EXPECT_FALSE(fileExists(home_ / "ROT.VKD.~vk"));
}

TEST_F(VkdSessionTest, ReadingTheSettingsMakesTheFileTheCurrentDrawing) {
  buildEveryClass();
  setSettings(s());
  const std::string image = drawingImage(s(), "");
  auto other = fresh();
  ASSERT_EQ(readDrawingImage(*other, image, "", true, "C:\\X.VKD").status, kVkdOk);
  EXPECT_EQ(other->drawing.fileName, "C:\\X.VKD");
  EXPECT_FALSE(other->sv.on(Sw::NewDrawing));  // the new-drawing flag is spent
  // A block read takes no settings and leaves the drawing's name and the flag.
  auto third = fresh();
  ASSERT_EQ(readDrawingImage(*third, image, "OUTER", true, "C:\\Y.VKD").status, kVkdOk);
  EXPECT_EQ(third->drawing.fileName, "NONAME.VKD");
  EXPECT_TRUE(third->sv.on(Sw::NewDrawing));
}

}  // namespace
}  // namespace vk::test
