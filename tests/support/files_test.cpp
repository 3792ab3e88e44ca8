/*
 * Checks the file layer against a real file system: result codes, attributes, naming operations,
 * temporary files, text and byte files, bounded reads, the line scanner and directory search. The
 * fixture-based tests work in a temporary directory of their own, make files there with its
 * helpers, call the function under test and then look at the outcome with plain system calls or
 * slurp. Failures are compared as classic I/O codes rather than errno values. Where the host lacks
 * something a test needs, such as user extended attributes or a second file system, the test skips
 * or leaves out that part. Two derived fixtures add state: one redirects TMPDIR and must put it
 * back, the other fills the directory with a known set of names.
 */
#include "support/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace vk {
namespace {

using test::slurp;
using test::TempDir;

// Gives a test a fresh directory as dir. The derived fixtures call this SetUp first, because they
// write into dir straight afterwards.
class FilesTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes gtest pass over the test body, so no test runs with an unusable
  // directory.
  void SetUp() override { ASSERT_TRUE(dir.ok()); }
  // Finds out by trying, since support depends on the file system the directory is on. The file
  // "probe" stays behind in dir, so a test that lists the whole directory has to expect it.
  bool xattrsWork() {
    const std::string probe = dir.write("probe", "");
    return setxattr(probe.c_str(), "user.vektrina.probe", "1", 1, 0) == 0;
  }
  TempDir dir;
};

// ---- result codes ----

TEST(FilesResult, ErrnoMapsToClassicCodes) {
  // Several errno values share one code: EACCES, EPERM, EROFS, EISDIR, EEXIST, EIO and ENOTEMPTY
  // all become 5. That is why many tests below expect kIoAccessDenied for quite different causes,
  // such as a target that exists or a folder that is not empty.
  const std::pair<int, int32_t> cases[] = {
      {0, kIoOk},           {ENOENT, 2},          {ENOTDIR, 3}, {EMFILE, 4},  {ENFILE, 4},
      {EACCES, 5},          {EPERM, 5},           {EROFS, 5},   {EISDIR, 5},  {EBADF, 6},
      {ENOSPC, kIoDiskWrite}, {EEXIST, 5},        {EIO, 5},     {ENOTEMPTY, 5},
  };
  for (const auto& [err, code] : cases) EXPECT_EQ(ioResultFromErrno(err), code) << "errno " << err;
}

// ---- attributes ----

TEST_F(FilesTest, ReadOnlyIsTheOwnerWriteBit) {
  const std::string f = dir.write("a.txt", "x");
  ASSERT_EQ(setFileAttributes(f, kAttrReadOnly), kIoOk);
  struct stat st;
  ASSERT_EQ(stat(f.c_str(), &st), 0);
  // Setting read-only takes the write bit from group and others too, although the owner's bit
  // alone gives the test its name.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  uint32_t attrs = 0;
  ASSERT_EQ(getFileAttributes(f, attrs), kIoOk);
  EXPECT_EQ(attrs, kAttrReadOnly);
  TextFile t;
  if (geteuid() != 0) {  // root writes anyway
    // Creating over an existing read-only file has to fail, as the mode denies the open for
    // writing. Root passes such mode checks, hence the condition.
    EXPECT_EQ(t.create(f), kIoAccessDenied);
  }

  ASSERT_EQ(clearFileAttributes(f), kIoOk);
  ASSERT_EQ(stat(f.c_str(), &st), 0);
  // Clearing must give the owner's write bit back, or the create at the end of this test would
  // still be denied.
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
  ASSERT_EQ(getFileAttributes(f, attrs), kIoOk);
  EXPECT_EQ(attrs, 0u);
  EXPECT_EQ(t.create(f), kIoOk);
}

TEST_F(FilesTest, StoredAttributesRoundTrip) {
  if (!xattrsWork()) GTEST_SKIP() << "no user extended attributes here";
  const std::string f = dir.write("a.txt", "x");
  // Read-only is kept in the mode bits and the other three in an extended attribute, so this one
  // call has to write to both places and the read back has to join them.
  ASSERT_EQ(setFileAttributes(f, kAttrHidden | kAttrSystem | kAttrArchive | kAttrReadOnly), kIoOk);
  uint32_t attrs = 0;
  ASSERT_EQ(getFileAttributes(f, attrs), kIoOk);
  EXPECT_EQ(attrs, kAttrHidden | kAttrSystem | kAttrArchive | kAttrReadOnly);
  char buf[16] = {};
  // The attribute holds decimal text without a terminator, so its length is 2. One byte of the
  // zeroed buffer is held back to end the string for the comparison below.
  ASSERT_EQ(getxattr(f.c_str(), "user.vektrina.attr", buf, sizeof buf - 1), 2);
  // Hidden, system and archive add up as 2 + 4 + 32 = 38. Read-only is not part of the stored
  // number, as the mode already tells it.
  EXPECT_STREQ(buf, "38");

  // Changing the stored bits of a read-only file works and keeps it read-only.
  ASSERT_EQ(setFileAttributes(f, kAttrReadOnly | kAttrSystem), kIoOk);
  // Linux asks for write permission on the file before a user attribute may change, so the call
  // has to get past the very read-only state it is to keep.
  ASSERT_EQ(getFileAttributes(f, attrs), kIoOk);
  EXPECT_EQ(attrs, kAttrReadOnly | kAttrSystem);

  // "Normal" clears everything, the extended attribute included.
  ASSERT_EQ(setFileAttributes(f, kAttrNormal), kIoOk);
  ASSERT_EQ(getFileAttributes(f, attrs), kIoOk);
  EXPECT_EQ(attrs, 0u);
  // A negative result means the attribute is gone, not stored as "0".
  EXPECT_LT(getxattr(f.c_str(), "user.vektrina.attr", buf, sizeof buf), 0);
}

