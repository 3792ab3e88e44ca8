// What follows the pointer in the drawing area while a command waits: the rubber band and drag previews,
// the snap markers, and the coordinates field of the status bar. The pointer-move processing calls these
// after it has placed the pointer's world point (Session::input.world).
#pragma once
#include <optional>

#include "support/geometry.h"

namespace vk {

struct Session;
struct RequestRecord;

// Erases the previews at their old position and draws them for the pending command at the pointer.
void updatePointerPreviews(Session& s);
void refreshCoordinatesField(Session& s);

// The previews of the pending command at the pointer: with show false, erases what the last call drew.
void drawRubberBand(Session& s, bool show);
void drawInsertPreview(Session& s, bool show);
void drawSelectionPreview(Session& s, bool show);
// Erases every preview: when a command ends or is cancelled, and when a program starts.
void endPreviews(Session& s);

// The point the rubber band of a request starts from and that its base-point markers are measured from:
// the last point, for scale its centre, for the four points of stretch the window's first corner and then
// the base point; none before the first point and between stretch's window and base point.
std::optional<Point2> requestBasePoint(const RequestRecord& r);

// The marker mode's offer of a click (the candidates and the line or circle of the hit entity) becomes
// markers and construction items, or with alt loses one reference of each.
void takeSnapOffer(Session& s, bool alt);
// The start of a request and every delivery: the temporary markers go, and the base-point markers of the
// pending command's base point come back.
void refreshTemporaryMarkers(Session& s);
// Leaving the marker mode for no snap forgets every marker and construction item.
void snapModeChanged(Session& s, int from, int to);
// The drawing area was painted over: the previews and markers are no longer on it; while system variable
// 52 is on the markers and construction items go too.
void drawingAreaCleared(Session& s);
// The cursor cross hidden or shown: the markers with it.
void setDrawingCursorVisible(Session& s, bool visible);

}  // namespace vk
