// vk-bench-dxf-blocks: the import of DXF files made of one long chain of nested block definitions.
//   forward N: B0 holds a line and every B(i) inserts B(i-1), so each definition finds its block at once;
//   later N:   every B(i) inserts B(i+1), defined after it in the file, and B(N-1) holds the line.
// The drawing inserts the outermost block. Both have to be read within a second.
//   vk-bench-dxf-blocks [--quick] [--check] [forward N] [later N]
// Without cases it runs forward 100000 and later 10000 (--quick: a tenth of each). Each case runs in a
// process of its own with a time limit, so that a slow import is reported instead of waited for; the time
// is taken inside that process around the import alone. --check exits 1 when a case misses the target or
// does not define every block.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_options.h"
#include "bench/bench_session.h"
#include "session/import.h"

namespace {

constexpr double kTargetSeconds = 1.0;
constexpr unsigned kTimeLimitSeconds = 60;

struct Case {
  std::string kind;
  long n = 0;
};

void block(std::string& out, const std::string& name, const std::string& body) {
  out += "0\nBLOCK\n2\n" + name + "\n10\n0\n20\n0\n" + body + "0\nENDBLK\n";
}

std::string insertOf(const std::string& name, const char* x) {
  return "0\nINSERT\n2\n" + name + "\n10\n" + x + "\n20\n0\n";
}

std::string chainFile(const Case& c) {
  const std::string line = "0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n";
  const auto name = [](long i) { return "B" + std::to_string(i); };
  std::string out = "0\nSECTION\n2\nBLOCKS\n";
  std::string top;
  if (c.kind == "forward") {
    block(out, name(0), line);
    for (long i = 1; i < c.n; ++i) block(out, name(i), insertOf(name(i - 1), "1"));
    top = name(c.n - 1);
  } else {
    for (long i = 0; i + 1 < c.n; ++i) block(out, name(i), insertOf(name(i + 1), "1"));
    block(out, name(c.n - 1), line);
    top = name(0);
  }
  out += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + insertOf(top, "0") + "0\nENDSEC\n0\nEOF\n";
  return out;
}

// The child: prints "seconds blocks passes boxes".
int childImport(const char* path) {
  alarm(kTimeLimitSeconds);
  auto bench = std::make_unique<vk::bench::BenchSession>(640, 480);
  const auto t0 = std::chrono::steady_clock::now();
  const vk::DxfReadResult r = vk::importDxf(bench->s, path);
  const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%.6f %zu %d %d\n", t, r.blocks, r.passes, bench->tk.boxes);
  return 0;
}

std::string self() {
  char buf[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string("vk-bench-dxf-blocks");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && !std::strcmp(argv[1], "--child-import")) return childImport(argv[2]);
  const vk::bench::Options o = vk::bench::parseOptions(argc, argv);
  std::vector<Case> cases;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "forward") && std::strcmp(argv[i], "later")) continue;
    cases.push_back({argv[i], std::atol(argv[i + 1])});
    ++i;
  }
  if (cases.empty()) cases = {{"forward", o.quick ? 10000 : 100000}, {"later", o.quick ? 1000 : 10000}};

  char dirTemplate[] = "/tmp/vk-bench-dxf-blocks-XXXXXX";
  if (mkdtemp(dirTemplate) == nullptr) {
    std::fprintf(stderr, "vk-bench-dxf-blocks: cannot make a temporary directory\n");
    return 1;
  }
  const std::string dir = dirTemplate, file = dir + "/CHAIN.DXF";
  bool failed = false;
  std::printf("%-8s %8s %10s %8s %7s  %s\n", "chain", "blocks", "seconds", "defined", "passes", "target");
  for (const Case& c : cases) {
    if (c.n < 1) continue;
    std::ofstream(file, std::ios::binary) << chainFile(c);
    std::FILE* p = popen(("'" + self() + "' --child-import '" + file + "'").c_str(), "r");
    char line[256] = {};
    const bool got = p != nullptr && std::fgets(line, sizeof line, p) != nullptr;
    const int status = p != nullptr ? pclose(p) : -1;
    double seconds = 0;
    size_t blocks = 0;
    int passes = 0, boxes = 0;
    if (!got || status != 0 || std::sscanf(line, "%lf %zu %d %d", &seconds, &blocks, &passes, &boxes) != 4) {
      std::printf("%-8s %8ld %10s %8s %7s  not done in %u s\n", c.kind.c_str(), c.n, "-", "-", "-", kTimeLimitSeconds);
      failed = true;
      continue;
    }
    const bool met = seconds < kTargetSeconds && blocks == static_cast<size_t>(c.n) && boxes == 0;
    std::printf("%-8s %8ld %10.3f %8zu %7d  %s\n", c.kind.c_str(), c.n, seconds, blocks, passes, met ? "met" : "missed");
    failed = failed || !met;
  }
  std::remove(file.c_str());
  rmdir(dir.c_str());
  return o.check && failed ? 1 : 0;
}
