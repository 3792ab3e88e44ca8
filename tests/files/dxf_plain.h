// The state the DXF import needs, with no session: a drawing, its settings, a recording Prompter and the
// name tables, and a fixture that imports files of tests/fixtures/dxf/ into it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/drawing_context.h"
#include "drawing/entity.h"
#include "drawing/selection.h"
#include "drawing/store.h"
#include "drawing/undo.h"
#include "files/dxf/dxf.h"
#include "state/program.h"
#include "state/sysvars.h"
#include "tests/recording_hosts.h"

namespace vk::test {

struct PlainDxfState {
  Drawing drawing;
  SysVars sv;
  UndoState undo;
  SelectionState selection;
  RecordingPrompter prompter;
  NoDisplay display;
  ProgramStore names;
  DrawingContext c{drawing, sv, undo, selection, prompter, display};
};

// A file of tests/fixtures/dxf/.
inline std::string dxfFixture(std::string_view name) {
  std::ifstream in(std::string(VK_SOURCE_DIR) + "/tests/fixtures/dxf/" + std::string(name), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The import alone over plain state, for what needs neither the home directory nor the log file nor undo.
class DxfPlainImport : public ::testing::Test, protected PlainDxfState {
 protected:
  DxfReadResult import(std::string_view name) { return importText(dxfFixture(name)); }
  DxfReadResult importText(const std::string& image) { return readDxfImage(c, names, image, "T.DXF"); }
  Drawing& d() { return drawing; }
  std::vector<EntityId> ids() {
    std::vector<EntityId> out;
    for (EntityId e = drawing.head; e != kNoEntity; e = drawing.next(e)) out.push_back(e);
    return out;
  }
  // The main list in file order (oldest first).
  std::vector<EntityId> inOrder() {
    std::vector<EntityId> v = ids();
    std::reverse(v.begin(), v.end());
    return v;
  }
  std::vector<uint8_t> bytes(EntityId id) {
    const auto b = drawing.bytes(id);
    return {b.begin(), b.end()};
  }
  ConstEntityView view(EntityId id) { return ConstEntityView(drawing.bytes(id)); }
  ConstPolylineView poly(EntityId e) { return ConstPolylineView(drawing.bytes(e)); }
  std::string str(int n) const { return std::string(names.text(n)); }
};

}  // namespace vk::test