TEST_F(FilesTest, AttributesFromTheFileItself) {
  const std::string sub = dir.mkdir("sub");
  const std::string dot = dir.write(".profile", "");
  uint32_t attrs = 0;
  ASSERT_EQ(getFileAttributes(sub, attrs), kIoOk);
  EXPECT_EQ(attrs, kAttrDirectory);
  ASSERT_EQ(getFileAttributes(dot, attrs), kIoOk);
  // Nothing was set on this file: hidden comes from the leading dot of its name alone.
  EXPECT_EQ(attrs, kAttrHidden);
  // A dot name stays hidden whatever is set.
  ASSERT_EQ(clearFileAttributes(dot), kIoOk);
  ASSERT_EQ(getFileAttributes(dot, attrs), kIoOk);
  EXPECT_EQ(attrs, kAttrHidden);
  // Unknown stored bits and garbage in the extended attribute are ignored.
  if (xattrsWork()) {
    const std::string f = dir.write("g.txt", "");
    // The text is 2^32 - 1, a value with all 32 bits set. Only hidden, system and archive may come
    // through; read-only and directory are taken from the file itself, even when the stored number
    // claims them.
    ASSERT_EQ(setxattr(f.c_str(), "user.vektrina.attr", "4294967295", 10, 0), 0);
    ASSERT_EQ(getFileAttributes(f, attrs), kIoOk);
    EXPECT_EQ(attrs, kAttrHidden | kAttrSystem | kAttrArchive);
    ASSERT_EQ(setxattr(f.c_str(), "user.vektrina.attr", "junk", 4, 0), 0);
    ASSERT_EQ(getFileAttributes(f, attrs), kIoOk);
    // Text that is no number counts as no stored attributes, and the call still succeeds.
    EXPECT_EQ(attrs, 0u);
  }
}

TEST_F(FilesTest, AttributesOfMissingFiles) {
  // The odd start value shows that a failing call resets the output to 0 instead of leaving it
  // alone.
  uint32_t attrs = 99;
  EXPECT_EQ(getFileAttributes(dir / "none", attrs), kIoFileNotFound);
  EXPECT_EQ(attrs, 0u);
  const std::string f = dir.write("f", "");
  // The path goes on below a regular file, which the system reports as ENOTDIR. That gives path
  // not found, while a name that is merely absent gives file not found.
  EXPECT_EQ(getFileAttributes(f + "/x", attrs), kIoPathNotFound);
  EXPECT_EQ(setFileAttributes(dir / "none", kAttrHidden), kIoFileNotFound);
  EXPECT_EQ(clearFileAttributes(dir / "none"), kIoFileNotFound);
}

TEST(FilesAttrNoXattr, HiddenCannotBeSetWithoutExtendedAttributes) {
  // tmpfs of older kernels and some other file systems refuse user extended attributes.
  TempDir shm("/dev/shm");
  if (!shm.ok()) GTEST_SKIP() << "no /dev/shm";
  const std::string f = shm.write("a", "");
  // The errno test runs only after setxattr has failed, when errno is meaningful. A failure for
  // another reason than ENOTSUP skips as well, since it would not show the case meant here.
  if (setxattr(f.c_str(), "user.vektrina.probe", "1", 1, 0) == 0 || errno != ENOTSUP)
    GTEST_SKIP() << "this file system supports user extended attributes";
  // An attribute that cannot be stored is reported as an error, not dropped silently. Read-only
  // needs only the mode bits and so works here, and clearing does not mind that there is no
  // extended attribute to remove.
  EXPECT_EQ(setFileAttributes(f, kAttrHidden), kIoAccessDenied);
  EXPECT_EQ(setFileAttributes(f, kAttrReadOnly), kIoOk);
  uint32_t attrs = 0;
  ASSERT_EQ(getFileAttributes(f, attrs), kIoOk);
  EXPECT_EQ(attrs, kAttrReadOnly);
  EXPECT_EQ(clearFileAttributes(f), kIoOk);
}

// ---- names ----

TEST_F(FilesTest, ExistenceTests) {
  const std::string f = dir.write("f", "");
  const std::string d = dir.mkdir("d");
  EXPECT_TRUE(fileExists(f));
  // The two tests exclude each other: a directory is not a file for fileExists, nor a file a
  // directory for directoryExists.
  EXPECT_FALSE(fileExists(d));
  EXPECT_FALSE(fileExists(dir / "none"));
  EXPECT_TRUE(directoryExists(d));
  EXPECT_FALSE(directoryExists(f));
  EXPECT_FALSE(directoryExists(dir / "none"));
}

TEST_F(FilesTest, DeleteAndDirectories) {
  const std::string f = dir.write("f", "");
  EXPECT_EQ(deleteFile(f), kIoOk);
  EXPECT_FALSE(fileExists(f));
  EXPECT_EQ(deleteFile(f), kIoFileNotFound);

  const std::string d = dir / "d";
  EXPECT_EQ(makeDirectory(d), kIoOk);
  // Making a directory that exists is an error, so a caller who only wants it to be there must
  // allow for this code.
  EXPECT_EQ(makeDirectory(d), kIoAccessDenied);
  EXPECT_EQ(deleteFile(d), kIoAccessDenied);
  dir.write("d/inner", "");
  EXPECT_EQ(removeDirectory(d), kIoAccessDenied);  // not empty
  EXPECT_EQ(deleteFile(d + "/inner"), kIoOk);
  EXPECT_EQ(removeDirectory(d), kIoOk);
  EXPECT_EQ(removeDirectory(d), kIoFileNotFound);
  // Parents are not made on the way: with "no" missing, the call fails as the system does.
  EXPECT_EQ(makeDirectory(dir / "no/such"), kIoFileNotFound);
}

TEST_F(FilesTest, RenameNeverReplaces) {
  const std::string a = dir.write("a", "first");
  const std::string b = dir.write("b", "second");
  // The system's plain rename would replace b without a word, so the refusal has to come from
  // renameFile. Both contents are checked to show that neither file was touched.
  EXPECT_EQ(renameFile(a, b), kIoAccessDenied);
  EXPECT_EQ(slurp(a), "first");
  EXPECT_EQ(slurp(b), "second");
  EXPECT_EQ(renameFile(a, dir / "c"), kIoOk);
  EXPECT_FALSE(fileExists(a));
  EXPECT_EQ(slurp(dir / "c"), "first");
  EXPECT_EQ(renameFile(a, dir / "d"), kIoFileNotFound);
}

