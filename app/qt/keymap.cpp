/*
 * Translates a Qt key into a virtual-key number and Qt's modifier flags into a bit mask. The event
 * overload extracts the key and the keypad flag and hands them to the numeric one, which tries the
 * keypad, then the consecutive ranges, then single keys, and gives 0 for the rest.
 */
#include "app/qt/keymap.h"

#include <QKeyEvent>

#include "app/models/keys.h"

namespace vk::qt {

int virtualKey(int k, bool keypad) {
  // The keypad is tried first because Qt uses the same codes for both sets of digits: Key_5 gives
  // 101 with the keypad flag, kDigit0 + 5 without it.
  if (keypad) {
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return 96 + (k - Qt::Key_0);  // the numpad digits
    switch (k) {
      case Qt::Key_Plus: return key::kNumpadAdd;
      case Qt::Key_Minus: return key::kNumpadSubtract;
      case Qt::Key_Period:
      case Qt::Key_Comma: return key::kNumpadDecimal;
      case Qt::Key_Asterisk: return 106;
      case Qt::Key_Slash: return 111;
      default: break;  // the keypad's navigation keys are the ordinary ones
    }
  }
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return key::kLetterA + (k - Qt::Key_A);
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return key::kDigit0 + (k - Qt::Key_0);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return key::kF1 + (k - Qt::Key_F1);
  switch (k) {
    case Qt::Key_Backspace: return key::kBackspace;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own; here it is Tab again, and the shift shows in the
    // modifier bits.
    case Qt::Key_Backtab: return key::kTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return key::kEnter;
    case Qt::Key_Shift: return key::kShift;
    case Qt::Key_Control: return key::kCtrl;
    case Qt::Key_Alt: return key::kAlt;
    case Qt::Key_Escape: return key::kEscape;
    case Qt::Key_Space: return key::kSpace;
    case Qt::Key_PageUp: return key::kPageUp;
    case Qt::Key_PageDown: return key::kPageDown;
    case Qt::Key_End: return key::kEnd;
    case Qt::Key_Home: return key::kHome;
    case Qt::Key_Left: return key::kLeft;
    case Qt::Key_Up: return key::kUp;
    case Qt::Key_Right: return key::kRight;
    case Qt::Key_Down: return key::kDown;
    case Qt::Key_Insert: return key::kInsert;
    case Qt::Key_Delete: return key::kDelete;
    default: return 0;
  }
}

int virtualKey(const QKeyEvent& e) { return virtualKey(e.key(), e.modifiers() & Qt::KeypadModifier); }

// Modifiers other than these three, such as the keypad flag, are dropped.
unsigned modifierBits(Qt::KeyboardModifiers m) {
  unsigned bits = 0;
  if (m & Qt::ShiftModifier) bits |= kShift;
  if (m & Qt::ControlModifier) bits |= kCtrl;
  if (m & Qt::AltModifier) bits |= kAlt;
  return bits;
}

}  // namespace vk::qt
