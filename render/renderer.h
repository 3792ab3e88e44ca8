// What a drawing pass works on: the renderer's state, the context the pass draws through (the session's
// own, or one an output of its own built; the view, modes, routing, area, canvas and sink are read from it
// alone), the system variables (colours, switches, the view record), the drawing it draws (written only
// for the running index, which drawing must not advance, and the order of the background markers), the
// Prompter for the view's notices and the home directory the fonts load from. The session holds one over
// its own state and context; an output of its own builds one over a context of its own, a test one over
// plain objects.
#pragma once
#include <string>

namespace vk {

struct RenderContext;
struct RenderState;
class SysVars;
struct Drawing;
struct Prompter;

struct Renderer {
  RenderState& render;
  RenderContext& context;
  SysVars& sv;
  Drawing& drawing;
  // The owner's Prompter pointer itself, so that installing another Prompter reaches the renderer too.
  Prompter*& prompter;
  const std::string& home;  // Windows-1250, ending with '/'
};

}  // namespace vk
