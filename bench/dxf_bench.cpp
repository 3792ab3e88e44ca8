// vk-bench-dxf: the import of a generated DXF file (bench/dxf_generate.h) by the `dxfin` statement,
// against reading the same file with ezdxf (ezdxf.readfile, Debian's python3-ezdxf) and with dxflib
// (vk-bench-dxflib, whose callbacks only count), in one run.
//   vk-bench-dxf [--quick] [--check] [--keep]
// The full run writes about 100 MB, --quick about 8 MB. Each reader runs in a process of its own, so that
// its peak memory (VmHWM over the resident size before the read) is its own; the times are taken inside
// each process around the read alone. Targets: at least 20 times faster than ezdxf, faster than dxflib's
// bare parse, and a peak below the file size (judged on the full run only). --check exits 1 when one is
// missed or the import failed.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "bench/bench_options.h"
#include "bench/bench_session.h"
#include "bench/dxf_generate.h"
#include "script/vm/interp.h"
#include "bench/proc_status.h"
#include "drawing/store.h"
#include "state/program.h"

namespace {

constexpr double kEzdxfFactor = 20;
constexpr double kPeakOfFile = 1.0;

// The child: imports the file through the statement and prints "seconds entities peak_kib boxes".
int childImport(const char* path) {
  auto bench = std::make_unique<vk::bench::BenchSession>(1920, 1080);
  vk::Session& s = bench->s;
  s.program.set(1, vk::normaliseLine(std::string("dxfin \"") + path + "\""));
  s.program.set(2, "stop");
  s.run.shutdown = -1;
  const long start = vk::bench::statusKib("VmRSS");
  const auto t0 = std::chrono::steady_clock::now();
  interpreter(s).run(s);
  const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  long live = 0;
  for (vk::EntityId e = s.drawing.head; e != vk::kNoEntity; e = s.drawing.next(e)) live += !s.drawing.isErased(e);
  std::printf("%.6f %ld %ld %d\n", t, live, vk::bench::statusKib("VmHWM") - start, bench->tk.boxes);
  return 0;
}

struct Reading {
  bool ran = false;
  double seconds = 0;
  long entities = 0, peakKib = 0;
  int boxes = 0;
};

Reading runReader(const std::string& command) {
  Reading r;
  std::FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return r;
  char line[256] = {};
  const bool got = std::fgets(line, sizeof line, p) != nullptr;
  const int status = pclose(p);
  if (got && status == 0) {
    r.ran = std::sscanf(line, "%lf %ld %ld %d", &r.seconds, &r.entities, &r.peakKib, &r.boxes) >= 3;
  }
  return r;
}

std::string besideSelf(const char* name) {
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string("./x");
  return dir.substr(0, dir.rfind('/') + 1) + name;
}

bool executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

constexpr const char* kEzdxfScript =
    "import sys, time\n"
    "def kib(f):\n"
    "    for l in open('/proc/self/status'):\n"
    "        if l.startswith(f): return int(l.split()[1])\n"
    "    return 0\n"
    "import ezdxf\n"
    "start = kib('VmRSS:')\n"
    "t = time.perf_counter()\n"
    "doc = ezdxf.readfile(sys.argv[1])\n"
    "t = time.perf_counter() - t\n"
    "print('%.6f %d %d' % (t, len(doc.modelspace()), kib('VmHWM:') - start))\n";

double ratio(double a, double b) { return b > 0 ? a / b : 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && !std::strcmp(argv[1], "--child-import")) return childImport(argv[2]);
  const vk::bench::Options o = vk::bench::parseOptions(argc, argv);
  bool keep = false;
  for (int i = 1; i < argc; ++i) keep = keep || !std::strcmp(argv[i], "--keep");

