/*
 * Turns an arc or circle record into a chord polyline: the chord count follows from the radius in
 * pixels or a fixed count, scaled by the sweep, and the vertices from turning the start radius in
 * equal steps.
 */
#include "drawing/arc_polyline.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "support/geometry.h"

namespace vk {

static_assert(kArcPolylineLimit <= kMaxEntitySize);

int arcSegments(double radius, double pixel, int fixedCount, double sweep) {
  int f = std::min(fixedCount, kMaxArcSegments);
  if (f <= 0) {
    // Radius 100 at pixel 1 gives g = 10: 40 chords for a full turn, 10 for a quarter.
    const double g = std::sqrt(radius / pixel);
    if (!(g == g)) return 1;
    // An infinite g also ends here, before the cast to int.
    if (g >= 62.5) {
      f = 252;
    } else {
      f = 4 * static_cast<int>(std::nearbyint(g));
      if (f == 0) return 1;  // under a pixel: the single chord
      if (f == 4) f = 6;
    }
  }
  const double part = std::nearbyint(f * sweep / kTwoPi);
  // Written negated so that NaN gives 1 too; arcPolyline divides by the result.
  if (!(part >= 1)) return 1;
  return static_cast<int>(std::min<double>(part, kMaxArcSegments));
}

std::span<const uint8_t> arcPolyline(std::span<const uint8_t> arc, double pixel, int fixedCount,
                                     std::span<uint8_t> out) {
  // The arc may lie in out (a block member in a scratch buffer): read it whole before writing.
  std::array<uint8_t, kEntityHeaderSize> head{};
  std::memcpy(head.data(), arc.data(), std::min(arc.size(), head.size()));
  const ConstArcView a(arc);
  const Point2 c = a.centre(), st = a.start(), en = a.end();
  const uint8_t tline = a.tline();
  double sweep = kTwoPi;
  if (!a.isCircle()) {
    double a1 = vectorAngle(st.x - c.x, st.y - c.y);
    const double a2 = vectorAngle(en.x - c.x, en.y - c.y);
    // Start at 350 degrees, end at 10: the start becomes -10 and the sweep 20.
    if (a2 < a1) a1 -= kTwoPi;
    sweep = a2 - a1;
  }
  double ux = st.x - c.x, uy = st.y - c.y;
  const int f = arcSegments(std::hypot(ux, uy), pixel, fixedCount, sweep);

  const std::span<uint8_t> poly = out.first(polylineVertexOffset(size_t(f) + 1, kVertexStride2D));
  std::memcpy(poly.data(), head.data(), head.size());
  const PolylineView v(poly);
  v.setType(kClassPolyline << 4);
  v.setSize(0);
  v.clearUnused();
  v.setSline(0);
  v.setTline(tline);
  setWorkingPolylineCount(poly, f);
  v.setVertex2D(0, st);
  const double cs = std::cos(sweep / f), sn = std::sin(sweep / f);
  for (int i = 1; i < f; ++i) {
    const double nx = ux * cs - uy * sn;
    // Needs the old ux, so nx waits.
    uy = ux * sn + uy * cs;
    ux = nx;
    v.setVertex2D(i, {c.x + ux, c.y + uy});
  }
  // The stored end point, free of the rounding gathered over the turns.
  v.setVertex2D(f, en);
  return poly;
}

}  // namespace vk