TEST_F(FilesTest, RenameAcrossFileSystems) {
  TempDir shm("/dev/shm");
  struct stat s1, s2;
  // Two directories with the same device number are on one file system, where a rename would not
  // take the path this test is for.
  if (!shm.ok() || stat(shm.path().c_str(), &s1) != 0 || stat(dir.path().c_str(), &s2) != 0 || s1.st_dev == s2.st_dev)
    GTEST_SKIP() << "no second file system";
  const std::string a = dir.write("a", "moved");
  // The system cannot rename between file systems, so success here means the content was copied
  // over and the source then removed.
  EXPECT_EQ(renameFile(a, shm / "a"), kIoOk);
  EXPECT_FALSE(fileExists(a));
  EXPECT_EQ(slurp(shm / "a"), "moved");
  // The target exists: nothing happens.
  const std::string b = dir.write("b", "stays");
  EXPECT_EQ(renameFile(b, shm / "a"), kIoAccessDenied);
  EXPECT_EQ(slurp(b), "stays");
  EXPECT_EQ(slurp(shm / "a"), "moved");
}

TEST_F(FilesTest, CopyOverwritesButNotItself) {
  // The content is 200000 bytes that repeat every 256, so a part lost or moved by some other
  // distance shows in the comparison. It also contains NUL bytes.
  std::string big(200000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  const std::string a = dir.write("a", big);
  const std::string b = dir.write("b", "old content that is longer");
  EXPECT_EQ(copyFile(a, b), kIoOk);
  EXPECT_EQ(slurp(b), big);
  // Opening the target for writing would empty the source when both are one file, so the copy must
  // notice this before it truncates anything.
  EXPECT_EQ(copyFile(a, a), kIoAccessDenied);
  EXPECT_EQ(slurp(a), big);
  EXPECT_EQ(copyFile(dir / "none", b), kIoFileNotFound);
  EXPECT_EQ(copyFile(a, dir / "no/such"), kIoFileNotFound);
  EXPECT_EQ(copyFile(dir.mkdir("d"), dir / "c"), kIoAccessDenied);
  // A directory as the source is refused without leaving an empty target behind.
  EXPECT_FALSE(fileExists(dir / "c"));
}

TEST_F(FilesTest, LinkGivesASecondNameAndNeverReplaces) {
  const std::string a = dir.write("a", "current");
  const std::string c = dir.write("c", "other");
  ASSERT_EQ(linkOrCopyFile(a, dir / "b"), kIoOk);
  struct stat sa, sb;
  ASSERT_EQ(stat(a.c_str(), &sa), 0);
  ASSERT_EQ(stat((dir / "b").c_str(), &sb), 0);
  EXPECT_EQ(sa.st_ino, sb.st_ino);  // a name, not a copy: nothing was written
  EXPECT_EQ(slurp(a), "current");
  EXPECT_EQ(linkOrCopyFile(a, c), kIoAccessDenied);
  EXPECT_EQ(slurp(c), "other");
  EXPECT_EQ(linkOrCopyFile(dir / "none", dir / "d"), kIoFileNotFound);
  EXPECT_FALSE(fileExists(dir / "d"));
}

TEST_F(FilesTest, FolderSyncNamesAMissingFolder) {
  // The file named need not exist; only its folder is opened and synced.
  EXPECT_EQ(syncFolderOf(dir / "file"), kIoOk);
  EXPECT_EQ(syncFolderOf(dir / "no/file"), kIoFileNotFound);
}

// What a writer that has gone left behind is removed; what a writer still holds, or a folder, is not.
TEST_F(FilesTest, LeftoverFilesGoUnlessAWriterHoldsThem) {
  // The target of the symbolic link made below. It must survive, since removing a leftover removes
  // the link and not what it points to.
  const std::string outside = dir.write("outside", "kept");
  dir.write("partial", "half a dr");
  ::chmod((dir / "partial").c_str(), 0444);
  ASSERT_EQ(::symlink(outside.c_str(), (dir / "link").c_str()), 0);
  dir.mkdir("folder");
  ByteFile writer;
  // createHeld makes a new file and marks it as in use for as long as the writer keeps it open.
  // That mark is what removeLeftoverFile respects.
  ASSERT_EQ(writer.createHeld(dir / "held"), kIoOk);
  ByteFile late;
  EXPECT_EQ(late.createHeld(dir / "partial"), kIoAccessDenied);  // never over an existing file
  struct Case {
    const char* name;
    int32_t result;
    bool remains;
  };
  // A name that is already absent counts as success. The read-only "partial" goes too, because
  // unlinking needs permission on the folder and not on the file.
  for (const Case& c : {Case{"absent", kIoOk, false}, Case{"partial", kIoOk, false}, Case{"link", kIoOk, false},
                        Case{"folder", kIoAccessDenied, true}, Case{"held", kIoAccessDenied, true}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(removeLeftoverFile(dir / c.name), c.result);
    struct stat st;
    // lstat looks at the name itself. stat would follow a link, and a dangling one left behind
    // would pass for removed.
    EXPECT_EQ(::lstat((dir / c.name).c_str(), &st) == 0, c.remains);
  }
  EXPECT_EQ(slurp(outside), "kept");
  writer.close();
  EXPECT_EQ(removeLeftoverFile(dir / "held"), kIoOk);  // its writer has closed it
  EXPECT_FALSE(fileExists(dir / "held"));
}

TEST_F(FilesTest, TouchSetsModificationTimeToNow) {
  const std::string f = dir.write("f", "keep");
  // Both the access and the modification time are put back to 1000000 seconds after the epoch, in
  // January 1970, so that a touch doing nothing cannot pass.
  const struct timespec old[2] = {{1000000, 0}, {1000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), old, 0), 0);
  EXPECT_EQ(touchFile(f), kIoOk);
  struct stat st;
  ASSERT_EQ(stat(f.c_str(), &st), 0);
  // A minute of slack allows for a slow run and for the coarser clock of file times.
  EXPECT_GT(st.st_mtime, time(nullptr) - 60);
  EXPECT_EQ(slurp(f), "keep");
  EXPECT_EQ(touchFile(dir / "none"), kIoFileNotFound);
  EXPECT_FALSE(fileExists(dir / "none"));
}

// ---- temporary files ----

class FilesTemp : public FilesTest {
 protected:
  // Points TMPDIR at the test's directory, with two slashes at the end to see them reduced to one.
  // The old value is kept first.
  void SetUp() override {
    FilesTest::SetUp();
    if (const char* t = getenv("TMPDIR")) saved = t;
    setenv("TMPDIR", (dir.path() + "//").c_str(), 1);
  }
  // The environment belongs to the whole process, so a value left here would reach the tests that
  // run later.
  void TearDown() override {
    if (saved)
      setenv("TMPDIR", saved->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  // Empty when TMPDIR was not set at all, which differs from being set to an empty string: the
  // first is restored with unsetenv.
  std::optional<std::string> saved;
};

TEST_F(FilesTemp, DirectoryFromTmpdir) {
  EXPECT_EQ(tempDirectory(), dir.path() + "/");
  setenv("TMPDIR", (dir / "none").c_str(), 1);
  // A TMPDIR that names no existing directory is passed over in favour of /tmp.
  EXPECT_EQ(tempDirectory(), "/tmp/");
}

TEST_F(FilesTemp, ExtensionRules) {
  // The extension is appended as given: "txt" without a dot gives a name ending in plain "txt".
  // Only an empty one is replaced, by ".tmp".
  const struct {
    const char* ext;
    const char* suffix;
  } cases[] = {{"", ".tmp"}, {".dxf", ".dxf"}, {"txt", "txt"}};
  const std::string prefix = dir.path() + "/~vk";
  for (const auto& c : cases) {
    const std::string p = makeTempFile(c.ext);
    ASSERT_FALSE(p.empty()) << c.ext;
    EXPECT_EQ(p.rfind(prefix, 0), 0u) << p;
    EXPECT_TRUE(p.ends_with(c.suffix)) << p;
    // Six varying characters stand between prefix and suffix, so ".dxf" gives the prefix length +
    // 6 + 4.
    EXPECT_EQ(p.size(), prefix.size() + 6 + std::string_view(c.suffix).size()) << p;
    EXPECT_TRUE(fileExists(p)) << p;
  }
  // A lone dot asks for a name without any extension, the dot itself included.
  const std::string none = makeTempFile(".");
  ASSERT_FALSE(none.empty());
  // The search starts behind the directory part, whose own path may contain dots.
  EXPECT_EQ(none.find('.', dir.path().size()), std::string::npos) << none;
  EXPECT_TRUE(fileExists(none));
  EXPECT_NE(makeTempFile(""), makeTempFile(""));
}

TEST_F(FilesTemp, FailedRenameLeavesNothing) {
  // An extension with a separator names a place inside the new file, which cannot exist.
  EXPECT_EQ(makeTempFile("/x"), "");
  std::vector<std::string> left;
  DirSearch s;
  DirEntry e;
  // Goes through what is left under the prefix of temporary names. Mask 0 is enough, since a
  // leftover would be a plain file.
  for (bool ok = s.first(dir.path() + "/~vk*", 0, e); ok; ok = s.next(e)) left.push_back(e.name);
  // gtest evaluates the message only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(left.empty()) << left.front();
  setenv("TMPDIR", "/proc", 1);  // a directory where nothing can be created
  EXPECT_EQ(makeTempFile(""), "");
}

// ---- text files ----

std::vector<std::string> readAllLines(const std::string& path, size_t maxChars = 255) {
  // Collects the lines until eof. A failure comes back as one marked line, so it shows in the
  // caller's comparison. As eof is asked before each read, an empty file gives no lines and a
  // final line feed adds no empty one.
  TextFile t;
  std::vector<std::string> lines;
  if (t.openRead(path) != kIoOk) return {"<open failed>"};
  while (!t.eof()) {
    std::string line;
    if (t.readLine(line, maxChars) != kIoOk) return {"<read failed>"};
    lines.push_back(line);
  }
  return lines;
}

TEST_F(FilesTest, TextLinesEndAtLineFeed) {
  using L = std::vector<std::string>;
  // One CR directly before the line feed belongs to the line end; any other CR is text. So
  // "a\r\r\n" keeps its first CR, and "end\r" keeps its only one because no line feed follows.
  const struct {
    const char* content;
    L lines;
  } cases[] = {
      {"a\r\nb\nc", L{"a", "b", "c"}},
      {"", L{}},
      {"\r\n", L{""}},
      {"\n\n", L{"", ""}},
      {"a\rb\r\n", L{"a\rb"}},
      {"a\r\r\n", L{"a\r"}},
      {"end\r", L{"end\r"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string f = dir.write("t" + std::to_string(n++), c.content);
    EXPECT_EQ(readAllLines(f), c.lines) << "content: " << c.content;
  }
  // The length is given because a plain literal would end at the NUL. The reader must carry the
  // NUL through as an ordinary character.
  const std::string nul = dir.write("nul", std::string("x\0y\n", 4));
  EXPECT_EQ(readAllLines(nul), L{std::string("x\0y", 3)});
}

TEST_F(FilesTest, LongLinesCutAndRestSkipped) {
  // The first line loses its last 45 characters, and these must not turn up as a line of their
  // own. The third has exactly 255 and stays whole, without an empty line after it.
  const std::string f = dir.write("long", std::string(300, 'x') + "\r\nnext\r\n" + std::string(255, 'y') + "\r\n");
  const auto lines = readAllLines(f);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::string(255, 'x'));
  EXPECT_EQ(lines[1], "next");
  EXPECT_EQ(lines[2], std::string(255, 'y'));
  EXPECT_EQ(readAllLines(f, 2), (std::vector<std::string>{"xx", "ne", "yy"}));
}

TEST_F(FilesTest, ReadingAtEndGivesEmptyLines) {
  TextFile t;
  ASSERT_EQ(t.openRead(dir.write("f", "one")), kIoOk);
  std::string line;
  EXPECT_EQ(t.readLine(line), kIoOk);
  EXPECT_EQ(line, "one");
  EXPECT_TRUE(t.eof());
  // Reading on at the end is no error, but it must empty the output, or a caller would take the
  // last line for a new one.
  line = "stale";
  EXPECT_EQ(t.readLine(line), kIoOk);
  EXPECT_EQ(line, "");
  EXPECT_TRUE(t.eof());
}

TEST_F(FilesTest, TextWritesAreCrLfAndFlushed) {
  const std::string f = dir / "w.txt";
  TextFile t;
  ASSERT_EQ(t.create(f), kIoOk);
  EXPECT_EQ(t.mode(), TextFile::Mode::Write);
  EXPECT_EQ(t.write("abc"), kIoOk);
  EXPECT_EQ(t.writeLine(""), kIoOk);
  // Bytes above 127 go out unchanged: the text file does no character conversion.
  EXPECT_EQ(t.writeLine("\x8Elu\x9D"), kIoOk);
  EXPECT_EQ(slurp(f), "abc\r\n\x8Elu\x9D\r\n");  // still open: the writes are on disk already
  EXPECT_EQ(t.close(), kIoOk);

  // Writing goes on behind the existing content, where create would empty the file.
  ASSERT_EQ(t.append(f), kIoOk);
  EXPECT_EQ(t.writeLine("more"), kIoOk);
  EXPECT_EQ(t.close(), kIoOk);
  EXPECT_EQ(slurp(f), "abc\r\n\x8Elu\x9D\r\nmore\r\n");

  ASSERT_EQ(t.create(f), kIoOk);  // truncates
  EXPECT_EQ(t.close(), kIoOk);
  EXPECT_EQ(slurp(f), "");
}

TEST_F(FilesTest, TextModeErrors) {
  TextFile t;
  std::string line = "x";
  EXPECT_EQ(t.readLine(line), kIoNotOpen);
  EXPECT_EQ(line, "");
  EXPECT_EQ(t.write("x"), kIoNotOpen);
  EXPECT_EQ(t.close(), kIoNotOpen);
  // A closed file counts as being at its end, so a loop that reads until eof stops. The same holds
  // below for a file open for writing.
  EXPECT_TRUE(t.eof());

  const std::string f = dir.write("f", "data\r\n");
  ASSERT_EQ(t.openRead(f), kIoOk);
  // The wrong direction has codes of its own, distinct from that of a file not open at all.
  EXPECT_EQ(t.write("x"), kIoNotForOutput);
  EXPECT_EQ(t.writeLine("x"), kIoNotForOutput);
  ASSERT_EQ(t.create(f), kIoOk);  // reopening closes the old file first
  EXPECT_EQ(t.readLine(line), kIoNotForInput);
  EXPECT_TRUE(t.eof());
  EXPECT_EQ(t.close(), kIoOk);
  EXPECT_FALSE(t.isOpen());
  EXPECT_EQ(t.mode(), TextFile::Mode::Closed);
}

TEST_F(FilesTest, TextOpenFailures) {
  TextFile t;
  EXPECT_EQ(t.openRead(dir / "none"), kIoFileNotFound);
  EXPECT_EQ(t.append(dir / "none"), kIoFileNotFound);
  // append needs an existing file and does not make a missing one.
  EXPECT_FALSE(fileExists(dir / "none"));
  EXPECT_EQ(t.create(dir / "no/such"), kIoFileNotFound);
  EXPECT_EQ(t.openRead(dir.mkdir("d")), kIoAccessDenied);
  EXPECT_EQ(t.create(dir / "d"), kIoAccessDenied);
  // After a failed open the object is closed, not half open, and can be used again.
  EXPECT_FALSE(t.isOpen());
  EXPECT_EQ(t.mode(), TextFile::Mode::Closed);
}

// ---- byte files ----

TEST_F(FilesTest, BytesReadWriteSeek) {
  ByteFile b;
  const std::string f = dir / "b.bin";
  ASSERT_EQ(b.create(f), kIoOk);
  EXPECT_EQ(b.write(std::string("ab\0cd", 5)), kIoOk);
  EXPECT_EQ(b.position(), 5);
  EXPECT_EQ(b.size(), 5);
  // From offset 1 the next three bytes are 'b', NUL and 'c', leaving the position at 4. The read
  // of 10 after it therefore gets only 'd'.
  ASSERT_EQ(b.seek(1), kIoOk);
  std::string out;
  EXPECT_EQ(b.read(3, out), kIoOk);
  EXPECT_EQ(out, std::string("b\0c", 3));
  EXPECT_EQ(b.read(10, out), kIoOk);  // short at the end
  EXPECT_EQ(out, "d");
  EXPECT_EQ(b.position(), 5);
  // A read at the end succeeds with nothing, so callers must look at the length and not only at
  // the result.
  EXPECT_EQ(b.read(1, out), kIoOk);
  EXPECT_EQ(out, "");

  // The size is 5, so bytes 5 to 7 become zeros, 'Z' lands at 8 and the size grows to 9.
  ASSERT_EQ(b.seek(8), kIoOk);  // past the end: writing fills the gap with zeros
  EXPECT_EQ(b.write("Z"), kIoOk);
  EXPECT_EQ(b.size(), 9);
  // A refused seek leaves the position where it was.
  EXPECT_EQ(b.seek(-1), kIoNegativeSeek);
  EXPECT_EQ(b.position(), 9);
  // truncate cuts at the current position, so the seek decides what is kept: the two bytes "ab".
  ASSERT_EQ(b.seek(2), kIoOk);
  EXPECT_EQ(b.truncate(), kIoOk);
  EXPECT_EQ(b.size(), 2);
  EXPECT_EQ(b.close(), kIoOk);
  EXPECT_EQ(slurp(f), "ab");

  // Opening for reading and writing keeps the content and starts at 0, so one byte replaces 'a'
  // and leaves 'b'.
  ASSERT_EQ(b.openReadWrite(f), kIoOk);
  EXPECT_EQ(b.position(), 0);
  EXPECT_EQ(b.write("X"), kIoOk);
  EXPECT_EQ(b.close(), kIoOk);
  EXPECT_EQ(slurp(f), "Xb");
}

TEST_F(FilesTest, BytesErrors) {
  ByteFile b;
  std::string out = "x";
  EXPECT_EQ(b.read(1, out), kIoNotOpen);
  EXPECT_EQ(out, "");
  EXPECT_EQ(b.write("x"), kIoNotOpen);
  EXPECT_EQ(b.seek(0), kIoNotOpen);
  EXPECT_EQ(b.truncate(), kIoNotOpen);
  // With no file open there is no size, and -1 keeps that apart from an empty file's 0.
  EXPECT_EQ(b.size(), -1);
  EXPECT_EQ(b.close(), kIoNotOpen);
  EXPECT_EQ(b.openReadWrite(dir / "none"), kIoFileNotFound);
  EXPECT_EQ(b.openRead(dir.mkdir("d")), kIoAccessDenied);
  EXPECT_FALSE(b.isOpen());

  const std::string f = dir.write("f", "data");
  ASSERT_EQ(b.openRead(f), kIoOk);
  // Writing to a byte file opened for reading gives access denied, unlike the text file, which has
  // a code for the wrong direction.
  EXPECT_EQ(b.write("x"), kIoAccessDenied);
  EXPECT_EQ(b.truncate(), kIoAccessDenied);
  // All four bytes still arrive, so the refused write and truncate did not move the position.
  EXPECT_EQ(b.read(4, out), kIoOk);
  EXPECT_EQ(out, "data");
  EXPECT_EQ(slurp(f), "data");
}

TEST_F(FilesTest, WholeFile) {
  std::string out = "stale";
  // A failed read empties the output, so that content from an earlier call cannot be taken for
  // this file's.
  EXPECT_FALSE(readWholeFile(dir / "none", out));
  EXPECT_EQ(out, "");
  EXPECT_FALSE(readWholeFile(dir.mkdir("d"), out));
  const std::string content("\0\xff\r\n", 4);
  ASSERT_TRUE(readWholeFile(dir.write("f", content), out));
  EXPECT_EQ(out, content);
}

// The bound holds whatever the file's size says: /proc/self/status tells a size of 0 but has far more
// to read, as a file has that grows after its size was looked at.
TEST_F(FilesTest, BoundedFile) {
  const std::string ten = dir.write("ten", "0123456789");
  // A plain open for reading blocks on a FIFO that has no writer. The reader must refuse it
  // without waiting, or this test would hang.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  const struct {
    const char* name;
    std::string path;
    size_t bound;
    WholeFile result;
  } cases[] = {
      {"at the bound", ten, 10, WholeFile::Read},
      {"one byte over", ten, 9, WholeFile::TooLarge},
      {"empty file, bound 0", dir.write("empty", ""), 0, WholeFile::Read},
      {"growing past the bound", "/proc/self/status", 16, WholeFile::TooLarge},
      {"growing within the bound", "/proc/self/status", 1 << 20, WholeFile::Read},
      {"missing", dir / "none", 10, WholeFile::Unreadable},
      {"a FIFO", dir / "fifo", 10, WholeFile::Unreadable},
  };
  for (const auto& c : cases) {
    std::string out = "stale";
    EXPECT_EQ(readBoundedFile(c.path, out, c.bound), c.result) << c.name;
    // A file over the bound gives nothing at all, not its first bytes.
    if (c.result != WholeFile::Read) {
      EXPECT_EQ(out, "") << c.name;
    }
  }
  std::string out;
  ASSERT_EQ(readBoundedFile(ten, out, 10), WholeFile::Read);
  EXPECT_EQ(out, "0123456789");
}

TEST_F(FilesTest, BoundedCopy) {
  const std::string ten = dir.write("ten", "0123456789");
  EXPECT_EQ(copyFile(ten, dir / "over", 9), kIoAccessDenied);
  EXPECT_FALSE(fileExists(dir / "over"));  // refused before the target is made
  EXPECT_EQ(copyFile(ten, dir / "at", 10), kIoOk);
  EXPECT_EQ(slurp(dir / "at"), "0123456789");
  // The reported size is 0, so the check made before the target cannot catch this file. The copy
  // notices only while reading, when the target may already exist.
  EXPECT_NE(copyFile("/proc/self/status", dir / "grown", 16), kIoOk);
  // At most one byte beyond the bound of 16 is written, the one that shows there is more.
  EXPECT_LE(slurp(dir / "grown").size(), 17u);
}

// ---- line scanner ----

struct ScanCase {
  // Also becomes the last part of the test's name, where gtest allows only letters, digits and
  // underscores.
  const char* name;
  std::string content;
  size_t maxChars;
  std::vector<std::string> lines;
};

class FilesLineScanner : public FilesTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(FilesLineScanner, Lines) {
  const ScanCase& c = GetParam();
  LineScanner f;
  ASSERT_TRUE(f.open(dir.write("t", c.content)));
  std::vector<std::string> lines;
  // readLine itself tells the end by returning false, unlike TextFile, where eof is asked first.
  for (std::string line; f.readLine(line, c.maxChars);) lines.push_back(line);
  EXPECT_EQ(lines, c.lines);
}

// Blocks are 256 KiB: the long lines reach over block ends, with their line end in a later block.
const std::string kLong(600000, 'x');
// A long line of 600000 characters fills two blocks of 262144 and part of a third. In the last
// case 262143 characters precede the line feed, which is thus the final byte of the first block.
INSTANTIATE_TEST_SUITE_P(
    Files, FilesLineScanner,
    ::testing::Values(
        ScanCase{"Empty", "", 5, {}},
        ScanCase{"LineEnds", "a\r\nb\nc", 5, {"a", "b", "c"}},
        ScanCase{"EmptyLines", "\n\r\n\n", 5, {"", "", ""}},
        ScanCase{"CarriageReturnAsText", "a\rb\r\r\n\r", 5, {"a\rb\r", "\r"}},
        ScanCase{"CutAndTheRestPassedOver", "abcdefgh\nnow\n", 3, {"abc", "now"}},
        ScanCase{"ExactlyTheLimit", "abc\r\nabcd\n", 3, {"abc", "abc"}},
        ScanCase{"CarriageReturnJustPastTheCut", "abc\r\nz", 3, {"abc", "z"}},
        ScanCase{"CarriageReturnAtTheCut", "ab\r\nz", 3, {"ab", "z"}},
        ScanCase{"OneCharacterTellsEmptyLines", "\r\n\rx\n\r\n", 1, {"", "\r", ""}},
        ScanCase{"LongLineOverBlocks", kLong + "\r\nnext", 255, {std::string(255, 'x'), "next"}},
        ScanCase{"LongLastLine", "first\n" + kLong, 255, {"first", std::string(255, 'x')}},
        ScanCase{"LineEndAtABlockEnd", std::string((256 << 10) - 1, 'y') + "\nz", 4, {"yyyy", "z"}}),
    [](const auto& info) { return std::string(info.param.name); });

// textFollows after the lines read first (cut to maxChars) says what reading on line by line would.
TEST_F(FilesTest, LineScannerTellsWhetherTextFollows) {
  // follows is true when a later line is not empty. What remains of a line already read and cut
  // does not count, so "abcdefgh" cut to 3 characters leaves no text.
  const struct {
    const char* name;
    std::string content;
    int linesFirst;
    size_t maxChars;
    bool follows;
  } cases[] = {
      {"nothing", "", 0, 5, false},
      {"empty lines", "\n\r\n\n", 0, 5, false},
      {"many empty lines over blocks", std::string(600001, '\n'), 0, 5, false},
      {"many CR LF lines, then text", std::string(300000, '\r') + "x", 0, 5, true},
      {"CR LF runs out of step", "\n" + [] {
         // The single line feed in front puts the CRs at odd offsets. Offset 262143 ends the first
         // block, so a CR falls there and its line feed starts the next block; the pair must still
         // count as one line end.
         std::string t;
         for (int i = 0; i < 200000; ++i) t += "\r\n";
         return t;
       }(), 0, 5, false},
      {"a text after the empty lines", std::string(600000, '\n') + "z\n", 0, 5, true},
      {"a CR alone is text", "\n\r\r\n", 0, 5, true},
      {"a CR at the very end is text", "\n\n\r", 0, 5, true},
      {"the lines read do not count", "abc\ndef\n\n", 2, 5, false},
      {"nor the rest of a cut line", "abcdefgh\n\n", 1, 3, false},
      {"a cut line without an end", "abcdefgh", 1, 3, false},
      {"a line after a cut one", "abcdefgh\n\nx", 1, 3, true},
  };
  for (const auto& c : cases) {
    LineScanner f;
    ASSERT_TRUE(f.open(dir.write("t", c.content))) << c.name;
    std::string line;
    for (int i = 0; i < c.linesFirst; ++i) ASSERT_TRUE(f.readLine(line, c.maxChars)) << c.name;
    EXPECT_EQ(f.textFollows(), c.follows) << c.name;
  }
}

// The bytes from the bound on are not there: a line cut by it is the last.
TEST_F(FilesTest, LineScannerStopsAtItsBound) {
  LineScanner f;
  // Five bytes are "ab", a line feed and "cd". The second line thus ends at the bound without its
  // line feed and is still delivered.
  ASSERT_TRUE(f.open(dir.write("t", "ab\ncd\nef\n"), 5));
  std::vector<std::string> lines;
  for (std::string line; f.readLine(line, 9);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"ab", "cd"}));
  // One byte more takes in the line feed after "cd" but not "ef", so no text follows although the
  // file goes on.
  ASSERT_TRUE(f.open(dir / "t", 6));
  std::string line;
  ASSERT_TRUE(f.readLine(line, 9));
  ASSERT_TRUE(f.readLine(line, 9));
  EXPECT_FALSE(f.textFollows());
  // The bound falls inside the first line. Skipping the rest of that line must stop there and not
  // go on to find "next".
  ASSERT_TRUE(f.open(dir.write("t2", std::string(1000, 'x') + "\nnext\n"), 500));
  ASSERT_TRUE(f.readLine(line, 9));
  EXPECT_FALSE(f.readLine(line, 9));
}

// A hole reads as NUL bytes; the line end after a hole is still found, and a hole up to the end ends the
// file.
TEST_F(FilesTest, LineScannerOverHoles) {
  const std::string path = dir / "sparse";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const off_t far = off_t{64} << 20;
  // The file is "ab", a hole up to 64 MiB, a line holding "last", and a second hole up to 128 MiB.
  // Cut to 4 characters, the first line is "ab" with two NULs, and the final hole reads as one
  // more line of NULs.
  const bool made = ::write(fd, "ab", 2) == 2 && ::pwrite(fd, "\nlast\n", 6, far) == 6 && ::ftruncate(fd, 2 * far) == 0;
  ::close(fd);
  if (!made) GTEST_SKIP() << "no sparse files here";
  LineScanner f;
  ASSERT_TRUE(f.open(path));
  std::vector<std::string> lines;
  for (std::string line; f.readLine(line, 4);) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{std::string("ab\0\0", 4), "last", std::string(4, '\0')}));
}

