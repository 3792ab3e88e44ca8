// A drawing with its settings and a recording Prompter, and no session: what the drawing-file reader and
// writer need, for tests of the format alone.
#pragma once
#include <string>
#include <string_view>

#include "files/vkd.h"
#include "render/render_state.h"
#include "state/sysvars.h"
#include "tests/recording_hosts.h"

namespace vk::test {

struct PlainDrawing {
  Drawing drawing;
  SysVars sv;
  LineStyleTable lineStyles;
  LayerZoomRanges layerZoom;
  ExtentsBox extents;
  RecordingPrompter prompter;
  VkdReadHooks hooks;  // every step of a load left out, every referenced file present

  VkdReadTarget target() { return {drawing, sv, lineStyles, layerZoom, prompter}; }
  VkdWriteSource source() const { return {drawing, sv, lineStyles, layerZoom, extents}; }

  VkdReadResult read(std::string_view image, bool settings = false, std::string_view blockName = {}) {
    return readVkd(target(), image, VkdReadOptions{blockName, settings, nullptr}, hooks);
  }
  std::string image(std::string_view blockName = {}) const { return vkdImage(source(), blockName); }
};

}  // namespace vk::test
