// The functions that read files and folders: exist, read, read bin, name file, name tmp, cd.
// They return 0 or the empty text on failure and leave the file status (system variable 77) alone.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "session/session.h"
#include "script/vm/interp.h"
#include "script/statements/statements.h"
#include "support/files.h"
#include "support/paths.h"
#include "support/text.h"

namespace vk {

namespace {

// X = exist name... | exist dir name...
double fnExist(Session&, Args& a) {
  if (a.word(3) == "dir") return directoryExists(hostPath(a.joinedPath(4))) ? 1 : 0;
  return fileExists(hostPath(a.joinedPath(3))) ? 1 : 0;
}

// Seeks to the position of argument k, or to the end for `eof` or a position beyond it.
bool seekBytes(ByteFile& f, const Args& a, int k) {
  const int64_t end = f.size();
  if (end < 0) return false;
  const double pos = a.num(k);
  if (a.word(k) == "eof" || pos >= static_cast<double>(end)) return f.seek(end) == kIoOk;
  return f.seek(static_cast<int64_t>(pos)) == kIoOk;
}

// Stores the record just read and those after it into the string variables from line on, while count
// lasts and full records come; outputs 9 and 10 get the records read (a short last one as its fraction)
// and the last variable stored (line - 1 when none was).
void storeRecords(Session& s, Args& a, std::string record, int32_t size, int32_t count, int32_t line) {
  ByteFile& f = s.files.bytes;
  double records = 0;
  int32_t next = line;
  while (!record.empty()) {
    s.program.set(next++, record);
    records += static_cast<double>(record.size()) / size;
    if (static_cast<int32_t>(record.size()) < size || --count < 1 || next >= ProgramStore::kEntries) break;
    if (f.read(static_cast<size_t>(size), record) != kIoOk) break;
  }
  a.setNum(9, records);
  a.setNum(10, next - 1);
}

// X$ = read bin size [pos [posvar [count [line [nvar [lastvar]]]]]]
std::string readBin(Session& s, Args& a) {
  ByteFile& f = s.files.bytes;
  if (!f.isOpen()) return {};
  if (a.has(5)) {
    if ((a.word(5) == "eof" || a.num(5) >= 0) && !seekBytes(f, a, 5)) return {};
    a.setNum(6, static_cast<double>(f.position()));
  }
  const int32_t size = a.integer(4);
  if (size < 1 || size > ProgramStore::kMaxLength) return {};
  std::string record;
  if (f.read(static_cast<size_t>(size), record) != kIoOk) return {};
  const int32_t count = a.integer(7), line = a.integer(8);
  if (count >= 1 && ProgramStore::valid(line)) storeRecords(s, a, record, size, count, line);
  return record;
}

// X$ = read channel skip: the last of skip + 1 lines, fewer at the end of the file.
std::string fnRead(Session& s, Args& a) {
  if (a.word(3) == "bin") return readBin(s, a);
  TextFile& f = s.files.channels[static_cast<size_t>(ScriptFiles::channelIndex(a.integer(3)))];
  const int64_t lines = int64_t{a.integer(4)} + 1;
  std::string line, last;
  for (int64_t i = 0; i < lines && !f.eof(); ++i) {
    if (f.readLine(line) != kIoOk) return {};
    last.swap(line);
  }
  return last;
}

// name file attr size time pattern... starts a search (7 or more arguments); fewer take the next match.
std::string nameFile(Session& s, Args& a) {
  DirEntry e;
  const bool found = a.count() >= 7
                         ? s.files.search.first(hostPath(a.joinedPath(7)), static_cast<uint32_t>(a.integer(4)), e)
                         : s.files.search.next(e);
  if (!found) return {};
  a.setNum(4, e.attrs);
  a.setNum(5, static_cast<double>(e.size));
  a.setNum(6, e.modified);
  return fromUtf8(e.name);
}

std::string nameTmp(Session&, Args& a) { return fromUtf8(makeTempFile(toUtf8(a.joined(4)))); }

// X$ = cd drive: every drive is the host root, so each one's current directory is the process's.
std::string fnCd(Session&, Args& a) {
  if (a.integer(3) < 0) return {};
  std::error_code ec;
  std::string dir = std::filesystem::current_path(ec).string();
  if (ec) return {};
  while (dir.size() > 1 && isPathSeparator(dir.back())) dir.pop_back();
  return fromUtf8(dir);
}

constexpr NumericFunctionEntry kFileNumeric[] = {{"exist", fnExist}};
constexpr TextFunctionEntry kFileText[] = {{"cd", fnCd}, {"read", fnRead}};

}  // namespace

// X$ = name file ... and X$ = name tmp ...: the text functions' name hands these forms over.
std::string nameFileForm(Session& s, Args& a) {
  const std::string_view form = a.word(3);
  if (form == "file") return nameFile(s, a);
  if (form == "tmp") return nameTmp(s, a);
  return {};
}

std::span<const NumericFunctionEntry> fileNumericFunctions() { return kFileNumeric; }
std::span<const TextFunctionEntry> fileTextFunctions() { return kFileText; }

}  // namespace vk
