/*
 * Turns file names as scripts write them into paths the host can open, and back. resolvePath works
 * purely on Windows-1250 text and never touches the disk, while hostPath walks the result
 * component by component, converting each to UTF-8 and looking it up in the directory built so
 * far. No state is kept between calls, so each hostPath call reads the file system afresh.
 */
#include "support/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "support/text.h"

namespace vk {

namespace {

constexpr size_t kMaxPathText = 255;

bool isAbsoluteScriptName(std::string_view name) {
  return name.size() >= 2 && (isPathSeparator(name[0]) || name[1] == ':');
}

// Cuts the extension: the last '.' after the last separator and everything behind it.
void removeExtension(std::string& name) {
  // Scanning backwards and stopping at a separator keeps dots in directory names: "a.b\c" stays
  // unchanged.
  for (size_t i = name.size(); i-- > 0;) {
    if (isPathSeparator(name[i])) return;
    if (name[i] == '.') {
      name.resize(i);
      return;
    }
  }
}

void cutTo(std::string& s, size_t n) {
  if (s.size() > n) s.resize(n);
}

std::string lowerText(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lowerCp1250(c);
  return out;
}

bool pathExists(const std::string& path) {
  // lstat does not follow links, so a symbolic link counts as existing even when its target is
  // missing.
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The name of an entry of dir that equals the Windows-1250 component without regard to letter case;
// the smallest such name when several differ only in case. Empty when none does.
std::string findIgnoringCase(const std::string& dir, std::string_view component) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  const std::string wanted = lowerText(component);
  std::vector<std::string> matches;
  while (const dirent* e = readdir(d)) {
    if (lowerText(fromUtf8(e->d_name)) == wanted) matches.emplace_back(e->d_name);
  }
  closedir(d);
  if (matches.empty()) return {};
  // readdir promises no order, so taking the smallest makes the choice repeatable.
  return *std::min_element(matches.begin(), matches.end());
}

std::vector<std::string_view> splitComponents(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    // The extra pass at path.size() flushes the last component; empty ones are skipped, so "a\\b/"
    // gives "a" and "b".
    if (i == path.size() || isPathSeparator(path[i])) {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

std::string_view dropDriveLetter(std::string_view path) {
  const bool letter = path.size() >= 2 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (letter && path[1] == ':') path.remove_prefix(2);
  return path;
}

}  // namespace

std::string resolvePath(std::string_view home, std::string_view defaultExtension, std::string_view name) {
  std::string result(trimControls(name));
  if (result.empty()) return result;
  if (!isAbsoluteScriptName(result)) result.insert(0, home);
  cutTo(result, kMaxPathText);
  const std::string_view ext = trimControls(defaultExtension);
  if (ext.empty() || ext[0] != '.') return result;
  // With ".TXT", "a.b" becomes "a.TXT"; a lone "." stops after the removal.
  removeExtension(result);
  if (ext.size() >= 2) result += ext;
  // The new extension can push the text past the limit again.
  cutTo(result, kMaxPathText);
  return result;
}

std::string hostPath(std::string_view scriptPath) {
  const std::string_view path = dropDriveLetter(scriptPath);
  if (path.empty()) return {};
  const bool absolute = isPathSeparator(path[0]);
  const bool trailingSeparator = isPathSeparator(path.back());
  std::string out = absolute ? "/" : "";
  // Once a component does not exist, nothing below it can, so the rest is kept as written.
  bool lookUp = true;
  for (std::string_view part : splitComponents(path)) {
    std::string host = toUtf8(part);
    if (lookUp && part != "." && part != "..") {
      const std::string candidate = out + host;
      if (!pathExists(candidate)) {
        std::string found = findIgnoringCase(out, part);
        if (found.empty())
          lookUp = false;
        else
          host = std::move(found);
      }
    }
    // out is empty or ends in '/', so the next component can be appended directly.
    out += host;
    out += '/';
  }
  // The size test keeps the root "/" intact.
  if (out.size() > 1 && !trailingSeparator) out.pop_back();
  return out;
}

std::string scriptPathFromHost(std::string_view hostPath) { return fromUtf8(hostPath); }

}  // namespace vk
