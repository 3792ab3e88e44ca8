#include "session/session.h"

#include "session/drawing_files.h"
#include "session/autosave.h"

namespace vk {

Session::Session(platform::Toolkit& tk, platform::SystemServices& sys) : toolkit(tk), system(sys) {
  sv.onChanged = [this](int n) { host->sysVarChanged(n); };
  sv.clock = [this] {
    return decomposeDateTime(dateTimeFromUnixMs(system.unixTimeMs(), system.utcOffsetSeconds()));
  };
  render.drawReferencedFile = &drawReferencedDrawing;
  noteSaveTime(*this);
}

}  // namespace vk
