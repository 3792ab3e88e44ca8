// Stub until built.
#include "render/text.h"

#include "app/session.h"

namespace vk {

bool loadFont(Session&, int) { return false; }
void drawText(Session&, bool, bool, std::string_view, const TextParams&) {}

}  // namespace vk
