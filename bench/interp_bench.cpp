// vk-bench-interp: the interpreter's loop speed beside tclsh and python3, measured in one run.
//   vk-bench-interp [--quick] [--check]
// Each language runs the same two loops: a numeric one (A = A + 1 until N) and one that builds a text
// from the counter and compares it. Prints iterations per second and the ratios. --check exits 1 when
// VKP is below 4 times tclsh or below python3 on the numeric loop.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/platform/null_toolkit.h"
#include "app/platform/posix_system.h"
#include "session/session.h"
#include "app/shell.h"
#include "script/vm/interp.h"
#include "bench/bench_options.h"
#include "state/program.h"
#include "support/text.h"

namespace {

class QuietToolkit : public vk::platform::NullToolkit {
 public:
  int showMessageBox(const vk::platform::MessageBox& b) override {
    fprintf(stderr, "box: %s\n", vk::toUtf8(b.text).c_str());
    return 1;
  }
};

double vkpRate(const char* loopLine, long n) {
  QuietToolkit tk;
  vk::platform::PosixSystem sys("/nonexistent");
  vk::Session s(tk, sys);
  vk::installShellHost(s);
  s.shell.home = "/nonexistent/";
  s.vars.letters[13] = static_cast<double>(n);  // N
  s.program.set(1, "A = 0");
  s.program.set(2, vk::normaliseLine(loopLine));
  s.program.set(3, "stop");
  auto t0 = std::chrono::steady_clock::now();
  interpreter(s).run(s);
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (s.vars.letters[0] != static_cast<double>(n)) fprintf(stderr, "VKP loop ended early\n");
  return static_cast<double>(n) / secs;
}

// Runs a script of another language from a temporary file; it prints its iterations per second.
double externalRate(const char* interpreter, const std::string& script) {
  char path[] = "/tmp/vkbenchXXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return 0;
  if (write(fd, script.data(), script.size()) != static_cast<ssize_t>(script.size())) {
    close(fd);
    return 0;
  }
  close(fd);
  std::string command = std::string(interpreter) + " " + path + " 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  double rate = 0;
  if (p) {
    char buf[128] = {};
    size_t got = fread(buf, 1, sizeof buf - 1, p);
    buf[got] = 0;
    pclose(p);
    rate = atof(buf);
  }
  unlink(path);
  return rate;
}

std::string pythonScript(bool text, long n) {
  std::string body = text ? "        s = 'ab' + str(a)\n        if s != 'x': a += 1\n" : "        a = a + 1\n";
  return "import time\ndef f(n):\n    a = 0\n    while True:\n" + body +
         "        if not a < n: break\nt = time.perf_counter()\nf(" + std::to_string(n) + ")\nprint(" +
         std::to_string(n) + " / (time.perf_counter() - t))\n";
}

std::string tclScript(bool text, long n) {
  std::string body = text ? "set s \"ab$a\"; if {$s ne \"x\"} {incr a}" : "set a [expr {$a + 1}]";
  return "proc f {n} { set a 0; while 1 { " + body + "; if {!($a < $n)} break } }\n"
         "set t [clock microseconds]; f " + std::to_string(n) + "\nputs [expr {" + std::to_string(n) +
         " / (([clock microseconds] - $t) / 1e6)}]\n";
}

}  // namespace

int main(int argc, char** argv) {
  const auto [quick, check] = vk::bench::parseOptions(argc, argv);
  long n = quick ? 4000000 : 10000000;
  long nt = n / 4;
  struct Row {
    const char* name;
    double vkp, tcl, py;
  } rows[2] = {{"numeric", 0, 0, 0}, {"text", 0, 0, 0}};
  // Interleaved rounds, best of each: a busy machine slows every language alike within a round.
  const int rounds = quick ? 3 : 5;
  for (int round = 0; round < rounds; ++round) {
    rows[0].vkp = std::max(rows[0].vkp, vkpRate("A = A + 1;if A < N;jmpr 0", n));
    rows[0].tcl = std::max(rows[0].tcl, externalRate("tclsh", tclScript(false, n)));
    rows[0].py = std::max(rows[0].py, externalRate("python3", pythonScript(false, n)));
    rows[1].vkp = std::max(rows[1].vkp, vkpRate("1$ = \"ab\" A;if 1$ != \"x\";A = A + 1;if A < N;jmpr 0", nt));
    rows[1].tcl = std::max(rows[1].tcl, externalRate("tclsh", tclScript(true, nt)));
    rows[1].py = std::max(rows[1].py, externalRate("python3", pythonScript(true, nt)));
  }
  printf("%-8s %14s %14s %14s %10s %10s\n", "loop", "VKP it/s", "tclsh it/s", "python3 it/s", "VKP/tcl", "VKP/py");
  for (const Row& r : rows) {
    printf("%-8s %14.0f %14.0f %14.0f %10.2f %10.2f\n", r.name, r.vkp, r.tcl, r.py, r.tcl > 0 ? r.vkp / r.tcl : 0,
           r.py > 0 ? r.vkp / r.py : 0);
  }
  if (check && (rows[0].vkp < 4 * rows[0].tcl || rows[0].vkp < rows[0].py)) {
    fprintf(stderr, "vk-bench-interp: the numeric loop is below its target\n");
    return 1;
  }
  return 0;
}
