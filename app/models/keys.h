// Keys and modifiers as the shell's event logic takes them: the system's virtual-key numbers.
#pragma once

namespace vk {

enum Modifier : unsigned { kShift = 1, kCtrl = 2, kAlt = 4 };
enum class MouseButton { Left, Right, Middle };

namespace key {
constexpr int kBackspace = 8, kTab = 9, kEnter = 13, kShift = 16, kCtrl = 17, kAlt = 18, kEscape = 27;
constexpr int kSpace = 32, kPageUp = 33, kPageDown = 34, kEnd = 35, kHome = 36;
constexpr int kLeft = 37, kUp = 38, kRight = 39, kDown = 40, kInsert = 45, kDelete = 46;
constexpr int kDigit0 = 48, kDigit9 = 57, kLetterA = 65, kLetterZ = 90;
constexpr int kNumpadAdd = 107, kNumpadSubtract = 109, kNumpadDecimal = 110;
constexpr int kF1 = 112, kF12 = 123;
}  // namespace key

}  // namespace vk
