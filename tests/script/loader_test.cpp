// The program store, line normalisation and both program file forms.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>

#include "support/files.h"
#include "tests/session_fixture.h"
#include "tools/scramble_writer.h"

namespace vk::test {
namespace {

// Drives loadProgram, the script statements and the store's own setters, then reads the lines back
// through str(), program.line() and variables. Expected texts write the statement separator as
// '|', which sep() turns into kStatementSeparator before the comparison. Loader puts a short
// load() on top of SessionTest, and LoaderSizeBound adds a TMPDIR of its own with an inotify
// watch, so that writing a temporary copy leaves a trace. Session and files live on between the
// steps of a test, so many checks depend on what the load before them left in the store.
std::string sep(std::string s) {
  for (char& c : s)
    if (c == '|') c = kStatementSeparator;
  return s;
}

struct NormCase {
  const char* name;
  std::string in, out;
};
class Normalise : public ::testing::TestWithParam<NormCase> {};

TEST_P(Normalise, Line) { EXPECT_EQ(normaliseLine(GetParam().in), sep(GetParam().out)); }

// Outside quotes, runs of blanks fold into one and empty statements vanish, so "  a  b ;; c ;"
// comes out as the two statements "a b" and "c". Inside quotes blanks and ';' stay as they are,
// but a character 127 already in the text turns into a blank.
INSTANTIATE_TEST_SUITE_P(
    Loader, Normalise,
    ::testing::Values(NormCase{"BlanksAndSeparators", "  a  b ;; c ;", "a b|c"},
                      NormCase{"QuotedTextKeepsBlanks", "x = \"a;  b\"", "x = \"a;  b\""},
                      NormCase{"TabsBecomeBlanks", "a\t\tb", "a b"},
                      NormCase{"LeadingSeparator", ";a", "a"},
                      NormCase{"SeparatorInsideQuotesBecomesBlank", std::string("\"a") + char(127) + "b\"", "\"a b\""},
                      NormCase{"Empty", "", ""}, NormCase{"OnlyBlanks", "   ", ""},
                      NormCase{"CaseKept", "IF A;Else", "IF A|Else"}),
    [](const auto& info) { return info.param.name; });

class Loader : public SessionTest {
 protected:
  bool load(bool whole, int first, const std::string& name) { return loadProgram(s(), whole, first, name); }
};

TEST_F(Loader, ShorterProgramLeavesLaterLines) {
  std::string fifty, ten;
  // CRLF endings here and bare LF in the shorter file, so both forms must yield lines without a
  // trailing character.
  for (int i = 1; i <= 50; ++i) fifty += "L" + std::to_string(i) + "\r\n";
  for (int i = 1; i <= 10; ++i) ten += "N" + std::to_string(i) + "\n";
  home_.write("A.VKP", fifty);
  home_.write("B.VKP", ten);
  ASSERT_TRUE(load(true, 1, "A.VKP"));
  ASSERT_TRUE(load(true, 1, "B.VKP"));
  EXPECT_EQ(str(10), "N10");
  EXPECT_EQ(str(11), "L11");
  EXPECT_EQ(str(50), "L50");
}

TEST_F(Loader, FirstLineOffsets) {
  home_.write("P.VKP", "one\r\ntwo\r\nthree");
  ASSERT_TRUE(load(true, 500, "P.VKP"));
  EXPECT_EQ(str(500), "one");
  EXPECT_EQ(str(502), "three");
  // Line "one" falls on 0 and is dropped, while "two" lands on 0 + 1 = 1. The load still counts as
  // a success.
  ASSERT_TRUE(load(true, 0, "P.VKP"));
  EXPECT_EQ(str(1), "two");
  ASSERT_TRUE(load(true, 998, "P.VKP"));
  EXPECT_EQ(str(999), "two");
  EXPECT_EQ(str(0), "");  // never loaded into
}

TEST_F(Loader, LongLinesAreCut) {
  home_.write("L.VKP", std::string(300, 'x') + "\nnext\n");
  ASSERT_TRUE(load(true, 1, "L.VKP"));
  EXPECT_EQ(str(1), std::string(127, 'x'));
  EXPECT_EQ(str(2), "next");
}

TEST_F(Loader, MenuLineMode) {
  home_.write("M.VKM", "first\r\n   \r\n/comment\r\nfourth;x\r\nfifth\r\n");
  s().program.set(1, "old");
  EXPECT_FALSE(load(false, 7, "M.VKM"));
  EXPECT_EQ(str(1), "old");
  EXPECT_FALSE(load(false, 2, "M.VKM"));
  EXPECT_EQ(str(1), "");
  EXPECT_FALSE(load(false, 3, "M.VKM"));
  EXPECT_EQ(str(1), "/comment");
  EXPECT_TRUE(load(false, 4, "M.VKM"));
  EXPECT_EQ(str(1), sep("fourth|x"));
  // A line that can be run is also recorded in the shell as the last command, in its normalised
  // form.
  EXPECT_EQ(s().shell.lastCommandText, sep("fourth|x"));
  EXPECT_EQ(s().shell.lastActionKind, '"');
}

TEST_F(Loader, MissingFileAndEmptyName) {
  EXPECT_FALSE(load(true, 1, "NOPE.VKP"));
  EXPECT_FALSE(load(true, 1, "   "));
}

TEST_F(Loader, DevicesAndFifosAreNoProgramFiles) {
  // Neither may stall or exhaust the program: a device never ends, a FIFO blocks its reader.
  ASSERT_EQ(mkfifo((home_ / "P.VKP").c_str(), 0600), 0);
  EXPECT_FALSE(load(true, 1, "P.VKP"));
  EXPECT_FALSE(load(true, 1, "/dev/zero"));
  // Program names may use backslashes and any case, so this spelling could lead to the same device
  // and has to be refused as well.
  EXPECT_FALSE(load(true, 1, "\\DEV\\ZERO"));
  EXPECT_EQ(output({"call @x 500 \"/dev/zero\""}), std::vector<std::string>{"[err] Can't load /dev/zero\r\non VKP line 1:1"});
}

TEST_F(Loader, NamesAreResolvedWhateverTheirCase) {
  home_.mkdir("Sub");
  home_.write("Sub/Prog.vkp", "A = 3\n");
  ASSERT_TRUE(load(true, 1, "SUB\\PROG.VKP"));
  EXPECT_EQ(str(1), "A = 3");
  // The recorded name is the home folder plus the name as it was asked for, not the spelling found
  // on disk.
  EXPECT_EQ(s().programName, s().shell.home + "SUB\\PROG.VKP");
}

TEST_F(Loader, ProgramNameIsCut) {
  // The file must still be found under all 140 characters; the cut to 127 applies to the recorded
  // name, which also has the home folder in front.
  std::string name(140, 'n');
  home_.write(name, "x\n");
  ASSERT_TRUE(load(true, 1, name));
  EXPECT_EQ(s().programName.size(), 127u);
}

TEST_F(Loader, ScrambledFormLoadsProtectedLines) {
  home_.write("S.VKP", tools::writeScrambled({"A = 1", "B = A + 1", "", sep("C = 3|D = 4")}, 7));
  ASSERT_TRUE(load(true, 1, "S.VKP"));
  EXPECT_TRUE(s().program.isProtected(2));
  EXPECT_EQ(s().program.line(2), "B = A + 1");
  // str() gives an empty text for a protected line, whereas program.line() returns what it holds.
  EXPECT_EQ(str(2), "");
  s().program.set(5, "stop");
  interpreter(s()).run(s());
  EXPECT_EQ(var('B'), 2);
  EXPECT_EQ(var('D'), 4);
}

TEST_F(Loader, ScrambledFormInMenuLineModeIsStoredButFalse) {
  home_.write("S.VKM", tools::writeScrambled({"x", "y"}, 3));
  EXPECT_FALSE(load(false, 10, "S.VKM"));
  EXPECT_EQ(s().program.line(11), "y");
}

TEST_F(Loader, DamagedScrambledFilesAreCorrupt) {
  std::string good = tools::writeScrambled({"A = 1", "B = 2"}, 11);
  struct Damage {
    const char* what;
    std::string bytes;
  };
  std::string flipped = good;
  // One bit changes and the length stays the same, so the damage has to show in the content.
  flipped.back() ^= 0x10;
  // The last case keeps 1 + 4 + 256 + 4 = 265 bytes, everything ahead of the first line. The
  // header case has 0xff as its second byte in a file of two bytes.
  const Damage damages[] = {
      {"last line cut short", good.substr(0, good.size() - 1)},
      {"a character changed", flipped},
      {"only the marker", std::string(1, '\x1a')},
      {"header longer than the file", std::string("\x1a\xff", 2)},
      {"no lines at all", good.substr(0, 1 + 4 + 256 + 4)},
  };
  for (const Damage& d : damages) {
    // Without this the reports of earlier cases would pile up, and the comparison with exactly one
    // message would fail from the second case on.
    toolkit_.boxes.clear();
    home_.write("D.VKP", d.bytes);
    EXPECT_FALSE(load(true, 1, "D.VKP")) << d.what;
    EXPECT_EQ(toolkit_.lines(), std::vector<std::string>{"[info] VKP file is corrupt"}) << d.what;
  }
}

TEST_F(Loader, ScrambledLinesOverwrittenBecomePlain) {
  home_.write("S.VKP", tools::writeScrambled({"A = 1"}, 5));
  ASSERT_TRUE(load(true, 1, "S.VKP"));
  s().program.set(1, "A = 2");
  EXPECT_FALSE(s().program.isProtected(1));
}

TEST_F(Loader, DataLinesReadBackUnchanged) {
  home_.write("S.VKP", tools::writeScrambled({"A = 1"}, 5));
  ASSERT_TRUE(load(true, 1, "S.VKP"));
  ProgramStore& p = s().program;
  const uint32_t before = p.version(1);
  p.setData(1, "wopen 2 \"X.TXT\"");
  EXPECT_TRUE(p.isData(1));
  EXPECT_FALSE(p.isProtected(1));  // an import's value is readable, whatever the line held before
  EXPECT_EQ(str(1), "wopen 2 \"X.TXT\"");
  EXPECT_EQ(p.line(1), "wopen 2 \"X.TXT\"");
  EXPECT_NE(p.version(1), before);
  // The plain character count of the text: 5 + 1 + 1 + 1 + 7 = 15. The data mark is therefore kept
  // apart from the entry.
  EXPECT_EQ(p.raw(1).lengthByte, 15);  // the entry's own bytes carry no mark
  EXPECT_FALSE(p.isData(2));
}

// Every ordinary store into a data line makes it a line the program may run again.
TEST_F(Loader, OrdinaryStoresClearTheDataMark) {
  home_.write("P.VKP", "one\r\ntwo\r\n");
  home_.write("S.VKP", tools::writeScrambled({"one"}, 9));
  struct Store {
    const char* how;
    int entry;
    std::function<void()> store;
  };
  ProgramStore& p = s().program;
  const Store stores[] = {
      {"set", 20, [&] { p.set(20, "x"); }},
      {"setProtected", 20, [&] { p.setProtected(20, "x"); }},
      {"setRaw", 20, [&] { p.setRaw(20, ProgramStore::Entry{}); }},
      {"a plain program loaded over it", 21, [&] { load(true, 20, "P.VKP"); }},
      {"a menu line loaded over it", 1, [&] { load(false, 2, "P.VKP"); }},
      {"a scrambled program loaded over it", 20, [&] { load(true, 20, "S.VKP"); }},
      {"a text assignment", 20, [&] { run({"20$ = \"x\""}); }},
      {"a compound text assignment", 20, [&] { run({"20$ += \"x\""}); }},
      {"an exchange of lines", 20, [&] { run({"swp vkp 20 22"}); }},
  };
  for (const Store& st : stores) {
    // Marked afresh for each case, since the store before it has cleared the mark on a line they
    // share.
    p.setData(st.entry, "value");
    st.store();
    EXPECT_FALSE(p.isData(st.entry)) << st.how;
  }
}

TEST_F(Loader, SavedEntriesKeepTheirDataMark) {
  ProgramStore& p = s().program;
  p.setData(7, "v");
  p.set(8, "w");
  const ProgramStore::Saved data = p.save(7), code = p.save(8);
  // Each line gets the opposite kind before the restore, so the mark must be put back in both
  // directions and not just left alone.
  p.set(7, "tmp");
  p.setData(8, "tmp");
  const uint32_t before = p.version(7);
  p.restore(7, data);
  p.restore(8, code);
  EXPECT_TRUE(p.isData(7));
  EXPECT_EQ(str(7), "v");
  EXPECT_FALSE(p.isData(8));
  EXPECT_EQ(str(8), "w");
  // A restore counts as a change of its own and moves the version on from that of the temporary
  // text.
  EXPECT_NE(p.version(7), before);
}

// ---- the size bound ----

constexpr off_t kProgramFileBound = off_t{64} << 20;

// A file that opens with head and is made up to size by a hole; false where the file system refuses.
bool sparseFile(const std::string& path, std::string_view head, off_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // ftruncate extends the file beyond head with a hole that reads as zero bytes, so a length of 64
  // MiB takes hardly any disk space.
  const bool ok = ::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size()) && ::ftruncate(fd, size) == 0;
  ::close(fd);
  return ok;
}

// Temporary copies go to a directory of the test's own, so that it can tell whether one was made.
class LoaderSizeBound : public Loader {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.ok());
    if (const char* t = getenv("TMPDIR")) savedTmp_ = t;
    setenv("TMPDIR", temp_.path().c_str(), 1);
    watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch_, 0);
    // IN_MODIFY reports writes but not the creation of a file, which is why an empty temporary
    // file goes unnoticed.
    ASSERT_GE(inotify_add_watch(watch_, temp_.path().c_str(), IN_MODIFY), 0);
  }
  void TearDown() override {
    // The base is torn down while TMPDIR still names the test's folder. The variable is put back
    // afterwards, before temp_ is destroyed along with the fixture.
    Loader::TearDown();
    if (watch_ >= 0) ::close(watch_);
    // The optional tells a variable that was not set from one set to an empty text; the first must
    // be removed again, not set.
    if (savedTmp_)
      setenv("TMPDIR", savedTmp_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  // The default is 67108864 + 1 bytes, the smallest size that is refused.
  bool big(const std::string& name, off_t size = kProgramFileBound + 1) {
    return sparseFile(home_ / name, "A = 7\n", size);
  }
  // A copy is deleted again at once, so it is the writing that is watched for. (An empty temporary
  // file is made whenever a program file is missing, UCSWAIT.VKP after each run, say.)
  bool noCopyMade() const {
    char events[4096];
    // With nothing queued, the non-blocking read fails with EAGAIN. An event, or a failure of
    // another kind, counts as a copy made.
    return ::read(watch_, events, sizeof events) < 0 && errno == EAGAIN;
  }

  TempDir temp_;
  int watch_ = -1;
  std::optional<std::string> savedTmp_;
};

TEST_F(LoaderSizeBound, AFileOverTheBoundIsRefusedWithoutACopy) {
  if (!big("BIG.VKP")) GTEST_SKIP() << "no sparse files here";
  s().program.set(1, "old");
  // Cleared first, so that the 1 checked below must come from the loads.
  s().setIoResult(0);
  EXPECT_FALSE(load(true, 1, "BIG.VKP"));
  EXPECT_FALSE(load(false, 1, "BIG.VKP"));
  EXPECT_EQ(str(1), "old");
  EXPECT_EQ(s().sv.i(Int::IoResult), 1);  // as for a copy that cannot be made
  EXPECT_TRUE(noCopyMade());
}

TEST_F(LoaderSizeBound, AFileOfExactlyTheBoundLoads) {
  if (!big("EDGE.VKP", kProgramFileBound)) GTEST_SKIP() << "no sparse files here";
  ASSERT_TRUE(load(true, 1, "EDGE.VKP"));
  EXPECT_EQ(str(1), "A = 7");
}

// Each statement that loads another file reports it by name; the program area keeps its lines.
TEST_F(LoaderSizeBound, StatementsThatLoadReportTheFile) {
  if (!big("BIG.VKP")) GTEST_SKIP() << "no sparse files here";
  for (const char* line : {"call @x 500 \"BIG.VKP\"", "run @x 500 \"BIG.VKP\""}) {
    s().program.set(500, "kept");
    EXPECT_EQ(output({line}), std::vector<std::string>{"[err] Can't load BIG.VKP\r\non VKP line 1:1"}) << line;
    EXPECT_EQ(str(500), "kept") << line;
  }
  EXPECT_TRUE(noCopyMade());
}

// A start-up or event program that is too large is one that cannot be loaded: nothing runs and the
// program goes idle without a message.
TEST_F(LoaderSizeBound, EventProgramsOverTheBoundDoNotRun) {
  if (!big("VK.VKP") || !big("MKEY1.VKP")) GTEST_SKIP() << "no sparse files here";
  EXPECT_FALSE(runScriptFile(s(), "MKEY1"));
  onPaint(s());
  onScriptTimer(s());
  // Both files begin with "A = 7", so A would be 7 had either of them run its first line.
  EXPECT_EQ(var('A'), 0);
  EXPECT_TRUE(toolkit_.boxes.empty());
  EXPECT_FALSE(s().run.running);
  EXPECT_TRUE(noCopyMade());
}

}  // namespace
}  // namespace vk::test
