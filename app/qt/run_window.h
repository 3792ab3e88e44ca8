// The window front end's entry: the program with its main window.
#pragma once
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/event_file.h"

namespace vk::qt {

struct WindowOptions {
  std::string home;                    // script text of the home directory, ending with '/'
  std::vector<std::string> arguments;  // the shell's command line, argument 0 the program
  std::vector<std::string> switches;   // the switches to apply, as given
  int width = 0, height = 0;           // the drawing area's first size; 0: the window's default
  double timeoutSeconds = 0;           // end after this long; 0: never
  std::string screenshot;              // a PNG of the whole window, written when the program ends
  std::string png;                     // a PNG of the drawing area, written when the program ends
  // Close signals as the user closing the window: a descriptor that becomes readable, and the call that
  // takes one (true when there was one).
  int closeSignalFd = -1;
  std::function<bool()> takeCloseSignal;
  // User events played in at the moments the program takes input (--events).
  std::optional<std::vector<Event>> events;
  // Where the user's events are written as they happen (--record); not closed here.
  FILE* record = nullptr;
};

// True when a window can be shown: a display to connect to, or a Qt platform chosen explicitly.
bool displayAvailable();
int runWindow(const WindowOptions& options);

}  // namespace vk::qt
