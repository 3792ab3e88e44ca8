#include "session/session.h"

#include "files/vkd.h"
#include "files/autosave.h"

namespace vk {

Session::Session(platform::Toolkit& tk, platform::SystemServices& sys) : toolkit(tk), system(sys) {
  sv.onChanged = [this](int n) { host->sysVarChanged(n); };
  sv.clock = [this] {
    return decomposeDateTime(dateTimeFromUnixMs(system.unixTimeMs(), system.utcOffsetSeconds()));
  };
  render.drawReferencedFile = [this](std::span<const uint8_t> reference, bool erase) {
    drawReferencedDrawing(*this, reference, erase);
  };
  noteSaveTime(*this);
}

}  // namespace vk
