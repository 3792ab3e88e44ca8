// Entity drawing: one code path turns a record into strokes for the screen, erasing, the extents box,
// plotting and exploding, chosen by the mode flags of the render state.
#pragma once
#include <cstdint>
#include <span>

#include "drawing/store.h"

namespace vk {

struct Session;

// The entry the other subsystems use.
void drawEntity(Session& s, std::span<const uint8_t> record, bool erase);
void drawEntity(Session& s, EntityId id, bool erase);
// Draws the list from `start` as drawEntity would, one entity after the other, when it holds nothing but
// plain single lines (the drawings of millions of entities): their pixels are worked out on several
// threads. False, having drawn nothing, for any other list or any target but the screen.
bool drawPlainLinesInParallel(Session& s, EntityId start);
// The extents of a two-point polyline that draws solid or not at all, added straight from its vertices
// (what drawing it in extents mode would add); false, and nothing added, for any other record.
bool addPlainLineExtents(Session& s, std::span<const uint8_t> record);
void drawPlainEntity(Session& s, std::span<const uint8_t> record, bool erase);
void drawInsert(Session& s, bool explode, std::span<const uint8_t> insert, bool erase);
void drawPolylineSegments(Session& s, std::span<const uint8_t> record);
void drawPoint(Session& s, bool explode, std::span<const uint8_t> record);
// The arc as a class 0x10 polyline in render.scratch; returns its bytes.
std::span<const uint8_t> arcToPolyline(Session& s, std::span<const uint8_t> arc);
// The segment count of an arc (pure): the count for a pixel size, a fixed count (0 = automatic).
int arcSegments(double radius, double pixel, int fixedCount, double sweep);
void drawMarker(Session& s, char kind, double x, double y);
void emitSegment(Session& s, bool explode, double x1, double y1, double x2, double y2);
void draw3DPolyline(Session& s, bool explode, std::span<const uint8_t> record);

// The background cache capture: replaces render.redraw.background by a copy of the current canvas and
// clears the capture and view-changed flags. Drawing an insert of the empty block "$VK_FG" calls it while
// render.redraw.capture is set, so the cache holds everything drawn before that marker.
void captureBackground(Session& s);

}  // namespace vk
