// The editing statements on the selection: erase, move, copy, rotate, scale, stretch, change, explode.
// The forms with fewer arguments collect their points in the drawing window; without one they end at
// once as cancelled and change nothing.

#include "app/session.h"
#include "drawing/edit.h"
#include "script/statements.h"
#include "script/values.h"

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

// move dx dy [plane]
void moveStatement(Session& s, Args& a) {
  if (a.count() < 2) return;
  moveSelection(s, {a.num(1), a.num(2)}, planeArgument(a, 3));
}

// copy dx dy [plane]
void copyStatement(Session& s, Args& a) {
  if (a.count() < 2) return;
  copySelection(s, {a.num(1), a.num(2)}, planeArgument(a, 3));
}

// rotate x y angle [plane]
void rotateStatement(Session& s, Args& a) {
  if (a.count() < 3) return;
  rotateSelection(s, {a.num(1), a.num(2)}, a.num(3), planeArgument(a, 4));
}

// scale x y sx sy [switch [plane]]: a switch other than 0 keeps the old image on the screen.
void scaleStatement(Session& s, Args& a) {
  if (a.count() < 4) return;
  scaleSelection(s, {a.num(1), a.num(2)}, a.num(3), a.num(4), a.num(5) != 0, planeArgument(a, 6));
}

// stretch dx dy [plane]
void stretchStatement(Session& s, Args& a) {
  if (a.count() < 2) return;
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

std::span<const StatementEntry> editStatements() { return kEditStatements; }

}  // namespace vk
