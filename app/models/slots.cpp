/*
 * Turns clicks and typed text on the script-built controls into runs of single menu-file lines. A
 * handler first checks that the control can be reached, then stores the new state in the slots,
 * and last calls runMenuLine with a line number computed from the control's position, so the
 * script finds the state already updated. The popup is the exception: its choice is only recorded.
 * Because runMenuLine refuses while a program runs, a click can change a slot without running
 * anything.
 */
#include "app/models/slots.h"

#include <string>

#include "script/vm/interp.h"
#include "script/vm/loader.h"
#include "session/session.h"

namespace vk {

namespace {

constexpr std::string_view kPullDownFile = "PDMENU.VKM";
constexpr std::string_view kIconFile = "ICONMENU.VKM";
constexpr std::string_view kPanelFile = "PNL.VKM";
constexpr int kRightIconButtons = 60;

// The panel's lines follow each other kind by kind, sixteen rows each, after the first fifteen.
int panelLine(PanelControl kind, int row) {
  switch (kind) {
    case PanelControl::Label: return 15 + row;
    case PanelControl::Edit: return 31 + row;
    case PanelControl::Button: return 47 + row;
    case PanelControl::Check: return 63 + row;
    case PanelControl::Combo: return 79 + row;
  }
  return 0;
}

PanelKind panelKind(PanelControl kind) {
  switch (kind) {
    case PanelControl::Label: return PanelKind::Label;
    case PanelControl::Edit: return PanelKind::Edit;
    case PanelControl::Button: return PanelKind::Button;
    case PanelControl::Check: return PanelKind::Check;
    case PanelControl::Combo: return PanelKind::Combo;
  }
  return PanelKind::Label;
}

// The control a user can reach: null for a row out of range or a control hidden or disabled.
PanelControlSlot* reachablePanelControl(Session& s, PanelControl kind, int row) {
  if (row < 1 || row > DialogPanelSlots::kRows) return nullptr;
  // The column is the PanelKind value less one, so this lookup relies on those values starting at
  // 1.
  PanelControlSlot& c =
      s.slots.panel.rows[static_cast<size_t>(row - 1)][static_cast<size_t>(static_cast<int>(panelKind(kind)) - 1)];
  return c.visible && c.enabled ? &c : nullptr;
}

}  // namespace

bool runMenuLine(Session& s, std::string_view menuFile, int line) {
  if (s.run.running || s.shell.ended || line < 1) return false;
  if (!loadProgram(s, false, line, menuFile)) return false;
  interpreter(s).run(s);
  return true;
}

void clickMenuItem(Session& s, int menu, int item) {
  if (menu < 1 || menu > UiSlots::kMenus || item < 1 || item > PullDownMenu::kItems) return;
  if (!s.slots.interfaceEnabled || !s.shell.menusVisible) return;
  const PullDownMenu& m = s.slots.menus[static_cast<size_t>(menu - 1)];
  const MenuItemSlot& it = m.items[static_cast<size_t>(item - 1)];
  if (!m.visible || !it.visible || !it.enabled) return;
  runMenuLine(s, kPullDownFile, PullDownMenu::kItems * (menu - 1) + item);
}

void choosePopupItem(Session& s, int item) {
  PopupMenuSlots& p = s.slots.popup;
  if (!p.open) return;
  // Zero skips the checks and closes the popup with 0 as the choice; a refused item leaves it
  // open.
  if (item != 0) {
    if (item < 1 || item > p.shownCount || !p.items[static_cast<size_t>(item - 1)].enabled) return;
  }
  p.chosen = item;
  p.open = false;
}

void clickIconButton(Session& s, int button) {
  if (button < 1 || button > UiSlots::kIconButtons || !s.slots.interfaceEnabled) return;
  // Buttons 1 to 60 belong to the right panel, the rest to the left one.
  const bool left = button > kRightIconButtons;
  if (left ? !s.shell.leftPanelVisible : !s.shell.rightPanelVisible) return;
  IconButtonSlot& b = s.slots.icons[static_cast<size_t>(button - 1)];
  if (!b.visible) return;
  // Icon buttons never stay down.
  b.down = false;
  s.toolkit.slotsChanged();
  // The panel is hidden before the line runs, and stays hidden even if the line is refused.
  if (left && s.sv.on(Sw::HideLeftPanel) && s.shell.leftPanelVisible) {
    s.shell.leftPanelVisible = false;
    s.toolkit.layoutChanged();
  }
  runMenuLine(s, kIconFile, button);
}

bool fixedToolClickable(const Session& s, int tool) {
  if (tool < 1 || tool > UiSlots::kFixedTools || !s.shell.rightPanelVisible) return false;
  if (!s.slots.tools[static_cast<size_t>(tool - 1)].visible) return false;
  return s.slots.interfaceEnabled || tool < 56 || tool > 64;
}

void clickPanelControl(Session& s, PanelControl kind, int row) {
  if (!s.shell.rightPanelVisible) return;
  PanelControlSlot* c = reachablePanelControl(s, kind, row);
  if (!c) return;
  if (kind == PanelControl::Check) {
    c->checked = !c->checked;
    s.toolkit.slotsChanged();
  }
  // The status tells a running program which button was pressed, so it is set even when no line runs.
  if (kind == PanelControl::Button) s.slots.panel.status = row;
  runMenuLine(s, kPanelFile, panelLine(kind, row));
}

void setPanelText(Session& s, PanelControl kind, int row, std::string_view text) {
  if (kind != PanelControl::Edit && kind != PanelControl::Combo) return;
  if (!s.shell.rightPanelVisible) return;
  PanelControlSlot* c = reachablePanelControl(s, kind, row);
  if (!c) return;
  // Only an editable drop-down takes typed text.
  if (kind == PanelControl::Combo && c->maxLength == 0) return;
  std::string t(text);
  // The cut comes before the comparison: with a limit of 3, typing "abcd" over "abc" changes
  // nothing and runs no line.
  if (kind == PanelControl::Combo && t.size() > static_cast<size_t>(c->maxLength)) t.resize(static_cast<size_t>(c->maxLength));
  if (t == c->text) return;
  c->text = std::move(t);
  if (kind == PanelControl::Combo) runMenuLine(s, kPanelFile, panelLine(kind, row));
}

void choosePanelComboEntry(Session& s, int row, int index) {
  if (!s.shell.rightPanelVisible) return;
  PanelControlSlot* c = reachablePanelControl(s, PanelControl::Combo, row);
  if (!c || index < 0 || index >= static_cast<int>(c->entries.size())) return;
  // There is no test for an unchanged choice, so picking the current entry again runs the line
  // again, unlike retyping the same text in setPanelText.
  c->selected = index;
  c->text = c->entries[static_cast<size_t>(index)];
  s.toolkit.slotsChanged();
  runMenuLine(s, kPanelFile, panelLine(PanelControl::Combo, row));
}

}  // namespace vk
