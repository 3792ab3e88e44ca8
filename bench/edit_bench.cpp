// vk-bench-edit: the editing statements over a drawing of many lines, each run as a one-line VKP program,
// against a plain pass that reads every record's bytes, at two drawing sizes in one run.
//   vk-bench-edit [--quick] [--check]
// The operations run in this order on the same drawing: sel 1, move 1 0, u, copy 0 1, erase, u, and then
// sel 1, erase, u on the doubled drawing. Each is timed once, including the drawing it does on the screen
// (an operation redraws what it changes). The plain pass is the best of a few walks from the head summing
// every byte of every record. Prints each
// time, its ratio to the plain pass at the same size (target: at most 10) and the ratio of the larger
// size's time to the smaller's (10 times the lines: about 10 when linear).
// --check exits 1 when an operation takes over 10 times the plain pass at the larger size, when a
// statement reported an error, or when an operation left the wrong number of entities.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "app/platform/null_toolkit.h"
#include "app/platform/posix_system.h"
#include "session/session.h"
#include "script/vm/interp.h"
#include "bench/bench_options.h"
#include "bench/bench_session.h"
#include "drawing/create.h"
#include "drawing/entity.h"
#include "drawing/store.h"
#include "render/view.h"
#include "state/program.h"
#include "support/text.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr double kTargetRatio = 10;
constexpr int kPlainRounds = 3;

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Lines 5 to 50 pixels long inside the area; the same set for every run of a size.
void createLines(vk::Session& s, long n) {
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> px(0, kWidth - 1), py(0, kHeight - 1);
  std::uniform_real_distribution<double> length(5, 50), angle(0, 2 * vk::kPi);
  const vk::DerivedView& v = s.render.context.view;
  long made = 0;
  while (made < n) {
    double x = px(rng), y = py(rng), l = length(rng), a = angle(rng);
    double x2 = x + l * std::cos(a), y2 = y + l * std::sin(a);
    if (x2 < 0 || x2 > kWidth - 1 || y2 < 0 || y2 > kHeight - 1) continue;
    vk::Point2 pts[2] = {{vk::screenToWorldX(v, x), vk::screenToWorldY(v, y)},
                         {vk::screenToWorldX(v, x2), vk::screenToWorldY(v, y2)}};
    if (vk::addPolyline(s.drawingContext(), vk::currentAttributes(s.sv), pts, false, false) == vk::kNoEntity) return;
    ++made;
  }
}

// The sum goes to a volatile so that the compiler keeps the reads.
double plainPass(const vk::Session& s, volatile uint64_t& sum) {
  auto t0 = std::chrono::steady_clock::now();
  const vk::Drawing& d = s.drawing;
  uint64_t total = 0;
  for (vk::EntityId id = d.head; id != vk::kNoEntity; id = d.next(id))
    for (uint8_t b : d.bytes(id)) total += b;
  double t = seconds(t0);
  sum = sum + total;
  return t;
}

long liveEntities(const vk::Session& s) {
  const vk::Drawing& d = s.drawing;
  long n = 0;
  for (vk::EntityId id = d.head; id != vk::kNoEntity; id = d.next(id)) n += !d.isErased(id);
  return n;
}

// Every operation clears the selection, and the undo of the move leaves the lines selected again, so the
// copy copies them all and the erase after it finds nothing selected (and the undo after it has nothing to
// restore). The last three select and erase the whole doubled drawing and undo that; they are measured
// against a plain pass over the doubled drawing.
struct Operation {
  const char* line;
  long liveAfter;  // entities not erased afterwards, in units of N
  bool doubled;    // runs on the 2N entities the copy left
};
constexpr Operation kOperations[] = {{"sel 1", 1, false},   {"move 1 0", 1, false}, {"u", 1, false},
                                     {"copy 0 1", 2, false}, {"erase", 2, true},    {"u", 2, true},
                                     {"sel 1", 2, true},     {"erase", 0, true},    {"u", 2, true}};
constexpr size_t kOperationCount = std::size(kOperations);
constexpr size_t kFirstExtra = 6;

double runLine(vk::Session& s, const char* line) {
  s.program.set(1, vk::normaliseLine(line));
  s.program.set(2, "stop");
  s.run.shutdown = -1;
  auto t0 = std::chrono::steady_clock::now();
  interpreter(s).run(s);
  return seconds(t0);
}

