// vk-bench-startup: the program's start to its first paint, with the default application in a home
// directory of its own, in one run:
//   - headless, from the process start to the default start-up program's first box on standard output
//     (that program runs right after the first paint, so this bounds the first paint from above), and to
//     the process's end;
//   - with a start-up program that quits at once, headless and, when Xvfb and the window front end are
//     there, in the window on a virtual display: from the process start to its end, which bounds the first
//     paint from above as well.
//   vk-bench-startup [--quick] [--check]
// Each is run a few times; prints the median and the best of each (target: the median within 200 ms).
// --check exits 1 when a median misses the target or a run failed. The window runs are left out, with the
// reason printed, when there is no Xvfb or the program has no window front end.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_options.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr double kTarget = 0.200;

double seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

struct Run {
  bool ok = false;
  double firstOutput = -1;  // to the first byte on standard output; -1 when there was none
  double end = 0;
};

std::vector<char*> argvOf(std::vector<std::string>& words) {
  std::vector<char*> args;
  for (std::string& w : words) args.push_back(w.data());
  args.push_back(nullptr);
  return args;
}

// Starts the program with its standard output on a pipe and times it to its first output and its end.
Run timeProgram(std::vector<std::string> words, const std::vector<std::string>& environment) {
  Run r;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> env = environment;
  std::vector<char*> args = argvOf(words), envp = argvOf(env);
  pid_t pid = 0;
  const auto t0 = Clock::now();
  const int spawned = posix_spawn(&pid, words[0].c_str(), &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return r;
  }
  char buf[4096];
  for (ssize_t k; (k = read(out[0], buf, sizeof buf)) > 0;) {
    if (r.firstOutput < 0) r.firstOutput = seconds(t0, Clock::now());
  }
  close(out[0]);
  int status = 0;
  const bool waited = waitpid(pid, &status, 0) == pid;
  r.end = seconds(t0, Clock::now());
  r.ok = waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

struct Stats {
  double median = -1, best = -1;
  int failed = 0;
};

Stats statsOf(std::vector<double> t, int failed) {
  Stats s;
  s.failed = failed;
  if (t.empty()) return s;
  std::sort(t.begin(), t.end());
  s.median = t[t.size() / 2];
  s.best = t.front();
  return s;
}

struct Case {
  Stats first, end;
};

Case repeat(int runs, const std::vector<std::string>& words, const std::vector<std::string>& env, bool wantsOutput) {
  std::vector<double> first, end;
  int failed = 0;
  for (int i = 0; i < runs; ++i) {
    const Run r = timeProgram(words, env);
    if (!r.ok || (wantsOutput && r.firstOutput < 0)) {
      ++failed;
      continue;
    }
    if (wantsOutput) first.push_back(r.firstOutput);
    end.push_back(r.end);
  }
  return {statsOf(first, failed), statsOf(end, failed)};
}

// A virtual X display for the window runs, started once; stopped with the benchmark.
class VirtualDisplay {
 public:
  ~VirtualDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  // The display name (":N"), or nothing with the reason in `why`.
  std::optional<std::string> start(std::string& why) {
    const char* candidates[] = {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"};
    std::string server;
    for (const char* c : candidates)
      if (access(c, X_OK) == 0) server = c;
    if (server.empty()) {
      why = "no Xvfb";
      return std::nullopt;
    }
    int fds[2];
    if (pipe(fds) != 0) {
      why = "no pipe";
      return std::nullopt;
    }
    // Xvfb writes the display number to the descriptor once it accepts clients.
    std::vector<std::string> words{server, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1920x1200x24",
                                   "-nolisten", "tcp"};
    std::vector<char*> args = argvOf(words);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const int spawned = posix_spawn(&pid_, server.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
      pid_ = -1;
      close(fds[0]);
      why = "Xvfb did not start";
      return std::nullopt;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      why = "Xvfb gave no display";
      return std::nullopt;
    }
    return ":" + number;
  }

 private:
  pid_t pid_ = -1;
};

// A home directory holding the default application, with the start-up program replaced when one is given.
bool makeHome(const fs::path& dir, const char* startup) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  fs::copy(VK_DEFAULT_HOME, dir, fs::copy_options::overwrite_existing | fs::copy_options::recursive, ec);
  if (ec) return false;
  if (startup != nullptr) std::ofstream(dir / "VK.VKP", std::ios::trunc) << startup;
  return fs::exists(dir / "VK.VKT");
}

// The environment without a display, so that only the window runs get one.
std::vector<std::string> environmentWithout(std::initializer_list<const char*> names) {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string v = *e;
    bool drop = false;
    for (const char* n : names) drop = drop || v.rfind(std::string(n) + "=", 0) == 0;
    if (!drop) out.push_back(v);
  }
  return out;
}

