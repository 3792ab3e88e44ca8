// What follows the pointer in the drawing area while a command waits: the rubber band and drag previews,
// and the coordinates field of the status bar. The pointer-move processing calls these after it has
// placed the pointer's world point (Session::input.world).
#pragma once

namespace vk {

struct Session;

void updatePointerPreviews(Session& s);
void refreshCoordinatesField(Session& s);

}  // namespace vk
