// The geometry of a view: the stored view record, the values derived from it for a paint box, the mapping
// between world coordinates and pixels and the 3D projection. Pure: the renderer, the picks of the
// selection and the depth sort of the drawing all use it.
#pragma once
#include <cmath>

namespace vk {

// The ten doubles of a view record, in their stored order (system variables 1352.. for the current view,
// then ten stored views of ten values each).
struct ViewRecord {
  double scale = 1.0;
  double originX = 0, originY = 0;
  double angle0 = 0, angle1 = 0, angle2 = 0;
  double perspective = 0;
  double targetX = 0, targetY = 0, targetZ = 0;
};

// Values recomputed from the view record and the paint box size by updateView.
struct DerivedView {
  int w1 = 0, h1 = 0;
  double scale = 1, originX = 0, originY = 0;
  double xmax = 0, ymax = 0;
  double top = 0;
  double minScale = 5e-15, maxScale = 1e19;
  double cos0 = 1, sin0 = 0, cos1 = 1, sin1 = 0, cos2 = 1, sin2 = 0;
  bool perspective = false;
  double distance = 0, nearLimit = 0;
  double targetX = 0, targetY = 0, targetZ = 0;
  int viewType = 0;  // 0 plan, 1 front, 2 side, 3 other
};

// The derived values of a view for a paint box of the given client size (pure; updateView uses it).
DerivedView deriveView(const ViewRecord& v, int clientWidth, int clientHeight);

// Rounds to the nearest integer, halves to even, clamped to a range that later pixel arithmetic cannot
// overflow (NaN gives 0).
inline int roundPixel(double v) {
  if (!(v == v)) return 0;
  if (v > 1073741823.0) return 1073741823;
  if (v < -1073741823.0) return -1073741823;
  return static_cast<int>(std::nearbyint(v));
}

// Mapping between world coordinates and paint box pixels (halves round to even).
double screenToWorldX(const DerivedView& v, int px);
double screenToWorldY(const DerivedView& v, int py);
int worldToScreenX(const DerivedView& v, double x);
int worldToScreenY(const DerivedView& v, double y);

struct Projected {
  double x = 0, y = 0;
  bool visible = true;
  double depth = 0;  // t2 cos1 - t0 sin1
};
Projected project3D(const DerivedView& v, double x, double y, double z);

}  // namespace vk
