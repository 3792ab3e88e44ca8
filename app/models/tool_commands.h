// The drawing and editing commands of the right panel's fixed tools 56 to 64.
#pragma once

namespace vk {

struct Session;

// Tool 56 lines, 57 circles, 58..63 rotate, stretch, scale, move, copy, erase, 64 erase the newest.
void runDrawingTool(Session& s, int tool, bool rightButton);

}  // namespace vk
