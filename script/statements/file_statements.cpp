// The file statements: text channels, the byte file, ftxt, and the os forms.
// Every file statement leaves its I/O result in system variable 77 and never raises a VKP error.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "session/session.h"
#include "script/vm/interp.h"
#include "script/statements/statements.h"
#include "support/files.h"
#include "support/paths.h"

namespace vk {

namespace {

// Names resolve against the home directory and become host paths here, at the point of opening.
std::string joinedFile(const Args& a, int k) { return hostPath(a.joinedPath(k)); }
std::string singleFile(Session& s, const Args& a, int k) {
  return hostPath(resolvePath(s.shell.home, "", a.text(k)));
}

TextFile& channelOf(Session& s, const Args& a) {
  return s.files.channels[static_cast<size_t>(ScriptFiles::channelIndex(a.integer(1)))];
}

// A word of the statement compared as a keyword: quoted texts are never keywords.
bool isWord(const Args& a, int k, std::string_view w) { return a.word(k) == w; }

// ---- Text channels and the byte file ----

void ropenStatement(Session& s, Args& a) { s.setIoResult(channelOf(s, a).openRead(joinedFile(a, 2))); }

void wopenStatement(Session& s, Args& a) {
  TextFile& f = channelOf(s, a);
  f.close();
  const std::string path = joinedFile(a, 2);
  clearFileAttributes(path);
  s.setIoResult(f.create(path));
}

void aopenStatement(Session& s, Args& a) {
  TextFile& f = channelOf(s, a);
  f.close();
  const std::string path = joinedFile(a, 2);
  clearFileAttributes(path);
  int32_t r = f.append(path);
  if (r != kIoOk) r = f.create(path);
  s.setIoResult(r);
}

void bopenStatement(Session& s, Args& a) {
  ByteFile& f = s.files.bytes;
  f.close();
  const std::string path = joinedFile(a, 1);
  clearFileAttributes(path);
  int32_t r = f.openReadWrite(path);
  if (r != kIoOk) r = f.create(path);
  s.setIoResult(r);
}

// Seeks to the position of argument k (not negative), or to the end for `eof` or a position beyond it.
int32_t seekBytes(ByteFile& f, const Args& a, int k) {
  if (!f.isOpen()) return kIoNotOpen;
  const int64_t end = f.size();
  if (end < 0) return kIoInvalidHandle;
  const double pos = a.num(k);
  if (isWord(a, k, "eof") || pos >= static_cast<double>(end)) return f.seek(end);
  return f.seek(static_cast<int64_t>(pos));
}

// The string variables line, line + 1, ... while count lasts; negative numbers are counted, not written.
int32_t writeVariables(Session& s, ByteFile& f, int64_t count, int64_t line) {
  if (count < 1) return kIoOk;
  if (line < 0) {
    const int64_t skipped = std::min(count, -line);
    count -= skipped;
    line += skipped;
  }
  for (; count >= 1 && line < ProgramStore::kEntries; --count, ++line) {
    if (int32_t r = f.write(s.program.text(static_cast<int>(line))); r != kIoOk) return r;
  }
  return kIoOk;
}

// write bin data [pos [posvar [count line]]]
void writeBin(Session& s, Args& a) {
  ByteFile& f = s.files.bytes;
  if (a.count() >= 3 && a.num(3) >= 0) {
    if (int32_t r = seekBytes(f, a, 3); r != kIoOk) return s.setIoResult(r);
    a.setNum(4, static_cast<double>(f.position()));
  }
  int32_t r = isWord(a, 2, "eof") ? f.truncate() : f.write(a.text(2));
  if (r == kIoOk && a.count() >= 6) r = writeVariables(s, f, a.integer(5), a.integer(6));
  s.setIoResult(r);
}

void writeStatement(Session& s, Args& a) {
  if (isWord(a, 1, "bin")) return writeBin(s, a);
  s.setIoResult(channelOf(s, a).write(a.has(2) ? a.joined(2) : std::string("\r\n")));
}

void closeStatement(Session& s, Args& a) {
  if (isWord(a, 1, "bin")) return s.setIoResult(s.files.bytes.close());
  s.setIoResult(channelOf(s, a).close());
}

// postmsg h m w l: a message that cannot be delivered is dropped.
void postmsgStatement(Session& s, Args& a) {
  auto word = [&](int k) { return static_cast<uint32_t>(a.integer(k)); };
  s.system.postWindowMessage(word(1), {s.system.windowHandle(), word(2), word(3), word(4)});
}

// ---- ftxt ----

// Collects lines and writes them in large pieces (every TextFile write is flushed); keeps the first error.
class LineWriter {
 public:
  explicit LineWriter(TextFile& f) : f_(f) {}
  void line(std::string_view text) {
    buf_ += text;
    buf_ += "\r\n";
    if (buf_.size() >= kChunk) flush();
  }
  int32_t flush() {
    if (result_ == kIoOk && !buf_.empty()) result_ = f_.write(buf_);
    buf_.clear();
    return result_;
  }
  bool failed() const { return result_ != kIoOk; }

