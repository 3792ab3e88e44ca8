/*
 * Runs the POSIX platform layer against the real machine and checks its answers against libc,
 * known values and files in temporary directories. Where the registry plays no part, the system
 * object is built on an empty settings path. The environment, the time zone and the priority
 * belong to the whole process, so the tests put the first two back and change the third in a
 * forked child. Started programs run on their own, so their effect is awaited as a file that
 * appears.
 */
#include "app/platform/posix_system.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "support/files.h"
#include "tests/support/temp_dir.h"

namespace vk::platform {
namespace {

using test::TempDir;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string before the change, because setenv and unsetenv may
    // invalidate the pointer that getenv returned. A null value removes the variable, which
    // differs from setting it to "".
    if (const char* old = getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Kept as a pointer, not copied: the name must outlive the object, as a string literal does.
  const char* name_;
  std::optional<std::string> old_;
};

// Polls up to 500 times with 10 ms between, so it gives up after about 5 seconds. True means that
// the file exists, not that its writer has finished.
bool waitForFile(const std::string& path) {
  for (int i = 0; i < 500; ++i) {
    if (fileExists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(PosixSystemRegistry, ReadsTheSettingsFileAtEachCall) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string file = dir / "registry.reg";
  PosixSystem sys(file);
  EXPECT_EQ(sys.readRegistry(kCurrentUser, "K", "N").type, -1);  // no file: empty registry
  dir.write("registry.reg", "[HKEY_CURRENT_USER\\K]\n\"N\"=\"one\"\n");
  RegistryValue v = sys.readRegistry(kCurrentUser, "K", "N");
  EXPECT_EQ(v.type, 1);
  EXPECT_EQ(v.data, "one");
  dir.write("registry.reg", "[HKEY_CURRENT_USER\\K]\n\"N\"=dword:00000010\n");
  v = sys.readRegistry(kCurrentUser, "K", "N");
  EXPECT_EQ(v.type, 2);
  // A dword comes back as type 2 with its value in decimal text: hexadecimal 00000010 gives "16".
  // Type 1 is a string, and -1 means that nothing was found.
  EXPECT_EQ(v.data, "16");
  EXPECT_EQ(sys.readRegistry(kPerformanceData, "K", "N").type, -1);
  EXPECT_EQ(PosixSystem("").readRegistry(kCurrentUser, "K", "N").type, -1);
}

TEST(PosixSystemRegistry, DefaultPlace) {
  {
    ScopedEnv a("VEKTRINA_REGISTRY", "/x/reg.reg"), b("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(defaultRegistryPath(), "/x/reg.reg");
  }
  {
    ScopedEnv a("VEKTRINA_REGISTRY", nullptr), b("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(defaultRegistryPath(), "/cfg/vektrina/registry.reg");
  }
  {
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    ScopedEnv a("VEKTRINA_REGISTRY", ""), b("XDG_CONFIG_HOME", "rel"), c("HOME", "/home/u");
    // An empty VEKTRINA_REGISTRY counts as unset, so the search goes on past the relative XDG
    // directory to HOME.
    EXPECT_EQ(defaultRegistryPath(), "/home/u/.config/vektrina/registry.reg");
  }
}

TEST(PosixSystemMessages, OneNumberPerNameIgnoringCase) {
  PosixSystem sys("");
  const uint32_t a = sys.registerWindowMessage("VektrinaExit");
  const uint32_t b = sys.registerWindowMessage("Other");
  EXPECT_GE(a, 0xC000u);
  EXPECT_LE(a, 0xFFFFu);
  EXPECT_NE(a, b);
  EXPECT_EQ(sys.registerWindowMessage("VEKTRINAEXIT"), a);
  // Case folding covers the Windows-1250 letters too: bytes 8E and 9E are the capital and the
  // small form of one letter.
  EXPECT_EQ(sys.registerWindowMessage("\x8Elu\x9D"), sys.registerWindowMessage("\x9Elu\x9D"));
  EXPECT_EQ(sys.registerWindowMessage(""), 0u);
  // Every instance gives a name the same number without asking the others: the hash is fixed.
  PosixSystem other("");
  EXPECT_EQ(other.registerWindowMessage("vektrinaexit"), a);
  EXPECT_EQ(a, 0xf01bu);
}

TEST(PosixSystemClock, MonotonicAndRealTime) {
  PosixSystem sys("");
  const int64_t t0 = sys.millisecondsSinceStart();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const int64_t t1 = sys.millisecondsSinceStart();
  EXPECT_GE(t1 - t0, 30);
  EXPECT_LT(t1 - t0, 5000);
  // time() drops the fraction of a second, so the two clocks may differ by almost 1000 ms even
  // when they agree; the tolerance leaves room for that.
  EXPECT_NEAR(static_cast<double>(sys.unixTimeMs()), static_cast<double>(time(nullptr)) * 1000.0, 2000.0);
}

TEST(PosixSystemClock, UtcOffsetFollowsTimeZone) {
  PosixSystem sys("");
  {
    ScopedEnv tz("TZ", "UTC0");
    tzset();
    EXPECT_EQ(sys.utcOffsetSeconds(), 0);
  }
  {
    ScopedEnv tz("TZ", "XXX-5:30");  // POSIX signs: east of Greenwich is negative
    tzset();
    EXPECT_EQ(sys.utcOffsetSeconds(), 5 * 3600 + 1800);
  }
  // Both scopes have restored TZ by now, but the C library still holds the last zone until tzset
  // reads the variable again.
  tzset();
}

// The priority is changed in a child process, so the test run keeps its own.
TEST(PosixSystemPriority, IdleClassRoundTrip) {
  PosixSystem sys("");
  const int now = sys.priorityClass();
  EXPECT_GE(now, 1);
  EXPECT_LE(now, 4);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    PosixSystem child("");
    child.setPriorityClass(1);
    // The child reports through its exit code, as a failed expectation there would not reach the
    // parent's test run. _exit skips the exit handlers and the stdio buffers copied from the
    // parent.
    _exit(child.priorityClass() == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(PosixSystemNames, UserAndComputer) {
  PosixSystem sys("");
  const passwd* pw = getpwuid(geteuid());
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(sys.userName(), pw->pw_name);
  char host[256] = {};
  // One byte less than the buffer is offered, so the zero-filled array stays terminated even if
  // the name fills it.
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  EXPECT_EQ(sys.computerName(), host);
}

TEST(PosixSystemMemory, StatusIsConsistent) {
  const MemoryStatus m = PosixSystem("").memoryStatus();
  EXPECT_GT(m.totalPhysical, 1e6);
  EXPECT_GT(m.availPhysical, 0);
  EXPECT_LE(m.availPhysical, m.totalPhysical);
  EXPECT_GE(m.totalPageFile, m.totalPhysical);
  EXPECT_GE(m.availPageFile, m.availPhysical);
  EXPECT_LE(m.availPageFile, m.totalPageFile);
  EXPECT_GE(m.load, 0);
  EXPECT_LE(m.load, 100);
  EXPECT_GT(m.totalVirtual, 0);
  EXPECT_LE(m.availVirtual, m.totalVirtual);
}

TEST(PosixSystemPrograms, StartsWithoutWaiting) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  PosixSystem sys("");
  const std::string marker = dir / "started";
  const auto t0 = std::chrono::steady_clock::now();
  // Success is 33. The program sleeps for 300 ms, so a call that waited for it could not return
  // within the 250 ms allowed below. The double quotes are removed by the command line splitting;
  // the single quotes inside are for sh.
  EXPECT_EQ(sys.startProgram("sh -c \"sleep 0.3; echo done > '" + marker + "'\""), 33);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));
  EXPECT_FALSE(fileExists(marker));
  EXPECT_TRUE(waitForFile(marker));
  // The command line is Windows-1250; the program gets its arguments in UTF-8.
  EXPECT_EQ(sys.startProgram("touch \"" + dir.path() + "/\x9Elu\x9D\""), 33);
  EXPECT_TRUE(waitForFile(dir / "žluť"));
}

TEST(PosixSystemPrograms, BlankOrMissingProgramsCannotStart) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string plain = dir.write("plain.txt", "not a program");
  ASSERT_EQ(chmod(plain.c_str(), 0600), 0);
  PosixSystem sys("");
  struct Case {
    std::string command;
    int32_t code;
  };
  // 2 stands for a blank command or a program that is not found, 5 for a file that exists without
  // execute permission, and 33 for a start. The last case has no directory and is found through
  // PATH.
  const Case cases[] = {{"", 2}, {" \t\r\n", 2}, {"/nonexistent/program", 2}, {"no-such-program-here x", 2},
                        {plain, 5}, {"/bin/true", 33}, {"true --ignored", 33}};
  for (const Case& c : cases) EXPECT_EQ(sys.startProgram(c.command), c.code) << c.command;
}

// No shell reads the command line: its special characters reach the program as they are.
TEST(PosixSystemPrograms, ArgumentsAreSplitWithoutAShell) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  PosixSystem sys("");
  const std::string marker = dir / "args";
  // The script writes to a temporary name and then renames it, so the marker appears with its full
  // content. Without that, waitForFile could return while the file is still empty.
  const std::string script = dir.write("args.sh", "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.tmp\"; mv \"$0.tmp\" " + marker + "\n");
  ASSERT_EQ(chmod(script.c_str(), 0700), 0);
  // Inside quotes a doubled quote stands for one quote character, so the sixth argument arrives as
  // say "hi" with its quotes. The script prints a bar after each argument, which shows where the
  // words were split.
  EXPECT_EQ(sys.startProgram(script + " a;b \"two words\" $HOME `x` \"say \"\"hi\"\"\" *"), 33);
  ASSERT_TRUE(waitForFile(marker));
  EXPECT_EQ(test::slurp(marker), "a;b|two words|$HOME|`x`|say \"hi\"|*|");
}

TEST(PosixSystemPrograms, CommandLineWords) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(splitCommandLine("  a  b\t c "), (Words{"a", "b", "c"}));
  // A quoted empty word is kept as an argument, while blanks outside quotes yield no words. Quotes
  // in the middle of a word do not split it, and a missing closing quote runs to the end of the
  // line.
  EXPECT_EQ(splitCommandLine("\"\" x"), (Words{"", "x"}));
  EXPECT_EQ(splitCommandLine("pre\"mid dle\"post"), (Words{"premid dlepost"}));
  EXPECT_EQ(splitCommandLine("\"open quote"), (Words{"open quote"}));
  EXPECT_EQ(splitCommandLine(""), Words{});
}

TEST(PosixSystemFonts, CountsExistingFiles) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  PosixSystem sys("");
  const std::string font = dir.write("f.ttf", "font");
  EXPECT_EQ(sys.addFont(font), 1);
  EXPECT_EQ(sys.addFont(dir / "none.ttf"), 0);
  EXPECT_EQ(sys.removeFont(font), 1);
  EXPECT_EQ(sys.removeFont(dir / "none.ttf"), 0);
}

}  // namespace
}  // namespace vk::platform
