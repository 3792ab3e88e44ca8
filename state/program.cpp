/*
 * Rewrites a source line in one pass that tracks double quotes, so that quoted blanks and
 * semicolons survive.
 */
#include "state/program.h"

namespace vk {

namespace {
// Where char is signed, the cast keeps Windows-1250 letters above 127 from counting as blanks.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= 32; }
}  // namespace

std::string normaliseLine(std::string_view text) {
  std::string s(text);
  bool quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (!quoted) {
      while (isBlank(s[i]) && i + 1 < s.size() && (isBlank(s[i + 1]) || s[i + 1] == ';')) s.erase(i, 1);
      while (s[i] == ';' && i + 1 < s.size() && (isBlank(s[i + 1]) || s[i + 1] == ';')) s.erase(i + 1, 1);
      if (isBlank(s[i])) {
        s[i] = ' ';
      } else if (s[i] == ';') {
        s[i] = kStatementSeparator;
      }
    } else if (s[i] == kStatementSeparator) {
      s[i] = ' ';
    }
    if (s[i] == '"') quoted = !quoted;
  }
  // One character per end is enough, since the loop has cut unquoted runs of blanks and semicolons
  // to one.
  if (!s.empty() && (isBlank(s.front()) || s.front() == kStatementSeparator)) s.erase(0, 1);
  if (!s.empty() && (isBlank(s.back()) || s.back() == kStatementSeparator)) s.pop_back();
  return s;
}

}  // namespace vk
