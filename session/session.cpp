#include "session/session.h"

#include "app/shell.h"
#include "files/vkd.h"
#include "files/autosave.h"

namespace vk {

Session::Session(platform::Toolkit& tk, platform::SystemServices& sys) : toolkit(tk), system(sys) {
  sv.onChanged = [this](int n) { onSysVarChanged(*this, n); };
  sv.clock = [this] {
    return decomposeDateTime(dateTimeFromUnixMs(system.unixTimeMs(), system.utcOffsetSeconds()));
  };
  render.drawReferencedFile = &drawReferencedDrawing;
  noteSaveTime(*this);
}

}  // namespace vk
