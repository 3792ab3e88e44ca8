// The headless program as a process: its command line, its end, the PNG it writes, and closing it by a
// signal. Script-level behaviour is tested by tests/scripts through the same binary.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

// Runs the built binary as a child process and judges it by its exit status, its two output
// streams and the files it leaves. Process owns the child and the read ends of its pipes: readLine
// lets a test wait for a known line while the child runs, and finish collects the remaining output
// and the status that the later checks read. The fixtures supply a temporary home directory, whose
// VK.VKP decides what the program does.
extern char** environ;

namespace vk::test {
namespace {

const std::string kBinary = std::string(VK_BINARY_DIR) + "/bin/vektrina";

// The program started with its standard output and error on pipes.
class Process {
 public:
  explicit Process(const std::vector<std::string>& args) {
    int out[2], err[2];
    // Close-on-exec keeps the pipe descriptors out of the child; the copies dup2 makes on 1 and 2
    // do not carry the flag and survive. If a pipe fails, pid_ stays -1 and started() is false.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    // The pointers refer to strings owned by kBinary and args, which need to live only until
    // posix_spawn returns. The list must end with a null pointer.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(kBinary.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, kBinary.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    // The parent's write ends are closed next: while one stays open, reading never reports the end
    // of the stream, even after the child has gone.
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~Process() {
    // A test left early by an ASSERT must not leave a running child or a zombie. After finish()
    // the pid is already reaped and could belong to another process, so it is not signalled.
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
    if (err_ >= 0) ::close(err_);
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool started() const { return pid_ > 0; }
  void signal(int sig) { ::kill(pid_, sig); }

  // The next line of standard output, without its line end; empty at the end or after 10 seconds.
  std::string readLine() {
    // One deadline covers the whole call, so output arriving in pieces without a line end cannot
    // extend the wait.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      size_t nl = outBuf_.find('\n');
      if (nl != std::string::npos) {
        std::string line = outBuf_.substr(0, nl);
        // Bytes after the line end stay buffered for the next readLine() or for rest().
        outBuf_.erase(0, nl + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !fill(out_, outBuf_, static_cast<int>(left.count()))) return std::string();
    }
  }

  // Waits for the end (at most 10 seconds); the rest of both outputs is collected.
  void finish() {
    while (fill(out_, outBuf_, 10000)) {
    }
    while (fill(err_, err, 10000)) {
    }
    waitpid(pid_, &status_, 0);
    waited_ = true;
  }
  // Valid after finish() only: the initial status_ of 0 would decode as a normal exit with code 0.
  // An end by a signal gives -1, so it cannot pass for success.
  int exitCode() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
  int termSignal() const { return WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }
  std::string rest() const { return outBuf_; }

  std::string err;

 private:
  // Appends what arrives within the time; false at the end of the stream or when nothing came.
  static bool fill(int fd, std::string& buf, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    // Poll also wakes when the writer closes; the read below then returns 0, which ends the
    // caller's loop.
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char chunk[4096];
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) return false;
    buf.append(chunk, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  int status_ = 0;
  bool waited_ = false;
  std::string outBuf_;
};

class HeadlessProcess : public ::testing::Test {
 protected:
  std::vector<std::string> args(std::vector<std::string> extra) {
    std::vector<std::string> a = {"--headless", "--home", home_.path(), "--timeout", "10"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
  TempDir home_;
};

TEST_F(HeadlessProcess, WrongCommandLinesEndWithStatus2AndTheUsage) {
  const std::vector<std::vector<std::string>> lines = {
      {"--bogus"},          {"--size"},           {"--size", "0x10"},      {"--size", "10x"},
      {"--size", "10x10x"}, {"--size", "-5x5"},   {"--size", "16385x10"},  {"--answers", "1,,2"},
      {"--answers", ""},    {"--answers", "-1"},  {"--answers", "x"},      {"--timeout", "0"},
      {"--timeout", "inf"}, {"--timeout", "nan"}, {"--timeout", "1s"},     {"--home", "/nonexistent/dir"},
      {"--png", ""},        {"--png"},            {"-headless", "--size"},
  };
  // These go to the program without args(), so the listed options are all it sees.
  for (const auto& line : lines) {
    Process p(line);
    ASSERT_TRUE(p.started());
    p.finish();
    std::string shown = line[0] + (line.size() > 1 ? " " + line[1] : "");
    EXPECT_EQ(p.exitCode(), 2) << shown;
    EXPECT_EQ(p.rest(), "") << shown;
    EXPECT_NE(p.err.find("usage: vektrina --headless"), std::string::npos) << shown;
  }
}

TEST_F(HeadlessProcess, HelpAndVersionAnswerOnStandardOutput) {
  Process help({"--help"});
  help.finish();
  EXPECT_EQ(help.exitCode(), 0);
  EXPECT_NE(help.rest().find("--answers"), std::string::npos);
  EXPECT_EQ(help.err, "");
  Process version({"--version"});
  version.finish();
  EXPECT_EQ(version.exitCode(), 0);
  EXPECT_EQ(version.rest().rfind("vektrina ", 0), 0u);
}

TEST_F(HeadlessProcess, WithoutAStartUpScriptItEndsAtOnceAndQuietly) {
  auto start = std::chrono::steady_clock::now();
  // Unlike the wrong options above, these two arguments must draw no complaint: status 0 and both
  // streams empty.
  Process p(args({"/fblank", "unknown"}));
  p.finish();
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_EQ(p.rest(), "");
  EXPECT_EQ(p.err, "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(HeadlessProcess, PngHasTheSizeAndTheBackgroundColour) {
  // Palette entry 0 is 0x00BBGGRR: 255 is pure red.
  home_.write("VK.VKP", "sv 92 255\r\nquit\r\n");
  const std::string png = home_ / "out.png";
  Process p(args({"--size", "37x21", "--png", png}));
  p.finish();
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_EQ(p.err, "");
  std::string bytes = slurp(png);
  // The last check reads 4 bytes at offset 48, so 52 bytes must exist before anything is indexed.
  ASSERT_GE(bytes.size(), 52u);
  EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // Each byte passes through uint8_t first; a signed char of 0x80 or more would otherwise spread
  // its sign over the higher bits.
  auto be32 = [&](size_t at) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8) | static_cast<uint8_t>(bytes[at + 3]);
  };
  // The 8-byte signature and a 4-byte length put the type at 12, the width at 16 and the height at
  // 20. With 13 data bytes and a 4-byte checksum the chunk ends at 33, so the next type is at 37.
  EXPECT_EQ(bytes.substr(12, 4), "IHDR");
  EXPECT_EQ(be32(16), 37u);
  EXPECT_EQ(be32(20), 21u);
  // IDAT: length, type, zlib header (2), stored block header (5), the first row's filter byte, then RGB.
  EXPECT_EQ(bytes.substr(37, 4), "IDAT");
  // Filter 0, then red 255, green 0, blue 0. The explicit length is needed because the literal
  // starts with a zero byte.
  EXPECT_EQ(bytes.substr(48, 4), std::string("\0\xff\0\0", 4));
}

TEST_F(HeadlessProcess, UnwritablePngIsReportedOnStandardError) {
  home_.write("VK.VKP", "quit\r\n");
  Process p(args({"--png", home_ / "missing/dir/out.png"}));
  p.finish();
  // The failed write shows only in the message; the exit status stays 0.
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_NE(p.err.find("cannot write"), std::string::npos);
}

TEST_F(HeadlessProcess, StartedProgramsDoNotInheritTheBlockedCloseSignals) {
  // The script writes to a ".tmp" name and then renames it, so the polling below finds either no
  // file or a complete one.
  const std::string mask = home_ / "mask.txt";
  // The started program is a shell script of the home directory, so that its shell reports its own mask.
  const std::string script = home_.write("mask.sh", "#!/bin/sh\ngrep SigBlk /proc/self/status > " + mask +
                                                        ".tmp; mv " + mask + ".tmp " + mask + "\n");
  ASSERT_EQ(chmod(script.c_str(), 0700), 0);
  home_.write("VK.VKP", "1$ = \"" + script + "\"\r\nA = exec 1$\r\nstop\r\n");
  Process p(args({}));
  p.finish();
  ASSERT_EQ(p.exitCode(), 0);
  std::string line;
  // The started shell may outlive the program, so its file is awaited for about 5 seconds: 500
  // tries of 10 ms.
  for (int i = 0; i < 500 && line.empty(); ++i) {
    line = slurp(mask);
    if (line.empty()) usleep(10000);
  }
  ASSERT_EQ(line.rfind("SigBlk:", 0), 0u) << line;
  unsigned long long blocked = std::stoull(line.substr(7), nullptr, 16);
  // Signal n is bit n - 1 of the mask: SIGHUP (1), SIGINT (2) and SIGTERM (15) give bits 0, 1 and
  // 14, or 0x4003.
  EXPECT_EQ(blocked & ((1ull << (SIGHUP - 1)) | (1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1))), 0u);
}

// ---- Closing by a signal ----

class HeadlessClose : public HeadlessProcess {
 protected:
  // Both start-up scripts announce "ready" first, so a test knows the script is running before it
  // signals. The idle one then stops, while the busy one loops until something ends it.
  HeadlessClose() {
    home_.write("HALT.VKP", "msg info \"halt\"\r\nstop\r\n");
    idle_ = "msg info \"ready\"\r\nsv 394 1000\r\nstop\r\n";
    busy_ = "msg info \"ready\"\r\n@l;A = A + 1;jmp @l\r\n";
  }
  std::string idle_, busy_;
};

TEST_F(HeadlessClose, WhileIdleTheCloseQueryRunsHalt) {
  home_.write("VK.VKP", idle_);
  Process p(args({}));
  ASSERT_EQ(p.readLine(), "[info] ready");
  p.signal(SIGTERM);
  p.finish();
  EXPECT_EQ(p.rest(), "[cnf] vkt135\n[info] halt\n");  // message 134 is line 135 of VK.VKT
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_EQ(p.err, "");
}

TEST_F(HeadlessClose, WithoutHaltTheWindowJustCloses) {
  ::unlink((home_ / "HALT.VKP").c_str());
  home_.write("VK.VKP", idle_);
  Process p(args({}));
  ASSERT_EQ(p.readLine(), "[info] ready");
  // SIGINT here, where the test above sends SIGTERM: both lead to the same close query.
  p.signal(SIGINT);
  p.finish();
  EXPECT_EQ(p.rest(), "[cnf] vkt135\n");
  EXPECT_EQ(p.exitCode(), 0);
}

TEST_F(HeadlessClose, DuringARunHaltTakesOverAtTheNextStatement) {
  home_.write("VK.VKP", busy_);
  Process p(args({"--answers", "1,1"}));  // the first answers the box that says ready
  ASSERT_EQ(p.readLine(), "[info] ready");
  p.signal(SIGTERM);
  p.finish();
  // A run in progress brings an extra query, vkt133, which takes the second answer. The list is
  // then used up, yet vkt135 still lets halt run.
  EXPECT_EQ(p.rest(), "[cnf] vkt133\n[cnf] vkt135\n[info] halt\n");
  EXPECT_EQ(p.exitCode(), 0);
}

TEST_F(HeadlessClose, DecliningKeepsTheProgramRunningAndASecondSignalEndsIt) {
  home_.write("VK.VKP", busy_);
  Process p(args({"--answers", "1,2"}));
  ASSERT_EQ(p.readLine(), "[info] ready");
  p.signal(SIGTERM);
  // Waiting for the query shows that the first signal was handled; two pending signals of the same
  // kind could merge into one.
  ASSERT_EQ(p.readLine(), "[cnf] vkt133");
  p.signal(SIGTERM);
  p.finish();
  EXPECT_EQ(p.rest(), "");
  // The second signal itself kills the program, so there is no exit code to check, and no further
  // query or halt message appears.
  EXPECT_EQ(p.termSignal(), SIGTERM);
}

}  // namespace
}  // namespace vk::test
