// Text files and byte files: the classic run-time library's file types over POSIX files.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "support/files.h"

namespace vk {

namespace {

int32_t lastResult() { return ioResultFromErrno(errno); }

// An error where errno may not be set (a short fwrite) still has to be an error.
int32_t writeFailure() { return errno != 0 ? lastResult() : kIoDiskWrite; }

// Directories can be opened on POSIX but not read or written as files.
bool isDirectory(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

int32_t openStream(const std::string& path, int flags, const char* mode, FILE*& f) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) return lastResult();
  if (isDirectory(fd)) {
    ::close(fd);
    return kIoAccessDenied;
  }
  f = ::fdopen(fd, mode);
  if (!f) {
    const int32_t r = lastResult();
    ::close(fd);
    return r;
  }
  return kIoOk;
}

}  // namespace

// ---- TextFile ----

int32_t TextFile::openRead(const std::string& path) {
  close();
  const int32_t r = openStream(path, O_RDONLY, "r", f_);
  if (r == kIoOk) mode_ = Mode::Read;
  return r;
}

int32_t TextFile::create(const std::string& path) {
  close();
  const int32_t r = openStream(path, O_WRONLY | O_CREAT | O_TRUNC, "w", f_);
  if (r == kIoOk) mode_ = Mode::Write;
  return r;
}

int32_t TextFile::append(const std::string& path) {
  close();
  const int32_t r = openStream(path, O_WRONLY | O_APPEND, "a", f_);
  if (r == kIoOk) mode_ = Mode::Write;
  return r;
}

int32_t TextFile::close() {
  if (!f_) return kIoNotOpen;
  errno = 0;
  const int rc = std::fclose(f_);
  f_ = nullptr;
  mode_ = Mode::Closed;
  return rc == 0 ? kIoOk : writeFailure();
}

// A line ends at LF; a CR right before it belongs to the line end. A CR elsewhere is text.
int32_t TextFile::readLine(std::string& line, size_t maxChars) {
  line.clear();
  if (!f_) return kIoNotOpen;
  if (mode_ != Mode::Read) return kIoNotForInput;
  bool pendingCr = false;
  int c;
  while ((c = std::getc(f_)) != EOF && c != '\n') {
    if (pendingCr && line.size() < maxChars) line += '\r';
    pendingCr = c == '\r';
    if (!pendingCr && line.size() < maxChars) line += static_cast<char>(c);
  }
  if (c == EOF && pendingCr && line.size() < maxChars) line += '\r';
  return std::ferror(f_) ? kIoDiskRead : kIoOk;
}

bool TextFile::eof() {
  if (!f_ || mode_ != Mode::Read) return true;
  const int c = std::getc(f_);
  if (c == EOF) return true;
  std::ungetc(c, f_);
  return false;
}

int32_t TextFile::write(std::string_view text) {
  if (!f_) return kIoNotOpen;
  if (mode_ != Mode::Write) return kIoNotForOutput;
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), f_) != text.size() || std::fflush(f_) != 0) {
    const int32_t r = writeFailure();
    std::clearerr(f_);
    return r;
  }
  return kIoOk;
}

int32_t TextFile::writeLine(std::string_view text) {
  std::string s(text);
  s += "\r\n";
  return write(s);
}

// ---- ByteFile ----

namespace {

int32_t openFd(const std::string& path, int flags, int& fd) {
  const int f = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (f < 0) return lastResult();
  if (isDirectory(f)) {
    ::close(f);
    return kIoAccessDenied;
  }
  fd = f;
  return kIoOk;
}

}  // namespace

int32_t ByteFile::openReadWrite(const std::string& path) {
  close();
  pos_ = 0;
  return openFd(path, O_RDWR, fd_);
}

int32_t ByteFile::openRead(const std::string& path) {
  close();
  pos_ = 0;
  return openFd(path, O_RDONLY, fd_);
}

int32_t ByteFile::create(const std::string& path) {
  close();
  pos_ = 0;
  return openFd(path, O_RDWR | O_CREAT | O_TRUNC, fd_);
}

int32_t ByteFile::createHeld(const std::string& path) {
  close();
  pos_ = 0;
  const int32_t r = openFd(path, O_RDWR | O_CREAT | O_EXCL, fd_);
  // A file system without locks leaves the file unguarded; the writer goes on all the same.
  if (r == kIoOk) ::flock(fd_, LOCK_EX | LOCK_NB);
  return r;
}