struct SizeResult {
  long n = 0;
  double plain = 0, plainDoubled = 0;
  double op[kOperationCount] = {};
  long live[kOperationCount] = {};
  int errors = 0;
};

SizeResult measure(long n) {
  auto bench = std::make_unique<vk::bench::BenchSession>(kWidth, kHeight);
  vk::Session& s = bench->s;
  s.render.redraw.viewChanged = true;
  vk::redraw(s.renderer());
  createLines(s, n);

  SizeResult r;
  r.n = n;
  volatile uint64_t sum = 0;
  r.plain = 1e30;
  for (int i = 0; i < kPlainRounds; ++i) r.plain = std::min(r.plain, plainPass(s, sum));
  if (sum == 0) fprintf(stderr, "vk-bench-edit: the plain pass read nothing\n");
  for (size_t i = 0; i < kOperationCount; ++i) {
    if (i == kFirstExtra) {
      r.plainDoubled = 1e30;
      for (int k = 0; k < kPlainRounds; ++k) r.plainDoubled = std::min(r.plainDoubled, plainPass(s, sum));
    }
    r.op[i] = runLine(s, kOperations[i].line);
    r.live[i] = liveEntities(s);
  }
  r.errors = bench->tk.boxes;
  return r;
}

double ratio(double a, double b) { return b > 0 ? a / b : 0; }
double plainFor(const SizeResult& r, size_t op) { return op >= kFirstExtra ? r.plainDoubled : r.plain; }

void printTable(const SizeResult& small, const SizeResult& large) {
  printf("lines in %d x %d; each operation timed once, including the drawing it does on the screen\n", kWidth,
         kHeight);
  printf("%-10s %4s%8ld %8s %4s%8ld %8s %11s\n", "operation", "ms N", small.n, "/plain", "ms N", large.n, "/plain",
         "large/small");
  printf("%-10s %12.2f %8s %12.2f %8s %11.1f\n", "plain pass", small.plain * 1e3, "1.0", large.plain * 1e3, "1.0",
         ratio(large.plain, small.plain));
  for (size_t i = 0; i < kOperationCount; ++i) {
    if (i == kFirstExtra) {
      printf("then select and erase the 2N lines the copy left, against a plain pass over them:\n");
      printf("%-10s %12.2f %8s %12.2f %8s %11.1f\n", "plain 2N", small.plainDoubled * 1e3, "1.0",
             large.plainDoubled * 1e3, "1.0", ratio(large.plainDoubled, small.plainDoubled));
    }
    printf("%-10s %12.2f %8.1f %12.2f %8.1f %11.1f%s\n", kOperations[i].line, small.op[i] * 1e3,
           ratio(small.op[i], plainFor(small, i)), large.op[i] * 1e3, ratio(large.op[i], plainFor(large, i)),
           ratio(large.op[i], small.op[i]), i == 4 || i == 5 ? "  (nothing selected: the copy cleared it)" : "");
  }
  printf("target: each operation within %.0f x the plain pass; large/small about %.0f when linear\n",
         kTargetRatio, ratio(static_cast<double>(large.n), static_cast<double>(small.n)));
}

bool failedChecks(const SizeResult& r, bool timing) {
  bool failed = false;
  if (r.errors) {
    fprintf(stderr, "vk-bench-edit: %d message boxes at N = %ld\n", r.errors, r.n);
    failed = true;
  }
  for (size_t i = 0; i < kOperationCount; ++i) {
    if (r.live[i] != kOperations[i].liveAfter * r.n) {
      fprintf(stderr, "vk-bench-edit: after '%s' at N = %ld: %ld entities, expected %ld\n", kOperations[i].line,
              r.n, r.live[i], kOperations[i].liveAfter * r.n);
      failed = true;
    }
    if (timing && r.op[i] > kTargetRatio * plainFor(r, i)) {
      fprintf(stderr, "vk-bench-edit: '%s' takes %.1f x the plain pass at N = %ld\n", kOperations[i].line,
              ratio(r.op[i], plainFor(r, i)), r.n);
      failed = true;
    }
  }
  return failed;
}

}  // namespace

int main(int argc, char** argv) {
  const auto [quick, check] = vk::bench::parseOptions(argc, argv);
  const long small = quick ? 20000 : 100000, large = quick ? 200000 : 1000000;
  SizeResult a = measure(small);
  SizeResult b = measure(large);
  printTable(a, b);
  bool failed = failedChecks(a, false);
  failed = failedChecks(b, true) || failed;
  return check && failed ? 1 : 0;
}
