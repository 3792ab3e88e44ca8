/*
 * Turns pointer events into joined lines while runSketch waits; the handlers share sketchPen and
 * sketchLast in the session's requests, and a line needs both a pending sketch and the pen down.
 */
#include "session/pointer_preview.h"
#include "session/sketch.h"

#include <string>

#include "drawing/create.h"
#include "session/drawing_ops.h"
#include "session/request.h"
#include "session/session.h"

namespace vk {

bool sketching(const Session& s) {
  const RequestRecord* r = pendingRequest(s);
  return r != nullptr && r->mode == kRequestSketch && !r->complete;
}

void runSketch(Session& s, int option, std::string_view prompt) {
  beginOperation(s);
  s.requests.sketchPen = false;
  waitForRequest(s, startRequest(s, kRequestSketch, 1, {option, false, kButtonNone}, {std::string(prompt)}));
  // Cleared again, since the wait can end with the button still held.
  s.requests.sketchPen = false;
  setDrawingCursorVisible(s, true);
}

void sketchPenDown(Session& s, Point2 p) {
  if (!sketching(s)) return;
  s.requests.sketchPen = true;
  s.requests.sketchLast = p;
}

void sketchPenMove(Session& s, Point2 p) {
  RequestState& st = s.requests;
  if (!sketching(s) || !st.sketchPen) return;
  // After a pen down at (0,0), moves to (3,0), (3,0) and (3,4) leave two lines, joined at (3,0).
  if (p.x == st.sketchLast.x && p.y == st.sketchLast.y) return;
  const Point2 line[2] = {st.sketchLast, p};
  addPolyline(s, line, false, true);
  st.sketchLast = p;
}

void sketchPenUp(Session& s) { s.requests.sketchPen = false; }

}  // namespace vk
