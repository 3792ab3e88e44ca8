// The drawing file: round trips of every class, blocks and settings; damaged files; the older generation.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "drawing/blocks.h"
#include "drawing/create.h"
#include "drawing/entity.h"
#include "drawing/undo.h"
#include "files/vkd/vkd_internal.h"
#include "tests/drawing_check.h"
#include "tests/files/vkd_plain.h"
#include "tests/files/vkd_samples.h"

namespace vk::test {
namespace {

using Record = std::vector<uint8_t>;

void putI16(std::string& out, int v) { vkd::putI16(out, v); }
// Drops the first `from` bytes of the record, because the saved form leaves out its front: 4 bytes
// go when the index is written, 8 when it is not. `from` must not exceed the record's size.
void putBytes(std::string& out, const Record& r, size_t from) { out.append(r.begin() + long(from), r.end()); }
// The records of a list, head first.
std::vector<Record> records(const Drawing& dr, EntityId head) {
  // Copies the bytes out, so the result can be compared after the drawing changes. Erased records
  // that are still linked are listed too, so a size taken from here is not a count of live ones.
  std::vector<Record> out;
  for (EntityId e = head; e != kNoEntity; e = dr.next(e)) out.emplace_back(dr.bytes(e).begin(), dr.bytes(e).end());
  return out;
}

// Where two file images first differ (npos when equal), so a failure names a byte, not two images.
size_t firstDifference(const std::string& a, const std::string& b) {
  // The four-iterator form stops at the shorter string, so a proper prefix counts as different at
  // its own length: "ab" against "abc" gives 2. Both iterators must reach their ends before npos
  // is returned.
  const auto m = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return m.first == a.end() && m.second == b.end() ? std::string::npos : size_t(m.first - a.begin());
}

// Holds the source drawing that a test fills and saves. The result is then read into a second
// PlainDrawing, so nothing left in the source can make a round trip look right. The test framework
// builds a new fixture for each test, so block indices start at 0 again.
class VkdTest : public ::testing::Test {
 protected:
  PlainDrawing& s() { return *src_; }
  Drawing& d() { return src_->drawing; }
  // Links at the head, so the record linked last is the first one saved and the first one seen
  // when walking the list. The expected orders below depend on this.
  EntityId link(const Record& r) { return src_->link(r); }
  static std::unique_ptr<PlainDrawing> fresh() { return std::make_unique<PlainDrawing>(); }
  std::string image(std::string_view blockName = {}) { return src_->savedImage(blockName); }

  // Every referenced file counts as present to the plain reader, so any stored name survives.
  static std::string existing(const std::string& file) { return "/refs/" + file; }
  static Record insertOf(int block, Point2 at, std::vector<InsertAttribute> attrs = {}) {
    return vkd_samples::insertOf(block, at, std::move(attrs));
  }
  static Record line(float index, Point2 a, Point2 b) { return vkd_samples::line(index, a, b); }

  void buildEveryClass() {
    vkd_samples::buildEveryClass(
        [&](const std::string& name, Point2 base, const std::vector<Record>& records) {
          // The returned index has to go back to the sample builder, which stores it as the link
          // of the inserts it makes for INNER and OUTER.
          return src_->addBlock(name, base, records);
        },
        [&](const Record& r) { return link(r); }, existing);
  }
  static void setSettings(PlainDrawing& x) { vkd_samples::setSettings(x.sv, x.lineStyles, x.layerZoom); }

  // The hooks log their calls by name. An entry "settings" is the trace the tests use to tell
  // whether the file read became the current drawing.
  static bool settingsApplied(const PlainDrawing& x) {
    return std::find(x.hooks.calls.begin(), x.hooks.calls.end(), "settings") != x.hooks.calls.end();
  }

