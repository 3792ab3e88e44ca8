// vektrina: the program. The window front end and the headless one share the whole core; --headless
// runs the batch and test mode whose command line other tools rely on, otherwise the main window opens
// (headless after all where there is no display).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/headless/headless_toolkit.h"
#include "app/models/event_player.h"
#ifdef VK_HAVE_WINDOW
#include "app/qt/run_window.h"
#endif
#include "app/platform/posix_system.h"
#include "session/session.h"
#include "app/shell.h"
#include "formats/png.h"
#include "render/view.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/text.h"

namespace {

constexpr const char* kUsage =
    "usage: vektrina --headless [--home DIR] [--size WxH] [--answers N,N,...] [--png FILE]\n"
    "                [--timeout S] [--events FILE] [/fOverlay] [/bsNone] [/fBlank] [/HaltOnVKPError] [/StopOnVKPError]\n"
    "       vektrina [--home DIR] [--size WxH] [--png FILE] [--screenshot FILE] [--timeout S] [--events FILE]\n"
    "                [--record FILE] [switches]\n"
    "       vektrina --help | --version\n";

constexpr const char* kHelp =
    "Vektrina, a scriptable 2D and 3D drafting program.\n\n"
    "Options:\n"
    "  --headless         run without a window: message boxes go to standard output as\n"
    "                     [err], [info], [question], [cnf] or [msg] lines\n"
    "  --home DIR         home directory (VK.VKT, VK.VKP, ...); default: the program's folder\n"
    "  --size WxH         size of the drawing area in pixels (headless default 800x600)\n"
    "  --answers N,N,...  answers to modal boxes, in order; then each box's default button\n"
    "                     (a number that names no button of the box closes it: answer 0)\n"
    "  --png FILE         write the drawing area as a PNG file when the program ends\n"
    "  --timeout S        end after S seconds\n"
    "  --events FILE      play the user events of FILE into the program (see the README)\n"
    "  --screenshot FILE  with the window: write the whole window as a PNG file when the\n"
    "                     program ends\n"
    "  --record FILE      with the window: write the user's events to FILE in the form\n"
    "                     --events plays (a session that replays headless)\n"
    "  --help, --version  this text, the version\n\n"
    "Switches: /fOverlay /bsNone /fBlank /HaltOnVKPError /StopOnVKPError\n\n"
    "SIGINT, SIGTERM or SIGHUP closes the main window as a user would (the close query, then\n"
    "HALT.VKP); a second one ends the program at once.\n\n"
    "Exit status: 0; 3 when a script error ended the program (/HaltOnVKPError); 2 for a wrong\n"
    "command line or a bad event file.\n";

// What parseCommandLine collects. sizeGiven tells a size the user typed from the default one,
// since the window front end treats the two differently; a timeout of 0 means none.
struct CommandLine {
  bool headless = false;
  std::string home;
  int width = 800, height = 600;
  bool sizeGiven = false;
  std::deque<int> answers;
  std::string png;
  std::string screenshot;
  double timeout = 0;
  std::string events;
  std::string record;
  std::vector<std::string> switches;
};

constexpr int kMaxSide = 16384;
constexpr double kMaxTimeoutSeconds = 1e6;

// A decimal number of digits only, within [lo, hi].
bool parseInt(std::string_view s, long lo, long hi, long& out) {
  // Signs, spaces and empty text are refused here. The limit of ten digits keeps std::stol from
  // throwing where long has 64 bits: the largest text, 9999999999, still fits and is then refused
  // by the range test if need be.
  if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string_view::npos) return false;
  out = std::stol(std::string(s));
  return out >= lo && out <= hi;
}

// For 800x600 the x is found at 3, giving 800 and 600. A second x lands in the height and fails
// its digit test. The outputs change on success alone, so a wrong size leaves the defaults in
// place.
bool parseSize(const std::string& s, int& w, int& h) {
  size_t x = s.find('x');
  long a = 0, b = 0;
  if (x == std::string::npos || !parseInt(std::string_view(s).substr(0, x), 1, kMaxSide, a) ||
      !parseInt(std::string_view(s).substr(x + 1), 1, kMaxSide, b))
    return false;
  w = static_cast<int>(a);
  h = static_cast<int>(b);
  return true;
}

// Each item must be a plain number, so an empty one, as in 1,,2 or after a trailing comma, refuses
// the list. Items read before the bad one are already in out, which does not matter because the
// caller then ends the program. Giving the option twice appends to the list.
bool parseAnswers(const std::string& s, std::deque<int>& out) {
  size_t at = 0;
  for (;;) {
    size_t comma = s.find(',', at);
    std::string_view item = std::string_view(s).substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    long v = 0;
    if (!parseInt(item, 0, INT_MAX, v)) return false;
    out.push_back(static_cast<int>(v));
    if (comma == std::string::npos) return true;
    at = comma + 1;
  }
}

