// vk-bench-draw: creating and redrawing a drawing of many short lines, beside cairo drawing the same
// segments, measured in one run.
//   vk-bench-draw [--quick] [--check]
// Prints the best creation time, the memory per line entity, the best full redraw into the 1920 x 1080
// drawing area and the best cairo stroke of the same pixel segments (aliased, width 1, one path), and their
// ratio. Cairo's stroker slows down more than linearly on one huge path, so the same stroked in batches of
// 1000 segments is shown beside it, for information.
// --check exits 1 when the memory per entity (the fitted cost of one more entity) is above the record plus
// 16 bytes, when cairo is below 3 times the redraw time, or when the drawing was not created or the redraw
// drew nothing.
#include <cairo.h>
#include <unistd.h>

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
#include "bench/bench_options.h"
#include "bench/bench_session.h"
#include "drawing/create.h"
#include "drawing/entity.h"
#include "drawing/store.h"
#include "render/view.h"
#include "support/text.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr double kRecordBytes = 52;  // EntitySize of a two-point line
constexpr double kSlotAllowance = 16;
// The fitted slope still wavers by a fraction of a byte with where the chunks end.
constexpr double kFitTolerance = 0.5;
constexpr double kTargetRatio = 3;

struct Segment {
  int x1, y1, x2, y2;  // pixels, row 0 at the top
};

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Integer end points inside the area, 5 to 50 pixels apart; the same set for every run.
std::vector<Segment> randomSegments(long n) {
  std::mt19937_64 rng(20240611);
  std::uniform_int_distribution<int> px(0, kWidth - 1), py(0, kHeight - 1);
  std::uniform_real_distribution<double> length(5, 50), angle(0, 2 * vk::kPi);
  std::vector<Segment> out;
  out.reserve(static_cast<size_t>(n));
  while (static_cast<long>(out.size()) < n) {
    int x = px(rng), y = py(rng);
    double l = length(rng), a = angle(rng);
    int x2 = static_cast<int>(std::lround(x + l * std::cos(a)));
    int y2 = static_cast<int>(std::lround(y + l * std::sin(a)));
    double real = std::hypot(x2 - x, y2 - y);
    if (x2 < 0 || x2 >= kWidth || y2 < 0 || y2 >= kHeight || real < 5 || real > 50) continue;
    out.push_back({x, y, x2, y2});
  }
  return out;
}

