/*
 * Checks that the file named in a reference record still exists and, if not, puts a replacement
 * path into the record. locateReferencedFile tries the stored name, then the same file name in the
 * directory of the last accepted choice, then asks the user. The caller keeps lastDirectory
 * between calls, so one answer can serve several records.
 */
#include "files/missing_files.h"

#include <string_view>

#include "app/session.h"
#include "drawing/entity.h"
#include "support/files.h"
#include "support/paths.h"

namespace vk {

namespace {

constexpr int kMsgFindFile = 127;

// Where the file name lies: the last field of either reference.
size_t nameOffset(int cls) {
  return cls == kClassVkdref ? ConstVkdrefView::kFileNameOffset : cls == kClassBmref ? ConstBmrefView::kFileNameOffset : 0;
}

// Stops at a separator or a colon, so "C:PLAN.BMP" gives "PLAN.BMP".
std::string_view fileNamePart(std::string_view path) {
  size_t k = path.size();
  while (k > 0 && !isPathSeparator(path[k - 1]) && path[k - 1] != ':') --k;
  return path.substr(k);
}

// Keeps the trailing separator, so a file name can be appended directly.
std::string_view directoryPart(std::string_view path) { return path.substr(0, path.size() - fileNamePart(path).size()); }

std::string_view extensionOf(std::string_view path) {
  const std::string_view file = fileNamePart(path);
  const size_t dot = file.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : file.substr(dot);
}

bool exists(const std::string& scriptPath) { return !scriptPath.empty() && fileExists(hostPath(scriptPath)); }

// The record with its Pstring name replaced; false when the name would not fit.
bool rename(std::span<uint8_t> buffer, size_t& size, size_t at, std::string_view name) {
  // Both checks precede the first write, so a refused name leaves record and size untouched; 255
  // is the most the length byte holds.
  if (name.size() > 255 || at + 1 + name.size() > buffer.size()) return false;
  buffer[at] = static_cast<uint8_t>(name.size());
  std::copy(name.begin(), name.end(), buffer.begin() + static_cast<std::ptrdiff_t>(at + 1));
  size = at + 1 + name.size();
  return true;
}

}  // namespace

ReferencedFile locateReferencedFile(Session& s, std::string& lastDirectory, std::span<uint8_t> buffer, size_t& size) {
  const size_t at = size > kEntityHeaderSize ? nameOffset(ConstEntityView(buffer).classCode()) : 0;
  // Offset 0 marks a class without a file name; that, or a name running past the record's end,
  // counts as Present.
  if (at == 0 || at >= size || at + 1 + buffer[at] > size) return ReferencedFile::Present;
  const std::string name(reinterpret_cast<const char*>(buffer.data() + at + 1), buffer[at]);
  if (exists(name)) return ReferencedFile::Present;
  if (!lastDirectory.empty()) {
    const std::string there = lastDirectory + std::string(fileNamePart(name));
    if (exists(there) && rename(buffer, size, at, there)) return ReferencedFile::Renamed;
  }
  const std::string ext(extensionOf(name));
  const std::optional<std::string> chosen =
      s.toolkit.chooseFileToOpen(s.message(kMsgFindFile) + name, "*" + ext + "|*" + ext);
  if (!chosen) return ReferencedFile::Missing;
  const std::string found = scriptPathFromHost(*chosen);
  if (!exists(found) || !rename(buffer, size, at, found)) return ReferencedFile::Missing;
  lastDirectory = std::string(directoryPart(found));
  return ReferencedFile::Renamed;
}

}  // namespace vk