bool parseTimeout(const char* s, double& out) {
  char* end = nullptr;
  errno = 0;
  out = strtod(s, &end);
  // The tests refuse, in turn, text with no number, trailing characters such as the s of 5s, and
  // values out of range for a double. Being greater than 0 also rules out NaN. The upper limit
  // keeps later conversions well inside 64 bits: 1e6 seconds are 1e12 microseconds.
  return end != s && *end == 0 && errno == 0 && out > 0 && out <= kMaxTimeoutSeconds;
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Returns 0 to go on, or the exit code to end with at once.
int parseCommandLine(int argc, char** argv, CommandLine& cl) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool hasValue = i + 1 < argc;
    if (a == "--help") {
      fputs(kHelp, stdout);
      fputs(kUsage, stdout);
      // A negative result means that all is done and well; main turns it into exit status 0, which
      // could not be returned here because 0 means go on.
      return -1;
    }
    if (a == "--version") {
      printf("vektrina %s\n", VK_VERSION);
      return -1;
    }
    bool ok = true;
    bool takesValue = a == "--home" || a == "--size" || a == "--answers" || a == "--png" || a == "--timeout" ||
                      a == "--events" || a == "--screenshot" || a == "--record";
    // The next argument is taken as the value whatever it looks like, so in --png --headless the
    // file is named --headless and the mode is not switched on. The ++i keeps the loop from
    // reading the value again as an option.
    std::string v = takesValue && hasValue ? argv[++i] : std::string();
    if (a == "--headless") {
      cl.headless = true;
    } else if (takesValue && !hasValue) {
      ok = false;
    } else if (a == "--home") {
      cl.home = v;
      ok = isDirectory(v);
    } else if (a == "--size") {
      ok = parseSize(v, cl.width, cl.height);
      cl.sizeGiven = ok;
    } else if (a == "--answers") {
      ok = parseAnswers(v, cl.answers);
    } else if (a == "--png") {
      cl.png = v;
      ok = !v.empty();
    } else if (a == "--events") {
      cl.events = v;
    } else if (a == "--record") {
      cl.record = v;
      ok = !v.empty();
    } else if (a == "--screenshot") {
      cl.screenshot = v;
      ok = !v.empty();
    } else if (a == "--timeout") {
      ok = parseTimeout(v.c_str(), cl.timeout);
    } else if (a.rfind("--", 0) == 0) {
      ok = false;
    } else {
      // Anything that does not begin with two dashes counts as a switch and is kept in order,
      // without a check of its spelling here.
      cl.switches.push_back(a);
    }
    if (!ok) {
      // The order of the tests matters: an option that takes no value can fail just by being
      // unknown, and a missing value must be told from a wrong one before v is printed.
      const char* what = !takesValue ? "unknown option" : !hasValue ? "missing value of" : "wrong value of";
      fprintf(stderr, "vektrina: %s %s%s%s\n%s", what, a.c_str(), v.empty() ? "" : ": ", v.c_str(), kUsage);
      return 2;
    }
  }
  return 0;
}

// The directory of the running binary, with its trailing slash: /opt/vk/vektrina gives /opt/vk/.
// readlink does not end the text with a zero, so the string is built from the returned length. If
// the link cannot be read, the current directory stands in.
std::string executableDirectory() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  std::string p(buf, static_cast<size_t>(n));
  return p.substr(0, p.rfind('/') + 1);
}

// Makes the directory absolute and ends it with a slash before turning it into the form scripts
// use. If realpath fails, the path is used as given.
std::string homeText(const std::string& dir) {
  char buf[PATH_MAX];
  std::string abs = realpath(dir.c_str(), buf) ? std::string(buf) : dir;
  if (abs.empty() || abs.back() != '/') abs += '/';
  return vk::scriptPathFromHost(abs);
}

// Failures are reported on standard error and do not change the exit status. The encoder builds
// the whole file in memory, which can fail for a large drawing area, so that case is caught and
// ends with a message rather than with the process.
void writePng(const std::string& path, const vk::Session& s) {
  const vk::RasterCanvas& screen = s.render.screen;
  std::string data;
  try {
    data = vk::encodePng(screen.width(), screen.height(),
                         std::span<const uint32_t>(screen.rgbPixels(),
                                                   static_cast<size_t>(screen.width()) * screen.height()));
  } catch (const std::bad_alloc&) {
    fprintf(stderr, "vektrina: not enough memory for a %dx%d PNG\n", screen.width(), screen.height());
    return;
  }
  FILE* f = fopen(path.c_str(), "wb");
  if (!f || fwrite(data.data(), 1, data.size(), f) != data.size()) {
    fprintf(stderr, "vektrina: cannot write %s: %s\n", path.c_str(), strerror(errno));
  }
  if (f) fclose(f);
}

// Ends the process when a script that never lets events through outlives the timeout.
void startWatchdog(double timeout) {
  // The toolkit checks the same timeout itself; the 2000 ms on top give it time to end the program
  // in order, so a timeout of 5 s fires here after 7 s. The thread is never cancelled and also
  // counts during the clean-up and the PNG writing.
  std::thread([timeout] {
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int64_t>(timeout * 1000) + 2000));
    // _exit skips the flushing of stdio buffers, so lines still waiting for standard output would
    // be lost without this.
    fflush(stdout);
    _exit(0);
  }).detach();
}

