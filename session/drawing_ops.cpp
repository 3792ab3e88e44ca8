// The session's forms of the drawing operations: the pending undo, which lives beside the drawing, is
// committed where the operation begins one; the rest runs over the session's drawing context.
#include "session/pointer_preview.h"
#include "session/drawing_ops.h"

#include <optional>

#include "drawing/bitmap_ref.h"
#include "drawing/create.h"
#include "drawing/drawing_context.h"
#include "drawing/edit.h"
#include "drawing/selection.h"
#include "drawing/undo.h"
#include "session/session.h"

namespace vk {

// Commits nothing itself: callers such as the DXF import run beginOperation first and record the
// kind once their records are in.
void recordOperation(Session& s, int kind) { recordOperation(s.drawing, s.sv, kind); }

// The pending undo is settled before the new operation reaches the store; the editing forms below
// keep the same order.
void beginOperation(Session& s) {
  commitPendingUndo(s);
  beginOperation(s.drawingContext());
}

void beginCreation(Session& s) {
  // With DrawOnly on, the pending undo stays as it is, while the context form still runs.
  if (!s.sv.on(Sw::DrawOnly)) commitPendingUndo(s);
  beginCreation(s.drawingContext());
}

// Commits nothing, so a caller that wants the polyline in an undo step of its own begins the
// operation first. The explode code uses the context form instead, because it brings its own
// attributes.
EntityId addPolyline(Session& s, std::span<const Point2> vertices, bool hatch, bool draw) {
  return addPolyline(s.drawingContext(), currentAttributes(s.sv), vertices, hatch, draw);
}

std::vector<std::string> insertValues(const Session& s) {
  std::vector<std::string> values;
  // Variables count from 1 and the vector from 0, so 1$ lands in values[0] and 16$ in values[15].
  // An entry is added whatever the variable holds, which keeps the later ones in their places.
  for (int k = 1; k <= kMaxInsertAttributes; ++k) values.emplace_back(s.program.text(k));
  return values;
}

void bitmapCutOut(Session& s, bool save, EntityId ref, int c0, int r0, int c1, int r1, std::string_view fileName) {
  bool exploding = false;
  // Handed down as a callback, so the pending undo is committed only if the context form calls it.
  // The flag records that call for the cursor step after the operation.
  const auto commit = [&] {
    exploding = true;
    commitPendingUndo(s);
  };
  bitmapCutOut(s.drawingContext(), s.shell.started, s.shell.home, commit, save, ref, c0, r0, c1, r1, fileName);
  // The explode hid the drawing cursor while it added records.
  if (exploding) setDrawingCursorVisible(s, true);
}

void eraseSelection(Session& s) {
  commitPendingUndo(s);
  eraseSelection(s.drawingContext());
}

void moveSelection(Session& s, Point2 d, std::optional<int> plane) {
  commitPendingUndo(s);
  moveSelection(s.drawingContext(), d, plane);
}

// Without a usable mapping this returns false and the pending undo is left as it was.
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

void commitPendingUndo(Session& s) { commitPendingUndo(s.drawing, s.sv, s.undo); }

// Runs without a commit, unlike the editing forms, so the context form meets the pending undo as
// it stands.
void undoLast(Session& s) { undoLast(s.drawingContext()); }

void firstSelected(Session& s) { firstSelected(s.drawing); }

}  // namespace vk