TEST_F(FilesTest, LineScannerTakesOnlyRegularFiles) {
  LineScanner f;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(f.open(dir / "fifo"));
  // /dev/zero never ends, so a scan of it for a line feed would not return.
  EXPECT_FALSE(f.open("/dev/zero"));
  EXPECT_FALSE(f.open(dir.mkdir("d")));
  EXPECT_FALSE(f.open(dir / "none"));
  // After the failed opens nothing is open: reading reports the end and empties the line.
  std::string line = "stale";
  EXPECT_FALSE(f.readLine(line, 5));
  EXPECT_EQ(line, "");
}

// ---- wildcards and directory search ----

TEST(FilesWildcard, Matching) {
  // Case is ignored beyond ASCII too, and "?" stands for one character, not one byte: "Ž" takes
  // two bytes in UTF-8. "*.*" also takes names without a dot, and "*." takes only those. The
  // pattern with many stars would cost a simple backtracking matcher a great many retries.
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*", "anything.txt", true},     {"*.*", "a.b", true},          {"*.*", "readme", true},
      {"*.vkp", "VK.VKP", true},       {"*.vkp", "vk.vkpx", false},   {"?.txt", "a.txt", true},
      {"?.txt", "ab.txt", false},      {"a*b*c", "aXXbYYc", true},    {"a*b*c", "aXXbYY", false},
      {"plan.*", "plan", true},        {"plan.*", "plans", false},    {"*.", "readme", true},
      {"*.", "a.b", false},            {"", "", true},                {"", "a", false},
      {"žluť*", "ŽLUŤ.txt", true},     {"?luť", "Žluť", true},        {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {"**.txt", "x.txt", true},       {"*x", "x", true},
  };
  for (const auto& c : cases) EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

class FilesSearch : public FilesTest {
 protected:
  // Makes one name for each kind the mask can tell apart. The system file is made only where its
  // attribute can be stored.
  void SetUp() override {
    FilesTest::SetUp();
    dir.write("b.txt", "12345");
    dir.write("A.TXT", "");
    dir.write("c.dat", "");
    dir.write(".hidden.txt", "");
    dir.mkdir("sub.txt");
    hasXattr = xattrsWork();
    if (hasXattr) setFileAttributes(dir.write("sys.txt", ""), kAttrSystem);
  }
  // Returns the names in the order the search gives them. The tests compare that order, so the
  // search has to sort, as the system lists a directory in no set order.
  std::vector<std::string> find(const std::string& pattern, uint32_t mask) {
    std::vector<std::string> names;
    DirEntry e;
    for (bool ok = search.first(dir / pattern, mask, e); ok; ok = search.next(e)) names.push_back(e.name);
    return names;
  }
  bool hasXattr = false;
  DirSearch search;
};

TEST_F(FilesSearch, MaskSelectsDirectoriesHiddenAndSystem) {
  using N = std::vector<std::string>;
  // Mask 0 gives plain files only. A bit in the mask adds its kind to these and does not narrow
  // the result to that kind.
  EXPECT_EQ(find("*.TXT", 0), (N{"A.TXT", "b.txt"}));
  EXPECT_EQ(find("*.txt", kAttrDirectory), (N{"A.TXT", "b.txt", "sub.txt"}));
  EXPECT_EQ(find("*.txt", kAttrHidden), (N{".hidden.txt", "A.TXT", "b.txt"}));
  if (hasXattr) {
    EXPECT_EQ(find("*.txt", kAttrSystem), (N{"A.TXT", "b.txt", "sys.txt"}));
    // "probe" is the file xattrsWork left behind in SetUp.
    EXPECT_EQ(find("*", kAttrDirectory | kAttrHidden | kAttrSystem),
              (N{".hidden.txt", "A.TXT", "b.txt", "c.dat", "probe", "sub.txt", "sys.txt"}));
  }
}

TEST_F(FilesSearch, EntryDetails) {
  DirEntry e;
  ASSERT_TRUE(search.first(dir / "B.*", kAttrDirectory, e));
  EXPECT_TRUE(search.isOpen());
  EXPECT_EQ(e.name, "b.txt");
  EXPECT_EQ(e.size, 5);
  EXPECT_EQ(e.attrs, 0u);
  // Day count of the local time: close to now.
  const time_t now = time(nullptr);
  struct tm parts;
  localtime_r(&now, &parts);
  // 25569 is the day count at the Unix epoch, to which the local seconds since then are added as
  // days: 43200 seconds give 25569.5.
  const double today = 25569.0 + static_cast<double>(now + parts.tm_gmtoff) / 86400.0;
  // The tolerance is one minute, expressed as a fraction of a day.
  EXPECT_NEAR(e.modified, today, 60.0 / 86400.0);
  EXPECT_FALSE(search.next(e));
  // Asking again after the end is allowed and gives the same answer.
  EXPECT_FALSE(search.next(e));
  EXPECT_TRUE(search.isOpen());  // stays open until closed
  search.close();
  EXPECT_FALSE(search.isOpen());

  ASSERT_TRUE(search.first(dir / "sub.*", kAttrDirectory, e));
  EXPECT_EQ(e.attrs, kAttrDirectory);
}

TEST_F(FilesSearch, NothingFound) {
  DirEntry e;
  EXPECT_FALSE(search.first(dir / "*.none", 0xFF, e));
  // A search that finds nothing at the start is not left open, whereas one that runs out later
  // stays open until closed.
  EXPECT_FALSE(search.isOpen());
  EXPECT_FALSE(search.first(dir / "missing/*", 0xFF, e));
  // With nothing after the slash the pattern is empty, and an empty pattern matches no entry.
  EXPECT_FALSE(search.first(dir.path() + "/", 0xFF, e));
  EXPECT_FALSE(search.next(e));
  // "." and ".." are never reported.
  EXPECT_EQ(find(".*", 0xFF), (std::vector<std::string>{".hidden.txt"}));
}

}  // namespace
}  // namespace vk
