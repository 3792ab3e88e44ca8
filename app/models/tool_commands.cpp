#include "app/models/tool_commands.h"

namespace vk {

void runDrawingTool(Session&, int, bool) {}

}  // namespace vk
