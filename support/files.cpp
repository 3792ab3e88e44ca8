// File names, attributes, copies and temporary files on a POSIX file system.
#include "support/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vk {

namespace {

constexpr const char* kAttrXattr = "user.vektrina.attr";
// The attribute bits that live in the extended attribute; the others come from the file itself.
constexpr uint32_t kStoredAttrs = kAttrHidden | kAttrSystem | kAttrArchive;

int32_t lastResult() { return ioResultFromErrno(errno); }

uint32_t readStoredAttrs(const std::string& path) {
  char buf[32];
  const ssize_t n = getxattr(path.c_str(), kAttrXattr, buf, sizeof buf - 1);
  if (n <= 0) return 0;
  buf[n] = '\0';
  char* end = nullptr;
  const unsigned long v = std::strtoul(buf, &end, 10);
  return static_cast<uint32_t>(v) & kStoredAttrs;
}

// Writes or removes the extended attribute; a file system without them can only hold "none".
int32_t writeStoredAttrs(const std::string& path, uint32_t bits) {
  if (bits == 0) {
    if (removexattr(path.c_str(), kAttrXattr) == 0) return kIoOk;
    return errno == ENODATA || errno == ENOTSUP ? kIoOk : lastResult();
  }
  const std::string text = std::to_string(bits);
  if (setxattr(path.c_str(), kAttrXattr, text.data(), text.size(), 0) == 0) return kIoOk;
  return errno == ENOTSUP ? kIoAccessDenied : lastResult();
}

bool isDotName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string_view base = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  return base.size() > 1 && base[0] == '.' && base != "..";
}

int32_t writeAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return lastResult();
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
  return kIoOk;
}

// Copies to the end of in, but fails once more than maxBytes have been read.
int32_t copyContents(int in, int out, uint64_t maxBytes) {
  char buf[65536];
  uint64_t copied = 0;
  for (;;) {
    if (copied > maxBytes) return kIoAccessDenied;
    // One byte more than the bound allows tells a source that grew past it.
    const uint64_t left = maxBytes - copied;
    const ssize_t r = ::read(in, buf, left < sizeof buf ? static_cast<size_t>(left) + 1 : sizeof buf);
    if (r < 0) {
      if (errno == EINTR) continue;
      return lastResult();
    }
    if (r == 0) return kIoOk;
    copied += static_cast<uint64_t>(r);
    if (copied > maxBytes) return kIoAccessDenied;
    if (int32_t res = writeAll(out, buf, static_cast<size_t>(r)); res != kIoOk) return res;
  }
}

// Copies a regular file; openFlag O_TRUNC overwrites `to`, O_EXCL refuses an existing one. `sync`: the
// copy is on the disk before it is closed. A source larger than maxBytes is refused.
int32_t copyRegularFile(const std::string& from, const std::string& to, int openFlag, bool sync,
                        uint64_t maxBytes = UINT64_MAX) {
  // Only regular files are copied: a device or a FIFO has no end to copy up to.
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return lastResult();
  struct stat src, dst;
  if (::fstat(in, &src) != 0 || !S_ISREG(src.st_mode) || static_cast<uint64_t>(src.st_size) > maxBytes) {
    ::close(in);
    return kIoAccessDenied;
  }
  // Truncating the target would destroy the source when both are the same file.
  if (::stat(to.c_str(), &dst) == 0 && dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
    ::close(in);
    return kIoAccessDenied;
  }
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | openFlag | O_CLOEXEC, src.st_mode & 0777);
  if (out < 0) {
    const int32_t r = lastResult();
    ::close(in);
    return r;
  }
  int32_t r = copyContents(in, out, maxBytes);
  ::close(in);
  if (r == kIoOk && sync && ::fsync(out) != 0 && errno != EINVAL) r = lastResult();
  if (::close(out) != 0 && r == kIoOk) r = lastResult();
  return r;
}

// What link() says on a file system that has no hard links, or none to spare for this file.
bool lacksHardLinks(int err) { return err == EPERM || err == ENOTSUP || err == EMLINK || err == ENOSYS; }

// Moves a file to another file system: copy, then delete the original.
int32_t moveByCopy(const std::string& from, const std::string& to) {
  if (int32_t r = copyFile(from, to); r != kIoOk) {
    ::unlink(to.c_str());
    return r;
  }
  return deleteFile(from);
}

// The process's file mode mask without changing it (umask() would, for a moment, for every thread).
mode_t currentUmask() {
  FILE* f = std::fopen("/proc/self/status", "re");
  mode_t mask = 022;
  if (!f) return mask;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    unsigned m = 0;
    if (std::sscanf(line, "Umask: %o", &m) == 1) {
      mask = static_cast<mode_t>(m & 0777);
      break;
    }
  }
  std::fclose(f);
  return mask;
}

}  // namespace

