// The group reader of DXF import: group pairs (a code line, then a value line) read through one large
// buffer, with the line counter that messages name. Lines end in LF or CR LF; a code line may carry
// blanks around its integer. Nothing is allocated per group.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vk::dxf {

// The longest value kept; the rest of a longer value line is dropped.
constexpr size_t kMaxValue = 127;

// Why a group could not be read.
enum class GroupFault { None, EndOfFile, BadCode, Binary };

struct Group {
  int code = 0;
  char value[kMaxValue + 1] = {};  // trimmed of characters below 33 at both ends, NUL-terminated
  size_t length = 0;
  double number = 0;  // codes 10..99 and 230; 0 for a value that is no number
  int integer = 0;    // the number rounded; 0 beyond 32 bits
  std::string_view text() const { return {value, length}; }
  bool is(int c, std::string_view v) const { return code == c && text() == v; }
};

// Lines out of a file or out of memory. The memory form reads in place; the file form refills its
// buffer, so a line is valid only until the next call.
class LineSource {
 public:
  static constexpr size_t kBufferSize = 1 << 20;

  explicit LineSource(std::string_view image) : image_(image) {}
  // Takes the file; closes it when destroyed.
  explicit LineSource(std::FILE* file) : file_(file), buffer_(kBufferSize) {}
  ~LineSource();
  LineSource(const LineSource&) = delete;
  LineSource& operator=(const LineSource&) = delete;

  // The next line without its line end; false at the end of the input. A line longer than the buffer
  // is cut: the first part is returned, the rest skipped.
  bool next(std::string_view& line);
  // Back to the first line.
  void rewind();
  // The first bytes of the input (for the binary test), at most n.
  std::string_view head(size_t n);

 private:
  bool fill();
  bool nextFromFile(std::string_view& line);

  std::string_view image_;
  size_t pos_ = 0;
  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  size_t begin_ = 0, end_ = 0;
  bool atEnd_ = false;
  std::string longLine_;
};

// Reads groups; after a fault every further read fails with the same fault and line.
class GroupReader {
 public:
  explicit GroupReader(LineSource& source) : source_(source) {}

  // False at a fault: fault() says which and faultLine() on which line.
  bool next(Group& g);
  void rewind();

  long line() const { return line_; }
  GroupFault fault() const { return fault_; }
  long faultLine() const { return faultLine_; }
  // Binary DXF starts with its own sentinel; read as text it would give garbage.
  bool isBinary();

 private:
  bool fail(GroupFault f, long line);

  LineSource& source_;
  long line_ = 0;
  GroupFault fault_ = GroupFault::None;
  long faultLine_ = 0;
};

// Parses a whole trimmed text as an integer (blanks around it allowed); false for anything else or a
// value outside int.
bool parseCode(std::string_view line, int& code);
// Trims characters below 33 from both ends.
std::string_view trimValue(std::string_view v);
// Parses a number as DXF writes it; false when the text is no number.
bool parseNumber(std::string_view v, double& out);

}  // namespace vk::dxf
