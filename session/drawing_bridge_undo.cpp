// The session's forms of drawing operations whose callers still hold only the session: each builds the
// session's drawing context and runs the operation on it.
#include "drawing/edit.h"
#include "drawing/selection.h"
#include "drawing/undo.h"
#include "session/session.h"

namespace vk {

void commitPendingUndo(Session& s) { commitPendingUndo(s.drawing, s.sv, s.undo); }

void undoLast(Session& s) {
  const int kind = s.drawing.operation.kind;
  if (kind >= kOpMove && kind <= kOpStretch) {
    reverseTransform(s, kind);
    return;
  }
  undoLast(s.drawingContext());
}

void firstSelected(Session& s) { firstSelected(s.drawing); }

}  // namespace vk
