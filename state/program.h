// The program area: 1000 short strings that are both the program lines 1..999 and the string variables
// 0$..999$. An entry is a length byte (bits 0-6 the length, bit 7 a protected line from the scrambled
// program form) and up to 127 Windows-1250 characters. Beside the entries, a mark per entry tells the
// values an import put there (data lines) from the lines a program may run.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vk {

constexpr char kStatementSeparator = 127;

class ProgramStore {
 public:
  static constexpr int kEntries = 1000;
  static constexpr int kMaxLength = 127;

  struct Entry {
    uint8_t lengthByte = 0;
    char data[kMaxLength] = {};
  };

  static bool valid(int n) { return n >= 0 && n < kEntries; }

  // Entry n as a program line: protected lines read as their text.
  std::string_view line(int n) const {
    const Entry& e = entries_[n];
    return {e.data, static_cast<size_t>(e.lengthByte & 0x7F)};
  }
  // Entry n as a string variable: a protected line reads as the empty text.
  std::string_view text(int n) const {
    const Entry& e = entries_[n];
    if (e.lengthByte & 0x80) return {};
    return {e.data, e.lengthByte};
  }
  bool isProtected(int n) const { return (entries_[n].lengthByte & 0x80) != 0; }
  // Entry n holds a value that an import wrote there from a file: data, which the run never executes.
  bool isData(int n) const { return data_[n]; }

  // Every store writes a plain length byte, so an overwritten protected line stops being protected, and
  // clears the data mark: what the script itself stores, or a program loaded over it, is code again.
  void set(int n, std::string_view s) { store(n, s, false); }
  void setProtected(int n, std::string_view s) { store(n, s, true); }
  // For statements that fill string variables from a file without the script naming them: the value
  // reads back unchanged as n$, but line n is never run as statements.
  void setData(int n, std::string_view s) {
    store(n, s, false);
    data_[n] = true;
  }

  const Entry& raw(int n) const { return entries_[n]; }
  void setRaw(int n, const Entry& e) {
    entries_[n] = e;
    data_[n] = false;
    ++versions_[n];
  }

  // An entry with its data mark, to put back exactly as it was after a temporary overwrite.
  struct Saved {
    Entry entry;
    bool data = false;
  };
  Saved save(int n) const { return {entries_[n], data_[n]}; }
  void restore(int n, const Saved& v) {
    entries_[n] = v.entry;
    data_[n] = v.data;
    ++versions_[n];
  }

  // Changes whenever entry n is stored; lets the interpreter keep parsed lines.
  uint32_t version(int n) const { return versions_[n]; }

 private:
  void store(int n, std::string_view s, bool isProtected) {
    Entry& e = entries_[n];
    size_t len = s.size() < kMaxLength ? s.size() : kMaxLength;
    s.copy(e.data, len);
    e.lengthByte = static_cast<uint8_t>(len | (isProtected ? 0x80 : 0));
    data_[n] = false;
    ++versions_[n];
  }

  std::array<Entry, kEntries> entries_{};
  std::array<bool, kEntries> data_{};
  std::array<uint32_t, kEntries> versions_{};
};

// Turns one source line into the stored syntax: no blank at either end, no two blanks in a row and no
// blank around a statement separator outside double quotes, runs of ";" become one separator
// (character 127), tabs and other control characters become blanks.
std::string normaliseLine(std::string_view text);

}  // namespace vk
