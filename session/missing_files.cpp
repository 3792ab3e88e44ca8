/*
 * Finds the file behind one reference record by trying three places in turn: the stored path, the
 * same file name in the directory kept from an earlier answer, and a file dialog. A new location
 * counts once it has been written into the caller's record. The directory string belongs to the
 * caller and carries a dialog answer from one call to the next.
 */
#include "session/missing_files.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "session/session.h"
#include "drawing/entity.h"
#include "support/files.h"
#include "support/paths.h"

namespace vk {

namespace {

constexpr int kMsgFindFile = 127;

std::string_view fileNamePart(std::string_view path) {
  // Stops after the last separator or colon, so "C:plan.vkd" gives "plan.vkd" and directoryPart
  // keeps the "C:" ready for joining.
  size_t k = path.size();
  while (k > 0 && !isPathSeparator(path[k - 1]) && path[k - 1] != ':') --k;
  return path.substr(k);
}

std::string_view directoryPart(std::string_view path) { return path.substr(0, path.size() - fileNamePart(path).size()); }

std::string_view extensionOf(std::string_view path) {
  // Searching the file name alone keeps a dot in a directory name from passing as an extension.
  const std::string_view file = fileNamePart(path);
  const size_t dot = file.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : file.substr(dot);
}

bool exists(const std::string& scriptPath) { return !scriptPath.empty() && fileExists(hostPath(scriptPath)); }

// The record with its file name replaced; false when the name would not fit.
bool rename(std::span<uint8_t> buffer, size_t& size, std::string_view name) {
  const size_t renamed = renameReferenceInPlace(buffer, name);
  if (renamed == 0) return false;
  size = renamed;
  return true;
}

}  // namespace

ReferencedFile locateReferencedFile(Session& s, std::string& lastDirectory, std::span<uint8_t> buffer, size_t& size) {
  const std::optional<std::string_view> held = referenceFileName(buffer.first(std::min(size, buffer.size())));
  if (!held) return ReferencedFile::Present;
  const std::string name(*held);
  if (exists(name)) return ReferencedFile::Present;
  if (!lastDirectory.empty()) {
    const std::string there = lastDirectory + std::string(fileNamePart(name));
    // A name too long for the record falls through to the dialog, where a shorter path may still
    // fit.
    if (exists(there) && rename(buffer, size, there)) return ReferencedFile::Renamed;
  }
  const std::string ext(extensionOf(name));
  const std::optional<std::string> chosen =
      s.toolkit.chooseFileToOpen(s.message(kMsgFindFile) + name, "*" + ext + "|*" + ext);
  if (!chosen) return ReferencedFile::Missing;
  const std::string found = scriptPathFromHost(*chosen);
  // On this exit size and lastDirectory keep their values.
  if (!exists(found) || !rename(buffer, size, found)) return ReferencedFile::Missing;
  lastDirectory = std::string(directoryPart(found));
  return ReferencedFile::Renamed;
}

}  // namespace vk
