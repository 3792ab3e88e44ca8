// What the window does with the user's actions: the event logic of app/models, one call per action. The
// window holds one of these so that its tests can record what a click or a key reached.
#pragma once
#include <string_view>

#include "app/models/input.h"
#include "app/models/slots.h"

namespace vk::qt {

class ModelCalls {
 public:
  virtual ~ModelCalls() = default;

  virtual void clickMenuItem(Session& s, int menu, int item) { vk::clickMenuItem(s, menu, item); }
  virtual void choosePopupItem(Session& s, int item) { vk::choosePopupItem(s, item); }
  virtual void clickIconButton(Session& s, int button) { vk::clickIconButton(s, button); }
  virtual void clickPanelControl(Session& s, PanelControl kind, int row) { vk::clickPanelControl(s, kind, row); }
  virtual void setPanelText(Session& s, PanelControl kind, int row, std::string_view text) {
    vk::setPanelText(s, kind, row, text);
  }
  virtual void choosePanelComboEntry(Session& s, int row, int index) { vk::choosePanelComboEntry(s, row, index); }

  virtual void pointerMove(Session& s, int x, int y, unsigned mods) { vk::pointerMove(s, x, y, mods); }
  virtual void buttonDown(Session& s, MouseButton b, unsigned mods) { vk::buttonDown(s, b, mods); }
  virtual void buttonUp(Session& s, MouseButton b, unsigned mods) { vk::buttonUp(s, b, mods); }
  virtual void wheel(Session& s, int notches, unsigned mods) { vk::wheel(s, notches, mods); }
  virtual bool keyDown(Session& s, int virtualKey, unsigned mods) { return vk::keyDown(s, virtualKey, mods); }
  virtual void keyPress(Session& s, char ch1250) { vk::keyPress(s, ch1250); }
  virtual void keyUp(Session& s, int virtualKey, unsigned mods) { vk::keyUp(s, virtualKey, mods); }
  virtual void clickTopLabel(Session& s, std::string_view name, MouseButton b, unsigned mods) {
    vk::clickTopLabel(s, name, b, mods);
  }
  virtual void clickFixedTool(Session& s, int tool, bool rightButton, unsigned mods) {
    vk::clickFixedTool(s, tool, rightButton, mods);
  }
  virtual void clickStatusPanel(Session& s, int panel, MouseButton b) { vk::clickStatusPanel(s, panel, b); }
};

}  // namespace vk::qt
