// The shell: start-up, the configuration file, the script timer, message boxes, closing and the
// shutdown clean-up. Front ends call these; the interpreter calls the boxes and the ending hooks.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/boxes.h"
#include "app/platform/system.h"
#include "app/platform/toolkit.h"
#include "app/platform/window.h"
#include "state/interpreter_host.h"
#include "state/prompter.h"

namespace vk {

struct Session;

// Makes the shell the session's Prompter and InterpreterHost: the boxes below, the ending hooks and the
// side effects of system variables. Every session of the application (and of the tests) has it.
void installShellHost(Session& s);
// A session over the toolkit and the system services with the shell's host installed.
std::unique_ptr<Session> makeShellSession(platform::Toolkit& toolkit, platform::SystemServices& system);

// Applies the five switches of the command line; other arguments are ignored.
void applySwitches(Session& s, const std::vector<std::string>& arguments);
// Reads VK.VKT from the home directory into the message table and the hints.
void readConfiguration(Session& s);
// The main window exists: reads the configuration and marks the program as started.
void mainWindowCreated(Session& s);
// Every paint; the first one starts the script timer that runs VK.VKP.
void onPaint(Session& s);
// A tick of the script timer: VK.VKP on the first, TIMER.VKP on later ticks when idle.
void onScriptTimer(Session& s);
// The user closes the main window; true when the window may close now. False keeps it open: the user
// declined, a running program ends at its next statement, or HALT.VKP runs and ends the application.
bool closeQuery(Session& s);

// Loads base + ".VKP" from the home directory and runs it; false when a program is running or the
// file could not be loaded.
bool runScriptFile(Session& s, std::string_view base);

void shutdownCleanup(Session& s);
void endApplication(Session& s, int exitCode);

// Boxes. Texts are Windows-1250; an empty text shows no box.
void showErrorBox(Session& s, std::string_view text);
void showInfoBox(Session& s, std::string_view text);
// True when the answer is positive (button 2).
bool askQuestion(Session& s, std::string_view text);
int askConfirmation(Session& s, std::string_view caption, std::string_view text, int defaultButton);
// Shows any box modally and returns the answer (0 when it was closed without a button). Inside a run,
// Shift+Ctrl+Alt held down at that moment switches step mode on while break is allowed.
int showModalBox(Session& s, const platform::MessageBox& box);

// Ends the requests of the interactive command in progress.
void cancelInteractiveCommand(Session& s);
// Back at idle after a run: an autosave may happen.
void enterIdle(Session& s);
// Saves the whole drawing under its current name (close query, the end statement).
void saveDrawingOnEnd(Session& s);
// A hook of a later subsystem; until it exists it does what an empty drawing needs.
void resetDrawing(Session& s);

// Side effects of script writes to system variables that the shell owns.
void onSysVarChanged(Session& s, int n);

}  // namespace vk
