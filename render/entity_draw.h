// Entity drawing: one code path turns a record into strokes for the sink of the render context: the screen,
// erasing, the extents box, plotting and exploding.
#pragma once
#include <cstdint>
#include <span>

#include "drawing/arc_polyline.h"
#include "drawing/store.h"
#include "render/stroke_sink.h"

namespace vk {

struct Renderer;

// The entry the other subsystems use.
void drawEntity(Renderer& s, std::span<const uint8_t> record, bool erase);
void drawEntity(Renderer& s, EntityId id, bool erase);
// Draws the run of plain single lines (erased records skipped) that starts the list at `start`, as
// drawEntity would, one after the other; a long run (the drawings of millions of entities) has its pixels
// worked out on several threads. Returns the first record not drawn: the end of the list, or one that is
// no plain line. Draws nothing, returning start, for any target but the screen.
EntityId drawPlainLineRun(Renderer& s, EntityId start);
// The extents of a two-point polyline that draws solid or not at all, added straight from its vertices
// (what drawing it in extents mode would add); false, and nothing added, for any other record.
bool addPlainLineExtents(Renderer& s, std::span<const uint8_t> record);
void drawPlainEntity(Renderer& s, std::span<const uint8_t> record, bool erase);
void drawInsert(Renderer& s, bool explode, std::span<const uint8_t> insert, bool erase);
void drawPolylineSegments(Renderer& s, std::span<const uint8_t> record);
void drawPoint(Renderer& s, std::span<const uint8_t> record);
// The arc as a class 0x10 polyline in render.scratch (arcPolyline at the device pixel); returns its bytes.
std::span<const uint8_t> arcToPolyline(Renderer& s, std::span<const uint8_t> arc);
void drawMarker(Renderer& s, char kind, double x, double y);
void emitSegment(Renderer& s, double x1, double y1, double x2, double y2);
// Exploding (the explode flag of drawInsert, draw3DPolyline and drawText) hands the records it makes to the
// current sink, which must be an ExplodeCollector; the strokes a point explodes into reach it by drawLine.
ExplodeCollector* explodeCollector(Renderer& s);
// Draws a stored member piece as the insert drew its members (visibility switch and pen mode of the piece).
void drawExplodedMember(Renderer& s, const ExplodedPiece& piece, std::span<const uint8_t> record);
void draw3DPolyline(Renderer& s, bool explode, std::span<const uint8_t> record);

// The background cache capture: replaces render.redraw.background by a copy of the current canvas and
// clears the capture and view-changed flags. Drawing an insert of the empty block "$VK_FG" calls it while
// render.redraw.capture is set, so the cache holds everything drawn before that marker.
void captureBackground(Renderer& s);

}  // namespace vk
