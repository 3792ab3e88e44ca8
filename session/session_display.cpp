#include "session/session_display.h"

#include "render/entity_draw.h"
#include "render/view.h"
#include "session/session.h"

namespace vk {

void SessionDisplay::draw(EntityId id, bool erase) { drawEntity(s_.renderer(), id, erase); }
void SessionDisplay::drawRecord(std::span<const uint8_t> record, bool erase) { drawEntity(s_.renderer(), record, erase); }
void SessionDisplay::redrawAll() { redraw(s_.renderer()); }
void SessionDisplay::redrawView() {
  s_.render.redraw.viewChanged = true;
  redraw(s_.renderer());
}
void SessionDisplay::hideDrawingCursor() { s_.toolkit.setDrawingCursorVisible(false); }
void SessionDisplay::progress(std::string_view text) { s_.toolkit.setStatusText(text); }
void SessionDisplay::processEvents() { s_.toolkit.processEvents(); }
bool SessionDisplay::stopRequested() { return s_.run.stopRequest || s_.shell.ended; }

}  // namespace vk
