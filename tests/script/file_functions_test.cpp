// The functions that read files and folders; none of them changes the file status (system variable 77).
#include <gtest/gtest.h>
#include <time.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "tests/script/scoped_temp_dir.h"
#include "tests/session_fixture.h"

namespace vk::test {
namespace {

// Runs scripts that test for files, read lines and byte records, search folders and make temporary
// names, then checks the variables they fill. Several tests first make an open fail, so that
// variable 77 holds a known status, and read it back at the end. Open files, read positions and a
// running search carry over from one statement to the next, so the order within a run matters.
// Results go to 11$ and above because the lines of the run itself occupy the string variables from
// 1$.
class FileFunctions : public SessionTest {
 protected:
  // A failed open leaves a known status for the functions to keep.
  static constexpr const char* kSetStatus = "ropen 2 \"no such file\"";
};

TEST_F(FileFunctions, ExistTellsFilesFromFolders) {
  home_.mkdir("Sub");
  home_.write("Sub/File.txt", "x");
  // Names match without regard to case and with either slash, and several arguments are joined
  // into one path. Plain exist answers 0 for a folder, and exist dir answers 0 for a file.
  run({kSetStatus, "A = exist \"sub\\file.txt\"", "B = exist \"SUB/\" \"FILE\" \".TXT\"", "C = exist \"sub\"",
       "D = exist \"none.txt\"", "E = exist dir \"sub\"", "F = exist dir \"sub\\file.txt\"", "G = exist dir \"x\"",
       "H = exist", "S = sv 77"});
  EXPECT_EQ(var('A'), 1);
  EXPECT_EQ(var('B'), 1);
  EXPECT_EQ(var('C'), 0);
  EXPECT_EQ(var('D'), 0);
  EXPECT_EQ(var('E'), 1);
  EXPECT_EQ(var('F'), 0);
  EXPECT_EQ(var('G'), 0);
  EXPECT_EQ(var('H'), 0);
  EXPECT_EQ(var('S'), kIoFileNotFound);
}

TEST_F(FileFunctions, ReadSkipsLinesAndStopsAtTheEnd) {
  home_.write("in.txt", "a\r\nb\nc\r\nd\r\ne");
  // The second number is how many lines to skip: after "a", skipping one passes over "b" and gives
  // "c". Both line endings occur in the file, and its last line has none.
  run({kSetStatus, "ropen 1 \"in.txt\"", "11$ = read 1 0", "12$ = read 1 1", "13$ = read 1 10", "14$ = read 1 0",
       "S = sv 77"});
  EXPECT_EQ(str(11), "a");
  EXPECT_EQ(str(12), "c");
  EXPECT_EQ(str(13), "e");  // the last line there was
  EXPECT_EQ(str(14), "");
  EXPECT_EQ(var('S'), 0);  // the ropen of channel 1 set it; reading did not
}

TEST_F(FileFunctions, ReadOnOtherChannelsAndClosedOnes) {
  home_.write("in.txt", "first\r\n");
  // The old text shows that reading a closed channel still assigns an empty string.
  s().program.set(12, "old");
  // ropen 9 and read 0 meet on the same channel, while channel 1 stays closed.
  run({"ropen 9 \"in.txt\"", "11$ = read 0 0", "12$ = read 1 0", "wopen 2 \"out.txt\"", "13$ = read 2 0",
       kSetStatus, "14$ = read 2 0", "S = sv 77"});
  EXPECT_EQ(str(11), "first");
  EXPECT_EQ(str(12), "");
  EXPECT_EQ(str(13), "");  // open for writing
  EXPECT_EQ(str(14), "");
  EXPECT_EQ(var('S'), kIoFileNotFound);
}

// ---- read bin ----

class FileFunctionsReadBin : public FileFunctions {
 protected:
  void SetUp() override { home_.write("b.bin", "abcdefghij"); }
};

TEST_F(FileFunctionsReadBin, ReadsRecordsFromTheCurrentPosition) {
  run({"bopen \"b.bin\"", "11$ = read bin 4", "12$ = read bin 4", "13$ = read bin 4", "14$ = read bin 4"});
  EXPECT_EQ(str(11), "abcd");
  EXPECT_EQ(str(12), "efgh");
  EXPECT_EQ(str(13), "ij");
  EXPECT_EQ(str(14), "");
}

TEST_F(FileFunctionsReadBin, SeeksAndStoresThePosition) {
  // The variable after the position receives the place where the read began, not where it ended.
  // Position 100 is cut to the file's length of 10, and the two bytes read at 5 leave the file at
  // 7 for the last call.
  run({"bopen \"b.bin\"", "11$ = read bin 3 2 P", "12$ = read bin 3 eof Q", "13$ = read bin 3 100 R",
       "14$ = read bin 2 5", "15$ = read bin 2 -1 T"});
  EXPECT_EQ(str(11), "cde");
  EXPECT_EQ(var('P'), 2);
  EXPECT_EQ(str(12), "");
  EXPECT_EQ(var('Q'), 10);
  EXPECT_EQ(var('R'), 10);
  EXPECT_EQ(str(14), "fg");
  EXPECT_EQ(str(15), "hi");  // a negative position reads on from where the file is
  EXPECT_EQ(var('T'), 7);
}

struct RecordCase {
  const char* name;
  const char* call;     // 11$ = read bin ... N L
  const char* result;
  int line;             // the first string variable
  std::vector<std::string> stored;
  // A short last record counts by the share of it that was filled.
  double records;
  // The last string variable written, or one less than the first when nothing was read.
  double last;
};

class ReadBinRecords : public FileFunctionsReadBin, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(ReadBinRecords, StoresRecordsIntoStringVariables) {
  const RecordCase& c = GetParam();
  // The marks make it visible when a read writes beyond the records it should store.
  for (int n = 990; n < 1000; ++n) s().program.set(n, "-");
  for (int n = 20; n < 30; ++n) s().program.set(n, "-");
  run({"bopen \"b.bin\"", c.call});
  EXPECT_EQ(str(11), c.result);
  for (size_t i = 0; i < c.stored.size(); ++i) EXPECT_EQ(str(c.line + static_cast<int>(i)), c.stored[i]) << i;
  const int after = c.line + static_cast<int>(c.stored.size());
  // Variable 999 is the last one, so records ending there have no following variable to check.
  if (after < 1000) {
    EXPECT_EQ(str(after), "-");
  }
  EXPECT_DOUBLE_EQ(var('N'), c.records);
  EXPECT_EQ(var('L'), c.last);
}

// The file has 10 bytes. Records of 3 give three full ones and one byte of a fourth, so 3 + 1/3
// records in 20$ to 23$. Records of 5 end exactly at 10 and must not add an empty third. From 998$
// on there is room for two, although nine are asked for.
INSTANTIATE_TEST_SUITE_P(
    FileFunctions, ReadBinRecords,
    ::testing::Values(
        RecordCase{"ShortLastRecordCountsAsAFraction", "11$ = read bin 3 0 P 10 20 N L", "abc", 20,
                   {"abc", "def", "ghi", "j"}, 3 + 1.0 / 3, 23},
        RecordCase{"CountLimits", "11$ = read bin 3 0 P 2 20 N L", "abc", 20, {"abc", "def"}, 2, 21},
        RecordCase{"EndingOnARecordBoundary", "11$ = read bin 5 0 P 9 20 N L", "abcde", 20, {"abcde", "fghij"}, 2,
                   21},
        RecordCase{"VariablesEndAt999", "11$ = read bin 2 0 P 9 998 N L", "ab", 998, {"ab", "cd"}, 2, 999},
        RecordCase{"NothingLeftToRead", "11$ = read bin 2 eof P 9 20 N L", "", 20, {}, 0, 19}),
    [](const ::testing::TestParamInfo<RecordCase>& i) { return std::string(i.param.name); });

TEST_F(FileFunctionsReadBin, InvalidSizesLinesAndAClosedFile) {
  s().program.set(11, "old");
  // Sizes 0 and 128 lie just outside the range allowed, as a string variable holds 127 characters.
  // A first variable of 1000 stops the storing but not the result of the function.
  run({"P = -5", "11$ = read bin 3 0 P", "bopen \"b.bin\"", "12$ = read bin 0", "13$ = read bin 128",
       "14$ = read bin 3 0 Q 2 1000 N L", "close bin", kSetStatus, "15$ = read bin 1", "S = sv 77"});
  EXPECT_EQ(str(11), "");
  EXPECT_EQ(var('P'), -5);  // nothing is stored while the byte file is closed
  EXPECT_EQ(str(12), "");
  EXPECT_EQ(str(13), "");
  EXPECT_EQ(str(14), "abc");  // a line out of range stores no records
  EXPECT_EQ(var('N'), 0);
  EXPECT_EQ(str(15), "");
  EXPECT_EQ(var('S'), kIoFileNotFound);
}

// ---- name file, name tmp, cd ----

class FileFunctionsSearch : public FileFunctions {
 protected:
  void SetUp() override {
    home_.write("b.txt", "12345");
    home_.write("a.txt", "1");
    home_.write("c.dat", "");
    home_.mkdir("Sub");
    home_.write("Sub/inner.txt", "");
    // The literal is split because a hexadecimal escape would otherwise take the following "a" as
    // another digit.
    home_.write("\xc4\x8d" "aj.txt", "");  // "čaj" in UTF-8
  }
};

TEST_F(FileFunctionsSearch, FirstAndNextMatches) {
  // A call with a pattern starts a search; calls without one continue it and may name other
  // variables. The files were written with b.txt first, yet a.txt must come first.
  run({kSetStatus, "11$ = name file A S D \"*\" \".txt\"", "12$ = name file B T E", "13$ = name file",
       "14$ = name file", "15$ = name file", "S = sv 77"});
  EXPECT_EQ(str(11), "a.txt");
  EXPECT_EQ(var('A'), 0);
  EXPECT_EQ(var('S'), kIoFileNotFound);
  EXPECT_EQ(var('T'), 5);  // b.txt
  EXPECT_EQ(str(12), "b.txt");
  EXPECT_EQ(str(13), "\xe8" "aj.txt");  // the Windows-1250 name
  EXPECT_EQ(str(14), "");
  EXPECT_EQ(str(15), "");
  // The date-time is a local day count of about now.
  const double now = 25569.0 + static_cast<double>(time(nullptr)) / 86400.0;
  // Day 25569 is the start of Unix time, and 86400 seconds make a day. The tolerance of one day
  // covers the difference between local time and the UTC clock used here.
  EXPECT_NEAR(var('D'), now, 1.0);
}

TEST_F(FileFunctionsSearch, FoldersNeedTheirMaskBit) {
  // A is read as the mask before the search and overwritten with the attributes found. With 16 in
  // it folders are accepted too, so Sub appears in the second call.
  run({"11$ = name file A S D \"s*\"", "A = 16", "12$ = name file A S D \"s*\""});
  EXPECT_EQ(str(11), "");
  EXPECT_EQ(str(12), "Sub");
  EXPECT_EQ(var('A'), kAttrDirectory);
}

TEST_F(FileFunctionsSearch, SearchesInASubfolderAndEndsWithTheRun) {
  run({"11$ = name file A S D \"SUB\\*.TXT\""});
  EXPECT_EQ(str(11), "inner.txt");
  run({"11$ = name file A S D \"*.dat\""});
  EXPECT_EQ(str(11), "c.dat");
  run({"12$ = name file"});  // the search ended with the run before
  EXPECT_EQ(str(12), "");
  run({"13$ = name file A S D \"*.none\"", "14$ = name file"});
  EXPECT_EQ(str(13), "");
  EXPECT_EQ(str(14), "");
}

TEST_F(FileFunctions, TmpNamesAreNewFilesInTheTemporaryFolder) {
  // Has to exist before the run and until the checks are done, as the names must lie in its
  // folder.
  ScopedTempDir tmp;
  run({kSetStatus, "11$ = name tmp", "12$ = name tmp \".txt\"", "13$ = name tmp \".\"", "S = sv 77"});
  const std::string prefix = tmp.path() + "/~vk";
  const std::string names[] = {str(11), str(12), str(13)};
  for (const std::string& n : names) {
    // Searching backwards from position 0 can match just at the start, so this tests for the
    // prefix.
    EXPECT_EQ(n.rfind(prefix, 0), 0u) << n;
    EXPECT_TRUE(std::filesystem::is_regular_file(n)) << n;
  }
  EXPECT_TRUE(names[0].ends_with(".tmp"));
  EXPECT_TRUE(names[1].ends_with(".txt"));
  // An extension of "." means none at all. The search starts behind the prefix because the
  // folder's path may contain a dot itself.
  EXPECT_EQ(names[2].find('.', prefix.size()), std::string::npos);
  EXPECT_EQ(var('S'), kIoFileNotFound);
}

TEST_F(FileFunctions, CdIsTheProcessDirectoryForEveryDrive) {
  const std::string cwd = std::filesystem::current_path().string();
  run({"11$ = cd 0", "12$ = cd 3", "13$ = cd -1", "14$ = cd"});
  // The path is UTF-8, while string variables hold 8-bit text, so it is converted before
  // comparing.
  EXPECT_EQ(str(11), fromUtf8(cwd));
  EXPECT_EQ(str(12), str(11));
  EXPECT_EQ(str(13), "");
  EXPECT_EQ(str(14), str(11));
  // The result has no closing slash unless the directory is the root.
  EXPECT_TRUE(str(11) == "/" || !str(11).ends_with("/"));
}

}  // namespace
}  // namespace vk::test
