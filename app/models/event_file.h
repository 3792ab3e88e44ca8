// The text form of user events, one a line: what the event playback reads and the window records. The
// words and their arguments are described in the README ("Headless mode").
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/keys.h"

namespace vk {

enum class EventKind {
  Move, Click, Down, Up, Wheel, Hold, Release,
  Key, Type,
  Menu, Popup, Icon, Tool, Panel, Label, Status,
  Answer, Pick, PickAt, Dlg, Focus, Field, File,
  Show, Wait, Close,
};

struct Event {
  EventKind kind = EventKind::Wait;
  int line = 0;  // in the file, from 1
  int a = 0, b = 0;  // the numbers of the word, in their order
  bool hasB = false;  // pick COL ROW (else pick N); panel combo ROW INDEX; dlg combo I VALUE
  unsigned mods = 0;
  MouseButton button = MouseButton::Left;
  bool right = false;  // tool N right
  std::string word;  // key name, panel / dlg / focus kind, label name, show's subject
  std::string text;  // the rest of the line (UTF-8): type, panel edit, dlg edit, field, file, show label
  bool hasText = false;
};

// One line: false with a message when the line is not an event; empty and comment lines give nothing
// (true with no event).
bool parseEventLine(std::string_view line, std::optional<Event>& out, std::string& error);
// A whole file; on the first bad line, nothing and the message "line N: ...".
std::optional<std::vector<Event>> parseEvents(std::string_view text, std::string& error);
// The line that parses back to the event.
std::string formatEvent(const Event& e);

// Key names of the format and their virtual-key codes; 0 / empty for none.
int keyCodeOfName(std::string_view name);
std::string keyNameOfCode(int vk);
// The character a key types (Windows-1250), 0 for none.
char keyCharacter(int vk, unsigned mods);

}  // namespace vk
