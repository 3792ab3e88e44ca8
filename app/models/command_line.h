// The command line: Enter and Escape by the state the program is in, coordinate entry for a pending
// command, typed commands and the repeat of the last action.
#pragma once
#include <string>
#include <string_view>

#include "support/geometry.h"
#include "support/numbers.h"
#include "support/view_geometry.h"

namespace vk {

struct Session;

// Enter with the command line's text (Session::commandLine).
void commandLineEnter(Session& s);
void commandLineEscape(Session& s);
void repeatLastAction(Session& s);

// What a typed entry is read against: the markers, the switches and what the pending command offers.
struct EntrySettings {
  char polarSeparator = '<';
  char relativeMarker = 'R';
  char textReferenceMarker = '$';
  bool negateX = false, negateY = false, exchangeXY = false, addUserOrigin = false;
  Point2 userOrigin;
  NumberReaderSettings numbers;
  bool numberAllowed = false;  // the command takes a typed number in place of a point
  bool distanceEntry = false;  // a lone number is a distance along `direction`
  double direction = 0;        // radians
  Point2 last;                 // the command's last point, the base of relative entries
  const DerivedView* view = nullptr;  // projects 3D entries; none: x and y stay
};

// The delivery a typed entry asks for.
struct TypedEntry {
  enum class Kind { Nothing, Number, Point, TextReference };
  Kind kind = Kind::Nothing;
  Point2 point;          // Point
  double number = 0;     // Number
  std::string reference; // TextReference: the text a text entity must have
};

TypedEntry parseTypedEntry(std::string_view text, const EntrySettings& e);

// The entry settings of the session for its pending request.
EntrySettings entrySettings(const Session& s);

}  // namespace vk