  char dirTemplate[] = "/tmp/vk-bench-dxf-XXXXXX";
  if (mkdtemp(dirTemplate) == nullptr) {
    std::fprintf(stderr, "vk-bench-dxf: cannot make a temporary directory\n");
    return 1;
  }
  const std::string dir = dirTemplate, file = dir + "/bench.dxf", script = dir + "/read.py";
  vk::bench::DxfCounts counts;
  if (!vk::bench::writeBenchDxf(file, o.quick ? 8L << 20 : 100L << 20, counts)) {
    std::fprintf(stderr, "vk-bench-dxf: cannot write %s\n", file.c_str());
    return 1;
  }
  struct stat st {};
  stat(file.c_str(), &st);
  const double fileKib = static_cast<double>(st.st_size) / 1024;
  std::ofstream(script) << kEzdxfScript;

  const Reading ours = runReader("'" + besideSelf("vk-bench-dxf") + "' --child-import '" + file + "'");
  const std::string dxflibPath = besideSelf("vk-bench-dxflib");
  const Reading dxflib = executable(dxflibPath) ? runReader("'" + dxflibPath + "' '" + file + "'") : Reading{};
  const bool haveEzdxf = std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0;
  const Reading ezdxf = haveEzdxf ? runReader("/usr/bin/python3 '" + script + "' '" + file + "'") : Reading{};

  std::printf("%.1f MB of DXF: %ld entities (%ld lines, %ld polylines of %ld vertices, %ld circles, %ld arcs, "
              "%ld texts, %ld inserts, %ld with an attribute)\n",
              fileKib / 1024, counts.entities(), counts.lines, counts.polylines, counts.vertices, counts.circles,
              counts.arcs, counts.texts, counts.inserts, counts.attribs);
  std::printf("%-8s %10s %10s %12s %10s\n", "reader", "seconds", "entities", "peak MB", "peak/file");
  const auto row = [&](const char* name, const Reading& r, const char* absent) {
    if (!r.ran) {
      std::printf("%-8s %s\n", name, absent);
      return;
    }
    std::printf("%-8s %10.3f %10ld %12.1f %10.2f\n", name, r.seconds, r.entities, r.peakKib / 1024.0,
                ratio(static_cast<double>(r.peakKib), fileKib));
  };
  row("dxfin", ours, "failed");
  row("dxflib", dxflib, "not run (vk-bench-dxflib not built: libdxflib-dev)");
  row("ezdxf", ezdxf, "not run (python3-ezdxf missing)");
  // A polyline with bulges becomes several entities, so the import makes at least one per DXF entity.
  bool failed = !ours.ran || ours.boxes > 0 || ours.entities < counts.entities();
  if (ours.ran && ours.entities < counts.entities()) {
    std::fprintf(stderr, "vk-bench-dxf: the import made %ld entities, the file holds %ld\n", ours.entities,
                 counts.entities());
  }
  if (ours.ran && ours.boxes > 0) std::fprintf(stderr, "vk-bench-dxf: the import showed %d messages\n", ours.boxes);
  if (failed) std::printf("the import failed: no target measured\n");
  if (!failed) {
    const double peak = ratio(static_cast<double>(ours.peakKib), fileKib);
    // The drawing area's queued lines and the store's 2 MiB chunks weigh on a small file: the memory
    // target is the full run's.
    std::printf("peak of the import %.2f x the file (target below %.1f): %s\n", peak, kPeakOfFile,
                o.quick ? "not judged on the quick run" : peak < kPeakOfFile ? "met" : "missed");
    failed = failed || (!o.quick && peak >= kPeakOfFile);
    if (ezdxf.ran) {
      const double r = ratio(ezdxf.seconds, ours.seconds);
      std::printf("ezdxf / dxfin %.1f (target at least %.0f): %s\n", r, kEzdxfFactor, r >= kEzdxfFactor ? "met" : "missed");
      failed = failed || r < kEzdxfFactor;
    }
    if (dxflib.ran) {
      const double r = ratio(dxflib.seconds, ours.seconds);
      std::printf("dxflib / dxfin %.2f (target above 1): %s\n", r, r > 1 ? "met" : "missed");
      failed = failed || r <= 1;
    }
  }
  if (!keep) {
    std::remove(file.c_str());
    std::remove(script.c_str());
    rmdir(dir.c_str());
  } else {
    std::printf("kept %s\n", file.c_str());
  }
  return o.check && failed ? 1 : 0;
}
