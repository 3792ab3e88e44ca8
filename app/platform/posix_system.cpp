#include "app/platform/posix_system.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "app/platform/local_messages.h"
#include "app/platform/registry_file.h"
#include "support/files.h"
#include "support/text.h"

namespace vk::platform {

namespace {

// Nice values that stand for the priority classes when they are set.
constexpr int kNiceIdle = 19, kNiceNormal = 0, kNiceHigh = -10, kNiceRealTime = -20;
// Window message numbers registered by name lie in 0xC000..0xFFFF.
constexpr uint32_t kFirstRegisteredMessage = 0xC000, kLastRegisteredMessage = 0xFFFF;
// The user part of the x86-64 address space, for a process without an address-space limit.
constexpr double kUserAddressSpace = 140737488355328.0;  // 2^47
// Start codes: above 31 means started; 2 is "file not found".
constexpr int32_t kStarted = 33, kStartFailed = 2;

std::string envText(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// A field of /proc/meminfo or /proc/self/status ("Name:   123 kB") in bytes; -1 when it is missing.
double procField(const char* file, std::string_view name) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != ':') continue;
    const double v = std::strtod(line.c_str() + name.size() + 1, nullptr);
    return line.ends_with("kB") ? v * 1024.0 : v;
  }
  return -1;
}

void fillVirtual(MemoryStatus& m) {
  struct rlimit lim;
  m.totalVirtual = kUserAddressSpace;
  if (getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) m.totalVirtual = static_cast<double>(lim.rlim_cur);
  const double used = procField("/proc/self/status", "VmSize");
  m.availVirtual = used >= 0 && used < m.totalVirtual ? m.totalVirtual - used : 0;
}

// Runs between fork and exec, so only async-signal-safe calls. A failed exec reports its errno.
[[noreturn]] void execProgram(char* const* argv, int reportFd) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &dfl, nullptr);
  const int devnull = open("/dev/null", O_RDONLY);
  if (devnull > 0) {
    dup2(devnull, 0);
    close(devnull);
  }
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);  // descriptors opened elsewhere without O_CLOEXEC
  execvp(argv[0], argv);
  const int err = errno;
  if (write(reportFd, &err, sizeof err) < 0) _exit(127);
  _exit(127);
}

// The classic start codes of a program that could not start.
int32_t startCodeOf(int err) {
  switch (err) {
    case ENOENT: return 2;   // file not found
    case ENOTDIR: return 3;  // path not found
    case EACCES: case EPERM: return 5;  // access denied
    case ENOEXEC: return 11;  // not an executable
    case ENOMEM: case EAGAIN: return 0;  // out of resources
    default: return 2;
  }
}

}  // namespace

