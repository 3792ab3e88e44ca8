// The events of the main window routed to their effects: the pointer and buttons of the drawing area, the
// keys of the command line, the wheel, the top-panel labels, the fixed tools of the right panel and the
// status panels. The window and the event playback both call these.
#pragma once
#include <string_view>

#include "app/models/keys.h"

namespace vk {

struct Session;

void pointerMove(Session& s, int x, int y, unsigned mods);  // drawing-area pixels
void buttonDown(Session& s, MouseButton b, unsigned mods);  // at the current pointer
void buttonUp(Session& s, MouseButton b, unsigned mods);
void wheel(Session& s, int notches, unsigned mods);  // one wheel message per notch, positive away from the user
// Key down in the command line; true when it consumed the key (its character is then dropped).
bool keyDown(Session& s, int virtualKey, unsigned mods);
void keyPress(Session& s, char ch1250);
void keyUp(Session& s, int virtualKey, unsigned mods);
// scale, colour, width, sline, tline, layer
void clickTopLabel(Session& s, std::string_view name, MouseButton b, unsigned mods);
void clickFixedTool(Session& s, int tool, bool rightButton, unsigned mods);  // 1..80
void clickStatusPanel(Session& s, int panel, MouseButton b);                  // 0..3

// A tick of the blink timer (system variable 442): the blinking inserts change their phase.
void onBlinkTimer(Session& s);

}  // namespace vk
