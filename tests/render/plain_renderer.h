// The renderer over plain objects: system variables at their defaults, an empty drawing, a recording
// Prompter and no home directory; no session, no registry file. s() reads as the session fixture does.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "drawing/store.h"
#include "render/render_state.h"
#include "render/renderer.h"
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
  Renderer renderer_{render, sv, drawing, prompter, home};
};

class PlainRenderTest : public testing::Test {
 protected:
  PlainRendering& s() { return rendering_; }

 private:
  PlainRendering rendering_;
};

}  // namespace vk::test
