// What the drawing-area event benchmarks share, headless and in the window: the drawing of random short
// lines they run over, the clock, and the median and worst of a set of timings.
#pragma once
#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include "drawing/create.h"
#include "session/session.h"
#include "support/geometry.h"

namespace vk::bench {

constexpr int kEventAreaWidth = 1920, kEventAreaHeight = 1080;
constexpr double kWheelTarget = 0.050, kMoveTarget = 0.016;

inline double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Lines 5 to 50 pixels long inside the area, world units = pixels at the start; how many were made.
inline long createLines(Session& s, long n) {
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> px(0, kEventAreaWidth - 1), py(0, kEventAreaHeight - 1);
  std::uniform_real_distribution<double> length(5, 50), angle(0, 2 * kPi);
  long made = 0;
  while (made < n) {
    const double x = px(rng), y = py(rng), l = length(rng), a = angle(rng);
    const Point2 pts[2] = {{x, y}, {x + l * std::cos(a), y + l * std::sin(a)}};
    if (addPolyline(s.drawingContext(), currentAttributes(s.sv), pts, false, false) == kNoEntity) break;
    ++made;
  }
  return made;
}

struct Stats {
  double median = 0, worst = 0;
};

inline Stats stats(std::vector<double> t) {
  if (t.empty()) return {};
  std::sort(t.begin(), t.end());
  return {t[t.size() / 2], t.back()};
}

}  // namespace vk::bench
