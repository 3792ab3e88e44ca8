// The import as the user runs it: the file found in the home directory, its status in the system
// variables, DXFIN.LOG beside the drawing, the message boxes with their texts, and the one undo step.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "drawing/undo.h"
#include "files/dxf/dxf.h"
#include "session/import.h"
#include "state/program.h"
#include "state/sysvars.h"
#include "tests/session/drawing_fixture.h"

namespace vk::test {
namespace {

// Runs the DXF import against a session whose home directory is a test folder, then checks what it
// left in the drawing, the system variables, the log and the message boxes. The DXF text comes
// from the source tree through this function or from a string in the test, and is written into the
// home directory before importDxf is called by name. The result tells how the reading went, while
// the entities are looked up in the drawing afterwards. A fixture that cannot be opened yields an
// empty string here, so the test fails later, at its checks.
std::string fixture(std::string_view name) {
  std::ifstream in(std::string(VK_SOURCE_DIR) + "/tests/fixtures/dxf/" + std::string(name), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void expectNear(Point2 p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
}

class DxfImportTest : public DrawingStoreFixture {
 protected:
  DxfImportTest() {
    // The line number is appended directly, so the text ends in a space.
    s().messages.texts[kMsgDxfError] = "Error in the DXF file on line ";
    s().messages.texts[125] = "Unknown block: ";
    s().messages.texts[126] = "Block already defined, the new definition is skipped: ";
  }

  DxfReadResult import(std::string_view name) {
    home_.write(std::string(name), fixture(name));
    return importDxf(s(), std::string(name));
  }
  // The name is passed without its extension, so this also relies on the import finding T.DXF from
  // "T".
  DxfReadResult importText(const std::string& image) {
    home_.write("T.DXF", image);
    return importDxf(s(), "T");
  }
  // The main list in file order (oldest first).
  std::vector<EntityId> inOrder() {
    // The list has the newest entity at its head, so it is reversed.
    std::vector<EntityId> v = ids();
    std::reverse(v.begin(), v.end());
    return v;
  }
  ConstPolylineView poly(EntityId e) { return ConstPolylineView(d().bytes(e)); }
  // A missing log reads as an empty string too.
  std::string log() {
    std::ifstream in(home_ / "DXFIN.LOG", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::vector<std::string> boxes() { return toolkit_.lines(); }
};

TEST_F(DxfImportTest, LinesAndPointsTakeTheirClassFromZAndTheirLayerFromTheName) {
  const DxfReadResult r = import("lines.dxf");
  EXPECT_EQ(r.errorLine, 0);
  EXPECT_TRUE(boxes().empty());
  const auto e = inOrder();
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(view(e[0]).classCode(), kClassPolyline);
  // count() is 1 for a line and 0 for a point: it counts segments, not vertices.
  EXPECT_EQ(poly(e[0]).count(), 1);
  EXPECT_EQ(view(e[0]).layer(), 12);
  EXPECT_EQ(view(e[0]).colour(), 3);
  EXPECT_EQ(view(e[0]).width(), 1);
  EXPECT_EQ(view(e[1]).classCode(), kClassPolyline3D);
  EXPECT_EQ(poly(e[1]).vertex(0).z, 5);
  EXPECT_EQ(view(e[2]).classCode(), kClassPolyline);
  EXPECT_EQ(poly(e[2]).count(), 0);
  EXPECT_EQ(poly(e[2]).size(), 2.0f);
  EXPECT_EQ(view(e[3]).classCode(), kClassPolyline3D);
  EXPECT_EQ(view(e[3]).colour(), 0);  // 256, by layer
  // The layer table names Defpoints first; Walls and Doors take the next layers with empty names.
  EXPECT_EQ(str(745), "Defpoints");
  // Layer n has its name in string 744 + n: layer 2 is Walls in 746, layer 3 is Doors in 747.
  EXPECT_EQ(view(e[1]).layer(), 2);
  EXPECT_EQ(view(e[3]).layer(), 3);
  EXPECT_EQ(str(746), "Walls");
  EXPECT_EQ(str(747), "Doors");
  EXPECT_EQ(kind(), kOpDxfIn);
}

TEST_F(DxfImportTest, LwpolylineEllipseAndTheLog) {
  import("modern.dxf");
  const auto e = inOrder();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(poly(e[0]).vertexCount(), 4);
  const ConstPolylineView half = poly(e[1]);
  // Half an ellipse with half axes 2 and 1 becomes 64 segments of 180 / 64 degrees, so vertex 32
  // lies at 90 degrees, at (0, 1).
  ASSERT_EQ(half.vertexCount(), 65);
  expectNear({half.vertex(0).x, half.vertex(0).y}, 2, 0);
  expectNear({half.vertex(32).x, half.vertex(32).y}, 0, 1);
  expectNear({half.vertex(64).x, half.vertex(64).y}, -2, 0);
  const std::string text = log();
  const std::string name = s().shell.home + "modern.DXF";
  // Asserted, because the check of the last five characters needs a log at least that long.
  ASSERT_EQ(text.substr(0, name.size() + 2), name + "\r\n");
  EXPECT_NE(text.find(": HATCH\r\n"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 5), "EOF\r\n");
}

TEST_F(DxfImportTest, LogIsEmptyWhenEverythingWasRead) {
  // Old content shows that the import clears an earlier log even when it has nothing to report.
  home_.write("DXFIN.LOG", "old");
  import("lines.dxf");
  EXPECT_EQ(log(), "");
}

TEST_F(DxfImportTest, OutOfMemoryStopsQuietly) {
  // The limit must be in place before the import, which then ends through the switch and not as an
  // error in the file.
  d().arena.setLimit(2000);
  const DxfReadResult r = import("polylines.dxf");
  EXPECT_EQ(r.errorLine, 0);
  EXPECT_TRUE(s().sv.on(Sw::OutOfMemory));
  EXPECT_TRUE(boxes().empty());
  EXPECT_LT(r.entities, 8u);
  EXPECT_EQ(kind(), kOpDxfIn);
}

TEST_F(DxfImportTest, UndoErasesExactlyTheImport) {
  // Added before the import, this is the oldest entity and so the last in ids().
  addPolyline(s(), std::vector<Point2>{{0, 0}, {1, 1}}, false, false);
  import("lines.dxf");
  EXPECT_EQ(kind(), kOpDxfIn);
  undoLast(s());
  size_t live = 0;
  // Undo marks entities as erased, so the live ones are counted instead of taking the size of the
  // list.
  for (EntityId e : ids()) live += d().isErased(e) ? 0 : 1;
  EXPECT_EQ(live, 1u);
  EXPECT_FALSE(d().isErased(ids().back()));
}

TEST_F(DxfImportTest, NothingReadStillRecordsTheImport) {
  importText("0\nEOF\n");
  EXPECT_EQ(kind(), kOpDxfIn);
  EXPECT_TRUE(boxes().empty());
}

// Nothing imported and no message; the file status says why.
TEST_F(DxfImportTest, MissingFileDoesNothing) {
  // Called directly, since import() would create the file first.
  const DxfReadResult r = importDxf(s(), "NOSUCH");
  EXPECT_DRAWING_SOUND(s().drawing);
  EXPECT_FALSE(r.opened);
  EXPECT_EQ(s().sv.i(Int::IoResult), kIoFileNotFound);
  // A device is no file to read: it would never end.
  std::filesystem::create_symlink("/dev/zero", home_ / "ZERO.DXF");
  EXPECT_FALSE(importDxf(s(), "zero").opened);
  EXPECT_DRAWING_SOUND(s().drawing);
  EXPECT_EQ(s().sv.i(Int::IoResult), kIoAccessDenied);
  // An import that could not open its file leaves no undo step, unlike an opened file without
  // entities.
  EXPECT_EQ(kind(), 0);
  EXPECT_TRUE(boxes().empty());
  import("lines.dxf");
  EXPECT_EQ(s().sv.i(Int::IoResult), kIoOk);
}

TEST_F(DxfImportTest, BinaryFileStopsAtItsFirstLine) {
  // The length is given because the text holds zero bytes, where a plain C string would end.
  const DxfReadResult r = importText(std::string("AutoCAD Binary DXF\r\n\x1a\0\0\0ENTITIES", 31));
  EXPECT_TRUE(r.binary);
  EXPECT_TRUE(ids().empty());
  EXPECT_EQ(boxes(), (std::vector<std::string>{"[err] Error in the DXF file on line 1"}));
  EXPECT_EQ(kind(), kOpDxfIn);
}

TEST_F(DxfImportTest, TheStatementImports) {
  home_.write("LINES.DXF", fixture("lines.dxf"));
  EXPECT_EQ(output({"dxfin \"lines\""}), std::vector<std::string>{});
  EXPECT_EQ(ids().size(), 4u);
  EXPECT_EQ(kind(), kOpDxfIn);
}

}  // namespace
}  // namespace vk::test
