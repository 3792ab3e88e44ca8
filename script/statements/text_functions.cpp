// The text built-in functions: X$ = name arguments...; the function's own arguments are arguments 3
// onward. Results are short strings of at most 255 characters; the assignment cuts what it stores to
// the 127 of a string variable. Positions count from 1, and positions or counts outside the text are
// clamped as the classic Copy, Delete and Insert do, never an error.
#include <algorithm>
#include <cstdio>

#include "session/session.h"
#include "script/vm/interp.h"
#include "script/statements/byte_images.h"
#include "state/program.h"
#include "script/statements/statements.h"
#include "support/datetime.h"
#include "support/paths.h"
#include "support/text.h"

namespace vk {

namespace {

constexpr size_t kTextLimit = 255;

// --- Copy, Delete, Insert with their classic clamping ---------------------------------------------

// A start below 1 counts from 1; the count is limited to the rest of the text.
std::string copyText(std::string_view t, int32_t i, int32_t n) {
  if (i < 1) i = 1;
  if (n <= 0 || static_cast<size_t>(i) > t.size()) return {};
  return std::string(t.substr(static_cast<size_t>(i) - 1, static_cast<size_t>(n)));
}

// A start outside the text deletes nothing.
std::string deleteText(std::string t, int32_t i, int32_t n) {
  if (i < 1 || static_cast<size_t>(i) > t.size() || n <= 0) return t;
  t.erase(static_cast<size_t>(i) - 1, static_cast<size_t>(n));
  return t;
}

// A start below 1 inserts at the front, one past the end appends.
std::string insertText(std::string t, std::string_view what, int32_t i) {
  const size_t at = i < 1 ? 0 : std::min(static_cast<size_t>(i) - 1, t.size());
  t.insert(at, what);
  return cut(t, kTextLimit);
}

std::string fnScopy(Session&, Args& a) { return copyText(a.joined(5), a.integer(3), a.integer(4)); }
std::string fnSdelete(Session&, Args& a) { return deleteText(a.joined(5), a.integer(3), a.integer(4)); }
std::string fnSinsert(Session&, Args& a) { return insertText(a.joined(5), a.text(4), a.integer(3)); }

// The inserted text overwrites as many characters as it has.
std::string fnSchange(Session&, Args& a) {
  const std::string what = a.text(4);
  const int32_t i = a.integer(3);
  return insertText(deleteText(a.joined(5), i, static_cast<int32_t>(what.size())), what, i);
}

std::string replaceAll(std::string t, std::string_view from, std::string_view to) {
  if (from.empty()) return t;
  std::string out;
  size_t start = 0;
  for (size_t p; (p = t.find(from, start)) != std::string::npos; start = p + from.size()) {
    out.append(t, start, p - start);
    out += to;
  }
  out.append(t, start);
  return out;
}

// sfr text a1 b1 a2 b2 ...: the pairs are applied in turn, each to the result of the one before.
std::string fnSfr(Session&, Args& a) {
  std::string t = a.text(3);
  for (int k = 4; k <= a.count(); k += 2) t = cut(replaceAll(t, a.text(k), a.text(k + 1)), kTextLimit);
  return t;
}

// --- Characters, bytes and hexadecimal ------------------------------------------------------------

std::string fnChr(Session&, Args& a) {
  std::string out;
  for (int k = 3; k <= a.count(); ++k) out += static_cast<char>(a.integer(k) & 0xFF);
  return out;
}

// A character that is not a hexadecimal digit ends the digits. Pairs are taken from the end, so the
// last two digits give the first byte: "1A2B" gives the bytes 2B 1A, the little-endian image that
// X = bin 2 reads back as 1A2BH; an odd leading digit is a byte of its own.
std::string bytesFromHex(const std::string& digits) {
  size_t end = 0;
  while (end < digits.size() && hexDigitValue(digits[end]) >= 0) ++end;
  std::string out;
  for (; end >= 2; end -= 2)
    out += static_cast<char>(16 * hexDigitValue(digits[end - 2]) + hexDigitValue(digits[end - 1]));
  if (end == 1) out += static_cast<char>(hexDigitValue(digits[0]));
  return out;
}

// bin size a b ...; bin hex digits... The sign of the size only matters when an image is read back.
std::string fnBin(Session&, Args& a) {
  if (a.word(3) == "hex") return bytesFromHex(a.joined(4));
  const ByteImage img = byteImageOf(a.word(3), a.integer(3));
  std::string out;
  for (int k = 4; k <= a.count(); ++k) out += packByteImage(img, a.num(k));
  return cut(out, kTextLimit);
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

// hex n: the eight digits of n's 32-bit integer value; hex bin text...: two digits per byte.
std::string fnHex(Session&, Args& a) {
  std::string out;
  if (a.word(3) == "bin") {
    for (char c : a.joined(4)) {
      const auto b = static_cast<uint8_t>(c);
      out += kHexDigits[b >> 4];
      out += kHexDigits[b & 0xF];
    }
    return cut(out, kTextLimit);
  }
  const auto v = static_cast<uint32_t>(a.integer(3));
  for (int shift = 28; shift >= 0; shift -= 4) out += kHexDigits[(v >> shift) & 0xF];
  return out;
}

// --- conv and norm --------------------------------------------------------------------------------

// conv text in w1 w2 ...; conv c data...; conv p data...
std::string fnConv(Session&, Args& a) {
  if (a.word(3) == "c") {
    const std::string d = a.joined(4);
    return d.substr(0, d.find('\0'));
  }
  if (a.word(3) == "p") {
    const std::string d = a.joined(4);
    if (d.empty()) return {};
    const size_t n = std::min<size_t>(static_cast<uint8_t>(d[0]), d.size() - 1);
    return d.substr(1, n);
  }
  const std::string t = a.text(3);
  if (a.word(4) != "in") return t;
  for (int k = 5; k <= a.count(); ++k) {
    std::string w = a.text(k);
    if (equalsIgnoreCase(w, t)) return w;
  }
  return t;
}

// Where the extension or the folder part of a script path starts; both separators and the drive colon
// end a name.
bool endsName(char c) { return isPathSeparator(c) || c == ':'; }

std::string extensionOf(const std::string& name) {
  const size_t p = name.find_last_of(".\\/:");
  return p != std::string::npos && name[p] == '.' ? name.substr(p) : std::string();
}

std::string folderOf(const std::string& name) {
  const auto it = std::find_if(name.rbegin(), name.rend(), endsName);
  return name.substr(0, static_cast<size_t>(name.rend() - it));
}

// norm text...; norm ext|path|vkp|dt|d|t text...; norm name ext name...
std::string fnNorm(Session& s, Args& a) {
  const std::string_view form = a.word(3);
  if (form == "ext") return extensionOf(a.joined(4));
  if (form == "path") return folderOf(a.joined(4));
  if (form == "name") return resolvePath(s.shell.home, a.text(4), a.joined(5));
  if (form == "vkp") return normaliseLine(a.joined(4));
  if (form == "dt" || form == "d" || form == "t") return completeDateTime(a.joined(4), form);
  std::string t(trimBlanks(a.joined(3)));
  return s.sv.on(Sw::NormUpperCase) ? upperCp1250(t) : t;
}

// --- Dates, names, the application ---------------------------------------------------------------

std::string fnDay(Session& s, Args& a) {
  if (a.has(3)) return formatDateTime(a.num(3));
  return formatDateTime(dateTimeFromUnixMs(s.system.unixTimeMs(), s.system.utcOffsetSeconds()));
}

// name: the current drawing's file name; name vkp|pc|user; name file|tmp (file functions).
std::string fnName(Session& s, Args& a) {
  if (a.count() < 3) return s.drawing.fileName;
  const std::string_view form = a.word(3);
  if (form == "vkp") return s.programName;
  if (form == "pc") return s.system.computerName();
  if (form == "user") return s.system.userName();
  if (form == "file" || form == "tmp") return nameFileForm(s, a);
  return {};
}

std::string fnVer(Session&, Args&) { return "Vektrina " VK_VERSION; }

std::string fnParam(Session& s, Args& a) {
  const int32_t n = a.integer(3);
  if (n < 0 || static_cast<size_t>(n) >= s.shell.arguments.size()) return {};
  return cut(s.shell.arguments[static_cast<size_t>(n)], kTextLimit);
}

// X$ = foname filter title [initial...] and fsname: the name chosen in the file dialog, empty when
// cancelled.
std::string fnFoname(Session& s, Args& a) {
  const std::optional<std::string> chosen = s.toolkit.chooseFileToOpen(a.text(4), a.text(3));
  return chosen ? scriptPathFromHost(*chosen) : std::string();
}

std::string fnFsname(Session& s, Args& a) {
  const std::optional<std::string> chosen = s.toolkit.chooseFileToSave(a.text(4), a.text(3), a.joined(5));
  return chosen ? scriptPathFromHost(*chosen) : std::string();
}

constexpr TextFunctionEntry kTextFunctions[] = {
    {"bin", fnBin},
    {"chr", fnChr},
    {"conv", fnConv},
    {"day", fnDay},
    {"foname", fnFoname},
    {"fsname", fnFsname},
    {"hex", fnHex},
    {"name", fnName},
    {"norm", fnNorm},
    {"param", fnParam},
    {"schange", fnSchange},
    {"scopy", fnScopy},
    {"sdelete", fnSdelete},
    {"sfr", fnSfr},
    {"sinsert", fnSinsert},
    {"ver", fnVer},
};

}  // namespace

std::span<const TextFunctionEntry> textFunctions() { return kTextFunctions; }

}  // namespace vk
