/*
 * Checks how a script's file name becomes a path the host can open. resolvePath adds the home
 * directory and default extension, then hostPath drops the drive, turns separators into slashes
 * and looks for each component on disk regardless of case. scriptPathFromHost goes the other way,
 * from UTF-8 to code page bytes. The resolve tests compare text only, while the PathsHost tests
 * build a small tree in a temporary directory of their own.
 */
#include "support/paths.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace vk {
namespace {

struct ResolveCase {
  // Becomes the last part of the test name, so labels must be unique and hold only letters, digits
  // and underscores.
  const char* label;
  const char* home;
  // Empty keeps the name's own extension, and a lone full stop removes it without adding another.
  const char* ext;
  const char* name;
  const char* expected;
};

// The search for an extension runs back from the end and stops at either separator. In \d.x/plan
// it stops at the slash, so the full stop in d.x does not count and .VKD is appended instead of
// replacing .x/plan.
const ResolveCase kResolveCases[] = {
    {"RelativeNameGetsHome", "C:\\vk\\", "", "x", "C:\\vk\\x"},
    {"DefaultExtensionReplaces", "C:\\vk\\", ".VKD", "C:\\d\\plan.old", "C:\\d\\plan.VKD"},
    {"DotBeforeLastBackslashIsNoExtension", "C:\\vk\\", ".", "\\d.x\\plan", "\\d.x\\plan"},
    {"BlankNameStaysEmpty", "C:\\vk\\", ".VKD", "   ", ""},
    {"ControlCharactersTrimmed", "C:\\vk\\", "", "\t plan.vkp \r\n", "C:\\vk\\plan.vkp"},
    {"SingleFullStopOnlyRemoves", "C:\\vk\\", ".", "plan.old", "C:\\vk\\plan"},
    {"ExtensionAddedWhenMissing", "C:\\vk\\", ".VKD", "plan", "C:\\vk\\plan.VKD"},
    {"ExtensionWithoutFullStopIgnored", "C:\\vk\\", "VKD", "plan.old", "C:\\vk\\plan.old"},
    {"DefaultExtensionTrimmed", "C:\\vk\\", " .VKD\t", "plan", "C:\\vk\\plan.VKD"},
    {"OnlyLastExtensionCut", "C:\\vk\\", ".B", "a.tar.gz", "C:\\vk\\a.tar.B"},
    {"TrailingFullStopCut", "C:\\vk\\", ".", "plan.", "C:\\vk\\plan"},
    {"DriveAndColonAbsolute", "C:\\vk\\", "", "D:plan", "D:plan"},
    {"AnyColonSecondIsAbsolute", "C:\\vk\\", "", "x:y", "x:y"},
    {"SingleBackslashIsShortSoRelative", "C:\\vk\\", "", "\\", "C:\\vk\\\\"},
    {"LeadingBackslashAbsolute", "C:\\vk\\", "", "\\data\\a.txt", "\\data\\a.txt"},
    {"DotInHomeIsNoExtension", "C:\\v.k\\", ".VKD", "plan", "C:\\v.k\\plan.VKD"},
    {"RelativeSubdirectory", "C:\\vk\\", ".WAV", "WAV\\12", "C:\\vk\\WAV\\12.WAV"},
    // Forward slashes count like backslashes.
    {"SlashHomeRelative", "/opt/vk/", "", "x", "/opt/vk/x"},
    {"LeadingSlashAbsolute", "/opt/vk/", ".VKD", "/d/plan.old", "/d/plan.VKD"},
    {"DotBeforeLastSlashIsNoExtension", "/opt/vk/", ".", "/d.x/plan", "/d.x/plan"},
    {"MixedSeparatorsStopScan", "/opt/vk/", ".VKD", "\\d.x/plan", "\\d.x/plan.VKD"},
    {"DotInSlashHomeIsNoExtension", "/opt/v.k/", ".VKD", "d.x/plan", "/opt/v.k/d.x/plan.VKD"},
    {"SingleSlashIsShortSoRelative", "/opt/vk/", "", "/", "/opt/vk//"},
};

class PathsResolve : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(PathsResolve, Resolves) {
  const ResolveCase& c = GetParam();
  EXPECT_EQ(resolvePath(c.home, c.ext, c.name), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, PathsResolve, ::testing::ValuesIn(kResolveCases),
                         [](const ::testing::TestParamInfo<ResolveCase>& i) { return std::string(i.param.label); });

// Home has 202 characters and the name 100, so 53 of the name's letters survive the limit of 255.
// A cut name of full length leaves no room for an extension. The last case has 254 characters
// before the extension, so just its full stop fits.
TEST(PathsResolveLength, ResultCutAt255) {
  const std::string home = "/" + std::string(200, 'h') + "/";
  const std::string name(100, 'n');
  const std::string plain = resolvePath(home, "", name);
  EXPECT_EQ(plain.size(), 255u);
  EXPECT_EQ(plain, (home + name).substr(0, 255));
  // The extension goes onto the cut name and is cut again.
  const std::string withExt = resolvePath(home, ".VKD", name);
  EXPECT_EQ(withExt, (home + name).substr(0, 255));
  const std::string shortName = resolvePath("/", ".VKD", std::string(253, 'a'));
  EXPECT_EQ(shortName, "/" + std::string(253, 'a') + ".");
}

// Host names are UTF-8; the script texts below are Windows-1250 bytes.
class PathsHost : public ::testing::Test {
 protected:
  // The assertion must be fatal: with an empty path, the tests would create their entries directly
  // under the root directory.
  void SetUp() override { ASSERT_TRUE(dir.ok()); }
  test::TempDir dir;
};

TEST_F(PathsHost, MatchesEachComponentIgnoringCase) {
  dir.mkdir("Data");
  dir.mkdir("Data/Sub");
  dir.write("Data/Sub/Plan.VKD", "");
  EXPECT_EQ(hostPath(dir.path() + "\\DATA\\sub\\plan.vkd"), dir / "Data/Sub/Plan.VKD");
  EXPECT_EQ(hostPath(dir.path() + "/data/SUB"), dir / "Data/Sub");
}

// Needs a file system that tells case apart, otherwise both writes reach one file. PLAN.txt counts
// as smaller than plan.txt because P (0x50) sorts before p (0x70).
TEST_F(PathsHost, ExactMatchWinsOverOtherCase) {
  dir.write("plan.txt", "");
  dir.write("PLAN.txt", "");
  EXPECT_EQ(hostPath(dir.path() + "\\plan.txt"), dir / "plan.txt");
  EXPECT_EQ(hostPath(dir.path() + "\\PLAN.txt"), dir / "PLAN.txt");
  // No exact match: the smallest of the names that differ only in case.
  EXPECT_EQ(hostPath(dir.path() + "\\Plan.TXT"), dir / "PLAN.txt");
}

TEST_F(PathsHost, MissingComponentsKeptAsWritten) {
  dir.mkdir("Data");
  // DATA is found as Data, but New does not exist, so it and everything after it keep the given
  // spelling.
  EXPECT_EQ(hostPath(dir.path() + "\\DATA\\New\\File.txt"), dir / "Data/New/File.txt");
  // A name without a match is still converted: 0xFD becomes the two UTF-8 bytes of ý.
  EXPECT_EQ(hostPath(dir.path() + "\\nov\xFD.txt"), dir / "nový.txt");
}

TEST_F(PathsHost, Cp1250LetterCase) {
  dir.write("Žluťoučký.txt", "");
  dir.write("PŘÍLIŠ", "");
  EXPECT_EQ(hostPath(dir.path() + "\\\x9Elu\x9Dou\xE8k\xFD.TXT"), dir / "Žluťoučký.txt");
  // Folding ASCII alone would fail here, since ř, í and š (0xF8, 0xED, 0x9A) must match their
  // capitals too.
  EXPECT_EQ(hostPath(dir.path() + "\\p\xF8\xEDli\x9A"), dir / "PŘÍLIŠ");
}

TEST_F(PathsHost, SeparatorsDotsAndDrives) {
  dir.mkdir("a");
  dir.mkdir("a/b");
  // Runs of separators shrink to one, yet a trailing one is kept.
  EXPECT_EQ(hostPath(dir.path() + "\\\\A//B\\"), dir / "a/b/");
  // Dot components stay in the result instead of being folded away, and the lookup carries on
  // correctly after them.
  EXPECT_EQ(hostPath(dir.path() + "\\A\\..\\A\\.\\B"), dir / "a/../a/./b");
  EXPECT_EQ(hostPath("C:" + dir.path() + "\\A"), dir / "a");
  EXPECT_EQ(hostPath("c:\\"), "/");
  EXPECT_EQ(hostPath("\\"), "/");
  EXPECT_EQ(hostPath(""), "");
}

// Relies on the working directory having no entry called no-such-dir-h3. A drive without a
// separator after it leaves the path relative.
TEST(PathsHostRelative, RelativeStaysRelative) {
  EXPECT_EQ(hostPath("no-such-dir-h3\\x\\y.txt"), "no-such-dir-h3/x/y.txt");
  EXPECT_EQ(hostPath("C:no-such-dir-h3\\x"), "no-such-dir-h3/x");
  EXPECT_EQ(hostPath("."), ".");
}

TEST(PathsScriptText, HostUtf8BecomesCp1250) {
  EXPECT_EQ(scriptPathFromHost("/tmp/Žluť/a.txt"), "/tmp/\x8Elu\x9D/a.txt");
  EXPECT_EQ(hostPath(scriptPathFromHost("/no-such-dir-h3/Žluť")), "/no-such-dir-h3/Žluť");
}

}  // namespace
}  // namespace vk
