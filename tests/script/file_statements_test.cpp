// The file statements: text channels, the byte file, ftxt and the os forms, each leaving its result in
// system variable 77 (read back inside the program: the end of a run records the closing of the files).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <utime.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "tests/script/scoped_temp_dir.h"
#include "tests/session_fixture.h"

namespace vk::test {
namespace {

class FileStatements : public SessionTest {
 protected:
  // Reads back a file in the home folder, where the programs under test create files from plain
  // names.
  std::string file(std::string_view name) const { return slurp(home_ / name); }
  bool exists(std::string_view name) const { return std::filesystem::exists(home_ / name); }
  // Fills consecutive string variables: texts[0] goes to number first, texts[1] to first + 1. With
  // 998 and two texts this sets 998$ and 999$.
  void setStrings(int first, const std::vector<std::string>& texts) {
    for (size_t i = 0; i < texts.size(); ++i) s().program.set(first + static_cast<int>(i), texts[i]);
  }
};

// ---- text channels ----

TEST_F(FileStatements, WriteJoinsTextAndEndsLinesOnlyWhenAsked) {
  // A write with values adds no line end, and a write with only the channel number adds just CR
  // LF. The three writes therefore give "abc", the line end and "d12e", numbers being joined as
  // text.
  run({"wopen 1 \"out\" \".txt\"", "A = sv 77", "write 1 \"abc\"", "write 1", "write 1 \"d\" 12 \"e\"",
       "B = sv 77", "close 1", "C = sv 77"});
  EXPECT_EQ(file("out.txt"), "abc\r\nd12e");
  EXPECT_EQ(var('A'), 0);
  EXPECT_EQ(var('B'), 0);
  EXPECT_EQ(var('C'), 0);
}

TEST_F(FileStatements, ChannelNumbersOtherThanOneAndTwoMeanChannelZero) {
  // Numbers 5, 0, 7 and -3 all reach the same channel, so zero.txt collects "a", "b" and "c" in
  // the order of the writes.
  run({"wopen 5 \"zero.txt\"", "wopen 1 \"one.txt\"", "wopen 2 \"two.txt\"", "write 0 \"a\"", "write 7 \"b\"",
       "write -3 \"c\"", "write 1 \"1\"", "write 2 \"2\""});
  EXPECT_EQ(file("zero.txt"), "abc");
  EXPECT_EQ(file("one.txt"), "1");
  EXPECT_EQ(file("two.txt"), "2");
}

TEST_F(FileStatements, EveryWriteIsFlushed) {
  // Channel 1 is still open while channel 2 reads the same file, so the text must have reached the
  // file without the help of a close.
  run({"wopen 1 \"f.txt\"", "write 1 \"abc\"", "ropen 2 \"f.txt\"", "1$ = read 2 0"});
  EXPECT_EQ(str(1), "abc");
}

TEST_F(FileStatements, WopenTruncatesAndClearsReadOnly) {
  const std::string path = home_.write("f.txt", "old contents");
  ASSERT_EQ(setFileAttributes(path, kAttrReadOnly), kIoOk);
  run({"wopen 1 \"F.TXT\"", "A = sv 77", "write 1 \"new\""});
  EXPECT_EQ(var('A'), 0);
  EXPECT_EQ(file("f.txt"), "new");  // the existing name was found whatever its letter case
  uint32_t attrs = 0;
  // The attribute is read again after the run: wopen has to remove it for good, not just get past
  // it for one write.
  ASSERT_EQ(getFileAttributes(path, attrs), kIoOk);
  EXPECT_EQ(attrs & kAttrReadOnly, 0u);
}

TEST_F(FileStatements, AopenAppendsOrCreates) {
  home_.write("log.txt", "one\r\n");
  // The text goes straight after the existing bytes. "two" starts a new line only because log.txt
  // already ends in CR LF.
  run({"aopen 1 \"log.txt\"", "A = sv 77", "write 1 \"two\"", "aopen 2 \"new.txt\"", "B = sv 77",
       "write 2 \"x\""});
  EXPECT_EQ(var('A'), 0);
  EXPECT_EQ(var('B'), 0);
  EXPECT_EQ(file("log.txt"), "one\r\ntwo");
  EXPECT_EQ(file("new.txt"), "x");
}

TEST_F(FileStatements, FailuresLeaveTheirCodes) {
  run({"ropen 1 \"missing.txt\"", "A = sv 77",        // file not found
       "write 1 \"x\"", "B = sv 77",                  // the failed channel is not open
       "close 1", "C = sv 77",                        // nor can it be closed
       "wopen 2 \"nodir\\f.txt\"", "D = sv 77"});     // no such folder
  EXPECT_EQ(var('A'), kIoFileNotFound);
  EXPECT_EQ(var('B'), kIoNotOpen);
  EXPECT_EQ(var('C'), kIoNotOpen);
  EXPECT_NE(var('D'), 0);
  // Neither the failed ropen nor the write after it may create the file.
  EXPECT_FALSE(exists("missing.txt"));
}

TEST_F(FileStatements, WritingAChannelOpenForReadingFails) {
  home_.write("in.txt", "line\r\n");
  run({"ropen 0 \"in.txt\"", "A = sv 77", "write 0 \"x\"", "B = sv 77"});
  EXPECT_EQ(var('A'), 0);
  // The channel is open, so the code differs from the kIoNotOpen that a closed channel gives.
  EXPECT_EQ(var('B'), kIoNotForOutput);
  EXPECT_EQ(file("in.txt"), "line\r\n");
}

TEST_F(FileStatements, EndOfRunClosesEverything) {
  home_.write("b.bin", "x");
  run({"wopen 1 \"a.txt\"", "bopen \"b.bin\""});
  // The program has no close statement, so the channel and the byte file can only have been closed
  // by the end of the run.
  EXPECT_FALSE(s().files.channels[1].isOpen());
  EXPECT_FALSE(s().files.bytes.isOpen());
}

// ---- the byte file ----

TEST_F(FileStatements, BopenKeepsAnExistingFileAndCreatesAMissingOne) {
  home_.write("b.bin", "abcdef");
  // The first bopen starts at position 0 and keeps the contents, so "XY" replaces just "ab". The
  // second bopen comes while b.bin is still open and moves later writes to new.bin without a close
  // bin in between.
  run({"bopen \"b.bin\"", "A = sv 77", "write bin \"XY\"", "bopen \"new\" \".bin\"", "B = sv 77",
       "write bin \"n\""});
  EXPECT_EQ(var('A'), 0);
  EXPECT_EQ(var('B'), 0);
  EXPECT_EQ(file("b.bin"), "XYcdef");
  EXPECT_EQ(file("new.bin"), "n");
}

TEST_F(FileStatements, WriteBinSeeksStoresThePositionAndTruncates) {
  home_.write("b.bin", "abcdef");
  // Traced from "abcdef": "XY" at 2 gives "abXYef", "Z" at the end makes 7 bytes, and "W" at 100
  // is pulled back to 7, making 8. "-" goes to the current position, and the last statement cuts
  // the file to its first 3 bytes.
  run({"bopen \"b.bin\"", "write bin \"XY\" 2 P", "write bin \"Z\" eof Q", "write bin \"W\" 100 R",
       "write bin \"-\" -1 S", "write bin eof 3 T", "A = sv 77"});
  EXPECT_EQ(var('P'), 2);
  EXPECT_EQ(var('Q'), 6);
  EXPECT_EQ(var('R'), 7);  // beyond the end: the end
  EXPECT_EQ(var('S'), 0);  // a negative position does not seek and stores nothing
  EXPECT_EQ(var('T'), 3);
  EXPECT_EQ(var('A'), 0);
  EXPECT_EQ(file("b.bin"), "abX");
}

TEST_F(FileStatements, WriteBinAppendsStringVariables) {
  setStrings(0, {"v0"});
  setStrings(10, {"v10", "v11"});
  setStrings(998, {"y", "z"});
  // The two numbers after the position variable are a count and the first string variable.
  // Position -1 keeps each write behind the one before it, so the whole file shows the order in
  // which the variables were taken.
  run({"bopen \"b.bin\"", "write bin \"<\" -1 P 2 10",  // 10$ and 11$
       "write bin \"|\" -1 P 3 -2",                      // -2 and -1 are counted, not written: 0$
       "write bin \"|\" -1 P 5 998",                     // stops after 999$
       "write bin \"|\" -1 P 0 10", "A = sv 77"});
  EXPECT_EQ(file("b.bin"), "<v10v11|v0|yz|");
  EXPECT_EQ(var('A'), 0);
}

TEST_F(FileStatements, ByteFileStatementsOnAClosedFile) {
  run({"write bin \"x\" 0 P", "A = sv 77", "close bin", "B = sv 77"});
  EXPECT_EQ(var('A'), kIoNotOpen);
  EXPECT_EQ(var('P'), 0);
  EXPECT_EQ(var('B'), kIoNotOpen);
}

// ---- ftxt ----

class FileStatementsFtxt : public FileStatements {
 protected:
  // The ftxt calls name the number before the first variable they use: 10 means that 11$ and 12$
  // supply the lines "A" and "B". 0$ holds "Z" for the case that starts below zero.
  void SetUp() override {
    home_.write("t.txt", "L1\r\nL2\r\nL3\r\nL4\r\nL5\r\n");
    setStrings(0, {"Z"});
    setStrings(11, {"A", "B"});
  }
  // Checked to be empty after the runs, so a temporary file left behind by ftxt fails the test, on
  // success and on error alike.
  ScopedTempDir tmp_;
};

// One ftxt statement, the complete contents it must leave in t.txt, and the number it must store
// in V. That number is the last variable used, or the starting number when none was: 10 stays 10,
// and using 11$ and 12$ gives 12.
struct FtxtCase {
  const char* name;
  const char* line;
  const char* expected;
  double lastVar;
};

// Each case gets its own fixture and so a fresh t.txt and fresh variables; no case sees the result
// of another.
class FtxtModes : public FileStatementsFtxt, public ::testing::WithParamInterface<FtxtCase> {};

TEST_P(FtxtModes, RewritesTheFile) {
  const FtxtCase& c = GetParam();
  run({c.line, "A = sv 77"});
  EXPECT_EQ(var('A'), 0);
  EXPECT_EQ(file("t.txt"), c.expected);
  EXPECT_EQ(var('V'), c.lastVar);
  EXPECT_TRUE(tmp_.empty());
}

INSTANTIATE_TEST_SUITE_P(
    FileStatements, FtxtModes,
    ::testing::Values(
        FtxtCase{"DeleteLines", "ftxt 0 \"t.txt\" 2 3 10 V", "L1\r\nL4\r\nL5\r\n", 10},
        FtxtCase{"ReplaceLines", "ftxt 1 \"t.txt\" 2 3 10 V", "L1\r\nA\r\nB\r\nL4\r\nL5\r\n", 12},
        FtxtCase{"InsertLines", "ftxt 2 \"t.txt\" 2 3 10 V", "L1\r\nA\r\nB\r\nL2\r\nL3\r\nL4\r\nL5\r\n", 12},
        FtxtCase{"InsertAtTheStart", "ftxt 2 \"t.txt\" 1 1 10 V", "A\r\nL1\r\nL2\r\nL3\r\nL4\r\nL5\r\n", 11},
        FtxtCase{"AppendLines", "ftxt 3 \"t.txt\" 7 8 10 V", "L1\r\nL2\r\nL3\r\nL4\r\nL5\r\nA\r\nB\r\n", 12},
        FtxtCase{"DeleteBeyondTheEndChangesNothing", "ftxt 0 \"t.txt\" 7 9 10 V",
                 "L1\r\nL2\r\nL3\r\nL4\r\nL5\r\n", 10},
        FtxtCase{"InsertBeyondTheEndPads", "ftxt 2 \"t.txt\" 7 8 10 V",
                 "L1\r\nL2\r\nL3\r\nL4\r\nL5\r\n\r\nA\r\nB\r\n", 12},
        FtxtCase{"ReplacePastTheEndWritesEveryVariable", "ftxt 1 \"t.txt\" 5 6 10 V",
                 "L1\r\nL2\r\nL3\r\nL4\r\nA\r\nB\r\n", 12},
        FtxtCase{"EmptyRange", "ftxt 2 \"t.txt\" 3 2 10 V", "L1\r\nL2\r\nL3\r\nL4\r\nL5\r\n", 10},
        FtxtCase{"VariablesEndAt999", "ftxt 1 \"t.txt\" 1 3 997 V", "\r\n\r\nL4\r\nL5\r\n", 999},
        FtxtCase{"NegativeVariablesAreNotWritten", "ftxt 2 \"t.txt\" 1 3 -3 V", "Z\r\nL1\r\nL2\r\nL3\r\nL4\r\nL5\r\n",
                 0}),
    [](const ::testing::TestParamInfo<FtxtCase>& i) { return std::string(i.param.name); });

TEST_F(FileStatementsFtxt, KeepsLongLinesAndReadOnlyFilesGetWritten) {
  const std::string longLine(300, 'x');
  const std::string path = home_.write("t.txt", "L1\r\n" + longLine + "\r\nL3");
  ASSERT_EQ(setFileAttributes(path, kAttrReadOnly), kIoOk);
  run({"ftxt 0 \"t.txt\" 1 1 0 V", "A = sv 77"});
  EXPECT_EQ(var('A'), 0);
  // The last line had no line end in the input and gains one, because the file is written again
  // line by line. The 300 characters must come through in one piece.
  EXPECT_EQ(file("t.txt"), longLine + "\r\nL3\r\n");
}

TEST_F(FileStatementsFtxt, ReplacesAcrossFileSystems) {
  if (!std::filesystem::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
  // Puts the temporary folder on a file system that normally differs from the one of the home
  // folder. A rename cannot cross that border, so the new contents have to reach t.txt another
  // way.
  ScopedTempDir other("/dev/shm");
  run({"ftxt 1 \"t.txt\" 1 1 10 V", "A = sv 77"});
  EXPECT_EQ(var('A'), 0);
  EXPECT_EQ(file("t.txt"), "A\r\nL2\r\nL3\r\nL4\r\nL5\r\n");
  EXPECT_TRUE(other.empty());
  // SetUp writes only t.txt, so a single entry in the home folder is the complete expected state.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home_.path()), {}), 1);  // no stray copy
}

TEST_F(FileStatementsFtxt, AFailedWriteKeepsTheOriginal) {
  // A file size limit makes the temporary file's writes fail (even for root).
  struct rlimit old;
  // Limit and signal handling belong to the whole process, so the old values are kept here and put
  // back after the run for the sake of the other tests.
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct sigaction ignore = {}, oldAction = {};
  ignore.sa_handler = SIG_IGN;
  // By default SIGXFSZ ends the process. When it is ignored, the write that goes past the limit
  // returns an error, which the program can then report.
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &oldAction), 0);
  setStrings(11, {std::string(100, 'a'), std::string(100, 'b')});
  struct rlimit small = old;
  // Only the soft limit is lowered, so it can be raised again without special rights. 64 bytes is
  // less than either of the 100-character lines to be inserted.
  small.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  run({"ftxt 2 \"t.txt\" 1 2 10 V", "A = sv 77"});
  // The limit is lifted before the checks, as it would also apply to a test log written to a file.
  setrlimit(RLIMIT_FSIZE, &old);
  sigaction(SIGXFSZ, &oldAction, nullptr);
  EXPECT_NE(var('A'), 0);
  EXPECT_EQ(file("t.txt"), "L1\r\nL2\r\nL3\r\nL4\r\nL5\r\n");
  EXPECT_TRUE(tmp_.empty());
}

TEST_F(FileStatementsFtxt, MissingFileOrUnknownMode) {
  run({"ftxt 1 \"none.txt\" 1 1 10 V", "A = sv 77", "ftxt 5 \"t.txt\" 1 1 10 W", "B = sv 77"});
  EXPECT_EQ(var('A'), kIoFileNotFound);
  EXPECT_FALSE(exists("none.txt"));
  EXPECT_EQ(var('B'), kIoFileNotFound);  // mode 5 does nothing at all
  EXPECT_EQ(var('W'), 0);
  EXPECT_EQ(file("t.txt"), "L1\r\nL2\r\nL3\r\nL4\r\nL5\r\n");
  EXPECT_TRUE(tmp_.empty());
}

TEST_F(FileStatementsFtxt, ReadStoresTheRangeWhileVariablesLast) {
  run({"ftxt 4 \"t.txt\" 2 4 20 V", "ftxt 4 \"t.txt\" 4 9 30 W", "ftxt 4 \"t.txt\" 1 5 997 X", "A = sv 77",
       "ftxt 4 \"t.txt\" 9 9 40 Y"});
  EXPECT_EQ(str(21), "L2");
  EXPECT_EQ(str(22), "L3");
  EXPECT_EQ(str(23), "L4");
  EXPECT_EQ(var('V'), 23);
  EXPECT_EQ(str(31), "L4");
  EXPECT_EQ(str(32), "L5");
  EXPECT_EQ(str(33), "");  // the file ended
  EXPECT_EQ(var('W'), 32);
  EXPECT_EQ(str(998), "L1");
  EXPECT_EQ(str(999), "L2");
  EXPECT_EQ(var('X'), 999);
  EXPECT_EQ(var('A'), 0);
  EXPECT_EQ(var('Y'), 40);
}

TEST_F(FileStatementsFtxt, AppendCreatesAMissingFile) {
  // A missing file is no error for mode 3, while mode 1 leaves kIoFileNotFound and creates
  // nothing.
  run({"ftxt 3 \"new.txt\" 1 2 10 V", "A = sv 77"});
  EXPECT_EQ(var('A'), 0);
  EXPECT_EQ(file("new.txt"), "A\r\nB\r\n");
}

// ---- os ----

TEST_F(FileStatements, OsFileForms) {
  home_.write("a.txt", "alpha");
  home_.write("b.txt", "beta");
  // The steps build on each other: c.txt is made by the first copy and renamed to e.txt. The
  // refused rename onto a.txt leaves e.txt in place, so the first del succeeds and the second
  // finds nothing.
  run({"os copy \"a.txt\" \"c\" \".txt\"", "A = sv 77",     // copy to a joined name
       "os copy \"a.txt\" \"b.txt\"", "B = sv 77",          // overwrites
       "os copy \"none.txt\" \"d.txt\"", "C = sv 77",
       "os ren \"c.txt\" \"e.txt\"", "D = sv 77",
       "os ren \"e.txt\" \"a.txt\"", "E = sv 77",           // never replaces
       "os del \"e.txt\"", "F = sv 77", "os del \"e.txt\"", "G = sv 77"});
  EXPECT_EQ(var('A'), 0);
  EXPECT_EQ(var('B'), 0);
  EXPECT_EQ(file("b.txt"), "alpha");
  EXPECT_EQ(var('C'), 1);
  EXPECT_FALSE(exists("d.txt"));
  EXPECT_EQ(var('D'), 0);
  EXPECT_EQ(var('E'), 1);
  EXPECT_EQ(var('F'), 0);
  EXPECT_FALSE(exists("e.txt"));
  EXPECT_EQ(var('G'), 1);
}

TEST_F(FileStatements, OsFolders) {
  // "SUB" removes the folder made as "sub", so folder names too are found whatever their letter
  // case. That is why the last rd has nothing left to remove.
  run({"os md \"sub\"", "A = sv 77", "os md \"sub\"", "B = sv 77", "os rd \"SUB\"", "C = sv 77", "os rd \"sub\"",
       "D = sv 77"});
  EXPECT_EQ(var('A'), 0);
  EXPECT_NE(var('B'), 0);
  EXPECT_EQ(var('C'), 0);
  EXPECT_FALSE(exists("sub"));
  EXPECT_EQ(var('D'), kIoFileNotFound);
}

TEST_F(FileStatements, OsAttributesAndTouch) {
  const std::string path = home_.write("f.txt", "keep");
  // A time years in the past, so that a touch cannot be mistaken for the time at which the test
  // wrote the file.
  struct utimbuf old = {1000000000, 1000000000};
  ASSERT_EQ(utime(path.c_str(), &old), 0);
  run({"os dt \"f.txt\"", "A = sv 77", "os atr 1 \"f.txt\"", "B = sv 77", "os atr 1 \"none.txt\"", "C = sv 77",
       "os dt \"none.txt\"", "D = sv 77"});
  EXPECT_EQ(var('A'), 0);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // Ten minutes of tolerance allow for a slow run or a file system clock that differs a little,
  // and are still far from the old time.
  EXPECT_GT(st.st_mtime, time(nullptr) - 600);
  EXPECT_EQ(file("f.txt"), "keep");
  EXPECT_EQ(var('B'), 0);
  uint32_t attrs = 0;
  ASSERT_EQ(getFileAttributes(path, attrs), kIoOk);
  EXPECT_EQ(attrs, kAttrReadOnly);
  EXPECT_EQ(var('C'), kIoFileNotFound);
  EXPECT_EQ(var('D'), kIoFileNotFound);
}

TEST_F(FileStatements, OsMemoryStatus) {
  run({"os mem status A B C D E F G"});
  // The figures depend on the machine, so only limits and relations are checked: A is a
  // percentage, C cannot exceed B, and D is at least B.
  EXPECT_GE(var('A'), 0);
  EXPECT_LE(var('A'), 100);
  EXPECT_GT(var('B'), 0);
  EXPECT_LE(var('C'), var('B'));
  EXPECT_GE(var('D'), var('B'));
  EXPECT_GT(var('F'), 0);
}

TEST_F(FileStatements, OsRegistryGet) {
  home_.write("registry.reg",
              "[HKEY_CURRENT_USER\\Software\\Vk]\r\n\"Name\"=\"text\"\r\n\"Count\"=dword:0000002a\r\n");
  // 2147483649 is 0x80000001, the number of HKEY_CURRENT_USER. The last variable receives 1 for a
  // text, 2 for a dword and -1 for a failure; the dword 0x2a arrives as the decimal text "42". 3$
  // is filled first to show that a missing value empties its target.
  run({"os reg get 2147483649 \"Software\\Vk\" \"Name\" 1$ A", "os reg get 2147483649 \"Software\\Vk\" \"Count\" 2$ B",
       "3$ = \"x\"", "os reg get 2147483649 \"Software\\Vk\" \"None\" 3$ C",
       "os reg get 2147483652 \"Software\\Vk\" \"Name\" 4$ D"});
  EXPECT_EQ(str(1), "text");
  EXPECT_EQ(var('A'), 1);
  EXPECT_EQ(str(2), "42");
  EXPECT_EQ(var('B'), 2);
  EXPECT_EQ(str(3), "");
  EXPECT_EQ(var('C'), -1);
  EXPECT_EQ(var('D'), -1);  // the performance-data root is not a valid root
}

TEST_F(FileStatements, OsFontCountGoesToArgumentThree) {
  home_.write("7", "font");
  // N serves twice: its value 7 names the file "7", and the count then overwrites it. It must
  // therefore be set to 7 again before the second call. The last call has a literal in that place,
  // so there is no variable to store into.
  run({"N = 7", "os fnt + N", "A = N", "N = 7", "os fnt - N", "B = N", "os fnt + \"none.ttf\""});
  EXPECT_EQ(var('A'), 1);
  EXPECT_EQ(var('B'), 1);
}

TEST_F(FileStatements, StatementsWithoutEffectHereLeaveTheStatus) {
  // The failed ropen gives the status a known value other than zero, so any later statement that
  // touched it would show up in A or B. The empty output shows that even the unknown os form
  // reports nothing.
  EXPECT_EQ(output({"ropen 1 \"none\"", "postmsg 1 2 3 4", "A = sv 77", "os clipbrd set \"x\"", "os unknown",
                    "B = sv 77"}),
            std::vector<std::string>{});
  EXPECT_EQ(var('A'), kIoFileNotFound);
  EXPECT_EQ(var('B'), kIoFileNotFound);
}

}  // namespace
}  // namespace vk::test
