// A drawing context over plain objects, with a display that records what the operations draw: no session,
// no home directory, no registry file.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/drawing_context.h"
#include "drawing/entity.h"
#include "drawing/selection.h"
#include "drawing/store.h"
#include "drawing/undo.h"
#include "state/sysvars.h"
#include "tests/recording_hosts.h"

namespace vk::test {

// Each call as a line: "draw ID", "erase ID", "draw record", "erase record", "redraw", "redraw view",
// "hide cursor", "progress TEXT".
struct RecordingDisplay final : EntityDisplay {
  std::vector<std::string> calls;

  void draw(EntityId id, bool erase) override { calls.push_back((erase ? "erase " : "draw ") + std::to_string(id)); }
  void drawRecord(std::span<const uint8_t>, bool erase) override {
    calls.emplace_back(erase ? "erase record" : "draw record");
  }
  void redrawAll() override { calls.emplace_back("redraw"); }
  void redrawView() override { calls.emplace_back("redraw view"); }
  void hideDrawingCursor() override { calls.emplace_back("hide cursor"); }
  void progress(std::string_view text) override { calls.push_back("progress " + std::string(text)); }
  void processEvents() override {}
  bool stopRequested() override { return false; }
};

class ContextFixture : public ::testing::Test {
 protected:
  Drawing drawing;
  SysVars sv;
  UndoState undo;
  SelectionState selection;
  RecordingPrompter prompter;
  RecordingDisplay display;
  DrawingContext ctx{drawing, sv, undo, selection, prompter, display};

  // A line record linked at the head of the main list, on the given layer.
  EntityId line(Point2 a, Point2 b, uint8_t layer = 0) {
    PolylineFields f;
    f.head.layer = layer;
    f.vertices = {a, b};
    const EntityId id = allocateEntity(drawing, sv, makeEntity(f));
    if (id != kNoEntity) pushHead(drawing, id);
    return id;
  }
  void select(EntityId id) {
    drawing.arena.setType(id, static_cast<uint8_t>(drawing.arena.type(id) | kEntitySelected));
    drawing.selectionCount += 1;
  }
  void lockLayer(int layer) {
    sv.setI(layerCell(layer), static_cast<int32_t>(layerWord(sv, layer) | kLayerLocked));
  }
  std::string id(EntityId e) const { return std::to_string(e); }
};

}  // namespace vk::test
