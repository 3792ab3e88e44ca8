// vektrina: the program. The window front end and the headless one share the whole core; this build
// runs headless (--headless), the batch and test mode whose command line other tools rely on.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "app/headless/headless_toolkit.h"
#include "app/platform/posix_system.h"
#include "app/session.h"
#include "app/shell.h"
#include "formats/png.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/text.h"

namespace {

constexpr const char* kUsage =
    "usage: vektrina --headless [--home DIR] [--size WxH] [--answers N,N,...] [--png FILE]\n"
    "                [--timeout S] [/fOverlay] [/bsNone] [/fBlank] [/HaltOnVKPError] [/StopOnVKPError]\n"
    "       vektrina --help | --version\n";

constexpr const char* kHelp =
    "Vektrina, a scriptable 2D and 3D drafting program.\n\n"
    "Options:\n"
    "  --headless         run without a window: message boxes go to standard output as\n"
    "                     [err], [info], [question], [cnf] or [msg] lines\n"
    "  --home DIR         home directory (VK.VKT, VK.VKP, ...); default: the program's folder\n"
    "  --size WxH         size of the offscreen drawing area in pixels (default 800x600)\n"
    "  --answers N,N,...  answers to modal boxes, in order; then each box's default button\n"
    "  --png FILE         write the drawing area as a PNG file when the program ends\n"
    "  --timeout S        end after S seconds\n"
    "  --help, --version  this text, the version\n\n"
    "Switches: /fOverlay /bsNone /fBlank /HaltOnVKPError /StopOnVKPError\n\n"
    "Exit status: 0; 3 when a script error ended the program (/HaltOnVKPError); 2 for a wrong\n"
    "command line.\n";

struct CommandLine {
  bool headless = false;
  std::string home;
  int width = 800, height = 600;
  std::deque<int> answers;
  std::string png;
  double timeout = 0;
  std::vector<std::string> switches;
};

bool parseSize(const std::string& s, int& w, int& h) {
  int n = 0;
  if (sscanf(s.c_str(), "%dx%d%n", &w, &h, &n) != 2 || n != static_cast<int>(s.size())) return false;
  return w >= 1 && h >= 1 && w <= 16384 && h <= 16384;
}

bool parseAnswers(const std::string& s, std::deque<int>& out) {
  size_t at = 0;
  while (at <= s.size()) {
    size_t comma = s.find(',', at);
    std::string item = s.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    char* end = nullptr;
    errno = 0;
    long v = strtol(item.c_str(), &end, 10);
    if (item.empty() || *end || errno || v < INT_MIN || v > INT_MAX) return false;
    out.push_back(static_cast<int>(v));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return true;
}

// Returns 0 to go on, or the exit code to end with at once.
int parseCommandLine(int argc, char** argv, CommandLine& cl) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool hasValue = i + 1 < argc;
    if (a == "--help") {
      fputs(kHelp, stdout);
      fputs(kUsage, stdout);
      return -1;
    }
    if (a == "--version") {
      printf("vektrina %s\n", VK_VERSION);
      return -1;
    }
    bool ok = true;
    if (a == "--headless") {
      cl.headless = true;
    } else if (a == "--home" && hasValue) {
      cl.home = argv[++i];
    } else if (a == "--size" && hasValue) {
      ok = parseSize(argv[++i], cl.width, cl.height);
    } else if (a == "--answers" && hasValue) {
      ok = parseAnswers(argv[++i], cl.answers);
    } else if (a == "--png" && hasValue) {
      cl.png = argv[++i];
    } else if (a == "--timeout" && hasValue) {
      char* end = nullptr;
      cl.timeout = strtod(argv[++i], &end);
      ok = *end == 0 && cl.timeout > 0;
    } else if (a.rfind("--", 0) == 0) {
      ok = false;
    } else {
      cl.switches.push_back(a);
    }
    if (!ok) {
      fprintf(stderr, "vektrina: wrong argument: %s\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  return 0;
}

std::string executableDirectory() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  std::string p(buf, static_cast<size_t>(n));
  return p.substr(0, p.rfind('/') + 1);
}

std::string homeText(const std::string& dir) {
  char buf[PATH_MAX];
  std::string abs = realpath(dir.c_str(), buf) ? std::string(buf) : dir;
  if (abs.empty() || abs.back() != '/') abs += '/';
  return vk::scriptPathFromHost(abs);
}

void writePng(const std::string& path, const vk::Session& s, int w, int h) {
  // The drawing area in its background colour (palette entry 0, 0x00BBGGRR).
  uint32_t bg = static_cast<uint32_t>(s.sv.i(92));
  uint32_t rgb = (bg & 0x80000000u) ? 0xF0F0F0u : ((bg & 0xFF) << 16) | (bg & 0xFF00) | ((bg >> 16) & 0xFF);
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), rgb);
  std::string data = vk::encodePng(w, h, pixels);
  FILE* f = fopen(path.c_str(), "wb");
  if (!f || fwrite(data.data(), 1, data.size(), f) != data.size()) {
    fprintf(stderr, "vektrina: cannot write %s: %s\n", path.c_str(), strerror(errno));
  }
  if (f) fclose(f);
}

// Ends the process when a script that never lets events through outlives the timeout.
void startWatchdog(double timeout) {
  std::thread([timeout] {
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int64_t>(timeout * 1000) + 2000));
    fflush(stdout);
    _exit(0);
  }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine cl;
  if (int r = parseCommandLine(argc, argv, cl); r != 0) return r < 0 ? 0 : r;
  if (!cl.headless) {
    fputs("vektrina: this build has no window front end yet; running headless\n", stderr);
  }
  vk::HeadlessToolkit::Options options;
  options.width = cl.width;
  options.height = cl.height;
  options.answers = cl.answers;
  options.timeoutSeconds = cl.timeout;
  vk::HeadlessToolkit toolkit(options);
  vk::platform::PosixSystem system;
  vk::Session session(toolkit, system);
  toolkit.attach(&session);

  session.shell.home = homeText(cl.home.empty() ? executableDirectory() : cl.home);
  session.shell.arguments.push_back(vk::scriptPathFromHost(executableDirectory() + "vektrina"));
  for (const std::string& a : cl.switches) session.shell.arguments.push_back(vk::fromUtf8(a));
  if (cl.timeout > 0) startWatchdog(cl.timeout);

  vk::mainWindowCreated(session);
  vk::applySwitches(session, cl.switches);
  int code = toolkit.exec();
  if (!session.shell.ended) vk::shutdownCleanup(session);
  if (!cl.png.empty()) writePng(cl.png, session, toolkit.width(), toolkit.height());
  fflush(stdout);
  return code;
}
