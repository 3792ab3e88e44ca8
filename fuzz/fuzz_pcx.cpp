// The PCX codec: the input is a whole .PCX file. A readable header gets a row index of one rising entry
// per row plus the end, starting after the header, the same whether the bytes come whole or in small
// pieces; the run-length writer must give back what the decoder reads.
#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "formats/pcx.h"

namespace {

// The references keep at most this many rows.
constexpr int kRowLimit = 32768;

void checkRowIndex(std::span<const uint8_t> file) {
  const vk::PcxHeader h = vk::parsePcxHeader(file);
  if (!vk::pcxRowsReadable(h)) return;
  const int rows = std::min(vk::pcxPixelHeight(h), kRowLimit);
  const std::vector<uint32_t> index = vk::pcxRowIndex(file, h, rows);
  if (index.size() != static_cast<size_t>(rows) + 1) abort();
  if (index.front() != vk::kPcxHeaderSize) abort();
  for (size_t i = 1; i < index.size(); ++i) {
    if (index[i] < index[i - 1]) abort();
  }
  vk::PcxRowIndexer pieces(h, rows);
  for (size_t at = vk::kPcxHeaderSize; at < file.size(); at += 7) {
    if (!pieces.feed(file.subspan(at, std::min<size_t>(7, file.size() - at)))) break;
  }
  if (pieces.finish() != index) abort();
}

void checkRowCoding(std::span<const uint8_t> data) {
  std::span<const uint8_t> row = data.first(std::min<size_t>(data.size(), 4096));
  std::string packed = vk::encodePcxRow(row);
  std::vector<uint8_t> back(row.size());
  vk::decodePcxRow(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(packed.data()), packed.size()),
                   true, back);
  if (!std::equal(back.begin(), back.end(), row.begin())) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  checkRowIndex(bytes);
  checkRowCoding(bytes);
  return 0;
}