int32_t ByteFile::sync() {
  if (fd_ < 0) return kIoNotOpen;
  // EINVAL: a file system that has nothing to sync.
  return ::fsync(fd_) == 0 || errno == EINVAL ? kIoOk : lastResult();
}

int32_t ByteFile::close() {
  if (fd_ < 0) return kIoNotOpen;
  const int rc = ::close(fd_);
  fd_ = -1;
  pos_ = 0;
  return rc == 0 ? kIoOk : lastResult();
}

int32_t ByteFile::read(size_t n, std::string& out) {
  out.clear();
  if (fd_ < 0) return kIoNotOpen;
  out.resize(n);
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd_, out.data() + got, n - got, pos_ + static_cast<int64_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      const int32_t res = r < 0 ? lastResult() : kIoOk;
      out.resize(got);
      pos_ += static_cast<int64_t>(got);
      return res;
    }
    got += static_cast<size_t>(r);
  }
  pos_ += static_cast<int64_t>(got);
  return kIoOk;
}

int32_t ByteFile::write(std::string_view bytes) {
  if (fd_ < 0) return kIoNotOpen;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, pos_ + static_cast<int64_t>(done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      pos_ += static_cast<int64_t>(done);
      // The handle is known to be valid, so EBADF means it was opened for reading only.
      if (w < 0 && errno == EBADF) return kIoAccessDenied;
      return w < 0 ? lastResult() : kIoDiskWrite;
    }
    done += static_cast<size_t>(w);
  }
  pos_ += static_cast<int64_t>(done);
  return kIoOk;
}

// Positions past the end are allowed: a later write extends the file.
int32_t ByteFile::seek(int64_t pos) {
  if (fd_ < 0) return kIoNotOpen;
  if (pos < 0) return kIoNegativeSeek;
  pos_ = pos;
  return kIoOk;
}

int64_t ByteFile::size() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

int32_t ByteFile::truncate() {
  if (fd_ < 0) return kIoNotOpen;
  if (::ftruncate(fd_, pos_) != 0) return errno == EBADF || errno == EINVAL ? kIoAccessDenied : lastResult();
  return kIoOk;
}

bool SequentialReader::open(const std::string& path) {
  close();
  // Not blocking on open, so that a FIFO named by mistake cannot stall the program.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  fd_ = fd;
  return true;
}

long SequentialReader::read(char* out, size_t n) {
  if (fd_ < 0) return -1;
  for (;;) {
    const ssize_t r = ::read(fd_, out, n);
    if (r < 0 && errno == EINTR) continue;
    return r < 0 ? -1 : static_cast<long>(r);
  }
}

void SequentialReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

WholeFile readBoundedFile(const std::string& path, std::string& out, size_t maxBytes) {
  out.clear();
  // Not blocking on open, so that a FIFO named by mistake cannot stall the program.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st;
  if (fd < 0) {
    const bool over = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                      static_cast<uint64_t>(st.st_size) > maxBytes;
    return over ? WholeFile::TooLarge : WholeFile::Unreadable;
  }
  WholeFile result = WholeFile::Read;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) result = WholeFile::Unreadable;
  else if (static_cast<uint64_t>(st.st_size) > maxBytes) result = WholeFile::TooLarge;
  if (result == WholeFile::Read) out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  while (result == WholeFile::Read) {
    // One byte more than the bound allows tells a file that grew since fstat.
    const size_t left = maxBytes - out.size();
    const ssize_t r = ::read(fd, buf, left < sizeof buf ? left + 1 : sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) break;
    if (r < 0) result = WholeFile::Unreadable;
    else if (static_cast<size_t>(r) > left) result = WholeFile::TooLarge;
    else out.append(buf, static_cast<size_t>(r));
  }
  ::close(fd);
  if (result != WholeFile::Read) std::string().swap(out);
  return result;
}

bool readWholeFile(const std::string& path, std::string& out, size_t maxBytes) {
  return readBoundedFile(path, out, maxBytes) == WholeFile::Read;
}

// ---- LineScanner ----

namespace {
// Large enough that passing over a long line costs few system calls, small enough to stay in the cache.
constexpr size_t kLineBlock = size_t{256} << 10;
}  // namespace

