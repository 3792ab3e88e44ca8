// The PCX reader of bitmap references: the input is a whole .PCX file. An image that gets a row index
// must have one rising entry per row plus the end, starting after the header; every row decoded through
// the index must fit its buffer, and the run-length writer must give back what the decoder reads.
#include <cstdlib>
#include <string>
#include <vector>

#include "drawing/bitmap_ref.h"
#include "fuzz/fuzz_support.h"
#include "support/paths.h"

namespace {

void checkRowCoding(const uint8_t* data, size_t size) {
  std::span<const uint8_t> row(data, std::min<size_t>(size, 4096));
  std::string packed = vk::encodePcxRow(row);
  std::vector<uint8_t> back(row.size());
  vk::decodePcxRow(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(packed.data()), packed.size()),
                   true, back);
  if (!std::equal(back.begin(), back.end(), row.begin())) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vk::fuzz::writeHomeFile("IMAGE.PCX", std::string_view(reinterpret_cast<const char*>(data), size));
  vk::OpenedBitmap b = vk::openBitmap(vk::scriptPathFromHost(vk::fuzz::homeDirectory() + "/IMAGE.PCX"));
  if (b.hasRowIndex) {
    if (b.rowIndex.size() != static_cast<size_t>(b.heightMinus1) + 2) abort();
    if (b.rowIndex.front() != vk::kPcxHeaderSize) abort();
    for (size_t i = 1; i < b.rowIndex.size(); ++i) {
      if (b.rowIndex[i] < b.rowIndex[i - 1]) abort();
    }
  }
  checkRowCoding(data, size);
  return 0;
}
