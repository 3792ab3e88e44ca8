#include "app/models/command_line.h"

namespace vk {

void commandLineEnter(Session&) {}
void commandLineEscape(Session&) {}
void repeatLastAction(Session&) {}

}  // namespace vk
