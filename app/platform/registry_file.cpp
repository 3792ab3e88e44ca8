/*
 * Finds one value in the text of a registry export in a single pass over its lines. The text is
 * first converted and cut into trimmed views; section lines then switch a flag that tells whether
 * the wanted key is open, and value lines go through parseValueLine, nameMatches and parseData.
 * Text that is not understood comes back as nullopt and leaves an earlier result alone, while a
 * RegistryValue of type -1 or 0 is an answer and replaces it.
 */
#include "app/platform/registry_file.h"

#include <optional>
#include <vector>

#include "support/text.h"

namespace vk::platform {

namespace {

struct RootName {
  uint32_t root;
  std::string_view full, shortName;
};
// The performance-data root has no row, so a lookup under it ends at once as missing.
constexpr RootName kRoots[] = {
    {kClassesRoot, "HKEY_CLASSES_ROOT", "HKCR"}, {kCurrentUser, "HKEY_CURRENT_USER", "HKCU"},
    {kLocalMachine, "HKEY_LOCAL_MACHINE", "HKLM"}, {kUsers, "HKEY_USERS", "HKU"},
    {kCurrentConfig, "HKEY_CURRENT_CONFIG", "HKCC"}, {kDynData, "HKEY_DYN_DATA", ""},
};

// Values are read into a buffer of this size; anything larger is not readable.
constexpr size_t kMaxValueBytes = 255;

// Registry value types as .reg files number them in hex(n).
enum RegType { kRegNone = 0, kRegString = 1, kRegExpandString = 2, kRegBinary = 3, kRegDword = 4 };

// UTF-16LE to UTF-8, stopping at the first NUL (the end of a registry string); an odd last byte is
// dropped and an unpaired surrogate becomes U+FFFD.
std::string utf16leToUtf8(std::string_view bytes) {
  std::string out;
  auto unit = [&](size_t i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
  };
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    uint32_t cp = unit(i);
    if (cp == 0) break;
    // The bound i + 3 ensures that the whole second unit exists before it is read. D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    appendUtf8(out, static_cast<char32_t>(cp));
  }
  return out;
}

// Without the FF FE mark the text is taken as UTF-8. A UTF-8 mark is cut off, since it would hide
// the '[' of a first section line.
std::string fileTextToCp1250(std::string_view text) {
  if (text.starts_with("\xFF\xFE")) return fromUtf8(utf16leToUtf8(text.substr(2)));
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return fromUtf8(text);
}

// The views point into text, so the caller must keep that buffer alive and unchanged while using
// them.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    lines.push_back(trimControls(line));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

std::string_view trimSeparators(std::string_view key) {
  while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
  while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
  return key;
}

// The empty short name is tested first: otherwise a section without a root name, such as "[]",
// would match the root that has no abbreviation.
std::optional<uint32_t> rootByName(std::string_view name) {
  for (const RootName& r : kRoots)
    if (equalsIgnoreCase(name, r.full) || (!r.shortName.empty() && equalsIgnoreCase(name, r.shortName)))
      return r.root;
  return std::nullopt;
}

// "[ROOT\path]" names the key whose values follow; "[-ROOT\path]" deletes one, so nothing matches it.
bool sectionMatches(std::string_view line, uint32_t root, std::string_view key) {
  // The last ']' closes the section, so a key name may itself contain brackets.
  const size_t close = line.rfind(']');
  if (close == std::string_view::npos) return false;
  std::string_view name = line.substr(1, close - 1);
  if (name.starts_with('-')) return false;
  const size_t sep = name.find('\\');
  const std::optional<uint32_t> r = rootByName(name.substr(0, sep));
  if (!r || *r != root) return false;
  // A section that names only the root has an empty path and matches an empty key.
  const std::string_view path = sep == std::string_view::npos ? std::string_view() : name.substr(sep + 1);
  return equalsIgnoreCase(trimSeparators(path), trimSeparators(key));
}

// A quoted text with the escapes \\ and \"; s starts at the opening quote and is left after the closing one.
std::optional<std::string> parseQuoted(std::string_view& s) {
  std::string out;
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i] == '"') {
      s.remove_prefix(i + 1);
      return out;
    }
    // Skipping the backslash here keeps an escaped quote from ending the text. Before any other
    // character the backslash stays as it is.
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) ++i;
    out += s[i];
  }
  return std::nullopt;
}

struct ValueLine {
  bool isDefault = false;
  std::string name;
  std::string_view data;  // the text after '='
};

std::optional<ValueLine> parseValueLine(std::string_view line) {
  ValueLine v;
  if (line.starts_with('@')) {
    v.isDefault = true;
    line.remove_prefix(1);
  } else {
    std::optional<std::string> name = parseQuoted(line);
    if (!name) return std::nullopt;
    v.name = std::move(*name);
  }
  line = trimControls(line);
  if (!line.starts_with('=')) return std::nullopt;
  v.data = trimControls(line.substr(1));
  return v;
}

