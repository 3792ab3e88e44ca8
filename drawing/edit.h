// Editing operations on the selection set (records whose selected bit is set): erase, move, copy, rotate,
// scale, stretch, change and explode, and the point transforms of one record that they share with undo.
//
// Each operation walks the list once from the head, leaves its results marked (type bit 1) for undo,
// clears the selection and records its undo kind. A bitmap reference whose image mode has bit 10 set is
// protected: it is only redrawn and deselected.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "drawing/entity.h"
#include "drawing/exploded_piece.h"
#include "drawing/store.h"
#include "support/geometry.h"

namespace vk {

class SysVars;
struct DrawingContext;
struct CurrentAttributes;

// The 3D working plane: the two coordinates of a 3D polyline vertex that the transforms change.
enum WorkingPlane : int { kPlaneXY = 0, kPlaneXZ = 1, kPlaneYZ = 2, kPlaneNone = 3 };

// Inclusive bounds, xmin <= xmax and ymin <= ymax.
struct EditWindow {
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  bool contains(Point2 p) const { return p.x >= xmin && p.x <= xmax && p.y >= ymin && p.y <= ymax; }
};

// The transforms of one record in place (any class; unknown classes stay), by the switches they obey
// and, for stretch, the block definitions and the layer table.
void moveRecord(std::span<uint8_t> rec, Point2 d, int plane);
void mapRecord(std::span<uint8_t> rec, const FourPointMapping& m, int plane);
void rotateRecord(const SysVars& sv, std::span<uint8_t> rec, Point2 centre, double angle, int plane);
void scaleRecord(const SysVars& sv, std::span<uint8_t> rec, Point2 centre, double sx, double sy, int plane);
// Returns false when no control point lies inside the window (the record is unchanged).
bool stretchRecord(const Drawing& drawing, const SysVars& sv, std::span<uint8_t> rec, const EditWindow& w, Point2 d,
                   int plane);
// The height and char width of a text or attribute definition scaled by sy and sx, with the rule for
// negative factors (the mirrored-texts switch 33). Also used for block members of scaled inserts.
// Where a block member lands in an insert: moved by the displacement from the block's base point to the
// insertion point, scaled about the insertion point, then turned about it.
struct InsertPlacement {
  Point2 d, ip;
  double sx = 1, sy = 1, angle = 0, cosA = 1, sinA = 0;

  bool mirrors() const { return sx * sy < 0; }
  Point2 operator()(Point2 p) const {
    double x = (p.x + d.x - ip.x) * sx + ip.x;
    double y = (p.y + d.y - ip.y) * sy + ip.y;
    if (angle != 0) {
      const double u = x - ip.x, v = y - ip.y;
      x = ip.x + u * cosA - v * sinA;
      y = ip.y + u * sinA + v * cosA;
    }
    return {x, y};
  }
};
InsertPlacement insertPlacement(const ConstInsertView& ins, Point2 base);
// Places a copy of a member: points, text sizes and angles, nested inserts' scales and angles (by the
// scale-inserts and rotate-inserts switches), bitmap pixel sizes; the drawing and the picking of inserts
// both go through it.
void placeMember(const SysVars& sv, std::span<uint8_t> rec, const InsertPlacement& t);

void scaleTextFields(const SysVars& sv, const TextView& v, double sx, double sy);

// The operations. A plane argument sets the working plane (above 3 counts as 3); without one the
// previous plane stays. The context forms expect no pending undo; the session forms commit it first.
void eraseSelection(const DrawingContext& ctx);
void moveSelection(const DrawingContext& ctx, Point2 d, std::optional<int> plane = std::nullopt);
// The four-point mapping of reals 1300..1315 (tolerance 1316); none when it cannot be set up.
std::optional<FourPointMapping> referenceMapping(const SysVars& sv);
// The trfr function: moves the selection through the four-point mapping of reals 1300..1315 (tolerance
// 1316); false, and nothing done, when the mapping cannot be set up.
bool moveSelectionByReferencePoints(const DrawingContext& ctx);
void copySelection(const DrawingContext& ctx, Point2 d, std::optional<int> plane = std::nullopt);
void rotateSelection(const DrawingContext& ctx, Point2 centre, double angle, std::optional<int> plane = std::nullopt);
// With keepImage false the old image of each entity is erased first.
void scaleSelection(const DrawingContext& ctx, Point2 centre, double sx, double sy, bool keepImage,
                    std::optional<int> plane = std::nullopt);
// The window is the normalised selection window (reals 779..782).
void stretchSelection(const DrawingContext& ctx, Point2 d, std::optional<int> plane = std::nullopt);
void stretchSelectionIn(const DrawingContext& ctx, const EditWindow& w, Point2 d, std::optional<int> plane = std::nullopt);
// Replaces the attributes named by the mask bits by the current ones; not undoable.
void changeSelection(const DrawingContext& ctx, int mask);

// The explode kinds (integer 382) that have pieces.
enum ExplodeKind : int {
  kExplodePoints = 1,
  kExplodePlines = 2,
  kExplodeArcs = 5,
  kExplodeTexts = 6,
  kExplode3D = 14,
  kExplodeInserts = 20,
};
// Adds the pieces of one record (a copy of it) of the explode kind.
using ExplodeRecord =
    std::function<void(std::span<const uint8_t> record, int kind, const CurrentAttributes& pieces)>;
// Explodes the selected records of the explode kind (integer 382): each is erased and handed to
// explodeRecord with the attributes its pieces take (its layer, colour and width, sline 0, line type 1,
// the rest current; the running index is its own), the current attributes untouched; stops when memory runs out. The pieces end in creation order, what is left selected ends
// deselected and marked, and the explode kind is recorded for undo.
void explodeSelection(const DrawingContext& ctx, const ExplodeRecord& explodeRecord);
// Shows a stored piece that is not a creation: `stored` is its record in the drawing.
using DrawStoredPiece = std::function<void(const ExplodedPiece& piece, std::span<const uint8_t> stored)>;
// Stores the pieces of an explosion in their order up to the first that cannot be stored (the
// out-of-memory switch then says so): a created piece as a creation, drawn as one; any other linked at
// the head as it is and shown by drawPiece.
void storeExplodedPieces(const DrawingContext& ctx, std::vector<ExplodedPiece>& pieces, const DrawStoredPiece& drawPiece);


// Undo of kinds 29..32: the marked records become the selection, then the inverse transform runs and
// records its own kind, so a second undo redoes. The entities it moved back end selected and marked.
void reverseTransform(const DrawingContext& ctx, int kind);

}  // namespace vk
