// vk-bench-edit: the editing statements over a drawing of many lines, each run as a one-line VKP program,
// against a plain pass that reads every record's bytes, at two drawing sizes in one run.
//   vk-bench-edit [--quick] [--check]
// The operations run in this order on the same drawing: sel 1, move 1 0, u, copy 0 1, erase, u, and then
// sel 1, erase, u on the doubled drawing. Each is timed once, including the drawing it does on the screen
// (an operation redraws what it changes). The plain pass is the best of a few walks from the head summing
// every byte of every record. Prints each
// time, its ratio to the plain pass at the same size (target: at most 10) and the ratio of the larger
// size's time to the smaller's (10 times the lines: about 10 when linear).
// Then a copy of the larger drawing, all selected, with entity drawing on and with it off (system variable
// 37), with huge pages and with 4 KiB pages only, each in a fresh process, beside the load of the same
// drawing from its file in others, the best of three (target: each copy within 2 x that load with the
// redraw that shows it; the bare load is shown beside).
// --check exits 1 when an operation takes over 10 times the plain pass at the larger size, when a copy
// takes over 2 times the load and its redraw, when a statement reported an error, or when an operation
// left the wrong number of entities.
// The fresh processes are this program again:
//   vk-bench-edit --copy on|off huge|small N [FILE]   (prints the copy's seconds, page faults, entities
//                                                       after it and the redraw of the result)
//   vk-bench-edit --load FILE                         (prints the load's seconds, and with its redraw)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/platform/null_toolkit.h"
#include "app/platform/posix_system.h"
#include "session/session.h"
#include "script/vm/interp.h"
#include "bench/bench_options.h"
#include "bench/bench_session.h"
#include "drawing/create.h"
#include "drawing/entity.h"
#include "drawing/store.h"
#include "session/drawing_files.h"
#include "render/view.h"
#include "state/program.h"
#include "support/text.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr double kTargetRatio = 10;
constexpr int kPlainRounds = 3;
constexpr double kTargetCopyToLoad = 2;
constexpr int kLoadRounds = 3;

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

// ---- copy with drawing on and off, against a load ----

// The copies: drawing on and off, with the kernel's huge pages and with ordinary 4 KiB pages only (as when
// memory is too fragmented for huge pages), where every page of fresh memory is a fault of its own.
struct CopyCase {
  const char* name;
  bool drawing;
  bool smallPages;
};
constexpr CopyCase kCopyCases[] = {{"copy, drawing on", true, false},
                                   {"copy, drawing off", false, false},
                                   {"copy, on, 4 KiB pages", true, true},
                                   {"copy, off, 4 KiB pages", false, true}};
constexpr size_t kCopyCaseCount = std::size(kCopyCases);

struct CopyResult {
  double time[kCopyCaseCount] = {};
  long faults[kCopyCaseCount] = {};
  long live[kCopyCaseCount] = {};
  double redrawAfter = 0;
  double load = -1, loadShown = -1;  // the load alone, and with the redraw that shows it
  int errors = 0;
};

long minorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

// The child of measureCopies: a copy of n lines, all selected, with drawing on or off; prints its seconds,
// its page faults, the live entities after it and the redraw of the result alone. With a file name it
// saves the drawing there first.
int copyOnly(long n, bool drawing, bool smallPages, const char* saveTo) {
  if (smallPages && prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) return 1;
  auto bench = std::make_unique<vk::bench::BenchSession>(kWidth, kHeight);
  vk::Session& s = bench->s;
  s.render.redraw.viewChanged = true;
  vk::redraw(s.renderer());
  createLines(s, n);
  if (saveTo != nullptr) vk::saveDrawing(s, "", saveTo);
  runLine(s, "sel 1");
  s.sv.setSw(vk::Sw::DrawingEnabled, drawing);
  const long before = minorFaults();
  const double t = runLine(s, "copy 0 1");
  const long faults = minorFaults() - before;
  if (bench->tk.boxes != 0) return 1;
  // The redraw of what the copy left, alone: the part of a copy with drawing on that is drawing.
  s.sv.setSw(vk::Sw::DrawingEnabled, true);
  s.render.redraw.viewChanged = true;
  const auto t0 = std::chrono::steady_clock::now();
  vk::redraw(s.renderer());
  printf("%.9f %ld %ld %.9f\n", t, faults, liveEntities(s), seconds(t0));
  return 0;
}

