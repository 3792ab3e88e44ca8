// Statements of undo: u (undo the last operation; u null commits it; u v returns its kind) and ud
// (erase the newest entity, undoably).
#include "session/drawing_ops.h"
#include "session/session.h"
#include "script/vm/interp.h"
#include "drawing/undo.h"
#include "script/statements/statements.h"

namespace vk {

namespace {

void undoStatement(Session& s, Args& a) {
  if (a.count() < 1) {
    undoLast(s);
  } else if (a.word(1) == "null") {
    commitPendingUndo(s.drawing, s.sv, s.undo);
  } else {
    a.setNum(1, s.drawing.operation.kind);
  }
}

void undoNewestStatement(Session& s, Args&) {
  s.drawing.current = kNoEntity;
  undoNewest(s.drawingContext(), false);
}

constexpr StatementEntry kUndoStatements[] = {
    {"u", undoStatement},
    {"ud", undoNewestStatement},
};

}  // namespace

std::span<const StatementEntry> undoStatements() { return kUndoStatements; }

}  // namespace vk
