// The session's forms of undo and of the first-selected cursor, for callers that still hold only the
// session. Undo of a transform runs the inverse transform through the session's editing forms; every
// other undo runs over the session's drawing context.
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
