// vk-bench-interaction: what the user waits for in the 1920 x 1080 drawing area over a drawing of many
// lines, through the same event functions the window calls, in one run:
//   - a wheel notch, from the event to the repainted raster (in and out alternately, from zoom extents);
//   - a pointer move while a move command waits for its second point (the rubber band shown), with object
//     snap on in the end-point and the intersection mode, and while a selection waits, at zoom extents,
//     100 x in and 10000 x in, everything the move does included (the rubber band, the snap marker and
//     the highlight under the pointer once they are drawn);
// each at a small and at the large drawing, so that the ratio shows what depends on the drawing's size.
// For information it also times the snap pick that a click makes at the same places.
//   vk-bench-interaction [--quick] [--check]
// Prints the median and the worst of each against its target (wheel 50 ms, pointer move 16 ms, at the
// large drawing). The redraw shares the machine's cores with whatever else runs, so the median is held to
// the target and the worst is shown beside it.
// --check exits 1 when a median misses its target, a message box appeared or the drawing was not made.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/models/input.h"
#include "bench/bench_options.h"
#include "bench/bench_session.h"
#include "bench/event_bench_common.h"
#include "drawing/create.h"
#include "drawing/selection.h"
#include "drawing/store.h"
#include "render/view.h"
#include "session/request.h"

