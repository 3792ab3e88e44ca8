// The DXF reader: the input is a whole DXF file. Whatever it reads must keep only sound records, link
// inserts to live definitions, give a damage line exactly when it stopped on damage, and read the same
// from a file (through the refilled buffer) as from memory; undo must erase exactly what it added.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/undo.h"
#include "session/drawing_ops.h"
#include "session/import.h"
#include "fuzz/fuzz_support.h"

namespace {

// The records of the main list from offset 8 on (the index depends on nothing in the file).
std::vector<std::string> records(const vk::Drawing& d) {
  std::vector<std::string> out;
  for (vk::EntityId e = d.head; e != vk::kNoEntity; e = d.next(e)) {
    const auto b = d.bytes(e);
    out.emplace_back(reinterpret_cast<const char*>(b.data()) + 8, b.size() - 8);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vk::fuzz::keepTemporaryFilesAtHome();
  const std::string_view image(reinterpret_cast<const char*>(data), size);
  vk::fuzz::FuzzSession memory;
  const vk::DxfReadResult r = vk::importDxfImage(memory.s, image, "FUZZ.DXF");
  if (!r.opened || (r.binary && r.errorLine != 1) || r.errorLine < 0) abort();
  if (!vk::fuzz::soundDrawing(memory.s.drawing)) abort();
  size_t n = 0;
  for (vk::EntityId e = memory.s.drawing.head; e != vk::kNoEntity; e = memory.s.drawing.next(e)) ++n;
  if (n != r.entities || memory.s.drawing.operation.kind != vk::kOpDxfIn) abort();

  vk::fuzz::writeHomeFile("FUZZ.DXF", image);
  vk::fuzz::FuzzSession file;
  const vk::DxfReadResult f = vk::importDxf(file.s, "FUZZ.DXF");
  if (f.errorLine != r.errorLine || f.entities != r.entities || f.blocks != r.blocks || f.passes != r.passes)
    abort();
  if (records(file.s.drawing) != records(memory.s.drawing)) abort();

  vk::undoLast(memory.s);
  for (vk::EntityId e = memory.s.drawing.head; e != vk::kNoEntity; e = memory.s.drawing.next(e))
    if (!memory.s.drawing.isErased(e)) abort();
  return 0;
}
