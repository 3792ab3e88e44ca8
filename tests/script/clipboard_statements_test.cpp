// The os clipbrd forms over a clipboard held in memory, and without any clipboard.
#include <gtest/gtest.h>

#include <map>

#include "tests/session_fixture.h"

namespace vk::test {
namespace {

class MemoryClipboardSystem : public platform::PosixSystem {
 public:
  using PosixSystem::PosixSystem;
  std::map<std::string, std::string, std::less<>> formats;  // "" is the text
  bool clipboardText(std::string& text) override { return clipboardData("", text); }
  bool setClipboardText(std::string_view text) override { return setClipboardData("", text); }
  bool clipboardData(std::string_view format, std::string& data) override {
    auto it = formats.find(format);
    data = it == formats.end() ? std::string() : it->second;
    return it != formats.end();
  }
  bool setClipboardData(std::string_view format, std::string_view data) override {
    formats.clear();  // a new content replaces every format
    formats[std::string(format)] = data;
    return true;
  }
  bool clearClipboard() override {
    formats.clear();
    return true;
  }
};

using ClipboardStatements = BasicSessionTest<RecordingToolkit, MemoryClipboardSystem>;

TEST_F(ClipboardStatements, TextGoesOnAndComesBack) {
  run({"A$ = \"one \"", "os clipbrd set A$ \"two\" \"\x9Alu\"", "os clipbrd get 5$"});
  EXPECT_EQ(system_.formats[""], "one two\x9Alu");
  EXPECT_EQ(str(5), "one two\x9Alu");
  run({"os clipbrd null", "os clipbrd get 5$"});
  EXPECT_TRUE(system_.formats.empty());
  EXPECT_EQ(str(5), "");
}

// set form name a [b]: program lines a to b, limited to 0..999 and joined without separators.
TEST_F(ClipboardStatements, RegisteredFormatsCarryProgramLines) {
  struct Case {
    const char* line;
    std::string data;
  };
  const Case cases[] = {
      {"os clipbrd set form \"VK_LINES\" 500 503", "AB\"q\"C"},
      {"os clipbrd set form \"VK_LINES\" 502", "\"q\""},
      {"os clipbrd set form \"VK_LINES\" 998 5000", "xy"},
      {"os clipbrd set form \"VK_LINES\" -7 0", ""},
      {"os clipbrd set form \"VK_LINES\" 503 500", ""},
  };
  for (const Case& c : cases) {
    const std::pair<int, const char*> lines[] = {{500, "A"}, {501, "B"}, {502, "\"q\""}, {503, "C"}, {998, "x"}, {999, "y"}};
    for (const auto& [n, text] : lines) s().program.set(n, text);
    system_.formats.clear();
    run({c.line});
    EXPECT_EQ(system_.formats["VK_LINES"], c.data) << c.line;
  }
  system_.formats = {{"VK_LINES", "abc"}};
  run({"8$ = \"old\"", "os clipbrd get form \"VK_LINES\" 7$", "os clipbrd get form \"OTHER\" 8$"});
  EXPECT_EQ(str(7), "abc");
  EXPECT_EQ(str(8), "");
}

// Without a clipboard the text read is empty and nothing fails.
TEST_F(SessionTest, ClipboardMissingGivesEmptyText) {
  run({"5$ = \"old\"", "os clipbrd set \"x\"", "os clipbrd get 5$", "os clipbrd null", "os clipbrd get bmp",
       "os clipbrd set bmp", "A = 1"});
  EXPECT_EQ(str(5), "");
  EXPECT_EQ(var('A'), 1);
}

}  // namespace
}  // namespace vk::test
