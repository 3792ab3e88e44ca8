/*
 * Reads PCX headers and rows and writes packed rows, all on bytes in memory. A caller parses the
 * header, asks pcxRowsReadable, then builds the row offsets in one go or by feeding pieces to the
 * indexer and calling finish last. Two neighbouring offsets bound one packed row for decodePcxRow.
 * The indexer and the decoder must test count bytes alike, or the offsets no longer fit the rows.
 */
#include "formats/pcx.h"

#include <algorithm>

namespace vk {

namespace {

uint16_t word(std::span<const uint8_t> b, size_t off) {
  if (off + 2 > b.size()) return 0;
  return static_cast<uint16_t>(b[off] | (b[off + 1] << 8));
}
uint8_t byteAt(std::span<const uint8_t> b, size_t off) { return off < b.size() ? b[off] : 0; }

}  // namespace

PcxHeader parsePcxHeader(std::span<const uint8_t> b) {
  PcxHeader h;
  h.manufacturer = byteAt(b, 0);
  h.encoding = byteAt(b, 2);
  h.bitsPerPixel = byteAt(b, 3);
  h.xmin = word(b, 4);
  h.ymin = word(b, 6);
  h.xmax = word(b, 8);
  h.ymax = word(b, 10);
  h.planes = byteAt(b, 65);
  h.bytesPerLine = word(b, 66);
  h.paletteInfo = word(b, 68);
  return h;
}

// Xmin and Xmax take no part, so padding at the row's end counts as pixels: 2 bytes per line at
// depth 1 give 16, even for a picture 10 wide.
int pcxPixelWidth(const PcxHeader& h) {
  switch (h.bitsPerPixel) {
    case 1: return h.bytesPerLine * 8;
    case 2: return h.bytesPerLine * 4;
    case 4: return h.bytesPerLine * 2;
    case 8: return h.bytesPerLine;
    default: return 0;
  }
}

int pcxPixelHeight(const PcxHeader& h) { return int{h.ymax} - int{h.ymin} + 1; }

bool pcxRowsReadable(const PcxHeader& h) {
  return h.manufacturer == 10 && h.encoding < 2 && pcxPixelWidth(h) > 0 && pcxPixelHeight(h) > 0;
}

PcxRowIndexer::PcxRowIndexer(const PcxHeader& h, int rows)
    : index_(static_cast<size_t>(std::max(rows, 0)) + 1, 0), bytesPerLine_(h.bytesPerLine), runLength_(h.encoding == 1) {
  index_[0] = kPcxHeaderSize;
  closeFullRows();
}

// Drops what a run decodes beyond its row, as decodePcxRow does: with 4 bytes per line a run of 7
// ends the row and the next starts from 0. With 0 bytes per line the constructor's call closes
// every row at offset 128.
void PcxRowIndexer::closeFullRows() {
  while (row_ + 1 < index_.size() && decoded_ >= bytesPerLine_) {
    index_[++row_] = offset_;
    decoded_ = 0;
  }
}

bool PcxRowIndexer::feed(std::span<const uint8_t> bytes) {
  for (const uint8_t b : bytes) {
    if (row_ + 1 >= index_.size()) return false;
    ++offset_;
    // The flag outlives the call, so a piece may end between a count and its byte.
    if (runPending_) {
      runPending_ = false;
      decoded_ += runLengthPending_;
    } else if (runLength_ && b >= 192) {
      // The count waits for its byte: a file that ends between them ends the row after the count.
      runPending_ = true;
      runLengthPending_ = static_cast<uint8_t>(b & 0x3F);
      continue;
    } else {
      ++decoded_;
    }
    closeFullRows();
  }
  return row_ + 1 < index_.size();
}

std::vector<uint32_t> PcxRowIndexer::finish() {
  while (row_ + 1 < index_.size()) index_[++row_] = offset_;
  return std::move(index_);
}

std::vector<uint32_t> pcxRowIndex(std::span<const uint8_t> file, const PcxHeader& h, int rows) {
  PcxRowIndexer indexer(h, rows);
  if (file.size() > kPcxHeaderSize) indexer.feed(file.subspan(kPcxHeaderSize));
  return indexer.finish();
}

void decodePcxRow(std::span<const uint8_t> packed, bool runLength, std::span<uint8_t> out) {
  std::fill(out.begin(), out.end(), uint8_t{0});
  size_t o = 0;
  for (size_t i = 0; i < packed.size() && o < out.size();) {
    const uint8_t b = packed[i++];
    if (runLength && b >= 192) {
      if (i >= packed.size()) break;
      const uint8_t v = packed[i++];
      for (int k = 0; k < (b & 0x3F) && o < out.size(); ++k) out[o++] = v;
    } else {
      out[o++] = b;
    }
  }
}

std::string encodePcxRow(std::span<const uint8_t> bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size();) {
    size_t j = i + 1;
    while (j < bytes.size() && j - i < 63 && bytes[j] == bytes[i]) ++j;
    const size_t run = j - i;
    // A lone 200 becomes 193, 200, since a bare 200 would read as a count; 100 equal bytes b
    // become 255, b, 229, b.
    if (run >= 2 || bytes[i] >= 192) out += static_cast<char>(192 + run);
    out += static_cast<char>(bytes[i]);
    i = j;
  }
  return out;
}

std::string pcxCutOutHeader(std::string header, int bytesPerLine, int rows) {
  header.resize(kPcxHeaderSize, '\0');
  auto put16 = [&](size_t off, int v) {
    header[off] = static_cast<char>(v & 0xFF);
    header[off + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  header[2] = 1;
  put16(4, 0);
  put16(6, 0);
  put16(66, bytesPerLine);
  // Eight pixels to the byte, as at one bit per pixel: 10 bytes per line give Xmax 79.
  put16(8, 8 * bytesPerLine - 1);
  put16(10, rows - 1);
  return header;
}

}  // namespace vk
