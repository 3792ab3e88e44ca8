// What the renderer works on besides its own state: the system variables (colours, switches, the view
// record), the drawing it draws (written only for the running index, which drawing must not advance, and
// the order of the background markers), the Prompter for the view's notices and the home directory the
// fonts load from. The session holds one over its own state; a test builds one over plain objects.
#pragma once
#include <string>

namespace vk {

struct RenderState;
class SysVars;
struct Drawing;
struct Prompter;

struct Renderer {
  RenderState& render;
  SysVars& sv;
  Drawing& drawing;
  // The owner's Prompter pointer itself, so that installing another Prompter reaches the renderer too.
  Prompter*& prompter;
  const std::string& home;  // Windows-1250, ending with '/'
};

}  // namespace vk
