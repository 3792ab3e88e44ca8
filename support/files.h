// File services: I/O result codes, attributes, text and byte files, directory search, temporary files.
// Every operation returns a result code instead of failing; callers keep it as the last I/O result
// (system variable 77). Paths here are host paths (UTF-8), already mapped by hostPath.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vk {

// The codes follow the classic run-time library numbering that existing scripts test for.
enum IoResult : int32_t {
  kIoOk = 0,
  kIoFileNotFound = 2,
  kIoPathNotFound = 3,
  kIoTooManyFiles = 4,
  kIoAccessDenied = 5,
  kIoInvalidHandle = 6,
  kIoDiskRead = 100,  // read past the end
  kIoDiskWrite = 101,
  kIoNotOpen = 103,
  kIoNotForInput = 104,
  kIoNotForOutput = 105,
  kIoNegativeSeek = 131,
};
int32_t ioResultFromErrno(int err);

// Attributes. Read-only maps to the owner's write permission; hidden, system and archive are kept in the
// extended attribute "user.vektrina.attr" (one decimal number), shared by every reader and writer.
enum FileAttr : uint32_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
  kAttrNormal = 0x80,  // accepted by setFileAttributes as "none"
};
int32_t getFileAttributes(const std::string& path, uint32_t& attrs);
int32_t setFileAttributes(const std::string& path, uint32_t attrs);
// Sets the attributes to none, so that a read-only or hidden file can be opened for writing.
int32_t clearFileAttributes(const std::string& path);

bool fileExists(const std::string& path);
bool directoryExists(const std::string& path);
int32_t deleteFile(const std::string& path);
int32_t renameFile(const std::string& from, const std::string& to);
// Overwrites. A source larger than maxBytes is refused (access denied) before anything is written; one
// that grows past it while it is copied fails after no more than maxBytes + 1 bytes.
int32_t copyFile(const std::string& from, const std::string& to, uint64_t maxBytes = UINT64_MAX);
// A second name for a file (a hard link), or a copy written to the disk where the file system has no
// hard links. Never replaces an existing `to`.
int32_t linkOrCopyFile(const std::string& from, const std::string& to);
// Writes the entries of the folder holding path (names made, renamed or removed there) to the disk, so
// that a rename survives a power loss. A file system that cannot sync a folder counts as done.
int32_t syncFolderOf(const std::string& path);
// Removes what a writer that has gone left at path: a file or a link, but not a folder, and not a file
// that a living writer still holds (ByteFile::createHeld). kIoOk when nothing is left at path.
int32_t removeLeftoverFile(const std::string& path);
int32_t makeDirectory(const std::string& path);
int32_t removeDirectory(const std::string& path);
// Sets the last-write time to now.
int32_t touchFile(const std::string& path);

// A unique new file in the temporary directory with the prefix "~vk"; extension: empty gives ".tmp",
// "." gives none, anything else is used as written. Returns the host path, empty on failure.
std::string makeTempFile(std::string_view extension);
// $TMPDIR when it names a directory, else /tmp; always ends with '/'.
std::string tempDirectory();

// A Windows-1250 text file: lines end in CR LF when written, CR LF or LF when read.
class TextFile {
 public:
  enum class Mode { Closed, Read, Write };
  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;
  ~TextFile() { close(); }

  int32_t openRead(const std::string& path);
  int32_t create(const std::string& path);  // create or truncate
  int32_t append(const std::string& path);  // fails when the file does not exist
  int32_t close();
  bool isOpen() const { return f_ != nullptr; }
  Mode mode() const { return mode_; }

  // Reads one line; at most maxChars characters are kept, the rest of a longer line is skipped.
  // At the end of the file the line is empty and the result kIoOk (as the classic reader does).
  int32_t readLine(std::string& line, size_t maxChars = 255);
  bool eof();
  int32_t write(std::string_view text);  // flushed at once
  int32_t writeLine(std::string_view text);

 private:
  FILE* f_ = nullptr;
  Mode mode_ = Mode::Closed;
};

// A file of bytes opened for reading and writing, with a current position.
class ByteFile {
 public:
  ByteFile() = default;
  ByteFile(const ByteFile&) = delete;
  ByteFile& operator=(const ByteFile&) = delete;
  ~ByteFile() { close(); }

