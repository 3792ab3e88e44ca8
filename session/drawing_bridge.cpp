// The drawing operations for callers that hold only a session: they commit the pending undo (which
// still works on the session) where the operation begins one, and run the operation over the session's
// drawing context.
#include "drawing/bitmap_ref.h"
#include "drawing/create.h"
#include "drawing/drawing_context.h"
#include "drawing/undo.h"
#include "session/session.h"

namespace vk {

void recordOperation(Session& s, int kind) { recordOperation(s.drawing, s.sv, kind); }

void beginOperation(Session& s) {
  commitPendingUndo(s);
  beginOperation(s.drawingContext());
}

void beginCreation(Session& s) {
  if (!s.sv.on(Sw::DrawOnly)) commitPendingUndo(s);
  beginCreation(s.drawingContext());
}

EntityId addPolyline(Session& s, std::span<const Point2> vertices, bool hatch, bool draw) {
  return addPolyline(s.drawingContext(), vertices, hatch, draw);
}

void bitmapCutOut(Session& s, bool save, EntityId ref, int c0, int r0, int c1, int r1, std::string_view fileName) {
  bool exploding = false;
  const auto commit = [&] {
    exploding = true;
    commitPendingUndo(s);
  };
  bitmapCutOut(s.drawingContext(), s.shell.started, s.shell.home, commit, save, ref, c0, r0, c1, r1, fileName);
  // The explode hid the drawing cursor while it added records.
  if (exploding) s.toolkit.setDrawingCursorVisible(true);
}

}  // namespace vk
