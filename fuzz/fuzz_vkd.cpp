// The drawing file reader: the input is a whole .VKD file. Whatever reads must give a defined status, keep
// only sound records, and survive a save and a second read unchanged; a damaged file must say why.
#include <cstdlib>
#include <string>
#include <string_view>

#include "session/drawing_files.h"
#include "fuzz/fuzz_support.h"

namespace {

bool definedStatus(const vk::VkdReadResult& r) {
  if (r.status == vk::kVkdOk) return r.fault.empty();
  return (r.status == vk::kVkdWrongMagic || r.status == vk::kVkdDamaged) && !r.fault.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vk::fuzz::keepTemporaryFilesAtHome();
  const std::string_view image(reinterpret_cast<const char*>(data), size);
  vk::fuzz::FuzzSession first;
  const vk::VkdReadResult r = vk::readDrawingImage(first.s, image, "", true, "FUZZ.VKD");
  if (!definedStatus(r) || !vk::fuzz::soundDrawing(first.s.drawing)) abort();
  // What was kept, saved and read again, saves to the same bytes.
  const std::string saved = vk::drawingImage(first.s, "");
  vk::fuzz::FuzzSession second;
  const vk::VkdReadResult again = vk::readDrawingImage(second.s, saved, "", true, "FUZZ.VKD");
  if (again.status != vk::kVkdOk || vk::drawingImage(second.s, "") != saved) abort();
  // One block out of the same input.
  vk::fuzz::FuzzSession third;
  const vk::VkdReadResult block = vk::readDrawingImage(third.s, image, "A", false, "FUZZ.VKD");
  if (!definedStatus(block) || third.s.drawing.head != vk::kNoEntity || !vk::fuzz::soundDrawing(third.s.drawing))
    abort();
  return 0;
}