// Codes of the classic run-time library; every error without an equivalent there is "access denied".
int32_t ioResultFromErrno(int err) {
  switch (err) {
    case 0: return kIoOk;
    case ENOENT: return kIoFileNotFound;
    case ENOTDIR: return kIoPathNotFound;
    case EMFILE:
    case ENFILE: return kIoTooManyFiles;
    case EBADF: return kIoInvalidHandle;
    case ENOSPC: return kIoDiskWrite;
    default: return kIoAccessDenied;  // EACCES, EPERM, EROFS, EISDIR and the rest
  }
}

int32_t getFileAttributes(const std::string& path, uint32_t& attrs) {
  attrs = 0;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return lastResult();
  if (S_ISDIR(st.st_mode)) attrs |= kAttrDirectory;
  if ((st.st_mode & S_IWUSR) == 0) attrs |= kAttrReadOnly;
  attrs |= readStoredAttrs(path);
  if (isDotName(path)) attrs |= kAttrHidden;
  return kIoOk;
}

int32_t setFileAttributes(const std::string& path, uint32_t attrs) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return lastResult();
  const mode_t writable = st.st_mode | S_IWUSR;
  const mode_t finalMode = (attrs & kAttrReadOnly) ? st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) : writable;
  // Extended attributes of a file need write permission, so it is writable while they change.
  if (writable != st.st_mode && ::chmod(path.c_str(), writable & 07777) != 0) return lastResult();
  const int32_t stored = writeStoredAttrs(path, attrs & kStoredAttrs);
  if (finalMode != writable && ::chmod(path.c_str(), finalMode & 07777) != 0) return lastResult();
  return stored;
}

int32_t clearFileAttributes(const std::string& path) { return setFileAttributes(path, 0); }

bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool directoryExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int32_t deleteFile(const std::string& path) { return ::unlink(path.c_str()) == 0 ? kIoOk : lastResult(); }

// Never replaces an existing file (as the classic rename does not), and moves across file systems.
int32_t renameFile(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return kIoOk;
  if (errno == EINVAL || errno == ENOSYS) {
    // The file system cannot rename without replacing: check first, accepting the small race.
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) return kIoAccessDenied;
    if (::rename(from.c_str(), to.c_str()) == 0) return kIoOk;
  }
  if (errno != EXDEV) return lastResult();
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return kIoAccessDenied;
  return moveByCopy(from, to);
}

int32_t copyFile(const std::string& from, const std::string& to, uint64_t maxBytes) {
  return copyRegularFile(from, to, O_TRUNC, false, maxBytes);
}

int32_t linkOrCopyFile(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) == 0) return kIoOk;
  if (!lacksHardLinks(errno)) return lastResult();
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return kIoAccessDenied;
  const int32_t r = copyRegularFile(from, to, O_EXCL, true);
  if (r != kIoOk) ::unlink(to.c_str());  // a part of a copy is no backup
  return r;
}

int32_t syncFolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return lastResult();
  int32_t r = kIoOk;
  if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) r = lastResult();
  ::close(fd);
  return r;
}

int32_t removeLeftoverFile(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? kIoOk : lastResult();
  if (S_ISDIR(st.st_mode)) return kIoAccessDenied;
  int fd = -1;
  if (S_ISREG(st.st_mode)) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    // The writer's lock is tried, not waited for: a file being written is not left over.
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      ::close(fd);
      return kIoAccessDenied;
    }
  }
  const int32_t r = deleteFile(path);
  if (fd >= 0) ::close(fd);
  return r == kIoFileNotFound ? kIoOk : r;
}

int32_t makeDirectory(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0 ? kIoOk : lastResult(); }

int32_t removeDirectory(const std::string& path) { return ::rmdir(path.c_str()) == 0 ? kIoOk : lastResult(); }

// Opening for writing keeps the rule that a read-only file is not changed.
int32_t touchFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return lastResult();
  int32_t r = ::futimens(fd, nullptr) == 0 ? kIoOk : lastResult();
  if (::close(fd) != 0 && r == kIoOk) r = lastResult();
  return r;
}

std::string tempDirectory() {
  const char* env = std::getenv("TMPDIR");
  std::string dir = env && *env && directoryExists(env) ? env : "/tmp";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir != "/") dir += '/';
  return dir;
}

std::string makeTempFile(std::string_view extension) {
  std::string path = tempDirectory() + "~vkXXXXXX";
  const int fd = ::mkstemp(path.data());
  if (fd < 0) return {};
  // A temporary file often takes a user file's place, so it gets the mode of an ordinary new file.
  ::fchmod(fd, 0666 & ~currentUmask());
  ::close(fd);
  if (extension == ".") return path;
  const std::string target = path + std::string(extension.empty() ? ".tmp" : extension);
  if (renameFile(path, target) != kIoOk) {
    ::unlink(path.c_str());
    return {};
  }
  return target;
}

}  // namespace vk
