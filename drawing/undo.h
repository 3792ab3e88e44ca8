// Single-level undo without copies of the drawing: it works from the soft-erase and marked bits of the
// records, the operation boundary and a few remembered parameters. Every operation records its kind; the
// next one commits (purges what the previous one left erased); undo reverses by kind.
#pragma once
#include <string_view>

#include "drawing/store.h"
#include "support/geometry.h"

namespace vk {

class SysVars;
struct DrawingContext;

// Undo kinds beyond the creations of drawing/create.h.
enum UndoKind : int {
  kOpSketch = 18,
  kOpCopy = 20,
  kOpDxfIn = 21,
  kOpHpglIn = 22,
  kOpLoad = 23,
  kOpLoadSlide = 24,
  kOpErase = 25,
  kOpUndoNewest = 26,
  kOpExplode = 27,
  kOpBlock = 28,
  kOpMove = 29,
  kOpRotate = 30,
  kOpScale = 31,
  kOpStretch = 32,
};

// What undo of the last block operation needs: the definition made or redefined and, for a
// redefinition, its previous base point and members.
struct BlockUndo {
  int block = -1;
  bool redefined = false;
  Point2 previousBase;
  EntityId previousHead = kNoEntity;
};

// The parameters of the last editing transform, and the 3D working plane the transforms use (0 x/y,
// 1 x/z, 2 y/z, 3 3D polylines stay as they are); undo runs the inverse transform with them.
struct TransformUndo {
  Point2 displacement;          // move, stretch
  Point2 centre;                // rotate, scale
  double angle = 0;             // rotate
  double sx = 1, sy = 1;        // scale
  Point2 windowMin, windowMax;  // stretch
  int plane = 0;
};

struct UndoState {
  BlockUndo block;
  TransformUndo transform;
};

// The name shown for kinds 3..32 ("line", "erase", ...); empty for others.
std::string_view operationName(int kind);

// Records the kind of the operation just done, unless recording is suspended (draw-only creation), and
// marks the drawing modified.
void recordOperation(Drawing& d, SysVars& sv, int kind);

// Ends the undo possibility of the last operation: the erased records of an erase, ud or explode are
// purged, the replaced members of a redefined block freed; the kind becomes 0.
void commitPendingUndo(Drawing& d, SysVars& sv, UndoState& undo);
// Unlinks and frees every erased record of the drawing list.
void purgeErased(Drawing& d);
// Reverses the last operation by its kind (the u statement); the transforms (move .. stretch) by the
// inverse transform of the editing code.
void undoLast(const DrawingContext& ctx);
// Erases the newest entity that is not on an off, locked or zoom-hidden layer and is not a protected
// bitmap reference (the ud statement; report shows kMsgNewestHidden and kMsgNothingToErase).
void undoNewest(const DrawingContext& ctx, bool report);


}  // namespace vk
