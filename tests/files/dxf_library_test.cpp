// DXF import over a real parts library: the symbols of the LibreCAD package (Debian: librecad-data).
// Every file must import without a damage message and log only entities the import does not convert;
// a summary of what each file gave is written to the build tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "drawing/blocks.h"
#include "drawing/drawing_context.h"
#include "drawing/selection.h"
#include "drawing/store.h"
#include "drawing/undo.h"
#include "files/dxf/dxf.h"
#include "state/program.h"
#include "state/sysvars.h"
#include "tests/drawing_check.h"
#include "tests/files/dxf_plain.h"
#include "tests/recording_hosts.h"

namespace vk::test {
namespace {

constexpr const char* kLibrary = "/usr/share/librecad/library";

// Entity names the import converts: none of them may reach the log.
const std::set<std::string> kConverted = {"LINE",   "3DLINE", "POINT",  "SOLID",  "TRACE",      "3DFACE",
                                          "POLYLINE", "VERTEX", "SEQEND", "LWPOLYLINE", "ARC",  "CIRCLE",
                                          "ELLIPSE", "TEXT",  "MTEXT",  "ATTDEF", "ATTRIB",     "INSERT",
                                          "SHAPE",  "DIMENSION", "BLOCK", "ENDBLK"};

// A missing directory sets ec, so the loop never runs and the list comes back empty, which the
// test takes as a reason to skip.
std::vector<std::filesystem::path> libraryFiles() {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(kLibrary, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::string ext = it->path().extension().string();
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    // Lower case lets .DXF match as well.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (it->is_regular_file() && ext == ".dxf") out.push_back(it->path());
  }
  // Directory iteration has no fixed order; sorting keeps the summary rows and failures in the
  // same order on each run.
  std::sort(out.begin(), out.end());
  return out;
}

// One file's import into a drawing of its own, over plain objects.
using PlainImport = PlainDxfState;

// Binary mode keeps the line ends as they are on disk. A file that cannot be opened gives an empty
// string, which the caller asserts against.
std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class DxfLibraryTest : public ::testing::Test {};

// The ASSERT checks end the whole test, so no summary is written after one fails; the EXPECT
// checks let the remaining files run.
TEST_F(DxfLibraryTest, EveryPartImportsCleanly) {
  const std::vector<std::filesystem::path> files = libraryFiles();
  if (files.empty()) GTEST_SKIP() << "no DXF files under " << kLibrary << " (install the Debian package librecad-data)";
  std::ostringstream summary;
  summary << "file\tpasses\tentities\tblocks\tlogged\n";
  std::map<std::string, int> loggedNames;
  size_t totalEntities = 0, totalBlocks = 0;
  for (const auto& path : files) {
    // A fresh state for each file keeps blocks and names of one part from affecting the next, and
    // lets the entity count be compared with the whole list.
    auto session = std::make_unique<PlainImport>();
    const std::string image = fileBytes(path);
    ASSERT_FALSE(image.empty()) << path;
    const DxfReadResult r = readDxfImage(session->c, session->names, image, path.filename().string());
    ASSERT_TRUE(r.opened) << path;
    // Only the damage message fails the test; questions such as one about an unknown block are
    // allowed.
    for (const Prompt& p : session->prompter.prompts) EXPECT_NE(p.message, kMsgDxfError) << path << ": " << p;
    EXPECT_EQ(r.errorLine, 0) << path;
    std::istringstream log(r.log);
    std::string line;
    bool first = true;
    while (std::getline(log, line)) {
      // The log ends its lines with CR LF and getline removes only the LF.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // The first line is the file name and the last is EOF; neither names an entity. An empty log
      // never enters the loop.
      if (first || line == "EOF") {
        first = false;
        continue;
      }
      // An entry such as "18: HELIX" has its colon at index 2, so the name starts at index 4.
      const size_t colon = line.find(": ");
      ASSERT_NE(colon, std::string::npos) << path << ": " << line;
      const std::string name = line.substr(colon + 2);
      EXPECT_EQ(kConverted.count(name), 0u) << path << ": " << line;
      ++loggedNames[name];
    }
    EXPECT_DRAWING_SOUND(session->drawing) << path;
    size_t records = 0;
    // Walks the drawing's own list from its head, so the reported count is checked against the
    // records really linked there.
    for (EntityId e = session->drawing.head; e != kNoEntity; e = session->drawing.next(e)) ++records;
    EXPECT_EQ(records, r.entities) << path;
    // A file that only defines blocks is accepted, since either count may be zero but not both.
    EXPECT_GT(r.entities + r.blocks, 0u) << path << " gave nothing";
    totalEntities += r.entities;
    totalBlocks += r.blocks;
    summary << std::filesystem::relative(path, kLibrary).string() << '\t' << r.passes << '\t' << r.entities << '\t'
            << r.blocks << '\t' << r.logLines << '\n';
  }
  // The second tab leaves the passes column empty, so the totals stand under entities and blocks.
  summary << "total\t\t" << totalEntities << '\t' << totalBlocks << '\n';
  for (const auto& [name, n] : loggedNames) summary << "logged " << name << '\t' << n << '\n';
  // The temporary stream is closed at the end of this statement, before the console line names the
  // file.
  std::ofstream(std::string(VK_BINARY_DIR) + "/dxf_library_summary.txt") << summary.str();
  std::cout << files.size() << " files, " << totalEntities << " entities, " << totalBlocks << " blocks; summary in "
            << VK_BINARY_DIR << "/dxf_library_summary.txt\n";
}

}  // namespace
}  // namespace vk::test
