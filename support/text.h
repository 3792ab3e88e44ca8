// Texts inside the system are Windows-1250 bytes held in std::string; conversion to UTF-8 happens only
// where text meets the terminal, the host file system or the toolkit.
#pragma once
#include <string>
#include <string_view>

namespace vk {

std::string toUtf8(std::string_view cp1250);
// The text as UTF-8 on one output line: each line break (CR LF, or a CR or LF alone) written as the two
// characters \n.
std::string oneLineUtf8(std::string_view cp1250);
// Characters that Windows-1250 cannot hold become '?'.
std::string fromUtf8(std::string_view utf8);
// A code point as UTF-8 bytes.
void appendUtf8(std::string& out, char32_t c);
// The value of a hexadecimal digit, -1 for any other character.
int hexDigitValue(char c);

// Removes leading and trailing characters whose code is 32 or less.
std::string_view trimControls(std::string_view s);
// Removes leading and trailing blanks only.
std::string_view trimBlanks(std::string_view s);

char upperCp1250(char c);
char lowerCp1250(char c);
std::string upperCp1250(std::string_view s);
bool equalsIgnoreCase(std::string_view a, std::string_view b);

// Every "%%" becomes a carriage return and line feed.
std::string expandLineBreaks(std::string_view s);

inline std::string cut(std::string_view s, size_t n) { return std::string(s.substr(0, n)); }

}  // namespace vk