 private:
  static constexpr size_t kChunk = 1 << 16;
  TextFile& f_;
  std::string buf_;
  int32_t result_ = kIoOk;
};

struct FtxtJob {
  int mode;
  std::string path;   // host path
  int64_t first, last;
  int64_t k;          // the variables used are k + 1, k + 2, ...
  int64_t lastVar;    // the number of the last variable used (k while none is)

  int64_t lineCount() const { return last >= first ? last - first + 1 : 0; }
  // The last variable of the range, for the modes that use one per line number.
  int64_t rangeEnd() const {
    return lineCount() > 0 ? std::max(k, std::min(k + lineCount(), int64_t{ProgramStore::kEntries - 1})) : k;
  }
};

bool validVariable(int64_t v) { return v >= 0 && v < ProgramStore::kEntries; }

// mode 4: lines first..last of the file into k + 1, k + 2, ... while the variable number stays below 1000.
int32_t ftxtRead(Session& s, FtxtJob& job) {
  TextFile in;
  if (int32_t r = in.openRead(job.path); r != kIoOk) return r;
  std::string line;
  for (int64_t n = 1; n <= job.last && job.lastVar + 1 < ProgramStore::kEntries && !in.eof(); ++n) {
    if (int32_t r = in.readLine(line); r != kIoOk) return r;
    if (n < job.first) continue;
    if (validVariable(++job.lastVar)) s.program.set(static_cast<int>(job.lastVar), line);
  }
  return in.close();
}

// mode 3: one variable per line number first..last appended as lines; the file is created if needed.
int32_t ftxtAppend(Session& s, FtxtJob& job) {
  TextFile out;
  int32_t r = out.append(job.path);
  if (r != kIoOk) r = out.create(job.path);
  if (r != kIoOk) return r;
  LineWriter w(out);
  job.lastVar = job.rangeEnd();
  for (int64_t v = std::max(job.k + 1, int64_t{0}); v <= job.lastVar && !w.failed(); ++v)
    w.line(s.program.text(static_cast<int>(v)));
  r = w.flush();
  const int32_t closed = out.close();
  return r != kIoOk ? r : closed;
}

// Copies the lines before line first; modes 1 and 2 pad a shorter file with empty lines.
int32_t copyHead(const FtxtJob& job, TextFile& in, LineWriter& w) {
  std::string line;
  for (int64_t n = 1; n < job.first && !w.failed(); ++n) {
    if (in.eof()) {
      if (job.mode == 0) break;
      w.line("");
      continue;
    }
    if (int32_t r = in.readLine(line, SIZE_MAX); r != kIoOk) return r;
    w.line(line);
  }
  return kIoOk;
}

// For each line number first..last: drop a line of the file (modes 0, 1), write the next variable (1, 2).
int32_t editRange(Session& s, const FtxtJob& job, TextFile& in, LineWriter& w) {
  const int64_t count = job.lineCount();
  std::string line;
  for (int64_t i = 0; i < count && !w.failed(); ++i) {
    const int64_t v = job.k + 1 + i;
    const bool dropping = job.mode != 2 && !in.eof();
    const bool writing = job.mode != 0 && v < ProgramStore::kEntries;
    if (!dropping && !writing) break;
    if (!dropping && v < 0) {
      i = std::min(count, -(job.k + 1)) - 1;  // on to variable 0: nothing else would change
      continue;
    }
    if (dropping) {
      if (int32_t r = in.readLine(line, SIZE_MAX); r != kIoOk) return r;
    }
    if (writing && v >= 0) w.line(s.program.text(static_cast<int>(v)));
  }
  return kIoOk;
}

int32_t copyTail(TextFile& in, LineWriter& w) {
  std::string line;
  while (!in.eof() && !w.failed()) {
    if (int32_t r = in.readLine(line, SIZE_MAX); r != kIoOk) return r;
    w.line(line);
  }
  return kIoOk;
}

int32_t writeRewritten(Session& s, const FtxtJob& job, TextFile& in, const std::string& temp) {
  TextFile out;
  if (int32_t r = out.create(temp); r != kIoOk) return r;
  LineWriter w(out);
  int32_t r = copyHead(job, in, w);
  if (r == kIoOk) r = editRange(s, job, in, w);
  if (r == kIoOk) r = copyTail(in, w);
  if (r == kIoOk) r = w.flush();
  const int32_t closed = out.close();
  return r != kIoOk ? r : closed;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The new text takes the original's place. Moving it out of the temporary directory may have to copy
// (another file system) and so may fail; the original is deleted only once the new text lies beside it,
// where the final rename cannot run out of space.
int32_t replaceFile(const std::string& target, const std::string& temp) {
  std::string staged = folderOf(target) + temp.substr(folderOf(temp).size());
  if (staged != temp) {
    if (int32_t r = renameFile(temp, staged); r != kIoOk) return r;
  }
  if (int32_t r = deleteFile(target); r != kIoOk) {
    deleteFile(staged);
    return r;
  }
  return renameFile(staged, target);
}

// modes 0..2: the file is rewritten through a temporary file; any I/O error leaves it as it was.
int32_t ftxtRewrite(Session& s, FtxtJob& job) {
  clearFileAttributes(job.path);
  TextFile in;
  if (int32_t r = in.openRead(job.path); r != kIoOk) return r;
  const std::string temp = makeTempFile("");
  if (temp.empty()) return kIoAccessDenied;
  int32_t r = writeRewritten(s, job, in, temp);
  in.close();
  if (r == kIoOk) r = replaceFile(job.path, temp);
  deleteFile(temp);
  if (job.mode != 0) job.lastVar = job.rangeEnd();
  return r;
}

// ftxt mode name first last k [lastvar]
void ftxtStatement(Session& s, Args& a) {
  const int mode = a.integer(1);
  if (mode < 0 || mode > 4) return;
  FtxtJob job{mode, singleFile(s, a, 2), a.integer(3), a.integer(4), a.integer(5), a.integer(5)};
  int32_t r;
  if (mode == 4)
    r = ftxtRead(s, job);
  else if (mode == 3)
    r = ftxtAppend(s, job);
  else
    r = ftxtRewrite(s, job);
  s.setIoResult(r);
  a.setNum(6, static_cast<double>(job.lastVar));
}

// ---- os ----

int32_t okOrOne(int32_t r) { return r == kIoOk ? 0 : 1; }

void osAtr(Session& s, Args& a) {
  s.setIoResult(setFileAttributes(joinedFile(a, 3), static_cast<uint32_t>(a.integer(2))));
}
void osCopy(Session& s, Args& a) { s.setIoResult(okOrOne(copyFile(singleFile(s, a, 2), joinedFile(a, 3)))); }
void osRen(Session& s, Args& a) { s.setIoResult(okOrOne(renameFile(singleFile(s, a, 2), joinedFile(a, 3)))); }
void osDel(Session& s, Args& a) { s.setIoResult(okOrOne(deleteFile(joinedFile(a, 2)))); }
void osDt(Session& s, Args& a) { s.setIoResult(touchFile(joinedFile(a, 2))); }
void osMd(Session& s, Args& a) { s.setIoResult(makeDirectory(joinedFile(a, 2))); }
void osRd(Session& s, Args& a) { s.setIoResult(removeDirectory(joinedFile(a, 2))); }

// os mem status: load, physical, page file and virtual memory (total, available) into outputs 3 to 9.
void osMem(Session& s, Args& a) {
  if (!isWord(a, 2, "status")) return;
  const platform::MemoryStatus m = s.system.memoryStatus();
  const double values[] = {m.load,          m.totalPhysical, m.availPhysical, m.totalPageFile,
                           m.availPageFile, m.totalVirtual,  m.availVirtual};
  for (int i = 0; i < 7; ++i) a.setNum(3 + i, values[i]);
}

// os reg get root key value v t
void osReg(Session& s, Args& a) {
  if (!isWord(a, 2, "get")) return;
  // Roots are the predefined key numbers above 2^31; the integer value holds them as negative numbers.
  const platform::RegistryValue v =
      s.system.readRegistry(static_cast<uint32_t>(a.integer(3)), a.text(4), a.text(5));
  a.setText(6, v.data);
  a.setNum(7, v.type);
}

// os fnt + | - name...: the number of fonts goes into output argument 3, the first word of the name.
void osFnt(Session& s, Args& a) {
  const bool add = isWord(a, 2, "+");
  if (!add && !isWord(a, 2, "-")) return;
  const std::string path = joinedFile(a, 3);
  const int32_t n = add ? s.system.addFont(path) : s.system.removeFont(path);
  a.setNum(3, n);
}

// os clipbrd get v | get form name v | null | set text... | set form name a [b]. Without a clipboard
// the text read is empty. The bitmap forms have no script bitmap to take or give yet and do nothing.
void osClipboard(Session& s, Args& a) {
  const std::string_view w = a.word(2);
  std::string data;
  if (w == "get") {
    if (isWord(a, 3, "bmp")) return;
    if (isWord(a, 3, "form")) {
      s.system.clipboardData(a.text(4), data);
      return a.setText(5, data);
    }
    s.system.clipboardText(data);
    return a.setText(3, data);
  }
  if (w == "null") {
    s.system.clearClipboard();
    return;
  }
  if (w != "set" || isWord(a, 3, "bmp")) return;
  if (!isWord(a, 3, "form")) {
    s.system.setClipboardText(a.joined(3));
    return;
  }
  const int first = std::clamp(a.integer(5), 0, ProgramStore::kEntries - 1);
  const int last = a.has(6) ? std::clamp(a.integer(6), 0, ProgramStore::kEntries - 1) : first;
  for (int line = first; line <= last; ++line) data += s.program.text(line);
  s.system.setClipboardData(a.text(4), data);
}

constexpr StatementEntry kOsForms[] = {
    {"clipbrd", osClipboard},
    {"atr", osAtr}, {"copy", osCopy}, {"del", osDel}, {"dt", osDt},   {"fnt", osFnt},
    {"md", osMd},   {"mem", osMem},   {"rd", osRd},   {"reg", osReg}, {"ren", osRen},
};

// Forms not listed do nothing.
void osStatement(Session& s, Args& a) {
  const std::string_view form = a.word(1);
  for (const StatementEntry& e : kOsForms)
    if (e.name == form) return e.fn(s, a);
}

constexpr StatementEntry kFileStatements[] = {
    {"aopen", aopenStatement}, {"bopen", bopenStatement},     {"close", closeStatement},
    {"ftxt", ftxtStatement},   {"os", osStatement},           {"postmsg", postmsgStatement},
    {"ropen", ropenStatement}, {"wopen", wopenStatement},     {"write", writeStatement},
};

}  // namespace

std::span<const StatementEntry> fileStatements() { return kFileStatements; }

}  // namespace vk
