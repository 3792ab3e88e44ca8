// The session's forms of the editing operations, for callers that hold only a session: they commit the
// pending undo (which still works on the session) and run the operation over the session's drawing
// context.
#include <optional>

#include "drawing/drawing_context.h"
#include "drawing/edit.h"
#include "drawing/selection.h"
#include "drawing/undo.h"
#include "session/session.h"

namespace vk {

void reverseTransform(Session& s, int kind) { reverseTransform(s.drawingContext(), kind); }

void eraseSelection(Session& s) {
  commitPendingUndo(s);
  eraseSelection(s.drawingContext());
}

void moveSelection(Session& s, Point2 d, std::optional<int> plane) {
  commitPendingUndo(s);
  moveSelection(s.drawingContext(), d, plane);
}

bool moveSelectionByReferencePoints(Session& s) {
  // The mapping is checked before anything is committed.
  if (!referenceMapping(s.sv)) return false;
  commitPendingUndo(s);
  return moveSelectionByReferencePoints(s.drawingContext());
}

void copySelection(Session& s, Point2 d, std::optional<int> plane) {
  commitPendingUndo(s);
  copySelection(s.drawingContext(), d, plane);
}

void rotateSelection(Session& s, Point2 centre, double angle, std::optional<int> plane) {
  commitPendingUndo(s);
  rotateSelection(s.drawingContext(), centre, angle, plane);
}

void scaleSelection(Session& s, Point2 centre, double sx, double sy, bool keepImage, std::optional<int> plane) {
  commitPendingUndo(s);
  scaleSelection(s.drawingContext(), centre, sx, sy, keepImage, plane);
}

void stretchSelection(Session& s, Point2 d, std::optional<int> plane) {
  commitPendingUndo(s);
  stretchSelection(s.drawingContext(), d, plane);
}

void stretchSelectionIn(Session& s, const EditWindow& w, Point2 d, std::optional<int> plane) {
  commitPendingUndo(s);
  stretchSelectionIn(s.drawingContext(), w, d, plane);
}

void changeSelection(Session& s, int mask) {
  commitPendingUndo(s);
  changeSelection(s.drawingContext(), mask);
}

void placeMember(const Session& s, std::span<uint8_t> rec, const InsertPlacement& t) { placeMember(s.sv, rec, t); }

}  // namespace vk