  int32_t openReadWrite(const std::string& path);  // existing file
  int32_t openRead(const std::string& path);
  int32_t create(const std::string& path);
  // A new file, which must not exist yet; held against removeLeftoverFile in other processes until it
  // is closed.
  int32_t createHeld(const std::string& path);
  int32_t close();
  bool isOpen() const { return fd_ >= 0; }
  int32_t sync();  // the file's data and size to the disk

  int32_t read(size_t n, std::string& out);  // short at the end of the file
  int32_t write(std::string_view bytes);
  int32_t seek(int64_t pos);
  int64_t position() const { return pos_; }
  int64_t size() const;
  int32_t truncate();  // at the current position

 private:
  int fd_ = -1;
  int64_t pos_ = 0;
};

// A regular file read once from start to end, piece by piece (a device, a FIFO or a folder is refused,
// so that nothing can stall or never end).
class SequentialReader {
 public:
  SequentialReader() = default;
  SequentialReader(const SequentialReader&) = delete;
  SequentialReader& operator=(const SequentialReader&) = delete;
  ~SequentialReader() { close(); }
  bool open(const std::string& path);
  // Up to n bytes into out: the count read, 0 at the end of the file, -1 on a read error.
  long read(char* out, size_t n);
  void close();
  bool isOpen() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// A text file read line by line in large blocks. A line ends at LF; a CR right before the LF belongs to the
// line end, a CR elsewhere is text; a last line without a line end still counts. Only the part of a line
// that is asked for is kept; the rest is passed over when the next line is asked for, by searching the
// blocks for the line end and stepping over the holes of a sparse file (a hole reads as NUL bytes, so
// no line end lies in it). A device, a FIFO or a folder is refused, so that nothing can stall.
class LineScanner {
 public:
  LineScanner() = default;
  LineScanner(const LineScanner&) = delete;
  LineScanner& operator=(const LineScanner&) = delete;
  ~LineScanner() { close(); }
  // Bytes from maxBytes on are not read: the file ends there.
  bool open(const std::string& path, uint64_t maxBytes = UINT64_MAX);
  // The next line, at most maxChars (1 or more) characters of it; false when no line is left. A read
  // error ends the file.
  bool readLine(std::string& line, size_t maxChars);
  // Whether a line that is not empty follows (the rest of a line cut by readLine does not count), as
  // reading line after line would tell, but at the speed of a search, however many empty lines there are.
  bool textFollows();
  void close();
  bool isOpen() const { return fd_ >= 0; }

 private:
  bool fill();
  bool skipToLineEnd();
  void findData();

  int fd_ = -1;
  std::unique_ptr<char[]> buf_;
  size_t at_ = 0, end_ = 0;
  int64_t next_ = 0;     // file offset of the byte after the buffer's end
  int64_t dataEnd_ = 0;  // where the stretch of data that next_ lies in ends, as far as known
  int64_t limit_ = INT64_MAX;
  bool restOfLinePending_ = false;
  bool ended_ = false;
};

// How reading a whole file of bounded size ended.
enum class WholeFile { Read, TooLarge, Unreadable };
// Reads a whole regular file of at most maxBytes, and never more than maxBytes + 1 bytes of it: a file
// that grows while it is read is refused too. TooLarge is also told for a file that cannot be opened
// when its size is known to be over the bound; Unreadable covers the rest (missing, unreadable, no
// regular file: a device, a FIFO, a folder). out is empty unless the file was read.
WholeFile readBoundedFile(const std::string& path, std::string& out, size_t maxBytes);
// readBoundedFile(...) == WholeFile::Read.
bool readWholeFile(const std::string& path, std::string& out, size_t maxBytes = size_t{64} << 20);

// A search over a wildcard pattern (* and ?, letter case ignored) in one directory.
struct DirEntry {
  std::string name;  // UTF-8 host name, without the directory
  uint32_t attrs = 0;
  int64_t size = 0;
  double modified = 0;  // local date-time (day count from 30 December 1899)
};
class DirSearch {
 public:
  // attrMask: directories, hidden and system files are found only when their bit is in the mask.
  bool first(const std::string& pattern, uint32_t attrMask, DirEntry& out);
  bool next(DirEntry& out);
  void close();
  bool isOpen() const { return open_; }

 private:
  std::vector<DirEntry> entries_;
  size_t at_ = 0;
  bool open_ = false;
};

bool wildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace vk
