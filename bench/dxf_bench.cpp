// vk-bench-dxf: importing a generated DXF file of lines, circles, arcs, polylines and texts, against the
// bare parse of dxflib (an adapter that keeps nothing) and against ezdxf's readfile, in one run.
//   vk-bench-dxf [--quick] [--check]
// Prints the three times, ours as ratios to the other two (targets: below 1 against dxflib, below 0.2
// against ezdxf), and the growth of the peak memory while importing as a ratio to the file size (target:
// below 1). The full run writes about 100 MB, --quick about 10 MB. ezdxf is skipped when /usr/bin/python3
// cannot import it. --check exits 1 when a target is missed or a message box appeared.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include "bench/bench_options.h"
#include "bench/bench_session.h"
#include "drawing/store.h"
#include "files/dxf.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr double kTargetDxflib = 1.0, kTargetEzdxf = 0.2, kTargetMemory = 1.0;

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

long peakKilobytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Writes entities until the file reaches `bytes`; returns how many.
long writeDxf(const std::string& path, long bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return -1;
  std::mt19937_64 rng(20261218);
  std::uniform_real_distribution<double> px(0, kWidth - 1), py(0, kHeight - 1), d(-25, 25), r(1, 30);
  std::fputs("  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  0\nENDSEC\n", f);
  std::fputs("  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n3\n", f);
  for (const char* name : {"0", "Walls", "Doors"})
    std::fprintf(f, "  0\nLAYER\n  2\n%s\n 70\n0\n 62\n7\n  6\nCONTINUOUS\n", name);
  std::fputs("  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n", f);
  long n = 0;
  const char* layers[] = {"0", "Walls", "Doors"};
  while (std::ftell(f) < bytes) {
    const double x = px(rng), y = py(rng);
    const char* layer = layers[n % 3];
    switch (n % 10) {
      case 0:
        std::fprintf(f, "  0\nCIRCLE\n  8\n%s\n 10\n%.6f\n 20\n%.6f\n 30\n0.0\n 40\n%.6f\n", layer, x, y, r(rng));
        break;
      case 1:
        std::fprintf(f, "  0\nARC\n  8\n%s\n 10\n%.6f\n 20\n%.6f\n 30\n0.0\n 40\n%.6f\n 50\n30.0\n 51\n120.0\n", layer,
                     x, y, r(rng));
        break;
      case 2: {
        std::fprintf(f, "  0\nPOLYLINE\n  8\n%s\n 66\n1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n0\n", layer);
        for (int i = 0; i < 8; ++i)
          std::fprintf(f, "  0\nVERTEX\n  8\n%s\n 10\n%.6f\n 20\n%.6f\n 30\n0.0\n", layer, x + d(rng), y + d(rng));
        std::fprintf(f, "  0\nSEQEND\n  8\n%s\n", layer);
        break;
      }
      case 3:
        std::fprintf(f, "  0\nTEXT\n  8\n%s\n 10\n%.6f\n 20\n%.6f\n 30\n0.0\n 40\n2.5\n  1\nRoom %ld\n", layer, x, y, n);
        break;
      default:
        std::fprintf(f, "  0\nLINE\n  8\n%s\n 10\n%.6f\n 20\n%.6f\n 30\n0.0\n 11\n%.6f\n 21\n%.6f\n 31\n0.0\n", layer, x,
                     y, x + d(rng), y + d(rng));
    }
    ++n;
  }
  std::fputs("  0\nENDSEC\n  0\nEOF\n", f);
  std::fclose(f);
  return n;
}

// Counts what dxflib reports and keeps nothing: its bare parse.
class CountingAdapter : public DL_CreationAdapter {
 public:
  long entities = 0;
  void addLine(const DL_LineData&) override { ++entities; }
  void addArc(const DL_ArcData&) override { ++entities; }
  void addCircle(const DL_CircleData&) override { ++entities; }
  void addPolyline(const DL_PolylineData&) override { ++entities; }
  void addVertex(const DL_VertexData&) override { ++vertices; }
  long vertices = 0;
  void addText(const DL_TextData&) override { ++entities; }
};