// A quoted empty name in the file is not the default value; asking for "" finds only an '@' line.
bool nameMatches(const ValueLine& v, std::string_view wanted) {
  const bool wantDefault = wanted.empty() || wanted == "@";
  return v.isDefault == wantDefault && (wantDefault || equalsIgnoreCase(v.name, wanted));
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Input that is empty or too long fails instead of being cut. Eight digits fill the 32-bit result,
// so maxDigits must not be larger.
std::optional<uint32_t> parseHexNumber(std::string_view s, size_t maxDigits) {
  if (s.empty() || s.size() > maxDigits) return std::nullopt;
  uint32_t v = 0;
  for (char c : s) {
    const int d = hexDigit(c);
    if (d < 0) return std::nullopt;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  return v;
}

// "01,02,ff" with blanks allowed around the bytes.
std::optional<std::string> parseHexBytes(std::string_view s) {
  std::string out;
  s = trimControls(s);
  // A single trailing comma is accepted, as nothing is left after it, but an empty place between
  // two commas fails the whole list.
  while (!s.empty()) {
    const size_t comma = s.find(',');
    const std::optional<uint32_t> b = parseHexNumber(trimControls(s.substr(0, comma)), 2);
    if (!b) return std::nullopt;
    out += static_cast<char>(*b);
    if (comma == std::string_view::npos) break;
    s = trimControls(s.substr(comma + 1));
  }
  return out;
}

// The limit applies to the converted data, so a text stored as 300 bytes of UTF-16 can still fit.
// Larger data gives type -1, as if missing.
RegistryValue typedValue(int32_t type, std::string data) {
  if (data.size() > kMaxValueBytes) return {};
  return {type, std::move(data)};
}

// hex(n):bytes, with the type number n; plain hex: is binary.
std::optional<RegistryValue> hexValue(uint32_t regType, const std::string& bytes) {
  switch (regType) {
    case kRegString:
    case kRegExpandString: return typedValue(1, fromUtf8(utf16leToUtf8(bytes)));
    case kRegBinary: return typedValue(3, bytes);
    case kRegDword: {
      if (bytes.size() != 4) return RegistryValue{0, {}};
      uint32_t v = 0;
      // The bytes are little-endian, so they are folded from last to first: 2a,00,00,00 gives 42.
      for (size_t i = 4; i-- > 0;) v = v << 8 | static_cast<unsigned char>(bytes[i]);
      return RegistryValue{2, std::to_string(v)};
    }
    default: return RegistryValue{0, {}};
  }
}

// The data must start with "hex". For hex(2):41,00 the type is 2 and the bytes become the text
// "A"; the number in parentheses is itself hexadecimal.
std::optional<RegistryValue> parseHexData(std::string_view data) {
  data.remove_prefix(3);  // "hex"
  uint32_t regType = kRegBinary;
  if (data.starts_with('(')) {
    const size_t close = data.find(')');
    if (close == std::string_view::npos) return std::nullopt;
    const std::optional<uint32_t> t = parseHexNumber(data.substr(1, close - 1), 8);
    if (!t) return std::nullopt;
    regType = *t;
    data.remove_prefix(close + 1);
  }
  if (!data.starts_with(':')) return std::nullopt;
  const std::optional<std::string> bytes = parseHexBytes(data.substr(1));
  if (!bytes) return std::nullopt;
  return hexValue(regType, *bytes);
}

// The value a data text gives; nullopt for text the reader does not understand. "-" deletes the value.
std::optional<RegistryValue> parseData(std::string_view data) {
  if (data == "-") return RegistryValue{};
  if (data.starts_with('"')) {
    std::optional<std::string> text = parseQuoted(data);
    // parseQuoted has moved data past the closing quote, so whatever is left there makes the line
    // unreadable.
    if (!text || !trimControls(data).empty()) return std::nullopt;
    return typedValue(1, std::move(*text));
  }
  if (data.starts_with("dword:")) {
    const std::optional<uint32_t> v = parseHexNumber(trimControls(data.substr(6)), 8);
    if (!v) return std::nullopt;
    return RegistryValue{2, std::to_string(*v)};
  }
  if (data.starts_with("hex")) return parseHexData(data);
  return std::nullopt;
}

// Long hex data is wrapped: a line ending in '\' continues on the next one.
std::string joinContinuations(const std::vector<std::string_view>& lines, size_t& i, std::string_view first) {
  std::string data(first);
  // Advancing i makes the caller's loop go on after the joined lines. A backslash on the very last
  // line stays, and parseHexBytes then rejects the data.
  while (!data.empty() && data.back() == '\\' && i + 1 < lines.size()) {
    data.pop_back();
    data += lines[++i];
  }
  return data;
}

}  // namespace

std::string_view registryRootName(uint32_t root) {
  for (const RootName& r : kRoots)
    if (r.root == root) return r.full;
  return {};
}

RegistryValue findRegistryValue(std::string_view fileText, uint32_t root, std::string_view key,
                                std::string_view valueName) {
  RegistryValue found;
  if (registryRootName(root).empty()) return found;
  const std::string text = fileTextToCp1250(fileText);
  const std::vector<std::string_view> lines = splitLines(text);
  bool inKey = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.starts_with('[')) {
      // The same key may open more than once; another section closes it, but what was found so far
      // stays.
      inKey = sectionMatches(line, root, key);
      continue;
    }
    const std::optional<ValueLine> v = parseValueLine(line);
    if (!v) continue;
    // Joining comes before the key and name test, so that the continuation lines of a skipped
    // value are consumed too.
    const std::string data = v->data.starts_with("hex") ? joinContinuations(lines, i, v->data) : std::string(v->data);
    if (!inKey || !nameMatches(*v, valueName)) continue;
    if (std::optional<RegistryValue> parsed = parseData(data)) found = std::move(*parsed);
  }
  return found;
}

}  // namespace vk::platform
