// The editing statements on the selection: erase, move, copy, rotate, scale, stretch, change, explode.
// The forms with fewer arguments collect their points through an input request; a request that ends
// without all of them (no window, Escape, the stop request) clears the selection and changes nothing.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "session/drawing_ops.h"
#include "session/session.h"
#include "drawing/edit.h"
#include "session/explode.h"
#include "session/request.h"
#include "drawing/selection.h"
#include "script/statements/interactive_edits.h"
#include "script/statements/statements.h"
#include "script/vm/values.h"
#include "support/numbers.h"

namespace vk {

namespace {

// The working plane of argument k: 0, 1 and 2 stand for themselves, any other value for 3; absent, 0.
int planeArgument(const Args& a, int k) {
  if (!a.has(k)) return kPlaneXY;
  const double v = a.num(k);
  return v == 0 || v == 1 || v == 2 ? static_cast<int>(v) : kPlaneNone;
}

void eraseStatement(Session& s, Args&) {
  s.drawing.current = kNoEntity;
  eraseSelection(s);
}

// --- Interactive forms -----------------------------------------------------------------------------

constexpr size_t kStatusFieldWidth = 22;

Point2 difference(const RequestInput& from, const RequestInput& to) {
  return {to.point.x - from.point.x, to.point.y - from.point.y};
}

void applyMove(Session& s, const RequestRecord& r) { moveSelection(s, difference(r.inputs[0], r.inputs[1])); }

void applyCopy(Session& s, const RequestRecord& r) { copySelection(s, difference(r.inputs[0], r.inputs[1])); }

// The direction from the centre to the second point, or a typed angle in degrees; the angle in degrees
// goes to the status field.
void applyRotate(Session& s, const RequestRecord& r) {
  const Point2 c = r.inputs[0].point;
  const RequestInput& d = r.inputs[1];
  const double angle = d.typed ? d.number * kPi / 180 : vectorAngle(d.point.x - c.x, d.point.y - c.y);
  std::string shown = formatNumber(angle * 180 / kPi);
  shown.resize(std::min(shown.size(), kStatusFieldWidth));
  s.toolkit.setStatusText(shown);
  rotateSelection(s, c, angle);
}

// A factor is typed, or it is the distance of its point from the centre.
double scaleFactor(const RequestInput& centre, const RequestInput& in) {
  return in.typed ? in.number : std::hypot(in.point.x - centre.point.x, in.point.y - centre.point.y);
}

void applyScale(Session& s, const RequestRecord& r) {
  scaleSelection(s, r.inputs[0].point, scaleFactor(r.inputs[0], r.inputs[1]), scaleFactor(r.inputs[0], r.inputs[2]),
                 false);
}

// The window corners in either order, then the base point and the second point.
void applyStretch(Session& s, const RequestRecord& r) {
  const Point2 a = r.inputs[0].point, b = r.inputs[1].point;
  const EditWindow w{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  stretchSelectionIn(s, w, difference(r.inputs[2], r.inputs[3]));
}

struct InteractiveForm {
  int mode;
  int speedButton;
  int required;
  bool numberAllowed;
  std::array<int, RequestRecord::kMaxInputs> prompts;  // message numbers, 0 where the last one repeats
  void (*apply)(Session&, const RequestRecord&);
};

// Stretch asks for its window with the messages of the stretch button (first and opposite corner)
// before its own two prompts.
constexpr InteractiveForm kMoveForm{kRequestMove, kButtonMove, 2, false, {95, 94}, applyMove};
constexpr InteractiveForm kCopyForm{kRequestCopy, kButtonCopy, 2, false, {99, 98}, applyCopy};
constexpr InteractiveForm kRotateForm{kRequestRotate, kButtonRotate, 2, true, {82, 81}, applyRotate};
constexpr InteractiveForm kScaleForm{kRequestScale, kButtonScale, 3, true, {91, 90}, applyScale};
constexpr InteractiveForm kStretchForm{kRequestStretch, kButtonStretch, 4, false, {84, 85, 87, 86}, applyStretch};

std::vector<std::string> formPrompts(const Session& s, const InteractiveForm& f) {
  std::vector<std::string> out;
  for (int n : f.prompts) {
    if (n != 0) out.push_back(s.message(n));
  }
  return out;
}

bool runRound(Session& s, const InteractiveForm& f, int option) {
  const RequestOptions options{option, f.numberAllowed, f.speedButton};
  const int level = startRequest(s, f.mode, f.required, options, formPrompts(s, f));
  const RequestRecord r = waitForRequest(s, level);
  if (r.cancelled) {
    deselect(s.drawingContext(), false);
    return false;
  }
  f.apply(s, r);
  return true;
}

// Rounds of request and operation: one, or in repeat mode until a round is cancelled. A cancelled round
// clears the selection.
void runInteractive(Session& s, const Args& a, const InteractiveForm& f) {
  const int option = a.has(1) ? a.integer(1) : 0;
  while (runRound(s, f, option) && s.sv.on(Sw::RepeatMode)) {
  }
}

// move dx dy [plane]
void moveStatement(Session& s, Args& a) {
  if (a.count() < 2) return runInteractive(s, a, kMoveForm);
  moveSelection(s, {a.num(1), a.num(2)}, planeArgument(a, 3));
}

// copy dx dy [plane]
void copyStatement(Session& s, Args& a) {
  if (a.count() < 2) return runInteractive(s, a, kCopyForm);
  copySelection(s, {a.num(1), a.num(2)}, planeArgument(a, 3));
}

// rotate x y angle [plane]
void rotateStatement(Session& s, Args& a) {
  if (a.count() < 3) return runInteractive(s, a, kRotateForm);
  rotateSelection(s, {a.num(1), a.num(2)}, a.num(3), planeArgument(a, 4));
}

// scale x y sx sy [switch [plane]]: a switch other than 0 keeps the old image on the screen.
void scaleStatement(Session& s, Args& a) {
  if (a.count() < 4) return runInteractive(s, a, kScaleForm);
  scaleSelection(s, {a.num(1), a.num(2)}, a.num(3), a.num(4), a.num(5) != 0, planeArgument(a, 6));
}

// stretch dx dy [plane]
void stretchStatement(Session& s, Args& a) {
  if (a.count() < 2) return runInteractive(s, a, kStretchForm);
  stretchSelection(s, {a.num(1), a.num(2)}, planeArgument(a, 3));
}

// change mask
void changeStatement(Session& s, Args& a) { changeSelection(s, a.integer(1)); }

void explodeStatement(Session& s, Args&) { explodeSelection(s); }

constexpr StatementEntry kEditStatements[] = {
    {"change", changeStatement}, {"copy", copyStatement},       {"erase", eraseStatement},
    {"explode", explodeStatement}, {"move", moveStatement},     {"rotate", rotateStatement},
    {"scale", scaleStatement},   {"stretch", stretchStatement},
};

}  // namespace

bool runEditRound(Session& s, EditCommand c) {
  switch (c) {
    case EditCommand::Rotate: return runRound(s, kRotateForm, 0);
    case EditCommand::Stretch: return runRound(s, kStretchForm, 0);
    case EditCommand::Scale: return runRound(s, kScaleForm, 0);
    case EditCommand::Move: return runRound(s, kMoveForm, 0);
    case EditCommand::Copy: return runRound(s, kCopyForm, 0);
  }
  return false;
}

std::span<const StatementEntry> editStatements() { return kEditStatements; }

}  // namespace vk
