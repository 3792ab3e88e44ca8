// The renderer over plain objects: system variables at their defaults, an empty drawing, a recording
// Prompter and no home directory; no session, no registry file. s() reads as the session fixture does.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "drawing/drawing_context.h"
#include "drawing/store.h"
#include "render/entity_draw.h"
#include "render/render_state.h"
#include "render/renderer.h"
#include "render/view.h"
#include "state/sysvars.h"
#include "tests/recording_hosts.h"

namespace vk::test {

struct PlainRendering {
  SysVars sv;
  Drawing drawing;
  RenderState render{sv};
  RecordingPrompter prompts;
  Prompter* prompter = &prompts;
  std::string home;
  Renderer& renderer() { return renderer_; }

 private:
  Renderer renderer_{render, render.context, sv, drawing, prompter, home};
};

class PlainRenderTest : public testing::Test {
 protected:
  PlainRendering& s() { return rendering_; }

 private:
  PlainRendering rendering_;
};

// The drawing operations' display drawn through a renderer, as the session's draws on the screen: for
// tests that read the pixels an operation leaves.
struct RendererDisplay final : EntityDisplay {
  Renderer& r;
  explicit RendererDisplay(Renderer& renderer) : r(renderer) {}
  void draw(EntityId id, bool erase) override { drawEntity(r, id, erase); }
  void drawRecord(std::span<const uint8_t> record, bool erase) override { drawEntity(r, record, erase); }
  void redrawAll() override { redraw(r); }
  void redrawView() override {
    r.render.redraw.viewChanged = true;
    redraw(r);
  }
  void hideDrawingCursor() override {}
  void progress(std::string_view) override {}
  void processEvents() override {}
  bool stopRequested() override { return false; }
};

}  // namespace vk::test