// ezdxf's readfile in a separate process: its time and peak memory, or a negative time when it is missing.
double ezdxfSeconds(const std::string& path, long& peakKb) {
  const std::string cmd =
      "/usr/bin/python3 -c \"import sys,time,resource\ntry:\n import ezdxf\nexcept ImportError:\n sys.exit(3)\n"
      "t=time.time(); ezdxf.readfile(sys.argv[1]); "
      "print(time.time()-t, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss)\" '" + path + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  double t = -1;
  if (std::fscanf(p, "%lf %ld", &t, &peakKb) != 2) t = -1;
  pclose(p);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  const auto [quick, check] = vk::bench::parseOptions(argc, argv);
  const long target = quick ? 10L << 20 : 100L << 20;
  char pattern[] = "/tmp/vk-bench-dxf-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    fprintf(stderr, "vk-bench-dxf: no temporary folder\n");
    return 1;
  }
  const std::string dir = pattern;
  const std::string path = dir + "/BENCH.DXF";
  const long written = writeDxf(path, target);
  if (written < 0) {
    fprintf(stderr, "vk-bench-dxf: cannot write %s\n", path.c_str());
    return 1;
  }
  const double fileMb = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
  printf("file: %.1f MB, %ld entities\n", fileMb, written);

  vk::bench::BenchSession b(kWidth, kHeight);
  b.s.shell.home = dir + "/";
  // A first small import, so that what the drawing area holds anyway is not counted as the import's.
  {
    FILE* w = std::fopen((dir + "/WARM.DXF").c_str(), "wb");
    if (w) {
      std::fputs("0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1\n20\n1\n11\n9\n21\n9\n0\nENDSEC\n0\nEOF\n", w);
      std::fclose(w);
    }
    vk::importDxf(b.s, "WARM.DXF");
    vk::clearDrawing(b.s.drawing);
  }
  const long before = peakKilobytes();
  auto t0 = std::chrono::steady_clock::now();
  const vk::DxfReadResult r = vk::importDxf(b.s, "BENCH.DXF");
  const double ours = seconds(t0);
  const double grownMb = static_cast<double>(peakKilobytes() - before) / 1024;
  const double storeMb = static_cast<double>(b.s.drawing.arena.footprint()) / (1 << 20);
  printf("dxfin:  %.3f s, %zu records in a store of %.1f MB; peak memory grew by %.1f MB (%.2f of the file)\n", ours,
         r.entities, storeMb, grownMb, grownMb / fileMb);

  CountingAdapter adapter;
  DL_Dxf dxf;
  t0 = std::chrono::steady_clock::now();
  const bool parsed = dxf.in(path, &adapter);
  const double dxflib = seconds(t0);
  printf("dxflib: %.3f s, %ld entities%s; dxfin / dxflib = %.2f\n", dxflib, adapter.entities,
         parsed ? "" : " (failed)", ours / dxflib);

  long ezPeak = 0;
  const double ez = ezdxfSeconds(path, ezPeak);
  if (ez > 0)
    printf("ezdxf:  %.3f s, peak %.1f MB; dxfin / ezdxf = %.3f\n", ez, static_cast<double>(ezPeak) / 1024, ours / ez);
  else
    printf("ezdxf:  not available\n");

  std::filesystem::remove_all(dir);
  bool ok = r.errorLine == 0 && r.entities == static_cast<size_t>(written) && b.tk.boxes == 0;
  ok = ok && ours / dxflib < kTargetDxflib && grownMb / fileMb < kTargetMemory;
  if (ez > 0) ok = ok && ours / ez < kTargetEzdxf;
  if (check && !ok) {
    fprintf(stderr, "vk-bench-dxf: a target was missed\n");
    return 1;
  }
  return 0;
}
