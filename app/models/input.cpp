#include "app/models/input.h"

namespace vk {

void pointerMove(Session&, int, int, unsigned) {}
void buttonDown(Session&, MouseButton, unsigned) {}
void buttonUp(Session&, MouseButton, unsigned) {}
void wheel(Session&, int, unsigned) {}
bool keyDown(Session&, int, unsigned) { return false; }
void keyPress(Session&, char) {}
void keyUp(Session&, int, unsigned) {}
void clickTopLabel(Session&, std::string_view, MouseButton, unsigned) {}
void clickFixedTool(Session&, int, bool, unsigned) {}
void clickStatusPanel(Session&, int, MouseButton) {}

}  // namespace vk
