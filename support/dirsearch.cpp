// Directory search over a wildcard, as the classic find-first / find-next pair offers it.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>

#include "support/files.h"
#include "support/text.h"

namespace vk {

namespace {

constexpr uint32_t kFilteredAttrs = kAttrDirectory | kAttrHidden | kAttrSystem;
constexpr double kUnixEpochDay = 25569.0;  // 1 January 1970 as a day count from 30 December 1899
constexpr double kMsPerDay = 86400000.0;

std::string foldCase(std::string_view utf8) {
  std::string s = fromUtf8(utf8);
  for (char& c : s) c = lowerCp1250(c);
  return s;
}

// Plain * and ? matching over single-byte text; backtracks only to the last star, so it is linear-ish.
bool globMatch(std::string_view p, std::string_view s) {
  size_t pi = 0, si = 0, starP = std::string_view::npos, starS = 0;
  while (si < s.size()) {
    if (pi < p.size() && (p[pi] == '?' || p[pi] == s[si])) {
      ++pi, ++si;
    } else if (pi < p.size() && p[pi] == '*') {
      starP = pi++;
      starS = si;
    } else if (starP != std::string_view::npos) {
      pi = starP + 1;
      si = ++starS;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

double localDateTime(const struct timespec& t) {
  struct tm parts;
  const time_t secs = t.tv_sec;
  const long offset = localtime_r(&secs, &parts) ? parts.tm_gmtoff : 0;
  const double ms = static_cast<double>(t.tv_sec + offset) * 1000.0 + static_cast<double>(t.tv_nsec / 1000000);
  return kUnixEpochDay + ms / kMsPerDay;
}

bool describeEntry(const std::string& dir, const std::string& name, DirEntry& e) {
  const std::string path = dir + name;
  struct stat st;
  // A dangling symbolic link is still a name in the directory.
  if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0) return false;
  e.name = name;
  getFileAttributes(path, e.attrs);
  if (S_ISDIR(st.st_mode)) e.attrs |= kAttrDirectory;
  e.size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
  e.modified = localDateTime(st.st_mtim);
  return true;
}

}  // namespace

// A pattern ending in ".*" also matches names without any dot, and one ending in "." matches exactly
// those, as the classic search does ("*.*" finds every name).
bool wildcardMatch(std::string_view pattern, std::string_view name) {
  const std::string p = foldCase(pattern), s = foldCase(name);
  if (globMatch(p, s)) return true;
  if (s.find('.') != std::string::npos) return false;
  if (p.size() >= 2 && p.ends_with(".*")) return globMatch(std::string_view(p).substr(0, p.size() - 2), s);
  if (!p.empty() && p.back() == '.') return globMatch(std::string_view(p).substr(0, p.size() - 1), s);
  return false;
}

bool DirSearch::first(const std::string& pattern, uint32_t attrMask, DirEntry& out) {
  close();
  const size_t slash = pattern.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
  const std::string namePattern = pattern.substr(dir.size());
  if (namePattern.empty()) return false;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  const uint32_t excluded = kFilteredAttrs & ~attrMask;
  while (const dirent* de = ::readdir(d)) {
    const std::string name = de->d_name;
    if (name == "." || name == ".." || !wildcardMatch(namePattern, name)) continue;
    DirEntry e;
    if (describeEntry(dir, name, e) && (e.attrs & excluded) == 0) entries_.push_back(std::move(e));
  }
  ::closedir(d);
  std::sort(entries_.begin(), entries_.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  if (entries_.empty()) return false;
  open_ = true;
  return next(out);
}

bool DirSearch::next(DirEntry& out) {
  if (!open_ || at_ >= entries_.size()) return false;
  out = entries_[at_++];
  return true;
}

void DirSearch::close() {
  entries_.clear();
  at_ = 0;
  open_ = false;
}

}  // namespace vk
