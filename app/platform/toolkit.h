// What the shell and the core need of the window toolkit, one interface per role. Each role's defaults
// are what a toolkit without a window does, so a front end overrides only what it really provides; the
// window front end implements the roles over Qt, the headless one over an offscreen raster and standard
// output. Code that needs one role takes that role alone.
#pragma once
#include "app/platform/boxes.h"
#include "app/platform/event_loop.h"
#include "app/platform/file_dialogs.h"
#include "app/platform/fonts.h"
#include "app/platform/media.h"
#include "app/platform/printer.h"
#include "app/platform/window.h"

namespace vk::platform {

// All the roles together, as the Session holds them.
class Toolkit : public Boxes, public EventLoop, public Window, public Fonts, public FileDialogs,
                public Media, public Printer {};

}  // namespace vk::platform
