/*
 * Turns DXF text into groups, a code line followed by a value line. LineSource hands out lines as
 * views, either into an image in memory or into a buffer refilled from a file. GroupReader::next
 * takes two of them per group, parses the code, trims and copies the value, and converts it for
 * numeric codes. The copy is needed because a view may not outlive the next read. The first fault
 * sticks until rewind, which starts source and reader over together.
 */
#include "files/dxf/dxf_groups.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "support/numbers.h"

namespace vk::dxf {

namespace {

constexpr std::string_view kBinarySentinel = "AutoCAD Binary DXF";

bool hasNumber(int code) { return (code >= 10 && code <= 99) || code == 230; }

// Rounded, then taken to 32 bits as every number of the system is: beyond them it is 0.
int roundToInt(double v) { return truncToInt(std::round(v)); }

}  // namespace

std::string_view trimValue(std::string_view v) {
  size_t b = 0, e = v.size();
  while (b < e && static_cast<unsigned char>(v[b]) < 33) ++b;
  while (e > b && static_cast<unsigned char>(v[e - 1]) < 33) --e;
  return v.substr(b, e - b);
}

// from_chars takes neither leading blanks nor a plus sign, hence the trimming and the skip; the
// check on p refuses trailing text, so "12a" is no code.
bool parseCode(std::string_view line, int& code) {
  const std::string_view t = trimValue(line);
  if (t.empty()) return false;
  const char* first = t.data();
  if (*first == '+') ++first;
  const auto [p, ec] = std::from_chars(first, t.data() + t.size(), code);
  return ec == std::errc() && p == t.data() + t.size();
}

bool parseNumber(std::string_view v, double& out) {
  const char* first = v.data();
  const char* last = v.data() + v.size();
  if (first != last && *first == '+') ++first;
  if (first == last) return false;
  const auto [p, ec] = std::from_chars(first, last, out);
  // A value beyond the range of a double is taken as infinite rather than refused.
  if (ec == std::errc::result_out_of_range && p == last) {
    out = *v.data() == '-' ? -HUGE_VAL : HUGE_VAL;
    return true;
  }
  return ec == std::errc() && p == last;
}

LineSource::~LineSource() {
  if (file_) std::fclose(file_);
}

bool LineSource::fill() {
  if (atEnd_) return false;
  // Moves the unread tail to the front to make room: with begin_ at 1000000 and end_ at 1048576,
  // 48576 bytes move and 1000000 become free. Views handed out earlier then show other bytes.
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  const size_t n = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
  if (n == 0) atEnd_ = true;  // fill is never called with a full buffer
  end_ += n;
  return n > 0;
}

bool LineSource::nextFromFile(std::string_view& line) {
  size_t scanFrom = begin_;
  for (;;) {
    const void* lf = std::memchr(buffer_.data() + scanFrom, '\n', end_ - scanFrom);
    if (lf) {
      const size_t stop = static_cast<size_t>(static_cast<const char*>(lf) - buffer_.data());
      line = std::string_view(buffer_.data() + begin_, stop - begin_);
      begin_ = stop + 1;
      return true;
    }
    if (begin_ == 0 && end_ == buffer_.size()) {
      // A line longer than the buffer: its start is kept, the rest skipped.
      longLine_.assign(buffer_.data(), kMaxValue + 1);
      // The line's start is copied by now, so the buffer can be emptied and refilled until a line
      // end turns up; reading goes on right behind it.
      begin_ = end_ = 0;
      while (fill()) {
        lf = std::memchr(buffer_.data(), '\n', end_);
        if (lf) {
          begin_ = static_cast<size_t>(static_cast<const char*>(lf) - buffer_.data()) + 1;
          break;
        }
        end_ = 0;
      }
      line = longLine_;
      return true;
    }
    // The bytes searched so far hold no line end, so with 40 of them unread the search resumes at
    // 40 after the refill.
    const size_t scanned = end_ - begin_;
    if (!fill()) {
      // Input that ends in a line end gives no extra empty line, while a last line without one is
      // still returned.
      if (begin_ == end_) return false;
      line = std::string_view(buffer_.data() + begin_, end_ - begin_);
      begin_ = end_;
      return true;
    }
    scanFrom = scanned;  // fill moved the unread bytes to the front
  }
}

bool LineSource::next(std::string_view& line) {
  if (file_) {
    if (!nextFromFile(line)) return false;
  } else {
    if (pos_ >= image_.size()) return false;
    const size_t lf = image_.find('\n', pos_);
    const size_t stop = lf == std::string_view::npos ? image_.size() : lf;
    line = image_.substr(pos_, stop - pos_);
    pos_ = lf == std::string_view::npos ? image_.size() : lf + 1;
  }
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

void LineSource::rewind() {
  pos_ = 0;
  if (file_) {
    std::rewind(file_);
    begin_ = end_ = 0;
    // Without this, fill would refuse to read again after a full pass.
    atEnd_ = false;
  }
}

std::string_view LineSource::head(size_t n) {
  if (!file_) return image_.substr(0, n);
  // Consumes nothing, as the bytes stay unread for next; they are the input's first bytes only
  // before any line is taken.
  if (end_ - begin_ < n) fill();
  return std::string_view(buffer_.data() + begin_, std::min(n, end_ - begin_));
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool GroupReader::fail(GroupFault f, long line) {
  if (fault_ == GroupFault::None) {
    fault_ = f;
    faultLine_ = line;
  }
  return false;
}

bool GroupReader::isBinary() {
  return source_.head(kBinarySentinel.size()) == kBinarySentinel;
}

bool GroupReader::next(Group& g) {
  if (fault_ != GroupFault::None) return false;
  std::string_view line;
  if (!source_.next(line)) return fail(GroupFault::EndOfFile, line_ + 1);
  // Some programs open a UTF-8 file with a byte-order mark.
  if (line_ == 0 && line.substr(0, kByteOrderMark.size()) == kByteOrderMark) line.remove_prefix(kByteOrderMark.size());
  ++line_;
  // Parsed before the value line is fetched, because that read may overwrite the view.
  if (!parseCode(line, g.code)) return fail(GroupFault::BadCode, line_);
  if (!source_.next(line)) return fail(GroupFault::EndOfFile, line_ + 1);
  ++line_;
  const std::string_view v = trimValue(line);
  g.length = std::min(v.size(), kMaxValue);
  std::memcpy(g.value, v.data(), g.length);
  g.value[g.length] = '\0';
  if (hasNumber(g.code)) {
    // A value that is no number reads as 0, as a typed one does, and the file goes on.
    if (!parseNumber(g.text(), g.number)) g.number = 0;
    g.integer = roundToInt(g.number);
  } else {
    g.number = 0;
    g.integer = 0;
  }
  return true;
}

void GroupReader::rewind() {
  source_.rewind();
  // With the count back at 0, next strips a byte-order mark from the first line again.
  line_ = 0;
  fault_ = GroupFault::None;
  faultLine_ = 0;
}

}  // namespace vk::dxf
