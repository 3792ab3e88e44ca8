// Clicks on the script-built slots: pull-down items, the popup, icon buttons and the dialog panel. Each
// click runs its line of a menu file through runMenuLine, as the window and the event playback deliver it.
#pragma once
#include <string_view>

namespace vk {

struct Session;

// Loads line `line` of the menu file (home directory) alone and runs it; false when a program is running
// or the line runs nothing. A click on a hidden or disabled slot does nothing: no user could make it.
bool runMenuLine(Session& s, std::string_view menuFile, int line);
void clickMenuItem(Session& s, int menu, int item);  // menu 1..12, item 1..32
void choosePopupItem(Session& s, int item);          // 0 dismisses
void clickIconButton(Session& s, int button);        // 1..168
// Whether a user can click fixed tool 1..80: tools 56 to 64 are disabled with the menus during a run.
bool fixedToolClickable(const Session& s, int tool);

enum class PanelControl { Label, Edit, Button, Check, Combo };
// row 1..16. A check box changes its state first; a combo runs its line as when its choice changed. A
// button sets the panel status even while a program runs.
void clickPanelControl(Session& s, PanelControl kind, int row);
// Text typed into an edit box or an editable combo, replacing its text; a combo's change runs its line.
void setPanelText(Session& s, PanelControl kind, int row, std::string_view text);
void choosePanelComboEntry(Session& s, int row, int index);  // index from 0; runs the combo's line

}  // namespace vk
