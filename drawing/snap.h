// Object snap: the point each snap mode takes from the geometry that a pick hit. Pure functions; the
// selection walk finds the entity and hands its arc, segment or insertion point here.
//
// Modes: 1 insertion point, 2 centre, 3 end point, 4 intersection with the previously snapped line or
// circle, 5 midpoint, 6 nearest (a circle: towards the last snap point; a segment: divided in the ratio of
// the pick's distances to its ends), 7 the segment's first vertex, 8 perpendicular from the base point,
// 9 quadrant, 10 tangent from the base point, 12 every candidate (markers). 0 and 11 give nothing.
#pragma once
#include <vector>

#include "drawing/selection.h"
#include "state/markers.h"
#include "support/geometry.h"

namespace vk {

struct SnapInput {
  int mode = 0;
  Point2 pick;         // the centre of the pick window
  Point2 last;         // the last object-snap point
  bool hasBase = false;
  Point2 base;         // the base point of the pending input request
  SnapReference reference;
};

// The arc from start to end counter-clockwise about centre; a circle when circle is set.
struct SnapArc {
  Point2 centre, start, end;
  bool circle = false;
};

bool snapOnArc(const SnapInput& in, const SnapArc& arc, Point2& out);
bool snapOnSegment(const SnapInput& in, Point2 a, Point2 b, Point2& out);
// Texts, attribute definitions, inserts, references, dimension texts: their insertion point.
bool snapOnPosition(const SnapInput& in, Point2 p, Point2& out);

// Every candidate point with the label of its kind, for the marker mode: an arc's centre, ends and
// midpoint (a circle has only its centre) and the four quadrant points; a segment's ends and midpoint.
void arcCandidates(const SnapArc& arc, std::vector<SnapCandidate>& out);
void segmentCandidates(Point2 a, Point2 b, std::vector<SnapCandidate>& out);

}  // namespace vk