bool LineScanner::open(const std::string& path, uint64_t maxBytes) {
  close();
  limit_ = maxBytes < uint64_t{INT64_MAX} ? static_cast<int64_t>(maxBytes) : INT64_MAX;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  fd_ = fd;
  if (!buf_) buf_ = std::make_unique_for_overwrite<char[]>(kLineBlock);
  return true;
}

void LineScanner::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  at_ = end_ = 0;
  next_ = dataEnd_ = 0;
  restOfLinePending_ = ended_ = false;
}

// The next block into the buffer, which must have been used up; false at the end or on a read error.
bool LineScanner::fill() {
  at_ = end_ = 0;
  while (!ended_ && next_ < limit_) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(kLineBlock), limit_ - next_));
    const ssize_t r = ::pread(fd_, buf_.get(), want, next_);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    end_ = static_cast<size_t>(r);
    next_ += r;
    return true;
  }
  ended_ = true;
  return false;
}

// Moves the read offset to the next stretch of data and notes where it ends. Only data can hold a line
// end; where the file system cannot tell holes, the whole file is data.
void LineScanner::findData() {
  const off_t data = ::lseek(fd_, static_cast<off_t>(next_), SEEK_DATA);
  if (data < 0) {
    if (errno == ENXIO) ended_ = true;  // nothing but a hole up to the end
    dataEnd_ = INT64_MAX;
    return;
  }
  next_ = data;
  const off_t hole = ::lseek(fd_, data, SEEK_HOLE);
  dataEnd_ = hole > data ? hole : INT64_MAX;
}

// Passes over the rest of the current line and its line end; false when the file ends first.
bool LineScanner::skipToLineEnd() {
  for (;;) {
    if (const void* lf = std::memchr(buf_.get() + at_, '\n', end_ - at_)) {
      at_ = static_cast<size_t>(static_cast<const char*>(lf) - buf_.get()) + 1;
      return true;
    }
    at_ = end_;
    if (ended_) return false;
    if (next_ >= dataEnd_) findData();
    if (!fill()) return false;
  }
}

bool LineScanner::readLine(std::string& line, size_t maxChars) {
  line.clear();
  if (fd_ < 0) return false;
  if (restOfLinePending_) {
    restOfLinePending_ = false;
    if (!skipToLineEnd()) return false;
  }
  if (at_ == end_ && !fill()) return false;
  // One character more than is kept shows whether the line goes on (and whether a CR before the
  // line end is text); what lies further is passed over by the next call.
  const size_t want = maxChars + 1;
  for (;;) {
    const size_t n = std::min(end_ - at_, want - line.size());
    const char* from = buf_.get() + at_;
    if (const void* lf = std::memchr(from, '\n', n)) {
      const size_t taken = static_cast<size_t>(static_cast<const char*>(lf) - from);
      line.append(from, taken);
      at_ += taken + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      break;
    }
    line.append(from, n);
    at_ += n;
    if (line.size() == want) {
      restOfLinePending_ = true;
      break;
    }
    if (!fill()) break;
  }
  if (line.size() > maxChars) line.resize(maxChars);
  return true;
}

bool LineScanner::textFollows() {
  if (fd_ < 0) return false;
  if (restOfLinePending_) {
    restOfLinePending_ = false;
    if (!skipToLineEnd()) return false;
  }
  // Eight bytes of empty lines, LF or CR LF ended, go by at once.
  uint64_t lfs, crlfs;
  std::memcpy(&lfs, "\n\n\n\n\n\n\n\n", 8);
  std::memcpy(&crlfs, "\r\n\r\n\r\n\r\n", 8);
  bool cr = false;  // the byte before was a CR: text unless a LF follows
  for (;;) {
    const char* p = buf_.get() + at_;
    const char* const e = buf_.get() + end_;
    while (p < e) {
      if (cr) {
        if (*p != '\n') return true;
        cr = false;
        ++p;
        continue;
      }
      if (e - p >= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        if (w == lfs || w == crlfs) {
          p += 8;
          continue;
        }
      }
      if (*p == '\r') cr = true;
      else if (*p != '\n') return true;
      ++p;
    }
    at_ = end_;
    if (!fill()) return cr;  // a CR that ends the file is text
  }
}

}  // namespace vk
