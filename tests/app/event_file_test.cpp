// The event file's lines: every word read with its arguments, written back the same, and a bad line
// named by its number.
#include <gtest/gtest.h>

#include <string>

#include "app/models/event_file.h"

namespace vk::test {
namespace {

// Checks the text form of events in both directions: parseEventLine turns a line into an Event,
// formatEvent turns it back, and parseEvents handles a whole text with line numbers. Accepted
// lines go through the helper below, which notes a failure and returns a default Event rather than
// reading an empty optional, so a loop carries on to its next line. Refused lines call
// parseEventLine directly, because they need both the false result and the reason.
Event parsed(const std::string& line) {
  std::optional<Event> e;
  std::string error;
  EXPECT_TRUE(parseEventLine(line, e, error)) << line << ": " << error;
  EXPECT_TRUE(e.has_value()) << line;
  return e.value_or(Event{});
}

TEST(EventFile, EveryWordReadsBackAsWritten) {
  // The comparison is by exact text, so an entry here must already be in the form formatEvent
  // writes, down to the order in "shift+ctrl" and the two blanks in "hello  world".
  const char* lines[] = {
      "move 10 -20", "move 1 2 shift+ctrl", "click 5 6 right alt", "down middle", "up left ctrl",
      "wheel -3", "wheel 2 ctrl", "hold shift+alt", "release alt", "key A", "key F12 shift+ctrl",
      "key PageDown alt", "key Decimal", "type hello  world", "menu 12 32", "popup 0", "icon 168",
      "tool 80", "tool 3 right ctrl", "tool 5 shift", "panel button 16", "panel edit 2 some text",
      "panel combo 3 4", "panel combo 3 = typed", "label layer right ctrl", "status 3 right", "answer 0",
      "answer 2 shift", "pick 3 4", "pick 7", "pick at 10 20", "dlg button 3", "dlg edit 2 new value",
      "dlg combo 4 1", "dlg background 5 6", "dlg move 7 8", "focus edit 1", "field 2 a b", "file out.vkd",
      "show status 2", "show label scale", "show prompt", "show command", "show caption", "wait 250",
      "close"};
  for (const char* line : lines) {
    const Event e = parsed(line);
    EXPECT_EQ(formatEvent(e), line);
    // Parses the formatted text too, so whatever formatEvent writes must itself be accepted.
    EXPECT_EQ(formatEvent(parsed(formatEvent(e))), line);
  }
}

TEST(EventFile, ArgumentsLandInTheirFields) {
  Event e = parsed("click 5 6 right shift+alt");
  EXPECT_EQ(e.kind, EventKind::Click);
  EXPECT_EQ(e.a, 5);
  EXPECT_EQ(e.b, 6);
  EXPECT_EQ(e.button, MouseButton::Right);
  EXPECT_EQ(e.mods, kShift | kAlt);
  e = parsed("key f5");  // key names in any case
  EXPECT_EQ(e.a, key::kF1 + 4);
  e = parsed("type  two spaces");  // the rest of the line after the word's one blank
  EXPECT_EQ(e.text, " two spaces");
  // The blank after "=" ends the line: the text is empty, and hasText tells this from no text
  // being given.
  e = parsed("panel combo 2 = ");
  EXPECT_TRUE(e.hasText);
  EXPECT_EQ(e.text, "");
  e = parsed("label scale");
  EXPECT_EQ(e.button, MouseButton::Left);
}

TEST(EventFile, BadLinesAreRefusedWithAReason) {
  // Several entries sit just past an accepted one: "tool 80" and "menu 12 32" pass above, "tool
  // 81", "menu 13 1" and "menu 1 33" do not.
  const char* lines[] = {"jump 1 2", "move 1", "move a 2", "move 1 2 meta", "click 1 2", "click 1 2 up",
                         "key", "key Pause", "key F13", "key Shift", "menu 13 1", "menu 1 33", "popup 33",
                         "icon 0", "tool 81", "tool 1 left", "panel slider 1", "panel edit 17",
                         "panel check 1 2", "panel combo 1 x", "label font", "status 4 left", "status 1",
                         "answer -1", "pick", "pick at 1", "dlg knob 1", "dlg background 1", "focus edit",
                         "field 3 x", "file", "type", "show", "show status", "show label", "show hints",
                         "wait", "wait -5", "close now", "hold", "wheel 1 2", "move 1 2 shift+"};
  for (const char* line : lines) {
    std::optional<Event> e;
    // Declared inside the loop so that a reason left by an earlier line cannot satisfy the check.
    std::string error;
    EXPECT_FALSE(parseEventLine(line, e, error)) << line;
    EXPECT_FALSE(error.empty()) << line;
  }
}

TEST(EventFile, AFileSkipsCommentsAndBlanksAndNamesItsFirstBadLine) {
  std::string error;
  auto events = parseEvents("# start\n\n  \nmove 1 2\r\n  # indented comment\nkey Enter\n", error);
  ASSERT_TRUE(events.has_value()) << error;
  ASSERT_EQ(events->size(), 2u);
  EXPECT_EQ((*events)[0].line, 4);
  EXPECT_EQ((*events)[1].kind, EventKind::Key);
  EXPECT_EQ((*events)[1].line, 6);

  events = parseEvents("move 1 2\nkey Enter\nmenu 0 1\nbogus\n", error);
  EXPECT_FALSE(events.has_value());
  EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << error;
  EXPECT_NE(error.find("menu 0 1"), std::string::npos) << error;
}

TEST(EventFile, KeysTypeTheirCharacters) {
  EXPECT_EQ(keyCharacter('A', 0), 'a');
  EXPECT_EQ(keyCharacter('A', kShift), 'A');
  EXPECT_EQ(keyCharacter('7', 0), '7');
  EXPECT_EQ(keyCharacter(key::kEnter, 0), '\r');
  EXPECT_EQ(keyCharacter(key::kF1, 0), 0);
  EXPECT_EQ(keyCharacter(key::kLeft, 0), 0);
  for (int vk : {int('A'), int('Z'), int('0'), key::kF1, key::kF12, key::kNumpadAdd, key::kPageUp}) {
    EXPECT_EQ(keyCodeOfName(keyNameOfCode(vk)), vk) << vk;
  }
}

}  // namespace
}  // namespace vk::test