size_t residentBytes() {
  FILE* f = fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long size = 0, resident = 0;
  int got = fscanf(f, "%lu %lu", &size, &resident);
  fclose(f);
  return got == 2 ? resident * static_cast<size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

struct Creation {
  long created = 0;
  double secs = 0;
  double growthPerEntity = 0;    // footprint growth / entities: includes the unfilled tail of the last chunks
  double marginalPerEntity = 0;  // least-squares slope of the footprint over the count: the steady cost
  double rssPerEntity = 0;
};

// The store grows in chunks, so the footprint is a staircase over the count; its fitted slope is the cost
// of one more entity, free of where the last chunk happens to end.
double fittedSlope(const std::vector<double>& counts, const std::vector<double>& bytes) {
  double n = static_cast<double>(counts.size()), sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (size_t i = 0; i < counts.size(); ++i) {
    sx += counts[i];
    sy += bytes[i];
    sxx += counts[i] * counts[i];
    sxy += counts[i] * bytes[i];
  }
  double d = n * sxx - sx * sx;
  return d > 0 ? (n * sxy - sx * sy) / d : 0;
}

Creation createLines(vk::Session& s, const std::vector<Segment>& segs) {
  constexpr size_t kSampleEvery = 1024;
  Creation c;
  std::vector<double> counts, bytes;
  counts.reserve(segs.size() / kSampleEvery + 2);
  bytes.reserve(segs.size() / kSampleEvery + 2);
  const vk::DerivedView& v = s.render.context.view;
  size_t footprint0 = s.drawing.arena.footprint(), rss0 = residentBytes();
  counts.push_back(0);
  bytes.push_back(static_cast<double>(footprint0));
  // One context and one set of attributes for the whole run, as an importer holds them.
  const vk::DrawingContext ctx = s.drawingContext();
  const vk::CurrentAttributes attributes = vk::currentAttributes(s.sv);
  auto t0 = std::chrono::steady_clock::now();
  for (size_t i = 0; i < segs.size(); ++i) {
    const Segment& g = segs[i];
    vk::Point2 pts[2] = {{vk::screenToWorldX(v, g.x1), vk::screenToWorldY(v, g.y1)},
                         {vk::screenToWorldX(v, g.x2), vk::screenToWorldY(v, g.y2)}};
    if (vk::addPolyline(ctx, attributes, pts, false, false) != vk::kNoEntity) ++c.created;
    if ((i + 1) % kSampleEvery == 0) {
      counts.push_back(static_cast<double>(i + 1));
      bytes.push_back(static_cast<double>(s.drawing.arena.footprint()));
    }
  }
  c.secs = seconds(t0);
  double n = static_cast<double>(segs.size());
  c.growthPerEntity = static_cast<double>(s.drawing.arena.footprint() - footprint0) / n;
  c.marginalPerEntity = fittedSlope(counts, bytes);
  c.rssPerEntity = (static_cast<double>(residentBytes()) - static_cast<double>(rss0)) / n;
  return c;
}

double redrawSeconds(vk::Session& s) {
  auto t0 = std::chrono::steady_clock::now();
  s.render.redraw.viewChanged = true;
  vk::redraw(s.renderer());
  return seconds(t0);
}

// The same segments through pixel centres, aliased: one path and one stroke when batch is 0, else a stroke
// after every `batch` segments.
double cairoSeconds(cairo_surface_t* surface, const std::vector<Segment>& segs, size_t batch) {
  auto t0 = std::chrono::steady_clock::now();
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, 1);
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (size_t i = 0; i < segs.size(); ++i) {
    const Segment& g = segs[i];
    cairo_move_to(cr, g.x1 + 0.5, g.y1 + 0.5);
    cairo_line_to(cr, g.x2 + 0.5, g.y2 + 0.5);
    if (batch && (i + 1) % batch == 0) cairo_stroke(cr);
  }
  cairo_stroke(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return seconds(t0);
}

long changedPixels(const uint32_t* now, const std::vector<uint32_t>& before) {
  long n = 0;
  for (size_t i = 0; i < before.size(); ++i) n += (now[i] & 0xFFFFFF) != (before[i] & 0xFFFFFF);
  return n;
}

long cairoInkPixels(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  long n = 0;
  for (int y = 0; y < kHeight; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < kWidth; ++x) n += (row[x] & 0xFFFFFF) != 0xFFFFFF;
  }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const auto [quick, check] = vk::bench::parseOptions(argc, argv);
  const long n = quick ? 200000 : 1000000;
  const int rounds = quick ? 3 : 5;
  std::vector<Segment> segs = randomSegments(n);

  auto bench = std::make_unique<vk::bench::BenchSession>(kWidth, kHeight);
  vk::Session& s = bench->s;
  redrawSeconds(s);
  std::vector<uint32_t> empty(s.render.screen.rgbPixels(),
                              s.render.screen.rgbPixels() + static_cast<size_t>(kWidth) * kHeight);

  // The first creation measures the memory; the best of the rounds gives the time.
  Creation c = createLines(s, segs);
  for (int round = 1; round < rounds; ++round) {
    vk::clearDrawing(s.drawing);
    c.secs = std::min(c.secs, createLines(s, segs).secs);
  }

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    fprintf(stderr, "vk-bench-draw: cairo cannot create the image surface\n");
    return 1;
  }
  // Interleaved rounds, best of each: a busy machine slows both alike within a round.
  constexpr size_t kBatch = 1000;
  double bestRedraw = 1e30, bestCairo = 1e30, bestBatched = 1e30;
  long drawn = -1;
  for (int round = 0; round < rounds; ++round) {
    bestRedraw = std::min(bestRedraw, redrawSeconds(s));
    if (drawn < 0) drawn = changedPixels(s.render.screen.rgbPixels(), empty);
    bestBatched = std::min(bestBatched, cairoSeconds(surface, segs, kBatch));
    bestCairo = std::min(bestCairo, cairoSeconds(surface, segs, 0));
  }
  long ink = cairoInkPixels(surface);
  cairo_surface_destroy(surface);

  const double ratio = bestRedraw > 0 ? bestCairo / bestRedraw : 0;
  const double memoryTarget = kRecordBytes + kSlotAllowance;
  printf("lines %ld in %d x %d, %d rounds\n", n, kWidth, kHeight, rounds);
  printf("create   %8.1f ms  %7.1f ns/line  (%ld created)\n", c.secs * 1e3, c.secs * 1e9 / n, c.created);
  printf("memory   %8.1f B/line marginal, %.1f B/line footprint growth (record %.0f, target <= %.0f); "
         "RSS %.1f B/line\n",
         c.marginalPerEntity, c.growthPerEntity, kRecordBytes, memoryTarget, c.rssPerEntity);
  printf("redraw   %8.1f ms  %7.1f ns/line  (%ld pixels changed)\n", bestRedraw * 1e3, bestRedraw * 1e9 / n, drawn);
  printf("cairo    %8.1f ms  %7.1f ns/line  (%ld pixels inked)\n", bestCairo * 1e3, bestCairo * 1e9 / n, ink);
  printf("batched  %8.1f ms  %7.1f ns/line  (cairo, a stroke per %zu lines)\n", bestBatched * 1e3,
         bestBatched * 1e9 / n, kBatch);
  printf("cairo/redraw %.2f (target >= %.0f); batched cairo/redraw %.2f\n", ratio, kTargetRatio,
         bestRedraw > 0 ? bestBatched / bestRedraw : 0);

  bool failed = false;
  if (c.created != n) {
    fprintf(stderr, "vk-bench-draw: %ld of %ld lines were created\n", c.created, n);
    failed = true;
  }
  if (drawn <= 0) {
    fprintf(stderr, "vk-bench-draw: the redraw changed no pixel\n");
    failed = true;
  }
  if (c.marginalPerEntity > memoryTarget + kFitTolerance) {
    fprintf(stderr, "vk-bench-draw: memory per line is above its target\n");
    failed = true;
  }
  if (ratio < kTargetRatio) {
    fprintf(stderr, "vk-bench-draw: the redraw is below its target against cairo\n");
    failed = true;
  }
  return check && failed ? 1 : 0;
}
