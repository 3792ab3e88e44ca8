#include "formats/pcx.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/formats/pcx_fixture.h"

namespace vk::test {
namespace {

std::vector<uint8_t> asVector(const std::string& s) { return {s.begin(), s.end()}; }

TEST(PcxRows, RunLengthCodingOfRows) {
  const std::vector<uint8_t> hundred(100, 0x42);
  EXPECT_EQ(asVector(encodePcxRow(hundred)), (std::vector<uint8_t>{0xFF, 0x42, 0xE5, 0x42}));
  const std::vector<uint8_t> mixed{0x12, 0xC5, 0x07, 0x07, 0xFF};
  const std::string packed = encodePcxRow(mixed);
  EXPECT_EQ(asVector(packed), (std::vector<uint8_t>{0x12, 0xC1, 0xC5, 0xC2, 0x07, 0xC1, 0xFF}));
  std::vector<uint8_t> back(6, 0xEE);
  decodePcxRow(asVector(packed), true, back);
  EXPECT_EQ(back, (std::vector<uint8_t>{0x12, 0xC5, 0x07, 0x07, 0xFF, 0x00}));
  // Without run-length coding every byte stands for itself; a run past the end is cut.
  std::vector<uint8_t> plain(2);
  decodePcxRow(std::vector<uint8_t>{0xC5, 0x01, 0x02}, false, plain);
  EXPECT_EQ(plain, (std::vector<uint8_t>{0xC5, 0x01}));
  decodePcxRow(std::vector<uint8_t>{0xC5, 0x01}, true, plain);
  EXPECT_EQ(plain, (std::vector<uint8_t>{0x01, 0x01}));
}

// ---- Row index ----

struct RowIndexCase {
  const char* name;
  PcxLayout layout;
  std::vector<std::vector<uint8_t>> rows;
  std::vector<uint32_t> index;
};

class PcxRowIndex : public ::testing::TestWithParam<RowIndexCase> {};

// The index is the same whether the bytes come whole or one at a time: a run count and its byte may
// arrive in different pieces.
TEST_P(PcxRowIndex, WholeAndPieceByPiece) {
  const RowIndexCase& c = GetParam();
  const std::vector<uint8_t> file = asVector(pcxFile(c.layout, c.rows));
  const PcxHeader h = parsePcxHeader(file);
  const int rows = pcxPixelHeight(h);
  EXPECT_EQ(pcxRowIndex(file, h, rows), c.index);
  PcxRowIndexer bytewise(h, rows);
  for (size_t i = kPcxHeaderSize; i < file.size(); ++i) {
    if (!bytewise.feed(std::span<const uint8_t>(file).subspan(i, 1))) break;
  }
  EXPECT_EQ(bytewise.finish(), c.index);
}

INSTANTIATE_TEST_SUITE_P(
    Pcx, PcxRowIndex,
    ::testing::Values(
        // Row 0 a run of 2, row 1 two plain bytes, row 2 two runs of 1, row 3 a run of 3 that overshoots.
        RowIndexCase{"Runs", {10, 1, 1, 1, 0, 3, 2, 1},
                     {{0xC2, 0xFF}, {0x12, 0x34}, {0xC1, 0xAA, 0xC1, 0xBB}, {0xC3, 0x00}},
                     {128, 130, 132, 136, 138}},
        // Without run-length coding a byte of 192 or more is one pixel byte.
        RowIndexCase{"PlainHighBytes", {10, 0, 1, 1, 0, 1, 2, 1}, {{0xC2, 0xFF}, {0xFF, 0xC0}}, {128, 130, 132}},
        RowIndexCase{"TruncatedRows", {10, 0, 1, 1, 0, 3, 2, 1}, {{1, 2}, {3}}, {128, 130, 131, 131, 131}},
        // The file ends between a run count and its byte: the row ends after the count.
        RowIndexCase{"EndsInsideARun", {10, 1, 1, 1, 0, 1, 2, 1}, {{0xC2, 0xFF}, {0xC2}}, {128, 130, 131}},
        // Bytes after the last row are not part of it.
        RowIndexCase{"TrailingBytes", {10, 1, 1, 1, 0, 0, 2, 1}, {{0xC2, 0xFF}, {0x0C, 0xFF}}, {128, 130}},
        RowIndexCase{"HeaderOnly", {10, 1, 1, 1, 0, 1, 2, 1}, {}, {128, 128, 128}}),
    [](const ::testing::TestParamInfo<RowIndexCase>& i) { return std::string(i.param.name); });

TEST(PcxRowIndexShortFile, AFileShorterThanItsHeaderGivesEveryRowNoBytes) {
  PcxLayout p;
  p.ymax = 1;
  const std::vector<uint8_t> file = asVector(pcxFile(p, {}).substr(0, 70));
  EXPECT_EQ(pcxRowIndex(file, parsePcxHeader(file), 2), (std::vector<uint32_t>{128, 128, 128}));
}

TEST(PcxCutOutHeader, KeepsTheSourceFieldsAndSetsSizeOriginAndCoding) {
  PcxLayout p;
  p.encoding = 0;
  p.ymin = 7;
  p.ymax = 9;
  p.bytesPerLine = 5;
  const std::string source = pcxFile(p, {});
  const std::vector<uint8_t> h = asVector(pcxCutOutHeader(source, 2, 3));
  ASSERT_EQ(h.size(), kPcxHeaderSize);
  const PcxHeader out = parsePcxHeader(h);
  EXPECT_EQ(out.manufacturer, 10);
  EXPECT_EQ(out.encoding, 1);
  EXPECT_EQ(out.bitsPerPixel, 1);
  EXPECT_EQ(out.xmin, 0);
  EXPECT_EQ(out.ymin, 0);
  EXPECT_EQ(out.xmax, 15);
  EXPECT_EQ(out.ymax, 2);
  EXPECT_EQ(out.bytesPerLine, 2);
  EXPECT_EQ(h[1], 5);
  // A short source header is padded with zeros.
  EXPECT_EQ(pcxCutOutHeader(source.substr(0, 3), 1, 1).size(), kPcxHeaderSize);
}

}  // namespace
}  // namespace vk::test
