// Qt's keys and modifiers as the system's virtual-key numbers and modifier bits.
#pragma once
#include <Qt>

class QKeyEvent;

namespace vk::qt {

// The virtual-key number of the key, 0 when the system has none for it.
int virtualKey(const QKeyEvent& e);
int virtualKey(int qtKey, bool keypad);
unsigned modifierBits(Qt::KeyboardModifiers m);

}  // namespace vk::qt
