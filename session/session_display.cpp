/*
 * Carries the drawing operations' display calls out through the session's renderer and toolkit,
 * keeping no state of its own but the bulk redraw open between beginBulk and endBulk.
 */
#include "session/session_display.h"

#include "render/entity_draw.h"
#include "render/view.h"
#include "session/session.h"

namespace vk {

// Runs while Session is still being constructed, before its renderer_ exists, so it may only bind
// the reference.
SessionDisplay::SessionDisplay(Session& s) : s_(s) {}
// Defined here because the header only declares BulkRedraw, and unique_ptr needs the whole type to
// delete it.
SessionDisplay::~SessionDisplay() = default;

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

// The renderer decides whether one redraw is cheaper; a scope it declines stays unopened.
bool SessionDisplay::beginBulk(double draws) {
  auto bulk = std::make_unique<BulkRedraw>(s_.renderer(), draws);
  if (!bulk->active()) return false;
  bulk_ = std::move(bulk);
  return true;
}

// With no scope open, the reset does nothing.
void SessionDisplay::endBulk() { bulk_.reset(); }

}  // namespace vk
