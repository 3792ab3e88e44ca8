// PCX images as bytes: the header, the row index that lets a reader seek to any packed row, and the
// run-length coding of rows. No file access: callers hand in what they read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vk {

// PCX file header (128 bytes, little-endian):
//   OFFSET SIZE DESCRIPTION
//        0    1 manufacturer: 10 for a PCX file
//        1    1 version
//        2    1 encoding: 0 none, 1 run-length
//        3    1 bits per pixel of one plane: 1, 2, 4 or 8
//        4    2 Xmin
//        6    2 Ymin
//        8    2 Xmax
//       10    2 Ymax
//       65    1 colour planes
//       66    2 bytes per line of one plane
//       68    2 palette info: 1 colour, 2 grey scale
// The image rows follow from offset 128, top row first.
constexpr size_t kPcxHeaderSize = 128;

struct PcxHeader {
  uint8_t manufacturer = 0, encoding = 0, bitsPerPixel = 0, planes = 0;
  uint16_t xmin = 0, ymin = 0, xmax = 0, ymax = 0, bytesPerLine = 0, paletteInfo = 0;
};
// Bytes missing at the end read as 0.
PcxHeader parsePcxHeader(std::span<const uint8_t> bytes);

// Pixels in a row, from the bytes per line and the depth; 0 for a depth other than 1, 2, 4 or 8.
int pcxPixelWidth(const PcxHeader& h);
// Rows from Ymin to Ymax; 0 or less when Ymax lies above Ymin.
int pcxPixelHeight(const PcxHeader& h);
// A PCX header with a known encoding and a size of at least one pixel: its rows can be indexed.
bool pcxRowsReadable(const PcxHeader& h);

// Builds the row index from the packed rows as they come, in pieces of any size. Entry r is the file
// offset where row r begins, entry rows the one where the last row ends; each row is bytes-per-line
// decoded bytes. Rows the bytes do not reach end where the bytes end.
class PcxRowIndexer {
 public:
  PcxRowIndexer(const PcxHeader& h, int rows);
  // The next bytes after the header. False once every row is indexed (the rest is not needed).
  bool feed(std::span<const uint8_t> bytes);
  std::vector<uint32_t> finish();

 private:
  void closeFullRows();
  std::vector<uint32_t> index_;
  size_t row_ = 0;
  uint32_t offset_ = kPcxHeaderSize, decoded_ = 0;
  uint16_t bytesPerLine_;
  bool runLength_;
  bool runPending_ = false;
  uint8_t runLengthPending_ = 0;
};
// The row index of a whole file (header included).
std::vector<uint32_t> pcxRowIndex(std::span<const uint8_t> file, const PcxHeader& h, int rows);

// Decodes a packed row into out (bytes beyond the packed data stay 0).
void decodePcxRow(std::span<const uint8_t> packed, bool runLength, std::span<uint8_t> out);
// Run-length codes bytes as PCX writes them: runs of at most 63; a run of two or more, and a single
// byte of 192 or more, as 192 + length followed by the byte.
std::string encodePcxRow(std::span<const uint8_t> bytes);

// The header of an image cut out of another: the source's header (padded to full size) with run-length
// coding, the origin at 0, 0 and the given row length and row count.
std::string pcxCutOutHeader(std::string sourceHeader, int bytesPerLine, int rows);

}  // namespace vk
