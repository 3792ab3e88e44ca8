// The snap markers and the construction items the user collects while snapping: plain data, owned by
// the Session; render/markers.h counts, shows and intersects them.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "support/geometry.h"

namespace vk {

// Marker labels, message numbers: the kinds of candidate point a snap offers and the markers the
// construction items give.
enum MarkerLabel : int {
  kLabelInsertion = 149,
  kLabelAlignment = 150,
  kLabelCentre = 151,
  kLabelStart = 152,
  kLabelEnd = 153,
  kLabelMidpoint = 154,
  kLabelVertex = 155,
  kLabelFirstVertex = 156,
  kLabelQuadrant = 157,
  kLabelDimensionText = 162,
  kLabelLineLine = 169,
  kLabelLineCircle = 170,
  kLabelCircleCircle = 171,
  kLabelPerpendicular = 172,
  kLabelTowardsBase = 173,
  kLabelTangent = 174,
};

// Where a marker was drawn and in which colour (a platform colour value), to draw it there again.
struct MarkerPixel {
  int x = 0, y = 0;
  uint32_t colour = 0;
};

// A marker point. A negative count makes it temporary (the base-point markers of a pending command); the
// label is the message whose text the drawing area shows as its hint when the pointer snaps onto it.
struct SnapMarker {
  Point2 at;
  int count = 0;
  int label = 0;
  std::optional<MarkerPixel> shown;  // its pixel position while it is drawn
};

// An infinite line (two points, count above 0) or a circle (centre and radius, count below 0) whose
// intersections with the others become markers.
struct ConstructionItem {
  enum class Kind : unsigned char { Line, Circle };
  Kind kind = Kind::Line;
  Point2 a, b;  // a line's two points
  Point2 centre;
  double radius = 0;
  int count = 0;

  bool sameGeometry(const ConstructionItem& o) const {
    if (kind != o.kind) return false;
    if (kind == Kind::Line) return a.x == o.a.x && a.y == o.a.y && b.x == o.b.x && b.y == o.b.y;
    return centre.x == o.centre.x && centre.y == o.centre.y && radius == o.radius;
  }
};

struct MarkerStore {
  std::vector<SnapMarker> markers;  // the head of the list first
  int temporaryCount = 0;
  std::vector<ConstructionItem> items;  // the head first
  // Adding takes a reference away instead (a click with Alt held).
  bool removalMode = false;
  // The markers are hidden with the cursor cross; they are drawn again when it comes back.
  bool hidden = false;
  // The label of the marker the pointer last snapped onto (0: none), the drawing area's hint.
  int snappedLabel = 0;
};

}  // namespace vk
