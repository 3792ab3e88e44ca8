// The drawing and editing commands of the right panel's fixed tools 56 to 64.
#pragma once

namespace vk {

struct Session;

// Tool 56 lines, 57 circles, 58..63 rotate, stretch, scale, move, copy, erase, 64 erase the newest.
// While a program runs, each of them ends that program instead.
void runDrawingTool(Session& s, int tool, bool rightButton);

// The tool whose command an action kind repeats (the operation kinds of line, circle, copy, erase and the
// transforms, and 1 and 2 for lines and circles); 0 for any other kind.
int toolOfActionKind(char kind);

}  // namespace vk
