// The shell's slots: the pull-down menus, the popup, the icon buttons and fixed tools, the dialog panel
// and the command line, as plain data. Scripts fill them (pdmenu, pumenu, icon, pnl); the front ends show
// them and route clicks on them back through app/models. Nothing here knows a toolkit.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "state/sysvars.h"

namespace vk {

struct MenuItemSlot {
  bool visible = true, enabled = true, checked = false;
  int breakKind = 0;  // 0 none, 1 new column, 2 new column with bar
  std::string caption;  // Windows-1250
};

struct PullDownMenu {
  static constexpr int kItems = 32;
  bool visible = true;
  std::string caption;  // the top-level item
  std::array<MenuItemSlot, kItems> items{};
};

struct PopupMenuSlots {
  std::array<MenuItemSlot, PullDownMenu::kItems> items{};
  int shownCount = 0;  // items 1..shownCount are shown
  int alignment = 0;   // 0 left, 1 right, 2 centre
  int chosen = 0;      // 1..32, 0 none
  bool open = false;   // shown and waiting for the user's choice
};

// A decoded glyph, 0x00RRGGBB pixels, rows top down.
struct Glyph {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  bool empty() const { return pixels.empty(); }
};

struct IconButtonSlot {
  bool visible = false;
  int left = 0, top = 0, width = 24, height = 24;  // pixels
  std::string hint;     // Windows-1250, CR LF for line breaks
  Glyph glyph;          // empty: the caption shows instead
  std::string caption;  // the file-name text when no glyph could be loaded
  bool down = false;
};

struct FixedToolSlot {
  bool visible = true;
  int left = 0, top = 0;
  bool down = false;
};

enum class PanelKind : int { Bevel = 1, Label = 2, Edit = 3, Button = 4, Check = 5, Combo = 6 };

struct PanelControlSlot {
  bool visible = false, enabled = true;
  int left = 0, top = 0, width = 0, height = 0;  // pixels: the script's dialog units scaled to the screen
  std::string hint;
  int style = 0;              // bevel: 0 lowered, 1 raised
  int colour = -1;            // panel palette entry of the background, -1 the default
  std::string text;           // caption or text
  bool checked = false;       // check box
  bool isDefault = false;     // button
  int maxLength = 0;          // combo: 0 a drop-down list, else an editable drop-down
  std::vector<std::string> entries;  // combo
  int selected = -1;          // combo list: the selected index
};

struct PanelFont {
  int style = 0;  // bits 0..3 bold, italic, underline, strike-out
  int height = 0;  // 0: the default
  int colour = -1;  // panel palette entry, -1 the default
  bool isDefault = true;
};

struct DialogPanelSlots {
  static constexpr int kRows = 16;
  static constexpr int kKinds = 6;
  // rows[r - 1][kind - 1]
  std::array<std::array<PanelControlSlot, kKinds>, kRows> rows{};
  PanelFont font;
  // Stored as the drawing palette stores its colours (a system-colour index with bit 31).
  std::array<uint32_t, 256> palette = defaultPalette();
  int status = 0;  // the last panel button clicked, 0 once read

  static std::array<uint32_t, 256> defaultPalette() {
    std::array<uint32_t, 256> p{};
    for (int k = 0; k < 256; ++k) p[static_cast<size_t>(k)] = static_cast<uint32_t>(SysVars::defaultPaletteColour(k));
    return p;
  }
};

struct UiSlots {
  static constexpr int kMenus = 12;
  static constexpr int kIconButtons = 168;  // 1..60 the right panel, 61..168 the left panel
  static constexpr int kFixedTools = 80;
  std::array<PullDownMenu, kMenus> menus{};
  PopupMenuSlots popup;
  std::array<IconButtonSlot, kIconButtons> icons{};
  std::array<FixedToolSlot, kFixedTools> tools{};
  DialogPanelSlots panel;
  bool interfaceEnabled = true;  // the cached state of the menus and panels during runs
};

// The command line and the prompt label of the bottom panel.
struct CommandLineState {
  std::string text;    // Windows-1250
  std::string prompt;  // Windows-1250
};

}  // namespace vk
