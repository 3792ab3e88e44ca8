// The command line: Enter and Escape by the state the program is in, coordinate entry for a pending
// command, typed commands and the repeat of the last action.
#pragma once

namespace vk {

struct Session;

// Enter with the command line's text (Session::commandLine).
void commandLineEnter(Session& s);
void commandLineEscape(Session& s);
void repeatLastAction(Session& s);

}  // namespace vk
