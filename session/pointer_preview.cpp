#include "session/pointer_preview.h"

namespace vk {

// The rubber band and the previews come with their own drawing; until then a move draws nothing.
void updatePointerPreviews(Session&) {}
// The coordinates field comes with the status bar's unit texts.
void refreshCoordinatesField(Session&) {}

}  // namespace vk