void printRow(const char* what, const Stats& s, bool& failed) {
  if (s.median < 0) {
    printf("%-52s %9s %9s   failed (%d runs)\n", what, "", "", s.failed);
    failed = true;
    return;
  }
  const bool met = s.median <= kTarget && s.failed == 0;
  printf("%-52s %9.1f %9.1f   %s%s\n", what, s.median * 1e3, s.best * 1e3, met ? "met" : "MISSED",
         s.failed ? " (some runs failed)" : "");
  failed = failed || !met;
}

}  // namespace

int main(int argc, char** argv) {
  const auto [quick, check] = vk::bench::parseOptions(argc, argv);
  const int runs = quick ? 3 : 9;
  const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "vektrina";
  char pattern[] = "/tmp/vk-bench-startup-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    fprintf(stderr, "vk-bench-startup: no temporary folder\n");
    return 1;
  }
  const fs::path dir = pattern, plain = dir / "default", quitting = dir / "quitting";
  if (!makeHome(plain, nullptr) || !makeHome(quitting, "quit\n")) {
    fprintf(stderr, "vk-bench-startup: the default application could not be copied from %s\n", VK_DEFAULT_HOME);
    fs::remove_all(dir);
    return 1;
  }
  const std::vector<std::string> noDisplay = environmentWithout({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
  // The watchdog of --timeout ends a run that hangs; no run comes near it.
  const auto words = [&](const fs::path& home, bool headless) {
    std::vector<std::string> w{program.string()};
    if (headless) w.push_back("--headless");
    for (const char* a : {"--size", "1920x1080", "--timeout", "30", "--home"}) w.push_back(a);
    w.push_back(home.string());
    return w;
  };

  const Case headless = repeat(runs, words(plain, true), noDisplay, true);
  const Case headlessQuit = repeat(runs, words(quitting, true), noDisplay, false);
  std::optional<Case> window;
  std::string why;
  VirtualDisplay display;
  if (!VK_BENCH_WINDOW) {
    why = "the program is built without its window front end";
  } else if (const std::optional<std::string> name = display.start(why)) {
    std::vector<std::string> env = noDisplay;
    env.push_back("DISPLAY=" + *name);
    window = repeat(runs, words(quitting, false), env, false);
  }

  printf("start of the program (%s) at 1920 x 1080, %d runs each; ms\n", program.c_str(), runs);
  printf("%-52s %9s %9s   target %.0f ms (median)\n", "", "median", "best", kTarget * 1e3);
  bool failed = false;
  printRow("headless, default application, to its first box", headless.first, failed);
  printRow("headless, default application, to the end", headless.end, failed);
  printRow("headless, start-up program quits, to the end", headlessQuit.end, failed);
  if (window) {
    printRow("window under Xvfb, start-up program quits, to the end", window->end, failed);
  } else {
    printf("window under Xvfb: not measured (%s)\n", why.c_str());
  }
  fs::remove_all(dir);
  return check && failed ? 1 : 0;
}
