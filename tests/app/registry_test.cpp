/*
 * Feeds texts of registry export files to findRegistryValue and checks the type and data it
 * returns for a root, key and value name. The bulk of the rules is covered by one sample file and
 * a table of lookups in it, run as a parameterised test. Separate tests build small texts for the
 * size limit, the encodings and broken syntax. Input may be UTF-8 or UTF-16LE, while names to look
 * up and the resulting strings are Windows-1250.
 */
#include "app/platform/registry_file.h"

#include <gtest/gtest.h>

#include <string>

namespace vk::platform {
namespace {

// UTF-8, as the settings file is written; "Žluť" below is Windows-1250 "\x8Elu\x9D" to the reader.
const char kFile[] =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "; a comment\r\n"
    "[HKEY_CURRENT_USER\\Software\\Vektrina\\Settings]\r\n"
    "@=\"default text\"\r\n"
    "\"Name\"=\"plain text\"\r\n"
    "\"Escapes\"=\"C:\\\\dir\\\\ \\\"q\\\"\"\r\n"
    "\"Czech\"=\"Žluť\"\r\n"
    "\"Žluť\"=\"key of many letters\"\r\n"
    "\"Empty\"=\"\"\r\n"
    "\"Count\"=dword:0000002a\r\n"
    "\"Minus\"=dword:ffffffff\r\n"
    "\"Bytes\"=hex:01,00,ff,41\r\n"
    "\"NoBytes\"=hex:\r\n"
    "\"Expand\"=hex(2):25,00,50,00,41,00,54,00,48,00,25,00,00,00\r\n"
    "\"ExpandCz\"=hex(2):7d,01,6c,00,75,00,65,01,00,00\r\n"
    "\"Wrapped\"=hex:01,02,\\\r\n"
    "  03,04\r\n"
    "\"Multi\"=hex(7):61,00,00,00,00,00\r\n"
    "\"Dword4\"=hex(4):2a,00,00,80\r\n"
    "\"Qword\"=hex(b):01,00,00,00,00,00,00,00\r\n"
    "\"Removed\"=\"soon gone\"\r\n"
    "\"Removed\"=-\r\n"
    "\"Twice\"=\"first\"\r\n"
    "\"Twice\"=\"second\"\r\n"
    "\"BadDword\"=dword:xyz\r\n"
    "\"BadHex\"=hex:1g\r\n"
    "\"Unclosed\"=\"no end\r\n"
    "\"Trailing\"=\"text\" junk\r\n"
    "\r\n"
    "[HKLM\\Software\\Other\\]\r\n"
    "\"Name\"=\"machine\"\r\n"
    "[HKEY_CLASSES_ROOT]\r\n"
    "\"Name\"=\"at the root\"\r\n"
    "[-HKEY_USERS\\Gone]\r\n"
    "\"Name\"=\"in a deleted key\"\r\n"
    "[HKEY_DYN_DATA\\X]\r\n"
    "\"Name\"=\"dyn\"\r\n"
    "[HKEY_CURRENT_USER\\Software\\Vektrina\\Settings]\r\n"
    "\"Later\"=\"second section of the same key\"\r\n";

// One lookup in kFile and its expected result. The type is 1 for text, 2 for a number given as
// unsigned decimal text, 3 for raw bytes, 0 for a value of another type, whose data stays empty,
// and -1 for nothing found. The data is a std::string so that it can hold zero bytes.
struct ValueCase {
  const char* label;
  uint32_t root;
  const char* key;
  const char* value;
  int32_t type;
  std::string data;
};

constexpr const char* kKey = "Software\\Vektrina\\Settings";

// Two rows worked out: Dword4 is stored low byte first, so 2a,00,00,80 is 0x8000002a, or
// 2147483690. ExpandCz is UTF-16LE, so 7d,01 is U+017D, which becomes 0x8E, and the closing 00,00
// is dropped. The binary row states its length because its second byte is zero.
const ValueCase kValueCases[] = {
    {"String", kCurrentUser, kKey, "Name", 1, "plain text"},
    {"Escapes", kCurrentUser, kKey, "Escapes", 1, "C:\\dir\\ \"q\""},
    {"Utf8BecomesCp1250", kCurrentUser, kKey, "Czech", 1, "\x8Elu\x9D"},
    {"Cp1250ValueName", kCurrentUser, kKey, "\x9Elu\x9D", 1, "key of many letters"},
    {"EmptyString", kCurrentUser, kKey, "Empty", 1, ""},
    {"DefaultByAt", kCurrentUser, kKey, "@", 1, "default text"},
    {"DefaultByEmptyName", kCurrentUser, kKey, "", 1, "default text"},
    {"Dword", kCurrentUser, kKey, "Count", 2, "42"},
    {"DwordUnsigned", kCurrentUser, kKey, "Minus", 2, "4294967295"},
    {"Binary", kCurrentUser, kKey, "Bytes", 3, std::string("\x01\x00\xff\x41", 4)},
    {"EmptyBinary", kCurrentUser, kKey, "NoBytes", 3, ""},
    {"ExpandableString", kCurrentUser, kKey, "Expand", 1, "%PATH%"},
    {"ExpandableStringCz", kCurrentUser, kKey, "ExpandCz", 1, "\x8Elu\x9D"},
    {"WrappedHex", kCurrentUser, kKey, "Wrapped", 3, "\x01\x02\x03\x04"},
    {"OtherTypeMulti", kCurrentUser, kKey, "Multi", 0, ""},
    {"OtherTypeQword", kCurrentUser, kKey, "Qword", 0, ""},
    {"HexDword", kCurrentUser, kKey, "Dword4", 2, "2147483690"},
    {"DeletedValue", kCurrentUser, kKey, "Removed", -1, ""},
    {"LastOneCounts", kCurrentUser, kKey, "Twice", 1, "second"},
    {"SecondSectionOfKey", kCurrentUser, kKey, "Later", 1, "second section of the same key"},
    {"BadDwordIgnored", kCurrentUser, kKey, "BadDword", -1, ""},
    {"BadHexIgnored", kCurrentUser, kKey, "BadHex", -1, ""},
    {"UnclosedIgnored", kCurrentUser, kKey, "Unclosed", -1, ""},
    {"TrailingJunkIgnored", kCurrentUser, kKey, "Trailing", -1, ""},
    {"MissingValue", kCurrentUser, kKey, "Nothing", -1, ""},
    {"KeyAndValueIgnoreCase", kCurrentUser, "SOFTWARE\\vektrina\\settings", "NAME", 1, "plain text"},
    {"KeySeparatorsAtEnds", kCurrentUser, "\\Software\\Vektrina\\Settings\\", "Name", 1, "plain text"},
    {"MissingKey", kCurrentUser, "Software\\Vektrina", "Name", -1, ""},
    {"SubkeyIsNotParent", kCurrentUser, "Software\\Vektrina\\Settings\\Sub", "Name", -1, ""},
    {"OtherRoot", kLocalMachine, kKey, "Name", -1, ""},
    {"ShortRootName", kLocalMachine, "Software\\Other", "Name", 1, "machine"},
    {"RootItself", kClassesRoot, "", "Name", 1, "at the root"},
    {"DeletedKeySection", kUsers, "Gone", "Name", -1, ""},
    {"DynData", kDynData, "X", "Name", 1, "dyn"},
    {"PerformanceDataRoot", kPerformanceData, kKey, "Name", -1, ""},
    {"NumberBelowRoots", 5, kKey, "Name", -1, ""},
    {"NumberAboveRoots", 2147483655u, kKey, "Name", -1, ""},
};

class RegistryValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(RegistryValues, Reads) {
  const ValueCase& c = GetParam();
  const RegistryValue v = findRegistryValue(kFile, c.root, c.key, c.value);
  EXPECT_EQ(v.type, c.type);
  EXPECT_EQ(v.data, c.data);
}

// The label becomes part of the test name, so it has to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Registry, RegistryValues, ::testing::ValuesIn(kValueCases),
                         [](const ::testing::TestParamInfo<ValueCase>& i) { return std::string(i.param.label); });

// Builds n bytes of 0x41 in the notation of the file, with commas only between them: hexList(3)
// gives 41,41,41.
std::string hexList(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += i ? ",41" : "41";
  return s;
}

// The limit applies to the decoded data, not to its notation: hexList(255) is 764 characters long
// and still readable. A value that is too long is reported like a missing one, with no shortened
// data.
TEST(RegistrySize, ValuesOver255BytesAreUnreadable) {
  const std::string text = "[HKCU\\K]\n"
                           "\"Long\"=\"" + std::string(300, 'a') + "\"\n"
                           "\"Max\"=\"" + std::string(255, 'b') + "\"\n"
                           "\"BinMax\"=hex:" + hexList(255) + "\n"
                           "\"BinLong\"=hex:" + hexList(256) + "\n";
  RegistryValue v = findRegistryValue(text, kCurrentUser, "K", "Long");
  EXPECT_EQ(v.type, -1);
  EXPECT_EQ(v.data, "");
  v = findRegistryValue(text, kCurrentUser, "K", "Max");
  EXPECT_EQ(v.type, 1);
  EXPECT_EQ(v.data, std::string(255, 'b'));
  v = findRegistryValue(text, kCurrentUser, "K", "BinMax");
  EXPECT_EQ(v.type, 3);
  EXPECT_EQ(v.data, std::string(255, 'A'));
  v = findRegistryValue(text, kCurrentUser, "K", "BinLong");
  EXPECT_EQ(v.type, -1);
  EXPECT_EQ(v.data, "");
}

TEST(RegistryEncoding, ByteOrderMarks) {
  // The mark in front must not hide the section header that follows it. The bytes C5 BE are U+017E
  // in UTF-8, which is 0x9E in Windows-1250.
  const std::string utf8 = "\xEF\xBB\xBF[HKCU\\K]\n\"N\"=\"\xC5\xBE\"\n";  // "ž"
  RegistryValue v = findRegistryValue(utf8, kCurrentUser, "K", "N");
  EXPECT_EQ(v.type, 1);
  EXPECT_EQ(v.data, "\x9E");

  // Exports of the registry editor are UTF-16LE with a byte-order mark.
  const std::u16string wide = u"[HKEY_CURRENT_USER\\K]\r\n\"N\"=\"\u017Eluť\"\r\n";
  std::string bytes = "\xFF\xFE";
  // Writes each unit low byte first, whatever the byte order of the machine: U+017E becomes 7E 01.
  for (char16_t c : wide) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  v = findRegistryValue(bytes, kCurrentUser, "k", "n");
  EXPECT_EQ(v.type, 1);
  EXPECT_EQ(v.data, "\x9Elu\x9D");
}

TEST(RegistryEncoding, BrokenInputGivesMissing) {
  // The texts break off or go wrong at different points: in the header, after the name, after the
  // equals sign and inside the data. One number has nine digits where a dword holds eight, and the
  // last text announces a continuation line that never comes.
  const char* texts[] = {"", "[", "[]", "[HKCU\\K", "[HKCU\\K]\n\"N\"", "[HKCU\\K]\n\"N\"=", "[HKCU\\K]\n\"N=\"x\"",
                         "[HKCU\\K]\n@x=\"y\"", "[HKCU\\K]\n\"N\"=hex(:01", "[HKCU\\K]\n\"N\"=hex(zz):01",
                         "[HKCU\\K]\n\"N\"=hex(2)01", "[HKCU\\K]\n\"N\"=dword:123456789", "[HKCU\\K]\n\"N\"=hex:01,\\"};
  for (const char* t : texts) {
    const RegistryValue v = findRegistryValue(t, kCurrentUser, "K", "N");
    EXPECT_EQ(v.type, -1) << t;
    EXPECT_EQ(v.data, "") << t;
  }
  // UTF-16 text with an unpaired surrogate, cut in the middle of a character.
  const std::u16string wide = u"[HKCU\\K]\n\"N\"=\"\xD800\"\n";
  std::string odd = "\xFF\xFE";
  for (char16_t c : wide) {
    odd += static_cast<char>(c & 0xFF);
    odd += static_cast<char>(c >> 8);
  }
  // This single byte makes the length odd, so the text ends with half a UTF-16 unit.
  odd += 'x';
  const RegistryValue v = findRegistryValue(odd, kCurrentUser, "K", "N");
  EXPECT_EQ(v.type, 1);
  // The surrogate turns into a question mark and the rest of the line is still read, so the value
  // is found.
  EXPECT_EQ(v.data, "?");
}

TEST(RegistryRoots, Names) {
  EXPECT_EQ(registryRootName(kClassesRoot), "HKEY_CLASSES_ROOT");
  EXPECT_EQ(registryRootName(kCurrentConfig), "HKEY_CURRENT_CONFIG");
  // A root without a name gives an empty text, as does a number that is no root.
  EXPECT_EQ(registryRootName(kPerformanceData), "");
  EXPECT_EQ(registryRootName(0), "");
  // The short name, here in small letters, and the long name lead to the same root, so both
  // sections add to one key.
  const std::string text = "[hkcc\\K]\n\"N\"=\"cc\"\n[HKEY_CURRENT_CONFIG\\K]\n\"M\"=\"long\"\n";
  EXPECT_EQ(findRegistryValue(text, kCurrentConfig, "K", "N").data, "cc");
  EXPECT_EQ(findRegistryValue(text, kCurrentConfig, "K", "M").data, "long");
}

}  // namespace
}  // namespace vk::platform
