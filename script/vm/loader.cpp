#include "script/vm/loader.h"

#include <numeric>

#include "session/session.h"
#include "script/vm/interp.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/text.h"

namespace vk {

namespace scrambled {

uint8_t startIndex(std::span<const uint8_t, 256> table) {
  unsigned sum = std::accumulate(table.begin(), table.end(), 0u);
  return static_cast<uint8_t>((sum & 0xFF) ^ table[0xA5]);
}

Result read(std::span<const uint8_t> bytes, int firstLine, ProgramStore& store) {
  size_t at = 0;
  if (bytes.empty()) return Result::Corrupt;
  at = 1 + static_cast<size_t>(bytes[0]);
  if (bytes.size() < at + 256 + 4) return Result::Corrupt;
  std::span<const uint8_t, 256> table(bytes.data() + at, 256);
  at += 256;
  int64_t check = 0;
  for (int i = 0; i < 4; ++i) check = (check << 8) | (bytes[at + static_cast<size_t>(i)] ^ table[kCheckMask[i]]);
  at += 4;
  uint8_t w = startIndex(table);
  uint8_t d = table[kChainStart];
  int n = firstLine;
  std::string line;
  // The check is tested after each line, so the first line is read whatever the check value.
  for (bool first = true; at < bytes.size() && (first || check > 0); first = false) {
    d = d ^ bytes[at++] ^ w;
    int length = d & 127;
    w = table[w];
    line.clear();
    for (int k = 1; k <= length; ++k) {
      if (at >= bytes.size()) return Result::Corrupt;  // a line cut short
      d = d ^ bytes[at++] ^ w;
      line.push_back(static_cast<char>(d));
      check -= d;
      w = table[(w + k) & 0xFF];
    }
    if (n >= 1 && n <= 999) store.setProtected(n, line);
    ++n;
  }
  return check == 0 ? Result::Ok : Result::Corrupt;
}

}  // namespace scrambled

namespace {

// Splits plain program text into lines: LF or CR LF ends a line, at most 255 characters of a line are
// kept, a last line without a line end still counts.
template <typename Fn>
void forEachLine(std::string_view text, Fn&& fn) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    std::string_view l = text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    if (!fn(l.substr(0, 255))) return;
    if (end == std::string_view::npos) return;
    at = end + 1;
  }
}

// A program holds at most 999 lines of 255 characters; a file far beyond that is no program.
constexpr size_t kMaxProgramFile = size_t{64} << 20;

// Reads the file, through a temporary copy when it cannot be opened directly. A file over the size
// bound is refused before anything is copied, as a copy that cannot be made.
bool readProgramFile(Session& s, const std::string& path, std::string& bytes) {
  switch (readBoundedFile(path, bytes, kMaxProgramFile)) {
    case WholeFile::Read: return true;
    case WholeFile::TooLarge: s.setIoResult(1); return false;
    case WholeFile::Unreadable: break;
  }
  std::string copy = makeTempFile(".tmp");
  if (copy.empty() || copyFile(path, copy, kMaxProgramFile) != kIoOk) {
    if (!copy.empty()) deleteFile(copy);
    s.setIoResult(1);
    return false;
  }
  clearFileAttributes(copy);
  bool ok = readBoundedFile(copy, bytes, kMaxProgramFile) == WholeFile::Read;
  deleteFile(copy);
  return ok;
}

void loadWhole(Session& s, std::string_view text, int firstLine) {
  int n = firstLine;
  forEachLine(text, [&](std::string_view l) {
    if (n > 999) return false;
    if (n >= 1) s.program.set(n, normaliseLine(l));
    ++n;
    return true;
  });
}

bool loadMenuLine(Session& s, std::string_view text, int firstLine) {
  int n = firstLine;
  bool stored = false;
  forEachLine(text, [&](std::string_view l) {
    if (n != 1) {
      --n;
      return true;
    }
    s.program.set(1, normaliseLine(l));
    stored = true;
    return false;
  });
  if (!stored) return false;
  std::string_view entry = s.program.line(1);
  return !entry.empty() && entry.front() != '/';
}

}  // namespace

bool loadProgram(Session& s, bool whole, int firstLine, std::string_view fileName) {
  std::string resolved = resolvePath(s.shell.home, "", fileName);
  if (resolved.empty()) return false;
  std::string bytes;
  if (!readProgramFile(s, hostPath(resolved), bytes)) return false;
  bool result = true;
  if (!bytes.empty() && static_cast<uint8_t>(bytes[0]) == scrambled::kMarker) {
    std::span<const uint8_t> body(reinterpret_cast<const uint8_t*>(bytes.data()) + 1, bytes.size() - 1);
    if (scrambled::read(body, firstLine, s.program) != scrambled::Result::Ok) {
      s.host->showInfo("VKP file is corrupt");
      return false;
    }
    result = whole;
  } else if (whole) {
    loadWhole(s, bytes, firstLine);
  } else {
    result = loadMenuLine(s, bytes, firstLine);
    if (result && s.shell.commandLevel == 0) {
      s.shell.lastCommandText = std::string(s.program.line(1));
      s.shell.lastActionKind = '"';
    }
  }
  s.programName = cut(resolved, ProgramStore::kMaxLength);
  return result;
}

void runIdleScript(Session& s) {
  DrawingFilesState& f = s.drawingFiles;
  if (f.idleScriptRunning || f.idleScriptSuppressed || s.run.running || s.shell.ended) return;
  if (!loadProgram(s, true, 1, "UCSWAIT.VKP")) return;
  f.idleScriptRunning = true;
  s.run.waitProgram = true;
  interpreter(s).run(s);
  f.idleScriptRunning = false;
}

}  // namespace vk