#ifdef VK_HAVE_WINDOW
int runWindow(const CommandLine& cl, vk::CloseSignals& closeSignals,
              std::optional<std::vector<vk::Event>> events, FILE* record) {
  vk::qt::WindowOptions w;
  w.home = homeText(cl.home.empty() ? executableDirectory() : cl.home);
  w.arguments.push_back(vk::scriptPathFromHost(executableDirectory() + "vektrina"));
  for (const std::string& a : cl.switches) w.arguments.push_back(vk::fromUtf8(a));
  w.switches = cl.switches;
  // 0 by 0 tells the window front end that no size was asked for; the 800x600 default belongs to
  // the headless mode.
  w.width = cl.sizeGiven ? cl.width : 0;
  w.height = cl.sizeGiven ? cl.height : 0;
  w.timeoutSeconds = cl.timeout;
  w.screenshot = cl.screenshot;
  w.png = cl.png;
  w.closeSignalFd = closeSignals.fd();
  // Holds a reference to main's object, which outlives this call because runWindow returns before
  // main leaves its scope.
  w.takeCloseSignal = [&closeSignals] { return closeSignals.take(); };
  w.events = std::move(events);
  w.record = record;
  return vk::qt::runWindow(w);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  CommandLine cl;
  if (int r = parseCommandLine(argc, argv, cl); r != 0) return r < 0 ? 0 : r;
  // A bad event file stops the program before anything runs.
  std::optional<std::vector<vk::Event>> events;
  if (!cl.events.empty()) {
    std::string error;
    events = vk::readEventFile(cl.events, error);
    if (!events) {
      fprintf(stderr, "vektrina: %s\n", error.c_str());
      return 2;
    }
  }
  // Refused outright when headless was asked for. Falling back to headless for want of a display
  // gives just a warning further down.
  if (!cl.record.empty() && cl.headless) {
    fputs("vektrina: --record records the window's events; the headless program has none of its own\n", stderr);
    return 2;
  }
  // Before any thread starts, so that no thread takes a close signal the usual way.
  vk::CloseSignals closeSignals;
  if (!cl.headless) {
#ifdef VK_HAVE_WINDOW
    if (vk::qt::displayAvailable()) {
      FILE* record = nullptr;
      // Opened before the window is, so a path that cannot be written ends the program with 2 and
      // not after a session has been played.
      if (!cl.record.empty() && !(record = fopen(cl.record.c_str(), "w"))) {
        fprintf(stderr, "vektrina: cannot write %s: %s\n", cl.record.c_str(), strerror(errno));
        return 2;
      }
      // The events are moved away on this path alone, and it returns; the headless path below
      // still finds them whole.
      const int code = runWindow(cl, closeSignals, std::move(events), record);
      if (record) fclose(record);
      return code;
    }
    fputs("vektrina: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); running headless\n", stderr);
#else
    fputs("vektrina: this build has no window front end; running headless\n", stderr);
#endif
    if (!cl.record.empty()) fputs("vektrina: without the window nothing is recorded\n", stderr);
  }
  // The order of these declarations sets the lifetimes. The toolkit keeps plain pointers to the
  // player and the session, and the session is built on the toolkit and the system; on return the
  // session goes first and the player last.
  std::optional<vk::EventPlayer> player;
  if (events) player.emplace(std::move(*events), stdout);
  vk::HeadlessToolkit::Options options;
  options.width = cl.width;
  options.height = cl.height;
  options.answers = cl.answers;
  options.timeoutSeconds = cl.timeout;
  options.closeSignals = &closeSignals;
  vk::HeadlessToolkit toolkit(options);
  vk::platform::PosixSystem system;
  system.listenForWindowMessages();
  vk::Session session(toolkit, system);
  vk::installShellHost(session);
  // The session needs the toolkit to be built, so the link back is made afterwards. Until then the
  // toolkit's timers and close handling do nothing for want of a session.
  toolkit.attach(&session);
  if (player) toolkit.setPlayer(&*player);

  session.shell.home = homeText(cl.home.empty() ? executableDirectory() : cl.home);
  // The program's own path comes first, as in argv, followed by the switches in the order typed.
  session.shell.arguments.push_back(vk::scriptPathFromHost(executableDirectory() + "vektrina"));
  for (const std::string& a : cl.switches) session.shell.arguments.push_back(vk::fromUtf8(a));
  // Started after closeSignals exists, so the thread inherits the blocked mask and cannot receive
  // a close signal itself.
  if (cl.timeout > 0) startWatchdog(cl.timeout);

  vk::mainWindowCreated(session);
  vk::resizeDrawingArea(session.renderer(), toolkit.width(), toolkit.height());
  vk::applySwitches(session, cl.switches);
  int code = toolkit.exec();
  // Ending by the timeout or by idling skips the clean-up that the other ends run.
  if (!session.shell.ended || toolkit.timedOut()) vk::shutdownCleanup(session);
  // Written after the clean-up, so the picture shows the drawing area as the clean-up left it.
  if (!cl.png.empty()) writePng(cl.png, session);
  fflush(stdout);
  return code;
}