// Runs this program again with the arguments given and returns what it printed; empty when it failed.
std::string runFreshProcess(std::vector<std::string> words) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  words.insert(words.begin(), "/proc/self/exe");
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, words[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string out;
  char buf[256];
  for (ssize_t k; spawned == 0 && (k = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(k));
  close(fds[0]);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return out;
}

// The child of loadInFreshProcess: the load alone, its redraw deferred as in the drawing-file benchmark.
int loadOnly(const char* file) {
  auto bench = std::make_unique<vk::bench::BenchSession>(kWidth, kHeight);
  vk::Session& s = bench->s;
  s.render.context.routing.suppressed = true;
  const auto t0 = std::chrono::steady_clock::now();
  vk::loadDrawing(s, "", file);
  const double t = seconds(t0);
  s.render.context.routing.suppressed = false;
  s.render.redraw.viewChanged = true;
  vk::redraw(s.renderer());
  const double shown = seconds(t0);
  if (bench->tk.boxes != 0 || liveEntities(s) == 0) return 1;
  printf("%.9f %.9f\n", t, shown);
  return 0;
}

// Each in a process of its own, so that each meets fresh memory and no case gains from what another freed.
CopyResult measureCopies(long n) {
  CopyResult r;
  char pattern[] = "/tmp/vk-bench-edit-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    ++r.errors;
    return r;
  }
  const std::string file = std::string(pattern) + "/LINES.VKD", count = std::to_string(n);
  for (size_t i = 0; i < kCopyCaseCount; ++i) {
    const CopyCase& c = kCopyCases[i];
    std::vector<std::string> words{"--copy", c.drawing ? "on" : "off", c.smallPages ? "small" : "huge", count};
    if (i == 0) words.push_back(file);
    const std::string out = runFreshProcess(words);
    double redraw = 0;
    if (sscanf(out.c_str(), "%lf %ld %ld %lf", &r.time[i], &r.faults[i], &r.live[i], &redraw) != 4) ++r.errors;
    if (i == 0) r.redrawAfter = redraw;
  }
  // The best of a few loads: the first read of a file just written may wait for its write-back.
  for (int k = 0; k < kLoadRounds; ++k) {
    double load = 0, shown = 0;
    if (sscanf(runFreshProcess({"--load", file}).c_str(), "%lf %lf", &load, &shown) != 2) {
      r.load = r.loadShown = -1;
      break;
    }
    r.load = k == 0 ? load : std::min(r.load, load);
    r.loadShown = k == 0 ? shown : std::min(r.loadShown, shown);
  }
  // The save leaves a preview image beside the drawing.
  std::filesystem::remove_all(pattern);
  return r;
}

void printCopies(const CopyResult& r, long n) {
  printf("copy 0 1 of %ld selected lines, each in a fresh process, against loading them in others:\n", n);
  printf("%-26s %10s %8s %8s %12s\n", "", "ms", "/load", "/shown", "page faults");
  printf("%-26s %10.2f %8s   (best of %d)\n", "load of the file", r.load * 1e3, r.load > 0 ? "1.0" : "failed",
         kLoadRounds);
  printf("%-26s %10.2f %8s %8s\n", "load and its redraw", r.loadShown * 1e3, "", "1.0");
  for (size_t i = 0; i < kCopyCaseCount; ++i) {
    printf("%-26s %10.2f %8.2f %8.2f %12ld\n", kCopyCases[i].name, r.time[i] * 1e3, ratio(r.time[i], r.load),
           ratio(r.time[i], r.loadShown), r.faults[i]);
  }
  printf("%-26s %10.2f   (of the copy with drawing on)\n", "redraw of the 2N lines", r.redrawAfter * 1e3);
  printf("target: each copy within %.0f x the load and its redraw; off/on %.2f, with 4 KiB pages %.2f\n",
         kTargetCopyToLoad, ratio(r.time[1], r.time[0]), ratio(r.time[3], r.time[2]));
}

bool failedCopyChecks(const CopyResult& r, long n, bool timing) {
  bool failed = false;
  if (r.errors) {
    fprintf(stderr, "vk-bench-edit: %d copies failed or showed message boxes\n", r.errors);
    failed = true;
  }
  for (size_t i = 0; i < kCopyCaseCount; ++i) {
    if (r.live[i] != 2 * n) {
      fprintf(stderr, "vk-bench-edit: '%s' left %ld entities, expected %ld\n", kCopyCases[i].name, r.live[i], 2 * n);
      failed = true;
    }
  }
  if (r.load <= 0) {
    fprintf(stderr, "vk-bench-edit: the load in a fresh process failed\n");
    return true;
  }
  for (size_t i = 0; i < kCopyCaseCount; ++i) {
    if (timing && r.time[i] > kTargetCopyToLoad * r.loadShown) {
      fprintf(stderr, "vk-bench-edit: '%s' takes %.2f x the load and its redraw\n", kCopyCases[i].name,
              ratio(r.time[i], r.loadShown));
      failed = true;
    }
  }
  return failed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && !std::strcmp(argv[1], "--load")) return loadOnly(argv[2]);
  if ((argc == 5 || argc == 6) && !std::strcmp(argv[1], "--copy"))
    return copyOnly(std::atol(argv[4]), !std::strcmp(argv[2], "on"), !std::strcmp(argv[3], "small"),
                    argc == 6 ? argv[5] : nullptr);
  const auto [quick, check] = vk::bench::parseOptions(argc, argv);
  const long small = quick ? 20000 : 100000, large = quick ? 200000 : 1000000;
  SizeResult a = measure(small);
  SizeResult b = measure(large);
  printTable(a, b);
  const CopyResult c = measureCopies(large);
  printCopies(c, large);
  bool failed = failedChecks(a, false);
  failed = failedChecks(b, true) || failed;
  failed = failedCopyChecks(c, large, true) || failed;
  return check && failed ? 1 : 0;
}
