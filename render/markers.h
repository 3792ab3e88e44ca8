// The snap markers and construction items: reference counting, showing them with the inverting pen, the
// intersections of the construction items and the markers a pending command's base point gives.
//
// A marker is drawn as a filled square with the not-xor pen, so drawing it a second time takes it off the
// screen again; a marker remembers the pixel it was drawn at for that.
#pragma once
#include <optional>

#include "state/markers.h"
#include "support/geometry.h"

namespace vk {

struct Renderer;


// Adds the count change k (negative: a temporary marker) to the marker at exactly p whose count has
// k's sign, or makes a new one at the head of the list and shows it. In removal mode it takes k away
// instead; a marker whose count would reach 0 is erased and freed.
void addMarker(Renderer& r, MarkerStore& m, int label, int k, Point2 p);

// Takes every temporary marker off the screen and out of the list.
void removeTemporaryMarkers(Renderer& r, MarkerStore& m);
// Takes every marker off the screen and forgets them and the construction items.
void removeAllMarkers(Renderer& r, MarkerStore& m);
// The drawing area was painted over: nothing is on the screen any more.
void forgetMarkerPositions(MarkerStore& m);
// Hidden with the cursor cross and shown again with it.
void hideMarkers(Renderer& r, MarkerStore& m);
void showMarkers(Renderer& r, MarkerStore& m);

// Adds (or in removal mode takes away) a construction item; a new item gets the base-point markers when
// the pending command has a base point. The intersections with every item of the list are added (or
// taken away) as markers with count 1.
void addConstructionItem(Renderer& r, MarkerStore& m, ConstructionItem item, std::optional<Point2> base);
// The base-point markers of every construction item, as temporary markers, after the temporary markers
// of before are gone.
void recomputeBasePointMarkers(Renderer& r, MarkerStore& m, Point2 base);

// The foot of the perpendicular from b onto the line through p1 and p2 and the points of the circle
// towards b, away from it and the tangent points from it: the base-point markers of one item, in the
// order they are added (the intersection routines decide the order of each pair). Infinite: a line's
// foot may lie beyond its points.
struct BasePointMarker {
  Point2 at;
  int label = 0;
};
std::vector<BasePointMarker> basePointMarkers(const ConstructionItem& item, Point2 b, bool infinite);

}  // namespace vk
