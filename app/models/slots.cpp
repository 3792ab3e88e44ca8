#include "app/models/slots.h"

namespace vk {

bool runMenuLine(Session&, std::string_view, int) { return false; }
void clickMenuItem(Session&, int, int) {}
void choosePopupItem(Session&, int) {}
void clickIconButton(Session&, int) {}
void clickPanelControl(Session&, PanelControl, int) {}
void setPanelText(Session&, PanelControl, int, std::string_view) {}
void choosePanelComboEntry(Session&, int, int) {}

}  // namespace vk
