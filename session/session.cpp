/*
 * Wires a new session together by hanging callbacks on its system variables and render state, each
 * capturing this and so tied to the session's address, and also sizes the overlay window and
 * switches the interface.
 */
#include "session/session.h"

#include "session/drawing_files.h"
#include "session/autosave.h"
#include "session/pointer_preview.h"

namespace vk {

Session::Session(platform::Toolkit& tk, platform::SystemServices& sys) : toolkit(tk), system(sys) {
  // Reads host at each call, so a front end installed after construction still hears of changes.
  sv.onChanged = [this](int n) { host->sysVarChanged(n); };
  sv.clock = [this] {
    return decomposeDateTime(dateTimeFromUnixMs(system.unixTimeMs(), system.utcOffsetSeconds()));
  };
  render.drawReferencedFile = [this](std::span<const uint8_t> reference, bool erase) {
    drawReferencedDrawing(*this, reference, erase);
  };
  render.areaPainted = [this] { drawingAreaCleared(*this); };
  noteSaveTime(*this);
}

namespace {
// The heights below the drawing area that the overlay form keeps on the screen.
constexpr int kCommandLineHeight = 24;
constexpr int kStatusBarHeight = 20;
constexpr int kPanelGap = 3;
}  // namespace

platform::WindowGeometry overlayGeometry(Session& s) {
  platform::WindowGeometry g;
  g.left = g.top = 0;
  g.width = s.toolkit.screenWidth();
  // A screen 1080 high gives 1127 with the status bar and 1107 without.
  g.height = s.toolkit.screenHeight() + kCommandLineHeight + kPanelGap +
             (s.shell.statusBarVisible ? kStatusBarHeight : 0);
  return g;
}

void setInterfaceEnabled(Session& s, bool enabled) {
  if (s.slots.interfaceEnabled == enabled) return;
  s.slots.interfaceEnabled = enabled;
  s.toolkit.setInterfaceEnabled(enabled);
}

}  // namespace vk