std::vector<std::string> splitCommandLine(std::string_view commandLine) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (size_t i = 0; i < commandLine.size(); ++i) {
    const char c = commandLine[i];
    if (c == '"') {
      if (quoted && i + 1 < commandLine.size() && commandLine[i + 1] == '"') {
        word += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
      inWord = true;
    } else if (!quoted && static_cast<unsigned char>(c) <= ' ') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

std::string defaultRegistryPath() {
  if (std::string p = envText("VEKTRINA_REGISTRY"); !p.empty()) return p;
  if (std::string x = envText("XDG_CONFIG_HOME"); !x.empty() && x[0] == '/') return x + "/vektrina/registry.reg";
  std::string home = envText("HOME");
  if (home.empty()) {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  }
  return home.empty() ? std::string() : home + "/.config/vektrina/registry.reg";
}

PosixSystem::PosixSystem(std::string registryPath) : registryPath_(std::move(registryPath)) {}

int64_t PosixSystem::millisecondsSinceStart() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

int64_t PosixSystem::unixTimeMs() {
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

int32_t PosixSystem::utcOffsetSeconds() {
  const time_t now = time(nullptr);
  struct tm parts;
  return localtime_r(&now, &parts) ? static_cast<int32_t>(parts.tm_gmtoff) : 0;
}

int PosixSystem::priorityClass() {
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, 0);
  if (nice == -1 && errno != 0) return 0;
  if (nice >= 10) return 1;
  if (nice >= 0) return 2;
  if (nice >= -10) return 3;
  return 4;
}

// Raising the priority needs privileges; without them the class stays as it was.
void PosixSystem::setPriorityClass(int p) {
  const int nice = p == 1 ? kNiceIdle : p == 3 ? kNiceHigh : p == 4 ? kNiceRealTime : kNiceNormal;
  setpriority(PRIO_PROCESS, 0, nice);
}

int64_t PosixSystem::processId() { return static_cast<int64_t>(::getpid()); }

// A process that exists but belongs to another user answers EPERM: it still runs.
bool PosixSystem::processAlive(int64_t pid) {
  if (pid <= 0 || pid > INT32_MAX) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::string PosixSystem::userName() {
  char buf[4096];
  passwd pw, *result = nullptr;
  if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &result) == 0 && result && result->pw_name)
    return fromUtf8(result->pw_name);
  std::string name = envText("LOGNAME");
  return fromUtf8(name.empty() ? envText("USER") : name);
}

std::string PosixSystem::computerName() {
  char buf[256] = {};
  if (gethostname(buf, sizeof buf - 1) != 0) return {};
  return fromUtf8(buf);
}

// Physical memory counts what the kernel could give without swapping as available; the page file is
// physical memory and swap together, as the classic memory status reports its commit limit.
MemoryStatus PosixSystem::memoryStatus() {
  MemoryStatus m;
  struct sysinfo si;
  if (sysinfo(&si) == 0) {
    const double unit = si.mem_unit ? si.mem_unit : 1;
    m.totalPhysical = static_cast<double>(si.totalram) * unit;
    m.availPhysical = static_cast<double>(si.freeram + si.bufferram) * unit;
    const double available = procField("/proc/meminfo", "MemAvailable");
    if (available >= 0) m.availPhysical = std::min(available, m.totalPhysical);
    m.totalPageFile = m.totalPhysical + static_cast<double>(si.totalswap) * unit;
    m.availPageFile = m.availPhysical + static_cast<double>(si.freeswap) * unit;
    if (m.totalPhysical > 0) m.load = std::round(100.0 * (m.totalPhysical - m.availPhysical) / m.totalPhysical);
  }
  fillVirtual(m);
  return m;
}

bool PosixSystem::diskSpace(int drive, double& freeBytes, double& totalBytes) {
  freeBytes = totalBytes = 0;
  if (drive < 0 || drive > 26) return false;
  struct statvfs fs;
  if (statvfs(drive == 0 ? "." : "/", &fs) != 0) return false;
  const double unit = fs.f_frsize ? static_cast<double>(fs.f_frsize) : static_cast<double>(fs.f_bsize);
  freeBytes = static_cast<double>(fs.f_bavail) * unit;
  totalBytes = static_cast<double>(fs.f_blocks) * unit;
  return true;
}

RegistryValue PosixSystem::readRegistry(uint32_t root, std::string_view key, std::string_view value) {
  std::string text;
  if (registryRootName(root).empty() || registryPath_.empty() || !readWholeFile(registryPath_, text)) return {};
  return findRegistryValue(text, root, key, value);
}

// The program runs in its own session, detached by a double fork: the middle process ends at once and
// is reaped here, so nothing is left to wait for and no global SIGCHLD handling is needed. The command
// line is split into words and given to the program itself: no shell reads it.
int32_t PosixSystem::startProgram(std::string_view commandLine) {
  std::vector<std::string> words = splitCommandLine(toUtf8(trimControls(commandLine)));
  if (words.empty()) return kStartFailed;
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return kStartFailed;
  const pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return kStartFailed;
  }
  if (child == 0) {
    close(report[0]);
    setsid();
    const pid_t grandchild = fork();
    if (grandchild == 0) execProgram(argv.data(), report[1]);
    const int err = errno;
    if (grandchild < 0 && write(report[1], &err, sizeof err) < 0) _exit(1);
    _exit(0);
  }
  close(report[1]);
  int err = 0;
  ssize_t n;
  do n = read(report[0], &err, sizeof err);
  while (n < 0 && errno == EINTR);
  close(report[0]);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  return n > 0 ? startCodeOf(err) : kStarted;
}

// Every instance must give a name the same number without asking the others, so the number is a hash
// (32-bit FNV-1a) of the name in capitals, folded into the registered range. Two names may share one.
uint32_t PosixSystem::registerWindowMessage(std::string_view name) {
  if (name.empty()) return 0;
  uint32_t h = 2166136261u;
  for (char c : upperCp1250(name)) {
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  return kFirstRegisteredMessage + h % (kLastRegisteredMessage - kFirstRegisteredMessage + 1);
}

PosixSystem::~PosixSystem() = default;

bool PosixSystem::listenForWindowMessages() {
  if (!messages_ || !messages_->listening()) {
    messages_ = std::make_unique<LocalMessageEndpoint>(true);
    messages_->setHandler(messageHandler_);
  }
  return messages_->listening();
}

uint32_t PosixSystem::windowHandle() { return messages_ && messages_->listening() ? messages_->handle() : 0; }

// A sender that does not listen still sends: its own handle is then 0 for the receiver.
bool PosixSystem::sendWindowMessage(uint32_t window, const WindowMessage& m, uint32_t& answer) {
  if (!messages_) messages_ = std::make_unique<LocalMessageEndpoint>(false);
  return messages_->send(window, m, answer);
}

bool PosixSystem::postWindowMessage(uint32_t window, const WindowMessage& m) {
  if (!messages_) messages_ = std::make_unique<LocalMessageEndpoint>(false);
  return messages_->post(window, m);
}

void PosixSystem::setWindowMessageHandler(WindowMessageHandler handler) {
  messageHandler_ = std::move(handler);
  if (messages_) messages_->setHandler(messageHandler_);
}

void PosixSystem::serveWindowMessages() {
  if (messages_) messages_->serve();
}

int PosixSystem::windowMessageFd() { return messages_ ? messages_->fd() : -1; }

// No font is registered with the system yet: the names are kept so that the count is right.
int32_t PosixSystem::addFont(const std::string& hostPath) {
  if (!fileExists(hostPath)) return 0;
  addedFonts_.push_back(hostPath);
  return 1;
}

int32_t PosixSystem::removeFont(const std::string& hostPath) {
  for (auto it = addedFonts_.begin(); it != addedFonts_.end(); ++it) {
    if (*it == hostPath) {
      addedFonts_.erase(it);
      break;
    }
  }
  return fileExists(hostPath) ? 1 : 0;
}

}  // namespace vk::platform
