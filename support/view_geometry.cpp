/*
 * Derives from a stored view record and a client size the values that the mappings and the
 * projection read, so deriveView must run again when either changes. World y grows upward and
 * pixel rows downward, hence the flip through h1 in both y mappings. The scale is a divisor and
 * must not be zero. project3D returns plane coordinates in world units, not pixels.
 */
#include "support/view_geometry.h"

#include <algorithm>
#include <cmath>

namespace vk {

DerivedView deriveView(const ViewRecord& r, int clientWidth, int clientHeight) {
  DerivedView v;
  v.w1 = clientWidth - 1;
  v.h1 = clientHeight - 1;
  v.scale = r.scale;
  v.originX = r.originX;
  v.originY = r.originY;
  v.xmax = v.w1 * r.scale + r.originX;
  v.ymax = v.h1 * r.scale + r.originY;
  // The pixel row of world y = 0: originY 10, scale 0.5 and h1 99 give 119, below the box.
  v.top = r.originY / r.scale + v.h1;
  v.minScale = std::max(5e-16 * std::max(std::fabs(r.originX), std::fabs(r.originY)), 5e-15);
  v.maxScale = v.w1 > 0 ? 2 * 1e19 / v.w1 : 2e19;
  v.cos0 = std::cos(r.angle0);
  v.sin0 = std::sin(r.angle0);
  v.cos1 = std::cos(r.angle1);
  v.sin1 = std::sin(r.angle1);
  v.cos2 = std::cos(r.angle2);
  v.sin2 = std::sin(r.angle2);
  v.perspective = r.perspective > 0;
  v.distance = r.perspective;
  v.nearLimit = r.perspective * 0.5;
  v.targetX = r.targetX;
  v.targetY = r.targetY;
  v.targetZ = r.targetZ;
  const double halfPi = 1.5707963267948966;
  // The comparisons are exact: an angle slightly off zero or -halfPi gives type 3.
  if (r.angle2 == 0 && r.angle0 == 0 && r.angle1 == 0) {
    v.viewType = 0;
  } else if (r.angle2 == 0 && r.angle0 == -halfPi && r.angle1 == 0) {
    v.viewType = 1;
  } else if (r.angle2 == 0 && r.angle0 == -halfPi && r.angle1 == -halfPi) {
    v.viewType = 2;
  } else {
    v.viewType = 3;
  }
  return v;
}

double screenToWorldX(const DerivedView& v, int px) { return px * v.scale + v.originX; }
double screenToWorldY(const DerivedView& v, int py) { return (v.h1 - py) * v.scale + v.originY; }
int worldToScreenX(const DerivedView& v, double x) { return roundPixel((x - v.originX) / v.scale); }
int worldToScreenY(const DerivedView& v, double y) { return roundPixel((v.originY - y) / v.scale + v.h1); }

Projected project3D(const DerivedView& v, double x, double y, double z) {
  if (v.perspective) {
    x -= v.targetX;
    y -= v.targetY;
    z -= v.targetZ;
  }
  double t0 = x * v.cos2 - y * v.sin2;
  double t1 = x * v.sin2 + y * v.cos2;
  double t2 = t1 * v.sin0 + z * v.cos0;
  Projected p;
  p.y = t1 * v.cos0 - z * v.sin0;
  p.x = t2 * v.sin1 + t0 * v.cos1;
  p.depth = t2 * v.cos1 - t0 * v.sin1;
  if (v.perspective) {
    // nearLimit is half of distance, so f stays above 0.5 in the division below and never reaches
    // zero.
    if (p.depth >= v.nearLimit) {
      p.visible = false;
      return p;
    }
    double f = 1 - p.depth / v.distance;
    p.x /= f;
    p.y /= f;
  }
  return p;
}

}  // namespace vk