namespace {

constexpr int kWidth = vk::bench::kEventAreaWidth, kHeight = vk::bench::kEventAreaHeight;
using vk::bench::createLines;
using vk::bench::kMoveTarget;
using vk::bench::kWheelTarget;
using vk::bench::seconds;
using vk::bench::Stats;
using vk::bench::stats;

// Pointer positions over the whole area: a sweep of rows, so that the pointer passes dense and empty parts.
std::vector<vk::Point2> pointerPath(int count) {
  std::vector<vk::Point2> path;
  for (int i = 0; i < count; ++i) {
    const double f = (i + 0.5) / count;
    const int rows = 8;
    const int row = static_cast<int>(f * rows);
    const double along = f * rows - row;
    path.push_back({(row % 2 ? 1 - along : along) * (kWidth - 1), (row + 0.5) / rows * (kHeight - 1)});
  }
  return path;
}

struct Zoom {
  const char* name;
  double factor;  // of the view's scale against zoom extents (world units per pixel)
};
constexpr Zoom kZooms[] = {{"extents", 1}, {"100 x in", 0.01}, {"10000 x in", 0.0001}};
// What waits for the pointer: a move with its base point (the rubber band shown) under two snap modes, and
// a selection, where the pointer may pick out what lies under it.
struct PointerCase {
  const char* name;
  int request;
  int snapMode;
};
constexpr PointerCase kPointerCases[] = {{"move, end point snap", vk::kRequestMove, 3},
                                         {"move, intersection snap", vk::kRequestMove, 4},
                                         {"selecting", vk::kRequestSelect, 0}};

struct MoveResult {
  Stats move, pick;
};

struct SizeResult {
  long n = 0;
  Stats wheelIn, wheelOut;
  MoveResult moves[std::size(kZooms)][std::size(kPointerCases)];
  int boxes = 0;
};

SizeResult measure(long n, bool quick) {
  auto bench = std::make_unique<vk::bench::BenchSession>(kWidth, kHeight);
  vk::Session& s = bench->s;
  SizeResult r;
  r.n = createLines(s, n);
  vk::zoomExtents(s.renderer(), false);

  // The wheel: notches in and out in turn, so that each repaints the whole drawing at about extents.
  std::vector<double> in, out;
  for (int i = 0; i < (quick ? 5 : 15); ++i) {
    auto t0 = std::chrono::steady_clock::now();
    vk::wheel(s, -1, 0);
    in.push_back(seconds(t0));
    t0 = std::chrono::steady_clock::now();
    vk::wheel(s, 1, 0);
    out.push_back(seconds(t0));
  }
  r.wheelIn = stats(in);
  r.wheelOut = stats(out);

  // A move command that has its base point: the rubber band follows the pointer from there.
  const std::vector<vk::Point2> path = pointerPath(quick ? 200 : 800);
  const int picks = quick ? 10 : 40;
  for (size_t z = 0; z < std::size(kZooms); ++z) {
    vk::zoomExtents(s.renderer(), false);
    if (kZooms[z].factor != 1) vk::zoomByFactor(s.renderer(), kZooms[z].factor, false);
    const vk::DerivedView& view = s.render.context.view;
    for (size_t m = 0; m < std::size(kPointerCases); ++m) {
      const PointerCase& c = kPointerCases[m];
      const int level = vk::startRequest(s, c.request, c.request == vk::kRequestMove ? 2 : 0,
                                         {.speedButton = c.request == vk::kRequestMove ? vk::kButtonMove : 0},
                                         {"from", "to"});
      if (c.request == vk::kRequestMove)
        vk::deliverPoint(s, {vk::screenToWorldX(view, kWidth / 2.0), vk::screenToWorldY(view, kHeight / 2.0)});
      s.selection.snapMode = c.snapMode;
      std::vector<double> moves, pickTimes;
      for (size_t i = 0; i < path.size(); ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        vk::pointerMove(s, static_cast<int>(path[i].x), static_cast<int>(path[i].y), 0);
        moves.push_back(seconds(t0));
        if (c.snapMode == 0 || i % (path.size() / static_cast<size_t>(picks)) != 0) continue;
        const vk::RequestRecord* req = vk::pendingRequest(s);
        const vk::SnapRequest q{s.input.world, true, req ? req->inputs[0].point : vk::Point2{}};
        vk::Point2 snapped;
        const auto t1 = std::chrono::steady_clock::now();
        vk::snapPick(s.drawingContext(), view, q, snapped);
        pickTimes.push_back(seconds(t1));
      }
      r.moves[z][m] = {stats(moves), stats(pickTimes)};
      s.selection.snapMode = 0;
      vk::cancelRequestsTo(s, level - 1);
    }
  }
  s.selection.snapMode = 0;
  r.boxes = bench->tk.boxes;
  return r;
}

double ratio(double a, double b) { return b > 0 ? a / b : 0; }

// Times in ms; the pointer moves, far shorter, in microseconds.
void printRow(const char* what, const Stats& small, const Stats& large, double target, double unit = 1e3) {
  printf("%-46s %9.3f %9.3f %9.3f %9.3f %7.1f %8.0f %s\n", what, small.median * unit, small.worst * unit,
         large.median * unit, large.worst * unit, ratio(large.median, small.median), target * unit,
         target == 0 ? "" : large.median <= target ? "met" : "MISSED");
}

void printTable(const SizeResult& small, const SizeResult& large) {
  printf("%d x %d drawing area; median and worst, at N = %ld and N = %ld lines\n", kWidth, kHeight, small.n,
         large.n);
  printf("%-46s %9s %9s %9s %9s %7s %8s\n", "", "median", "worst", "median", "worst", "large/", "target");
  printf("%-46s %9s %9s %9s %9s %7s %8s\n", "ms", "small", "small", "large", "large", "small", "");
  printRow("wheel notch in, to the repaint", small.wheelIn, large.wheelIn, kWheelTarget);
  printRow("wheel notch out, to the repaint", small.wheelOut, large.wheelOut, kWheelTarget);
  printf("microseconds:\n");
  for (size_t z = 0; z < std::size(kZooms); ++z) {
    for (size_t m = 0; m < std::size(kPointerCases); ++m) {
      const std::string what = std::string("pointer, ") + kZooms[z].name + ", " + kPointerCases[m].name;
      printRow(what.c_str(), small.moves[z][m].move, large.moves[z][m].move, kMoveTarget, 1e6);
    }
  }
  printf("ms, for information: the snap pick a click makes at the same places:\n");
  for (size_t z = 0; z < std::size(kZooms); ++z) {
    for (size_t m = 0; m < std::size(kPointerCases); ++m) {
      if (kPointerCases[m].snapMode == 0) continue;
      const std::string what = std::string("snap pick, ") + kZooms[z].name + ", " + kPointerCases[m].name;
      printRow(what.c_str(), small.moves[z][m].pick, large.moves[z][m].pick, 0);
    }
  }
}

bool failed(const SizeResult& r, long wanted, bool timing) {
  bool bad = false;
  if (r.boxes) {
    fprintf(stderr, "vk-bench-interaction: %d message boxes at N = %ld\n", r.boxes, wanted);
    bad = true;
  }
  if (r.n != wanted) {
    fprintf(stderr, "vk-bench-interaction: %ld lines made, %ld wanted\n", r.n, wanted);
    bad = true;
  }
  if (!timing) return bad;
  if (std::max(r.wheelIn.median, r.wheelOut.median) > kWheelTarget) {
    fprintf(stderr, "vk-bench-interaction: a wheel notch takes over %.0f ms\n", kWheelTarget * 1e3);
    bad = true;
  }
  for (const auto& zoom : r.moves) {
    for (const MoveResult& m : zoom) {
      if (m.move.median > kMoveTarget) {
        fprintf(stderr, "vk-bench-interaction: a pointer move takes over %.0f ms\n", kMoveTarget * 1e3);
        bad = true;
      }
    }
  }
  return bad;
}

}  // namespace

int main(int argc, char** argv) {
  const auto [quick, check] = vk::bench::parseOptions(argc, argv);
  const long small = 10000, large = 1000000;
  const SizeResult a = measure(small, quick);
  const SizeResult b = measure(large, quick);
  printTable(a, b);
  bool bad = failed(a, small, false);
  bad = failed(b, large, true) || bad;
  return check && bad ? 1 : 0;
}
