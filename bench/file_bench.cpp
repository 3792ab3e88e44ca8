// vk-bench-files: saving and loading a drawing of many lines, against copying the saved file with cp, in
// one run.
//   vk-bench-files [--quick] [--check]
// Prints the times of save, cp and load, each of save and load as a ratio to cp (target: at most 5), and the
// memory of the loaded drawing as ratios to the file size (target: at most 1.3): the record store's
// footprint, and the peak while loading (the growth of the resident set from before the load to its
// high-water mark, so the reader's buffers count as well). The load is timed with the redraw that follows
// it deferred; that redraw is timed on its own and belongs to the drawing benchmark.
// The store grows in chunks of 2 MiB, which weigh on the small file of --quick: its memory figures are shown
// but only the full run holds them to the target.
// --check exits 1 when a target is missed, a message box appeared or the loaded drawing differs in size.
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "bench/bench_options.h"
#include "bench/bench_session.h"
#include "drawing/create.h"
#include "drawing/store.h"
#include "session/drawing_files.h"
#include "render/view.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr double kTargetTime = 5, kTargetMemory = 1.3;

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void createLines(vk::Session& s, long n) {
  std::mt19937_64 rng(20240611);
  std::uniform_real_distribution<double> px(0, kWidth - 1), py(0, kHeight - 1), d(-25, 25);
  for (long i = 0; i < n; ++i) {
    const double x = px(rng), y = py(rng);
    const vk::Point2 pts[2] = {{x, y}, {x + d(rng), y + d(rng)}};
    if (vk::addPolyline(s.drawingContext(), vk::currentAttributes(s.sv), pts, false, false) == vk::kNoEntity) return;
  }
}

// A field of /proc/self/status in bytes (VmRSS, VmHWM); -1 when there is none.
double statusBytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
      return std::atof(line.c_str() + n + 1) * 1024;
  return -1;
}

// Starts the high-water mark of the resident set again from the present; false where the system does not
// allow it.
bool resetPeak() {
  std::ofstream out("/proc/self/clear_refs");
  out << "5";
  out.flush();
  return out.good();
}

const char* verdict(bool met) { return met ? "pass" : "MISS"; }
const char* memoryVerdict(bool quick, bool met) { return quick ? "(checked by the full run)" : verdict(met); }

long liveEntities(const vk::Session& s) {
  long n = 0;
  for (vk::EntityId e = s.drawing.head; e != vk::kNoEntity; e = s.drawing.next(e)) n += !s.drawing.isErased(e);
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const auto [quick, check] = vk::bench::parseOptions(argc, argv);
  const long n = quick ? 200000 : 1000000;
  // Large blocks always come from the system and go back to it when freed, so that the drawing made and
  // freed before the load cannot hide memory the load takes.
  mallopt(M_MMAP_THRESHOLD, 256 << 10);
  char pattern[] = "/tmp/vk-bench-files-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    fprintf(stderr, "vk-bench-files: no temporary folder\n");
    return 1;
  }
  const std::string dir = pattern;
  const std::string saved = dir + "/LINES.VKD", copied = dir + "/COPY.VKD";
  int boxes = 0;

  double save = 0, load = 0, copy = 0, redrawn = 0, footprint = 0, image = 0, peak = -1;
  long loaded = 0;
  {
    auto bench = std::make_unique<vk::bench::BenchSession>(kWidth, kHeight);
    bench->s.shell.home = dir + "/";
    createLines(bench->s, n);
    const auto t0 = std::chrono::steady_clock::now();
    vk::saveDrawing(bench->s, "", saved);
    save = seconds(t0);
    boxes += bench->tk.boxes;
  }
  image = static_cast<double>(std::filesystem::file_size(saved));
  {
    const std::string command = "cp '" + saved + "' '" + copied + "'";
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) fprintf(stderr, "vk-bench-files: cp failed\n");
    copy = seconds(t0);
  }
  {
    auto bench = std::make_unique<vk::bench::BenchSession>(kWidth, kHeight);
    bench->s.shell.home = dir + "/";
    const size_t before = bench->s.drawing.arena.footprint();
    const double resident = statusBytes("VmRSS");
    const bool peakKnown = resident >= 0 && resetPeak();
    bench->s.render.context.routing.suppressed = true;
    const auto t0 = std::chrono::steady_clock::now();
    vk::loadDrawing(bench->s, "", copied);
    load = seconds(t0);
    if (peakKnown) peak = statusBytes("VmHWM") - resident;
    footprint = static_cast<double>(bench->s.drawing.arena.footprint() - before);
    bench->s.render.context.routing.suppressed = false;
    const auto t1 = std::chrono::steady_clock::now();
    vk::redraw(bench->s.renderer());
    redrawn = seconds(t1);
    loaded = liveEntities(bench->s);
    boxes += bench->tk.boxes;
  }
  std::filesystem::remove_all(dir);

  const double ratioSave = save / copy, ratioLoad = load / copy;
  const double memory = footprint / image, peakRatio = peak / image;
  const bool saveMet = ratioSave <= kTargetTime, loadMet = ratioLoad <= kTargetTime;
  const bool memoryMet = memory <= kTargetMemory, peakMet = peak >= 0 && peakRatio <= kTargetMemory;
  printf("lines %ld, file %.1f MB\n", n, image / 1e6);
  printf("save %9.1f ms  %5.2f x cp  %s\n", save * 1e3, ratioSave, verdict(saveMet));
  printf("cp   %9.1f ms\n", copy * 1e3);
  printf("load %9.1f ms  %5.2f x cp  %s  (%ld entities; the redraw after it %.1f ms, not counted)\n", load * 1e3,
         ratioLoad, verdict(loadMet), loaded, redrawn * 1e3);
  if (peak >= 0)
    printf("memory of the loaded drawing %.2f x the file %s; peak while loading %.2f x %s\n", memory,
           memoryVerdict(quick, memoryMet), peakRatio, memoryVerdict(quick, peakMet));
  else
    printf("memory of the loaded drawing %.2f x the file %s; peak while loading not measurable here %s\n", memory,
           memoryVerdict(quick, memoryMet), memoryVerdict(quick, false));
  printf("targets: save and load within %.0f x cp, memory and peak within %.1f x the file\n", kTargetTime,
         kTargetMemory);
  const bool failed = boxes != 0 || loaded != n || !saveMet || !loadMet || (!quick && (!memoryMet || !peakMet));
  if (boxes != 0) fprintf(stderr, "vk-bench-files: %d message boxes\n", boxes);
  if (loaded != n) fprintf(stderr, "vk-bench-files: %ld entities loaded, %ld saved\n", loaded, n);
  return check && failed ? 1 : 0;
}
