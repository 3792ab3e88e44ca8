// All state of one running application, owned by one object and passed explicitly, so that tests can
// run many independent sessions in one process.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/platform/system.h"
#include "app/platform/toolkit.h"
#include "drawing/drawing_context.h"
#include "session/display_timers.h"
#include "session/request.h"
#include "drawing/selection.h"
#include "drawing/store.h"
#include "drawing/undo.h"
#include "files/drawing_files_state.h"
#include "render/previews.h"
#include "render/render_state.h"
#include "render/renderer.h"
#include "session/session_display.h"
#include "state/input_state.h"
#include "state/interpreter_host.h"
#include "state/markers.h"
#include "state/messages.h"
#include "state/prompter.h"
#include "state/program.h"
#include "state/run_state.h"
#include "state/script_files.h"
#include "state/sysvars.h"
#include "state/ui_slots.h"
#include "state/variables.h"
#include "support/numbers.h"

namespace vk {

struct ExitNotification {
  bool registered = false;
  uint32_t window = 0, message = 0, wparam = 0, lparam = 0;
};

struct ShellState {
  std::string home;  // Windows-1250 script text of the home directory, ending with '/'
  std::vector<std::string> arguments;  // the command line, argument 0 the program's own path

  uint8_t errorSwitches = 0;  // bit 0 stop silently, bit 1 end the application on a VKP error
  bool overlay = false;
  bool borderless = false;
  bool blank = false;  // menus and panels hidden
  bool startupPending = true;
  bool startupTimerArmed = false;
  bool started = false;
  ExitNotification exitNotification;

  // Window layout as the form statement sets it.
  int windowState = 0;
  bool leftPanelVisible = true;
  int leftPanelWidth = 40;
  bool topPanelVisible = true, rightPanelVisible = true, menusVisible = true;
  bool statusBarVisible = true, statusBarAllowed = true;
  int borderStyle = 2;  // 0 none, 1 dialog, 2 sizeable
  std::string caption = "Vektrina";
  bool liveRefresh = true;

  // The command line's memory of the last menu line (repeated by an empty Enter) and the level of the
  // interactive drawing command in progress (0: none).
  std::string lastCommandText;
  char lastActionKind = 0;
  int commandLevel = 0;

  bool ended = false;  // the application has ended
  int exitCode = 0;
};

// The interpreter's own objects (its statement tables and parsed lines), owned by the session but
// built and used by the script layer only.
struct ScriptEngine {
  virtual ~ScriptEngine() = default;
};

struct Session {
 private:
  // First, so that they outlive every member that might prompt while it is destroyed.
  QuietPrompter quietPrompter_;
  QuietInterpreterHost quietHost_;

 public:
  Session(platform::Toolkit& toolkit, platform::SystemServices& system);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  platform::Toolkit& toolkit;
  platform::SystemServices& system;

  // The front end's side, never null: quiet until whoever builds the session installs its own (the shell's
  // keeps itself alive in ownedHost).
  Prompter* prompter = &quietPrompter_;
  InterpreterHost* host = &quietHost_;
  std::unique_ptr<InterpreterHost> ownedHost;

  ShellState shell;
  UiSlots slots;
  CommandLineState commandLine;
  InputState input;
  MessageTable messages;
  ProgramStore program;
  std::string programName;  // the resolved name of the last program loaded
  Variables vars;
  SysVars sv;
  RunState run;
  ScriptFiles files;
  std::unique_ptr<ScriptEngine> engine;  // made by the interpreter on first use
  Drawing drawing;
  SelectionState selection;
  RequestState requests;
  UndoState undo;
  RenderState render{sv};
  // What follows the pointer while a command waits: the previews as drawn, the insert being placed
  // (block -1: none) and the snap markers with the construction items.
  PreviewState previews;
  InsertPreview placingInsert;
  MarkerStore markers;
  DrawingFilesState drawingFiles;
  std::mt19937_64 random;
  SessionDisplay display{*this};  // the drawing operations' view of the screen
  DisplayTimers displayTimers;    // the rectangle flash and the two-image animation

  // What the renderer works on.
  Renderer& renderer() { return renderer_; }
  const Renderer& renderer() const { return renderer_; }

  // The drawing operations' state and display.
  DrawingContext drawingContext() { return {drawing, sv, undo, selection, *prompter, display}; }

  NumberReaderSettings numberSettings() const {
    return {sv.i(Int::SubUnit), sv.i(Int::AngleUnit)};
  }
  const std::string& message(int n) const { return messages.message(n); }
  void setIoResult(int32_t r) { sv.setI(Int::IoResult, r); }

 private:
  Renderer renderer_{render, render.context, sv, drawing, prompter, shell.home};
};

// The whole screen for the drawing area: the command line and the status bar lie below its lower edge.
platform::WindowGeometry overlayGeometry(Session& s);

// Enables or disables the menus and panels for a run; the front end hears only of a change.
void setInterfaceEnabled(Session& s, bool enabled);

}  // namespace vk
