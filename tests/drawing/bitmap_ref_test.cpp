/*
 * Checks bitmap references from PCX bytes to drawing entity and back: what a header yields, where
 * each packed row starts, what a reference stores, and how a rectangle of it is saved to a new
 * file or turned into lines and points. Images come from pcxFile and, except in the header checks,
 * are written to a temporary folder that names resolve against. The cut-out fixture builds on the
 * reference fixture and makes one 16 x 3 image reference in SetUp, which its tests then cut.
 */
#include "drawing/bitmap_ref.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drawing/store_ops.h"
#include "support/files.h"
#include "support/paths.h"
#include "tests/drawing/context_fixture.h"
#include "tests/formats/pcx_fixture.h"
#include "tests/support/temp_dir.h"

namespace vk::test {
namespace {

// Each char becomes a byte modulo 256, so packed bytes such as 0xC2 keep their value even where
// char is signed.
std::vector<uint8_t> asVector(const std::string& s) { return {s.begin(), s.end()}; }

// ---- Header and row index ----

struct HeaderCase {
  const char* name;
  PcxLayout layout;
  int widthMinus1, heightMinus1, mode;
};

class BitmapRefHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(BitmapRefHeader, SizesAndMode) {
  const HeaderCase& c = GetParam();
  const std::string file = pcxFile(c.layout, {});
  const OpenedBitmap b = describePcx(parsePcxHeader(asVector(file)));
  EXPECT_EQ(b.widthMinus1, c.widthMinus1);
  EXPECT_EQ(b.heightMinus1, c.heightMinus1);
  EXPECT_EQ(b.modeLow, c.mode);
}

// The width follows from the bytes per line and the bits per pixel: 3 bytes at 1 bit give 3 * 8 -
// 1 = 23, and at 4 bits 24 / 4 - 1 = 5. The height is the last row minus the first, 9 - 2 = 7.
// Both are held between -1 and 32767, so 5000 bytes, or 39999, end at 32767 and rows 5 to 2 give
// -1. A depth of 24 also yields width -1.
INSTANTIATE_TEST_SUITE_P(
    BitmapRef, BitmapRefHeader,
    ::testing::Values(HeaderCase{"OneBitRunLength", {10, 1, 1, 1, 2, 9, 3, 1}, 23, 7, 0x01},
                      HeaderCase{"TwoBitsPlain", {10, 0, 2, 1, 0, 4, 3, 1}, 11, 4, 0x02},
                      HeaderCase{"FourBits", {10, 1, 4, 1, 0, 4, 3, 1}, 5, 4, 0x03},
                      HeaderCase{"EightBitsThreePlanesGrey", {10, 1, 8, 3, 0, 4, 3, 2}, 2, 4, 0x0F},
                      HeaderCase{"OtherDepth", {10, 1, 24, 1, 0, 4, 3, 1}, -1, 4, 0x03},
                      HeaderCase{"TallImageClamped", {10, 1, 1, 1, 0, 40000, 3, 1}, 23, 32767, 0x01},
                      HeaderCase{"WideImageClamped", {10, 1, 1, 1, 0, 1, 5000, 1}, 32767, 1, 0x01},
                      HeaderCase{"NegativeHeight", {10, 1, 1, 1, 5, 2, 3, 1}, 23, -1, 0x01}),
    [](const ::testing::TestParamInfo<HeaderCase>& i) { return std::string(i.param.name); });

TEST(BitmapRefHeaderBytes, ShortHeaderReadsZeros) {
  const std::vector<uint8_t> three{10, 5, 1};
  const PcxHeader h = parsePcxHeader(three);
  EXPECT_EQ(h.manufacturer, 10);
  EXPECT_EQ(h.encoding, 1);
  EXPECT_EQ(h.bytesPerLine, 0);
  // The missing bytes per line read as 0, which comes out as -1, the value for no pixels at all.
  EXPECT_EQ(describePcx(h).widthMinus1, -1);
}

// The images lie in a folder of their own, which stands for the home directory names resolve against.
class BitmapRefTest : public CreationContextTest {
 protected:
  std::string path(const char* name) { return home + name; }
  // As the bmref statement makes a reference.
  EntityId reference(const char* name, double x = 10, double y = 20, double w = 2, double h = 3) {
    // A new entity goes to the head of the list, so the head is the new reference only if creation
    // succeeded; after a refusal it is whatever was there before.
    create([&] { addBitmapReference(ctx, currentAttributes(ctx.sv), 0, resolvePath(home, "", name), x, y, w, h); });
    return drawing.head;
  }
  TempDir home_;
  // Initialized from home_, which must therefore stay declared before it.
  const std::string home = scriptPathFromHost(home_.path() + "/");
};

TEST_F(BitmapRefTest, RowIndexFollowsThePackedRows) {
  PcxLayout p;
  p.ymax = 3;
  // Row 0 a run of 2, row 1 two plain bytes, row 2 two runs of 1, row 3 a run of 3 that overshoots.
  home_.write("IMG.PCX", pcxFile(p, {{0xC2, 0xFF}, {0x12, 0x34}, {0xC1, 0xAA, 0xC1, 0xBB}, {0xC3, 0x00}}));
  // The file was written as IMG.PCX, so opening it also shows that the case of the name does not
  // matter.
  const OpenedBitmap b = openBitmap(path("img.pcx"));
  ASSERT_TRUE(b.hasRowIndex);
  // One entry per row plus the end of the last. Rows start after the 128-byte header and count
  // packed bytes: 2, 2, 4 and 2 give 130, 132, 136 and 138.
  EXPECT_EQ(b.rowIndex, (std::vector<uint32_t>{128, 130, 132, 136, 138}));
  EXPECT_EQ(b.widthMinus1, 15);
  EXPECT_EQ(b.heightMinus1, 3);
}

TEST_F(BitmapRefTest, TruncatedFileGivesItsLastRowsNoBytes) {
  PcxLayout p;
  p.encoding = 0;
  p.ymax = 3;
  home_.write("CUT.PCX", pcxFile(p, {{1, 2}, {3}}));
  const OpenedBitmap b = openBitmap(path("CUT.PCX"));
  // Four rows of 2 bytes are due but only 3 bytes follow the header: row 1 gets one, and rows 2
  // and 3 start and end at 131.
  EXPECT_EQ(b.rowIndex, (std::vector<uint32_t>{128, 130, 131, 131, 131}));
}

TEST_F(BitmapRefTest, StatementCreatesTheReferenceWithItsRowIndex) {
  PcxLayout p;
  p.ymax = 1;
  home_.write("IMG.PCX", pcxFile(p, {{0xC2, 0xFF}, {0xC2, 0x00}}));
  const EntityId id = reference("IMG.PCX");
  ASSERT_NE(id, kNoEntity);
  const ConstBmrefView v(drawing.bytes(id));
  EXPECT_EQ(v.classCode(), static_cast<int>(EntityClass::Bmref));
  EXPECT_EQ(v.imageHandle(), 0u);
  EXPECT_EQ(v.pixelWidthMinus1(), 15);
  EXPECT_EQ(v.pixelHeightMinus1(), 1);
  EXPECT_EQ(v.u16(20), 0);
  EXPECT_EQ(v.imageMode(), kImageRunLength);
  EXPECT_EQ(v.topLeftPixel().x, 10);
  EXPECT_EQ(v.topLeftPixel().y, 20);
  EXPECT_EQ(v.pixelSizeX(), 2);
  EXPECT_EQ(v.pixelSizeY(), 3);
  EXPECT_EQ(v.fileName(), path("IMG.PCX"));
  EXPECT_EQ(drawing.pcxRowIndex.at(id), (std::vector<uint32_t>{128, 130, 132}));
  EXPECT_EQ(kind(), kOpBmref);
  killAll(drawing, sv);
  EXPECT_TRUE(drawing.pcxRowIndex.empty());
}

TEST_F(BitmapRefTest, RefusedReferencesCreateNothingAndKeepNoRowIndex) {
  PcxLayout p;
  home_.write("IMG.PCX", pcxFile(p, {{0xC2, 0xFF}}));
  home_.write("IMG.BMP", "BM not read without a bitmap reader");
  reference("IMG.PCX", 0, 0, 0, 1);
  reference("IMG.PCX", 0, 0, 1, -1);
  reference("IMG.BMP");
  reference("MISSING.PCX");
  // Comes last because with no memory left any reference would be refused, which would hide the
  // reasons tested above.
  drawing.arena.setLimit(0);
  reference("IMG.PCX");
  EXPECT_TRUE(sv.on(Sw::OutOfMemory));
  EXPECT_EQ(drawing.head, kNoEntity);
  EXPECT_TRUE(drawing.pcxRowIndex.empty());
}

TEST_F(BitmapRefTest, UnsoundHeaderGivesAReferenceWithoutRowIndex) {
  PcxLayout p;
  p.manufacturer = 0;
  home_.write("ODD.PCX", pcxFile(p, {{0xC2, 0xFF}}));
  p.manufacturer = 10;
  p.encoding = 2;
  home_.write("ODD2.PCX", pcxFile(p, {{0xC2, 0xFF}}));
  const EntityId a = reference("ODD.PCX"), b = reference("ODD2.PCX");
  EXPECT_EQ(ids().size(), 2u);
  EXPECT_EQ(drawing.pcxRowIndex.count(a) + drawing.pcxRowIndex.count(b), 0u);
}

// ---- Cut-out ----

class BitmapCutOutTest : public BitmapRefTest {
 protected:
  // A 16 x 3 one-bit image: row 0 all set, row 1 pixels 0, 1, 2 and 4, row 2 alternate bytes.
  void SetUp() override {
    // Bytes from 0xC0 up are run counts in PCX, so 0xE8 and 0xF0 need a 0xC1 in front, a run of
    // one; a bare 0xE8 would read as a run of 40.
    PcxLayout p;
    p.ymax = 2;
    home_.write("IMG.PCX", pcxFile(p, {{0xC2, 0xFF}, {0xC1, 0xE8, 0x00}, {0xC1, 0xF0, 0x0F}}));
    ref = reference("IMG.PCX");
    ASSERT_NE(ref, kNoEntity);
  }
  // As the bmref save and explode forms call it: on the last picked entity (the reference unless the
  // test has nothing picked), the corners in order, the pending undo committed when it begins.
  void cutOut(bool save, int c0, int r0, int c1, int r1, const char* name = "") {
    drawing.lastPicked = picked ? ref : kNoEntity;
    bitmapCutOut(ctx, true, home, [&] { commitPendingUndo(drawing, sv, undo); }, save, drawing.lastPicked,
                 std::min(c0, c1), std::min(r0, r1), std::max(c0, c1), std::max(r0, r1), name);
  }
  bool picked = true;
  std::vector<uint8_t> written(const char* name) { return asVector(slurp(home_ / name)); }
  static int word(const std::vector<uint8_t>& f, size_t off) { return f[off] | (f[off + 1] << 8); }
  EntityId ref = kNoEntity;
};

TEST_F(BitmapCutOutTest, SaveWritesTheRectangleAsRunLengthPcx) {
  // A nonzero start value, so that the 0 expected below must have been written by the save.
  sv.setI(Int::IoResult, 99);
  cutOut(true, 0, 0, 15, 0, "ONE");
  const std::vector<uint8_t> f = written("ONE.PCX");
  ASSERT_EQ(f.size(), kPcxHeaderSize + 2);
  EXPECT_EQ(f[0], 10);
  EXPECT_EQ(f[2], 1);
  EXPECT_EQ(word(f, 4), 0);
  EXPECT_EQ(word(f, 6), 0);
  EXPECT_EQ(word(f, 8), 15);
  EXPECT_EQ(word(f, 10), 0);
  EXPECT_EQ(word(f, 66), 2);
  EXPECT_EQ(f[kPcxHeaderSize], 0xC2);
  EXPECT_EQ(f[kPcxHeaderSize + 1], 0xFF);
  EXPECT_EQ(sv.i(Int::IoResult), 0);
  EXPECT_EQ(ids().size(), 1u);
}

TEST_F(BitmapCutOutTest, SaveMasksTheColumnsOutsideTheRectangle) {
  cutOut(true, 3, 0, 5, 0, "MID");
  const std::vector<uint8_t> f = written("MID.PCX");
  ASSERT_EQ(f.size(), kPcxHeaderSize + 1);
  EXPECT_EQ(word(f, 66), 1);
  EXPECT_EQ(word(f, 8), 7);
  // The leftmost pixel is the top bit, so the mask is 00011100. The saved row keeps its whole
  // byte, hence a last column of 7, and 0x1C lies below 0xC0 and needs no run count.
  EXPECT_EQ(f[kPcxHeaderSize], 0x1C);  // columns 3 to 5 of 0xFF
}


TEST_F(BitmapCutOutTest, ExplodeAddsRunsAsLinesAndSinglePixelsAsPoints) {
  cutOut(false, 0, 1, 15, 1);
  const std::vector<EntityId> list = ids();
  ASSERT_EQ(list.size(), 3u);
  const ConstPolylineView point(drawing.bytes(list[0])), line(drawing.bytes(list[1]));
  // Pixel column i lies at x = 10 + 2i; row 1 at y = 20 - 3.
  ASSERT_EQ(line.count(), 1);
  // 0xE8 is 11101000: pixels 0 to 2 make a line from 10 to 10 + 2 * 2 = 14, and pixel 4 a point at
  // 18. The list runs from newest to oldest, so the point comes first.
  EXPECT_EQ(line.vertex(0).x, 10);
  EXPECT_EQ(line.vertex(1).x, 14);
  EXPECT_EQ(line.vertex(0).y, 17);
  ASSERT_EQ(point.count(), 0);
  EXPECT_EQ(point.vertex(0).x, 18);
  EXPECT_EQ(list[2], ref);
  EXPECT_EQ(drawing.boundary, ref);
  EXPECT_EQ(kind(), kOpPoint);
}

TEST_F(BitmapCutOutTest, ExplodeOfAnInvertedImageTakesTheClearPixels) {
  EntityView(drawing.bytes(ref)).set8(23, 1);
  cutOut(false, 0, 1, 7, 1);
  const std::vector<EntityId> list = ids();
  ASSERT_EQ(list.size(), 3u);
  // ~0xE8 = 0x17: pixel 3 alone, then 5 to 7.
  const ConstPolylineView line(drawing.bytes(list[0])), point(drawing.bytes(list[1]));
  // The point lies at 10 + 2 * 3 = 16 and the line runs from 20 to 24. Stopping at column 7 keeps
  // out the second byte, whose clear pixels would lengthen the line.
  EXPECT_EQ(point.count(), 0);
  EXPECT_EQ(point.vertex(0).x, 16);
  EXPECT_EQ(line.vertex(0).x, 20);
  EXPECT_EQ(line.vertex(1).x, 24);
}

TEST_F(BitmapCutOutTest, NothingHappensForOtherImagesOrWithoutAReference) {
  // A four-bit PCX.
  EntityView(drawing.bytes(ref)).set8(22, kImageRunLength | kImageManyBits);
  cutOut(true, 0, 0, 15, 0, "FOUR");
  cutOut(false, 0, 0, 15, 0);
  EntityView(drawing.bytes(ref)).set8(22, kImageNotPcx);
  cutOut(false, 0, 0, 15, 0);
  cutOut(true, 0, 0, 15, 0, "BMP");
  // The mode goes back to plain run-length below, so that the missing pick is the only reason left
  // for nothing to happen.
  picked = false;
  EntityView(drawing.bytes(ref)).set8(22, kImageRunLength);
  cutOut(false, 0, 0, 15, 0);
  EXPECT_EQ(ids().size(), 1u);
  EXPECT_FALSE(fileExists(home_ / "FOUR.PCX"));
  EXPECT_FALSE(fileExists(home_ / "BMP.BMP"));
}

}  // namespace
}  // namespace vk::test
