/*
 * Wires a session to its toolkit and system services; the hooks in sv capture this, so the object
 * must keep its address while they can run.
 */
#include "app/session.h"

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
  // Index 0 gets "vkt1".
  for (size_t i = 0; i < shell.messages.size(); ++i) shell.messages[i] = "vkt" + std::to_string(i + 1);
}

}  // namespace vk
