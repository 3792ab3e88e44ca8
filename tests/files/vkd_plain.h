// A drawing with its settings and a recording Prompter, and no session: what the drawing-file reader and
// writer need, for tests of the format alone.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/blocks.h"
#include "drawing/create.h"
#include "drawing/drawing_context.h"
#include "drawing/selection.h"
#include "drawing/store.h"
#include "drawing/undo.h"
#include "files/vkd/vkd.h"
#include "render/render_state.h"
#include "state/sysvars.h"
#include "tests/recording_hosts.h"

namespace vk::test {

// The steps around a read, recorded as lines: "settings", "settings older", "begin", "operation KIND".
// With a context, the records read become an operation of its undo, as in a load. Every referenced file
// is present, or with referencesMissing every one gone, so that the references are dropped.
struct RecordingReadHooks final : VkdReadHooks {
  std::vector<std::string> calls;
  const DrawingContext* ctx = nullptr;
  bool referencesMissing = false;

  void settingsApplied(bool olderGeneration) override { calls.push_back(olderGeneration ? "settings older" : "settings"); }
  void beginOperation() override {
    calls.push_back("begin");
    if (ctx) vk::beginOperation(*ctx);
  }
  void recordOperation(int kind) override {
    calls.push_back("operation " + std::to_string(kind));
    if (ctx) vk::recordOperation(ctx->drawing, ctx->sv, kind);
  }
  ReferencedFile locateReferencedFile(std::span<uint8_t>, size_t&) override {
    return referencesMissing ? ReferencedFile::Missing : ReferencedFile::Present;
  }
};

struct PlainDrawing {
  Drawing drawing;
  SysVars sv;
  LineStyleTable lineStyles;
  LayerZoomRanges layerZoom;
  ExtentsBox extents;
  RecordingPrompter prompter;
  UndoState undo;
  SelectionState selection;
  NoDisplay display;
  DrawingContext ctx{drawing, sv, undo, selection, prompter, display};
  RecordingReadHooks hooks;  // every step of a load only recorded, every referenced file present

  VkdReadTarget target() { return {drawing, sv, lineStyles, layerZoom, prompter}; }
  VkdWriteSource source() const { return {drawing, sv, lineStyles, layerZoom, extents}; }

  VkdReadResult read(std::string_view image, bool settings = false, std::string_view blockName = {}) {
    return readVkd(target(), image, VkdReadOptions{blockName, settings, nullptr}, hooks);
  }
  std::string image(std::string_view blockName = {}) const { return vkdImage(source(), blockName); }
  // The image as a save makes it: the block list ordered first, nested blocks before their users. The
  // extents box is what `extents` holds.
  std::string savedImage(std::string_view blockName = {}) {
    orderBlocks(drawing, undo);
    return image(blockName);
  }

  // Links a built record at the head of the main list.
  EntityId link(std::span<const uint8_t> record) {
    const EntityId id = allocateEntity(drawing, sv, record);
    if (id != kNoEntity) pushHead(drawing, id);
    return id;
  }
  // A definition of the records, in block order; its index.
  int addBlock(const std::string& name, Point2 base, const std::vector<std::vector<uint8_t>>& records) {
    drawing.blocks.push_back({name, base, kNoEntity, false});
    EntityId tail = kNoEntity;
    for (const auto& r : records) {
      const EntityId id = allocateEntity(drawing, sv, r);
      if (tail == kNoEntity) drawing.blocks.back().head = id;
      else drawing.arena.setNext(tail, id);
      tail = id;
    }
    return static_cast<int>(drawing.blocks.size()) - 1;
  }
};

}  // namespace vk::test