  std::unique_ptr<PlainDrawing> src_ = fresh();
};

// Compares whole records, header bytes included, so both drawings need the same indices as well as
// the same geometry. The ASSERT on the block count keeps the loop from indexing past the shorter
// list; it leaves this function only, and the calling test carries on.
void expectSameDrawing(const Drawing& a, const Drawing& b) {
  EXPECT_EQ(records(a, a.head), records(b, b.head));
  ASSERT_EQ(a.blocks.size(), b.blocks.size());
  for (size_t i = 0; i < a.blocks.size(); ++i) {
    EXPECT_EQ(a.blocks[i].name, b.blocks[i].name);
    EXPECT_EQ(a.blocks[i].base.x, b.blocks[i].base.x);
    EXPECT_EQ(a.blocks[i].base.y, b.blocks[i].base.y);
    EXPECT_EQ(records(a, a.blocks[i].head), records(b, b.blocks[i].head));
  }
}

// ---- round trips -----------------------------------------------------------------------------------------

TEST_F(VkdTest, EveryClassBlocksAndSettingsSurviveByteForByte) {
  buildEveryClass();
  setSettings(s());
  // Bit 0x400 makes the save write each record's index and 0x800 makes the read keep it. Both are
  // needed here, since fresh indices would break the byte comparison.
  s().sv.setI(Int::IndexSettings, 0x400 | 0x800);  // indices saved and kept
  s().extents.add(-3, 0);  // the extents box is the saver's, worked out from the drawing
  s().extents.add(40, 40);
  const std::string image = s().savedImage();
  auto other = fresh();
  // The box is part of what a save writes, so the target needs the same one before its own image
  // can equal the first.
  other->extents = s().extents;
  other->sv.setI(Int::IndexSettings, 0x400 | 0x800);
  const VkdReadResult r = other->read(image, true);
  EXPECT_DRAWING_SOUND(other->drawing);
  ASSERT_EQ(r.status, kVkdOk) << r.fault;

  // Counts the main list alone: the sample links 11 records there, and the records inside INNER
  // and OUTER are not added.
  EXPECT_EQ(r.records, 11u);
  EXPECT_TRUE(r.settingsRead);
  expectSameDrawing(s().drawing, other->drawing);
  // Saving the loaded drawing again also covers what the record comparison does not look at, such
  // as the header and the settings blocks.
  EXPECT_EQ(firstDifference(other->savedImage(), image), std::string::npos);
  EXPECT_EQ(vkd::integersBlock(other->sv), vkd::integersBlock(s().sv));
  EXPECT_EQ(vkd::realsBlock(other->sv), vkd::realsBlock(s().sv));
  EXPECT_EQ(vkd::switchesBlock(other->sv), vkd::switchesBlock(s().sv));
  EXPECT_EQ(other->lineStyles.entries[7].flags, 0x0106);
  EXPECT_EQ(other->layerZoom.showFrom[255], 8.0f);
  EXPECT_TRUE(settingsApplied(*other));  // the file becomes the current drawing
  EXPECT_EQ(other->sv.i(Int::IndexSettings) & 0x1000, 0x1000);
}

TEST_F(VkdTest, LayersOfLineType7GetLineType1) {
  // The third byte from the bottom holds the line type: 0x80070405 has 07 there and must come back
  // as 0x80010405, with the other three bytes untouched. The top bit is set, hence the casts
  // between signed and unsigned.
  s().sv.setIntAt(500, static_cast<int32_t>(0x80070405));
  auto other = std::make_unique<PlainDrawing>();
  ASSERT_EQ(other->read(s().savedImage(), true).status, kVkdOk);
  EXPECT_DRAWING_SOUND(other->drawing);
  EXPECT_EQ(static_cast<uint32_t>(other->sv.intAt(500)), 0x80010405u);
}

TEST_F(VkdTest, FileLayoutOfAnEmptyDrawingWithoutSettings) {
  PlainDrawing plain;
  plain.sv.setSw(Sw::SaveSettings, false);
  std::string want(kVkdMagic);
  // The build code is preceded by its length, 8. Each part that is absent is still written as a
  // zero word, so the nine zeros that follow take 18 bytes.
  putI16(want, 8);
  want += kVkdBuildCode;
  for (int k = 0; k < 9; ++k) putI16(want, 0);  // items 3, 4, 5, 6..10, 12
  EXPECT_EQ(plain.image(), want);
}

TEST_F(VkdTest, RecordFormsFollowTheIndexSwitch) {
  const Record r = line(42, {1, 1}, {2, 2});
  link(r);
  s().sv.setSw(Sw::SaveSettings, false);
  for (bool withIndex : {false, true}) {
    s().sv.setI(Int::IndexSettings, withIndex ? 0x400 : 0);
    const std::string image = s().savedImage();
    std::string tail;
    // The tail starts at item 5, which tells a reader whether records carry an index: 4 for yes, 0
    // for no. Five zero words for items 6 to 10 and one for item 12 follow, then the single
    // record.
    putI16(tail, withIndex ? 4 : 0);
    for (int k = 0; k < 5; ++k) putI16(tail, 0);
    putI16(tail, 0);
    // The length word counts the bytes that are written, not the record's size in memory. The
    // first 4 bytes are never saved and the index occupies the next 4, so the count is the size
    // less 4 or less 8.
    putI16(tail, static_cast<int>(r.size() - (withIndex ? 4 : 8)));
    putBytes(tail, r, withIndex ? 4 : 8);
    // Without this check a short image would make the subtraction below wrap round, and substr
    // would throw instead of the test failing with a message.
    ASSERT_GE(image.size(), tail.size());
    EXPECT_EQ(image.substr(image.size() - tail.size()), tail) << withIndex;
  }
}

TEST_F(VkdTest, IndicesAreFreshWhenAbsentOrNotKept) {
  link(line(42, {1, 1}, {2, 2}));
  link(line(43, {1, 1}, {2, 3}));
  // Only the saving side is set here, so one image with indices serves both cases; the target's
  // own settings decide whether they are used.
  s().sv.setI(Int::IndexSettings, 0x400);
  const std::string image = s().savedImage();
  struct Case {
    uint32_t settings;
    float first, second;
  } cases[] = {{0x800, 43, 42}, {0x100, 11, 12}};  // kept; fresh from the running index 10, step 1
  for (const Case& c : cases) {
    auto other = std::make_unique<PlainDrawing>();
    other->sv.setI(Int::IndexSettings, static_cast<int32_t>(c.settings));
    other->drawing.runningIndex = 10;
    ASSERT_EQ(other->read(image).status, kVkdOk);
    EXPECT_DRAWING_SOUND(other->drawing);
    const EntityId h = other->drawing.head;
    // The head is the record linked last, so kept indices read 43 then 42. Fresh ones follow the
    // order of the file: from 10 with step 1 the head gets 11 and the next record 12.
    EXPECT_EQ(ConstEntityView(other->drawing.bytes(h)).index(), c.first);
    EXPECT_EQ(ConstEntityView(other->drawing.bytes(other->drawing.next(h))).index(), c.second);
    // The running index ends at the highest one in use: 43 when indices are kept, 12 when they are
    // fresh.
    EXPECT_EQ(other->drawing.runningIndex, std::max(c.first, c.second));
  }
}

TEST_F(VkdTest, TheRunningIndexGoesOnFromTheWholeDrawingsRange) {
  link(line(42, {1, 1}, {2, 2}));
  link(line(43, {1, 1}, {2, 3}));
  s().sv.setI(Int::IndexSettings, 0x400);
  const std::string image = s().savedImage();
  // After a load the running index is the live extreme in the direction of the step: the highest
  // for a positive step, the lowest for a negative one. The file brings 42 and 43. With 5 already
  // there and step -1 the answer is 5; with an erased 1 and a live 50 it is 42, because the erased
  // record does not count.
  struct Case {
    const char* name;
    float step;
    std::vector<std::pair<float, bool>> before;  // index, erased
    float running;
  } cases[] = {{"empty, up", 1, {}, 43},
               {"empty, down", -1, {}, 42},
               {"a higher one before", 1, {{99, false}}, 99},
               {"a lower one before, down", -1, {{5, false}}, 5},
               {"only an erased one before", 1, {{99, true}}, 43},
               {"erased and live before", -1, {{1, true}, {50, false}}, 42}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto other = std::make_unique<PlainDrawing>();
    other->sv.setI(Int::IndexSettings, 0x800);
    other->drawing.indexStep = c.step;
    for (const auto& [index, erased] : c.before) {
      const EntityId id = allocateEntity(other->drawing, other->sv, line(index, {0, 0}, {1, 1}));
      pushHead(other->drawing, id);
      // The erased mark is one bit in the type byte, so it is or-ed in to keep the class. The
      // record stays linked, which is what lets the load come across it.
      if (erased) other->drawing.arena.setType(id, static_cast<uint8_t>(other->drawing.arena.type(id) | kEntityErased));
    }
    ASSERT_EQ(other->read(image).status, kVkdOk);
    EXPECT_DRAWING_SOUND(other->drawing);
    EXPECT_EQ(other->drawing.runningIndex, c.running);
  }
}


TEST_F(VkdTest, LoadingJoinsAndUndoErasesExactlyTheLoadedRecords) {
  link(line(1, {0, 0}, {1, 1}));
  link(line(2, {0, 0}, {2, 2}));
  s().sv.setSw(Sw::SaveSettings, false);
  s().sv.setI(Int::IndexSettings, 0x400);
  const std::string image = s().savedImage();
  auto other = fresh();
  const Record own = line(9, {5, 5}, {6, 6});
  const EntityId mine = allocateEntity(other->drawing, other->sv, own);
  pushHead(other->drawing, mine);
  // The switch is passed on as the second argument of read below, so turning it off also turns off
  // reading settings.
  other->sv.setSw(Sw::NewDrawing, false);  // settings are not read
  other->hooks.ctx = &other->ctx;          // the records read become an operation, as in a load
  other->sv.setI(Int::IndexSettings, 0x800);
  ASSERT_EQ(other->read(image, other->sv.on(Sw::NewDrawing)).status, kVkdOk);
  EXPECT_DRAWING_SOUND(other->drawing);
  const auto got = records(other->drawing, other->drawing.head);
  ASSERT_EQ(got.size(), 3u);
  // The loaded records go in front of those already there, in the order of the file: the source's
  // head comes first and the target's own record is last of the three.
  EXPECT_EQ(got[0], records(s().drawing, s().drawing.head)[0]);  // file order kept
  EXPECT_EQ(got[2], own);
  EXPECT_TRUE(other->sv.on(Sw::DrawingModified));
  EXPECT_FALSE(settingsApplied(*other));  // the file does not become the current drawing
  // Undo marks the loaded records erased and leaves them linked, so the loop has to ask isErased
  // for each one instead of counting the list.
  undoLast(other->ctx);
  int live = 0;
  for (EntityId e = other->drawing.head; e; e = other->drawing.next(e)) live += other->drawing.isErased(e) ? 0 : 1;
  EXPECT_EQ(live, 1);
  EXPECT_FALSE(other->drawing.isErased(mine));
}

TEST_F(VkdTest, MemoryRunningOutStopsTheLoadAndKeepsWhatFit) {
  for (int k = 0; k < 10; ++k) link(line(float(k), {0, 0}, {double(k), 1}));
  const std::string image = s().savedImage();
  auto other = fresh();
  // Leaves room for three of the ten two-vertex lines, 156 bytes in all, so the fourth allocation
  // is the one that fails.
  other->drawing.arena.setLimit(3 * 52);
  const VkdReadResult r = other->read(image, true);
  EXPECT_DRAWING_SOUND(other->drawing);
  EXPECT_EQ(r.records, 3u);
  EXPECT_TRUE(other->sv.on(Sw::OutOfMemory));
  EXPECT_EQ(records(other->drawing, other->drawing.head).size(), 3u);
}

// ---- blocks -----------------------------------------------------------------------------------------------

TEST_F(VkdTest, OneBlockIsSavedAndReadWithTheDefinitionsItNests) {
  buildEveryClass();
  s().addBlock("LONE", {0, 0}, {line(0, {0, 0}, {3, 3})});
  // Saving one block writes only that definition.
  const std::string one = s().savedImage("INNER");
  auto other = fresh();
  // The third argument names the block to load. The main list then stays empty, and settings are
  // not applied even though the second argument is true.
  ASSERT_EQ(other->read(one, true, "INNER").status, kVkdOk);
  EXPECT_DRAWING_SOUND(other->drawing);
  ASSERT_EQ(other->drawing.blocks.size(), 1u);
  EXPECT_EQ(other->drawing.head, kNoEntity);
  EXPECT_FALSE(settingsApplied(*other));  // a block load reads no settings
  // Reading one block from a whole file keeps the definitions it inserts and drops the others.
  const std::string whole = s().savedImage();
  auto third = fresh();
  const VkdReadResult r = third->read(whole, true, "OUTER");
  EXPECT_DRAWING_SOUND(third->drawing);
  ASSERT_EQ(r.status, kVkdOk) << r.fault;
  // OUTER inserts INNER, so asking for OUTER brings in two definitions. LONE is in the same file
  // but nothing in OUTER refers to it.
  EXPECT_EQ(r.blocks, 2u);
  EXPECT_GE(findBlock(third->drawing, "OUTER"), 0);
  EXPECT_GE(findBlock(third->drawing, "INNER"), 0);
  EXPECT_LT(findBlock(third->drawing, "LONE"), 0);
  EXPECT_EQ(third->drawing.head, kNoEntity);
  const int outer = findBlock(third->drawing, "OUTER");
  // Relies on the insert being OUTER's head: addBlock keeps the order it is given, and the sample
  // lists the insert before the arc.
  const EntityId nested = third->drawing.blocks[size_t(outer)].head;
  // The link must be an index into the target's own block table, so it is compared with what
  // findBlock returns there and not with the number INNER had in the source.
  EXPECT_EQ(ConstInsertView(third->drawing.bytes(nested)).blockLink(), uint32_t(findBlock(third->drawing, "INNER")));
}

TEST_F(VkdTest, AnExistingDefinitionWinsOverTheFilesOne) {
  // The two versions of B differ in base point and record count, 0,0 with two lines here against
  // 7,7 with one line in the target, so the checks can tell which one survived.
  s().addBlock("B", {0, 0}, {line(0, {0, 0}, {1, 1}), line(0, {0, 0}, {2, 2})});
  link(insertOf(0, {0, 0}));
  s().sv.setSw(Sw::SaveSettings, false);
  const std::string image = s().savedImage();
  auto other = fresh();
  other->addBlock("B", {7, 7}, {line(0, {5, 5}, {6, 6})});
  ASSERT_EQ(other->read(image, false).status, kVkdOk);
  EXPECT_DRAWING_SOUND(other->drawing);
  ASSERT_EQ(other->drawing.blocks.size(), 1u);
  EXPECT_EQ(other->drawing.blocks[0].base.x, 7);
  EXPECT_EQ(records(other->drawing, other->drawing.blocks[0].head).size(), 1u);
  // The insert from the file is kept and now refers to the target's own B, block 0.
  EXPECT_EQ(ConstInsertView(other->drawing.bytes(other->drawing.head)).blockLink(), 0u);
  EXPECT_EQ(other->prompter.prompts, (std::vector<Prompt>{{Prompter::Kind::Question, kMsgDuplicateBlock, "B"}}));
}

TEST_F(VkdTest, AnInsertOfAnUnknownBlockIsDropped) {
  s().addBlock("GONE", {0, 0}, {line(0, {0, 0}, {1, 1})});
  link(insertOf(0, {0, 0}));
  link(line(1, {0, 0}, {1, 1}));
  s().sv.setSw(Sw::SaveSettings, false);
  std::string image = s().savedImage();
  // Rename the file's definition so that the insert names a block the file does not define.
  const size_t at = image.find("GONE");
  image.replace(at, 4, "GOSH");
  PlainDrawing other;
  const VkdReadResult r = other.read(image);
  EXPECT_DRAWING_SOUND(other.drawing);
  EXPECT_EQ(r.status, kVkdOk);
  // The dropped insert is not counted and the line beside it stays. An unknown block gives a
  // notice, not damage, so the status is still kVkdOk.
  EXPECT_EQ(r.records, 1u);
  EXPECT_EQ(other.prompter.prompts, (std::vector<Prompt>{{Prompter::Kind::Info, kMsgUnknownBlock, "GONE"}}));
}

// ---- damaged files ----------------------------------------------------------------------------------------

class VkdDamageTest : public VkdTest {
 protected:
  // Builds one image with a block and four drawing records. Each link goes to the head, so the
  // file holds them in reverse: record 0 is the arc, 1 the text, 2 the insert and 3 the line. The
  // corruption table uses these numbers.
  VkdDamageTest() {
    s().addBlock("B", {1, 1}, {line(0, {0, 0}, {1, 1})});
    link(line(1, {0, 0}, {1, 1}));
    link(insertOf(0, {2, 2}));
    link(makeEntity(TextFields{{3, 0, 1, 0, 0}, {3, 3}, 2, 1, 0, 0, "abc"}));
    link(makeEntity(ArcFields{{4, 0, 1, 0, 0}, {0, 0}, {1, 0}, {0, 1}, 1}));
    s().sv.setI(Int::IndexSettings, 0x400);
    s().extents.add(0, 0);  // the box a save works out, so that the file holds one
    s().extents.add(4, 4);
    image_ = s().savedImage();
    // The drawing's records end the file; their offsets, from the end back.
    size_t at = image_.size();
    const auto all = records(d(), d().head);
    starts_.resize(all.size());
    for (size_t i = all.size(); i-- > 0;) {
      // A saved record is a length word of 2 bytes plus the record without its first 4, as indices
      // are written here; a 52-byte record takes 50. The insert also names its block, which adds 2
      // bytes for "B". This sum must follow any change in how records are saved, or the offsets in
      // starts_ will be wrong.
      at -= 2 + all[i].size() - 4 + (ConstEntityView(all[i]).isInsert() ? 2 : 0);
      starts_[i] = at;
    }
  }
  // Reads the image into a plain drawing; returns the result and checks the kept records.
  VkdReadResult readInto(const std::string& image, size_t expectRecords) {
    auto other = std::make_unique<PlainDrawing>();
    // Indices are kept so that the records can be compared byte for byte; fresh ones would differ
    // from the source.
    other->sv.setI(Int::IndexSettings, 0x800);
    const VkdReadResult r = other->read(image, true);
    EXPECT_DRAWING_SOUND(other->drawing);
    const auto got = records(other->drawing, other->drawing.head);
    const auto want = records(d(), d().head);
    EXPECT_EQ(got.size(), expectRecords);
    // File order is list order, so the records that survive damage must be the first ones of the
    // source.
    for (size_t i = 0; i < got.size() && i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "record " << i;
    const bool damaged = r.status == kVkdDamaged || r.status == kVkdWrongMagic;
    const std::vector<Prompt> damage = {{Prompter::Kind::Error, kMsgFileDamaged, ""}};
    // Damage gives exactly one error prompt and a reason; a good read gives neither. A wrong magic
    // counts as damage here although its status differs.
    EXPECT_EQ(other->prompter.prompts, damaged ? damage : std::vector<Prompt>{});
    EXPECT_EQ(r.fault.empty(), !damaged);
    return r;
  }

  std::string image_;
  std::vector<size_t> starts_;
};

TEST_F(VkdDamageTest, TruncationAnywhereKeepsTheRecordsBeforeIt) {
  // Cuts at each length short of the full image, so header, settings, block and records are all
  // broken off at every byte.
  for (size_t cut = 0; cut < image_.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    size_t complete = 0;
    bool boundary = false;
    for (size_t i = 0; i < starts_.size(); ++i) {
      // A record that starts at or before the cut proves that those ahead of it are whole, so its
      // number is the count of complete ones. A cut inside record 2 gives 2.
      if (starts_[i] <= cut) complete = i;
      // A file that stops just where a record would start is a valid end, because the records
      // simply run to the end of the file. Such a cut must read as kVkdOk.
      if (starts_[i] == cut) boundary = true;
    }
    if (cut < starts_[0]) complete = 0;
    const int32_t want = cut < kVkdMagicSize ? kVkdWrongMagic : boundary ? kVkdOk : kVkdDamaged;
    EXPECT_EQ(readInto(image_.substr(0, cut), complete).status, want);
  }
  // The loop stops one byte short of the full image; this is the uncut case, with all four
  // records.
  EXPECT_EQ(readInto(image_, starts_.size()).status, kVkdOk);
}

struct Corruption {
  const char* name;
  int record;          // the drawing record whose bytes change (-1: the header)
  size_t offset;       // from the start of that record's length word (or of the file)
  std::string bytes;   // written there
  int32_t status;
  // How many drawing records must survive. Reading stops at the damaged one, so this equals
  // `record`, or 0 when the header is hit.
  size_t kept;
};

class VkdCorruptionTest : public VkdDamageTest, public ::testing::WithParamInterface<Corruption> {};

TEST_P(VkdCorruptionTest, GivesTheStatusAndKeepsTheRecordsBefore) {
  const Corruption& c = GetParam();
  std::string image = image_;
  const size_t at = (c.record < 0 ? 0 : starts_[size_t(c.record)]) + c.offset;
  // Overwrites as many bytes as it inserts, so the image keeps its size and the offsets in starts_
  // stay right.
  image.replace(at, c.bytes.size(), c.bytes);
  EXPECT_EQ(readInto(image, c.kept).status, c.status);
}

std::string i16(int v) {
  std::string s;
  vkd::putI16(s, v);
  return s;
}

// Header offsets add up the parts in front: 22 for the magic, 10 for the build code with its
// length word, 2 for item 3, 34 for the extents box with its length word and 2 for item 5, which
// puts the first settings length at 70. Within a record, byte n lies at offset n - 2, because 2
// bytes of length word replace the 4 that are not saved: the type, byte 8, is at offset 6. A
// length word of 4113 stands for a record of 4117 bytes for the same reason.
INSTANTIATE_TEST_SUITE_P(
    Vkd, VkdCorruptionTest,
    ::testing::Values(Corruption{"WrongMagic", -1, 9, "X", kVkdWrongMagic, 0},
                      Corruption{"NegativeBuildCodeLength", -1, 22, i16(-2), kVkdDamaged, 0},
                      Corruption{"OversizedBuildCodeLength", -1, 22, i16(30000), kVkdDamaged, 0},
                      Corruption{"NegativeSettingsLength", -1, 22 + 10 + 2 + 34 + 2, i16(-12), kVkdDamaged, 0},
                      Corruption{"RecordOf4117Bytes", 2, 0, i16(4113), kVkdDamaged, 2},
                      Corruption{"LengthTooShort", 2, 0, i16(52), kVkdDamaged, 2},
                      Corruption{"UnknownClass", 3, 6, std::string(1, '\x60'), kVkdDamaged, 3},
                      Corruption{"TextLongerThanItsRecord", 1, 2 + 52, std::string(1, '\x09'), kVkdDamaged, 1},
                      Corruption{"NegativeRecordLength", 1, 0, i16(-5), kVkdDamaged, 1}),
    [](const ::testing::TestParamInfo<Corruption>& i) { return std::string(i.param.name); });

// The reader alone, with no session, no home directory and no message table: the reason names the byte
// and the damage is one error by its message number.
TEST(VkdFormat, ADamagedImageGivesItsReasonAndMessage122) {
  PlainDrawing source;
  const EntityId first = allocateEntity(source.drawing, source.sv, makeEntity(PolylineFields{{1, 0, 1, 0, 0}, 0, 0, 2, {{0, 0}, {1, 1}}}));
  // Pushing `first` before `second` puts `second` at the head, so `first` is saved last and is the
  // record the cut goes through.
  pushHead(source.drawing, first);
  const EntityId second = allocateEntity(source.drawing, source.sv, makeEntity(PolylineFields{{2, 0, 1, 0, 0}, 0, 0, 2, {{0, 0}, {2, 2}}}));
  pushHead(source.drawing, second);
  const std::string image = source.image();
  const std::string cut = image.substr(0, image.size() - 3);

  PlainDrawing target;
  const VkdReadResult r = target.read(cut, true);
  EXPECT_EQ(r.status, kVkdDamaged);
  // The reason names the byte after the last record's length word.
  const size_t from = vkdRecordsCarryIndex(source.sv) ? 4 : 8;
  // Counts back from the end of the uncut image by the saved size of the last record. A 52-byte
  // record saved without its index would start 44 bytes before the end.
  EXPECT_EQ(r.fault, "file ends inside a record at byte " +
                         std::to_string(image.size() - (source.drawing.bytes(first).size() - from)));
  EXPECT_EQ(r.records, 1u);
  EXPECT_TRUE(r.settingsRead);
  EXPECT_EQ(target.prompter.prompts, (std::vector<Prompt>{{Prompter::Kind::Error, kMsgFileDamaged, ""}}));
  // What came before the damage stays (the index aside, which the reader gives afresh).
  const std::vector<Record> kept = records(target.drawing, target.drawing.head);
  ASSERT_EQ(kept.size(), 1u);
  const Record want = records(source.drawing, second)[0];
  // Skips the 4 bytes that are never saved and the 4 of the index, and compares the rest.
  EXPECT_EQ(Record(kept[0].begin() + 8, kept[0].end()), Record(want.begin() + 8, want.end()));

  // Clears the first error so that the list compared below holds just the one from the second
  // read.
  target.prompter.prompts.clear();
  // Longer than the 22-byte magic, so the refusal comes from the content and not from a short
  // file.
  const VkdReadResult foreign = target.read("not a drawing file, only text long enough");
  EXPECT_EQ(foreign.status, kVkdWrongMagic);
  EXPECT_EQ(foreign.fault, "not a drawing file");
  EXPECT_EQ(target.prompter.prompts, (std::vector<Prompt>{{Prompter::Kind::Error, kMsgFileDamaged, ""}}));
}

// ---- the older generation -----------------------------------------------------------------------------

// An older record: the length word, the type byte with width bit 2, layer, colour, and the payload that a
// current record holds from offset 12, with the given bytes left out.
std::string oldRecord(const Record& now, size_t gapFrom, size_t gapSize) {
  // The older header has no width byte of its own. Width 3 is folded into the type as 0x04 and any
  // other width leaves the type as it is. The bytes before the type are not written either.
  std::string body;
  const uint8_t type = now[8];
  body.push_back(static_cast<char>(now[11] == 3 ? type | 0x04 : type));
  body.push_back(static_cast<char>(now[9]));
  body.push_back(static_cast<char>(now[10]));
  // The gap is given in offsets of the current record, so it must start at 12 or later to have an
  // effect; a size of 0 copies the whole payload.
  for (size_t k = 12; k < now.size(); ++k)
    if (k < gapFrom || k >= gapFrom + gapSize) body.push_back(static_cast<char>(now[k]));
  return i16(static_cast<int>(body.size())) + body;
}

// The older polyline payload: tline, sline, count, the vertices.
std::string oldPolyline(uint8_t type, uint8_t tline, uint8_t sline, const std::vector<double>& coords, int stride) {
  // Layer 2 and colour 3 are fixed and must match the header h used for the expected records. The
  // last byte is the number of vertices less one: six coordinates with stride 2 are three
  // vertices, stored as 2.
  std::string body{static_cast<char>(type), 2, 3, static_cast<char>(tline), static_cast<char>(sline),
                   static_cast<char>(coords.size() / size_t(stride) - 1)};
  for (double v : coords) vkd::put(body, v);
  return i16(static_cast<int>(body.size())) + body;
}

TEST_F(VkdTest, OlderGenerationIsWidened) {
  s().sv.setR(Real::PointSize, 4.0);
  s().sv.setR(Real::HatchSpacing, 7.0);
  s().sv.setI(Int::CurrentPointStyle, 5);
  s().sv.setI(Int::IndexSettings, 0);
  std::string f(kVkdOldMagic);
  putI16(f, 8);
  f += "OLDBUILD";
  putI16(f, 0);
  putI16(f, 0);
  putI16(f, 0);
  putI16(f, 12);
  f += std::string(12, '\x01');  // display switches: skipped in this generation
  putI16(f, 1320);
  // Read as integers, these bytes would all give -1, which is what the check on integer 437 at the
  // end looks for.
  f += std::string(1320, '\xFF');
  putI16(f, 0);
  // 5100 bytes are 255 styles of 20 bytes. The first one in the file is entry 1 of the table, so
  // bytes 0 and 2 set the flags and the vertex symbol of entries[1].
  std::string styles(5100, '\0');
  styles[0] = 0x04;
  styles[2] = 'A';
  putI16(f, 5100);
  f += styles;
  putI16(f, 0);
  putI16(f, -1);
  // A length byte and a name padded to 8 characters. The literal is split because B is a hex digit
  // and would otherwise join the escape before it; the explicit 9 keeps the zeros, at which a
  // plain conversion would stop.
  f += std::string("\x03" "BLK\0\0\0\0\0", 9);
  vkd::put(f, 1.0);
  vkd::put(f, 2.0);
  f += oldPolyline(0x10, 0x01, 0, {0, 0, 1, 1}, 2);
  // The zero word ends the block's records; the records appended after it belong to the drawing
  // itself.
  putI16(f, 0);

  std::vector<Record> want;
  // Adds the older bytes to the file and the current form to the expected list in one step, so
  // both keep the same order.
  auto expect = [&](std::string old, Record now) {
    f += old;
    want.push_back(std::move(now));
  };
  const EntityHeaderFields h{0, 0, 2, 3, 1};
  expect(oldPolyline(0x10, 0x02, 0, {0, 0, 5, 5}, 2), makeEntity(PolylineFields{h, 0, 0, 0x02, {{0, 0}, {5, 5}}}));
  // A single vertex takes its size and style from the current settings, 4.0 and 5, because the
  // older record has no room for a size. The 0x04 in type 0x14 becomes width 3.
  expect(oldPolyline(0x14, 0x07, 0, {1, 1}, 2), makeEntity(PolylineFields{{0, 0, 2, 3, 3}, 4.0f, 0, 5, {{1, 1}}}));
  // Line type 0x09 comes back as 0x0B and picks up the hatch spacing 7.0. The block's polyline
  // goes from 0x01 to 0x03 in the same way but gets no spacing.
  expect(oldPolyline(0x10, 0x09, 4, {0, 0, 1, 0, 1, 1}, 2),
         makeEntity(PolylineFields{h, 7.0f, 4, 0x0B, {{0, 0}, {1, 0}, {1, 1}}}));
  expect(oldPolyline(0x70, 0x06, 0, {0, 0, 0, 1, 2, 3}, 3),
         makeEntity(Polyline3DFields{h, 7.0f, 0, 0x06, {{0, 0, 0}, {1, 2, 3}}}));
  Record arc = makeEntity(ArcFields{h, {0, 0}, {1, 0}, {0, 1}, 7});
  Record arcNow = arc;
  // The last byte of the arc is stored as 7 and must be read as 1, so the expected record differs
  // from the one written.
  arcNow[63] = 1;
  expect(oldRecord(arc, 60, 3), arcNow);
  const Record text = makeEntity(TextFields{h, {3, 3}, 2, 1, 0.5, 0x21, "old"});
  expect(oldRecord(text, 52, 3), text);
  const Record atrOld = makeEntity(AtrdefFields{h, {1, 1}, 2, 1, 0, 0, "T", "D", "P", 85});
  // The flags change value on reading: 85 in the older record becomes 127 + 1024 = 1151.
  const Record atrNow = makeEntity(AtrdefFields{h, {1, 1}, 2, 1, 0, 0, "T", "D", "P", 127 + 256 * 4});
  expect(oldRecord(atrOld, 52, 3), atrNow);
  const Record dim = makeEntity(DimFields{h, {0, 0}, {0, 1}, {5, 1}, {5, 0}, {2.5, 1.2}, 5, 0x40, "mm"});
  expect(oldRecord(dim, 100, 3), dim);
  const Record ins = insertOf(0, {4, 4});
  // The block name follows the record and is not counted in its length word. BLK is the single
  // definition in the file, so the insert links to block 0.
  expect(oldRecord(ins, 40, 3) + std::string("\x03" "BLK\0\0\0\0\0", 9), ins);
  const Record ref = makeEntity(VkdrefFields{h, 1, 1, 0, {40, 40}, existing("A.VKD")});
  expect(oldRecord(ref, 0, 0), ref);
  const Record bm = makeEntity(BmrefFields{h, -1, -1, static_cast<int16_t>(0x02F0), {0, 10}, 0.5, 0.5, existing("OTHER.BMP")});
  expect(oldRecord(bm, 20, 2), bm);

  auto other = std::make_unique<PlainDrawing>();
  // These must be set before the read, since widening fills the missing point size, hatch spacing
  // and point style from the target drawing.
  other->sv.setR(Real::PointSize, 4.0);
  other->sv.setR(Real::HatchSpacing, 7.0);
  other->sv.setI(Int::CurrentPointStyle, 5);
  const VkdReadResult r = other->read(f, true);
  EXPECT_DRAWING_SOUND(other->drawing);
  ASSERT_EQ(r.status, kVkdOk) << r.fault;
  EXPECT_EQ(records(other->drawing, other->drawing.head), want);
  ASSERT_EQ(other->drawing.blocks.size(), 1u);
  EXPECT_EQ(other->drawing.blocks[0].name, "BLK");
  EXPECT_EQ(other->drawing.blocks[0].base.y, 2.0);
  EXPECT_EQ(records(other->drawing, other->drawing.blocks[0].head),
            std::vector<Record>{makeEntity(PolylineFields{h, 0, 0, 0x03, {{0, 0}, {1, 1}}})});
  EXPECT_EQ(other->sv.swAt(57), 0);          // switches of the older file skipped
  EXPECT_NE(other->sv.intAt(437), -1);          // so are its integers
  EXPECT_EQ(other->lineStyles.entries[1].flags, 0x04);
  EXPECT_EQ(other->lineStyles.entries[1].vertexSymbol, 'A');
}

}  // namespace
}  // namespace vk::test
