// The script's numeric variables and transfer slots, kept by the session across runs.
#pragma once
#include <array>
#include <string>

namespace vk {

// The numeric variables A..Z (0..25) and a..z (26..51), the array n#, and the transfer slots.
struct Variables {
  static constexpr int kLetters = 52;
  static constexpr int kArraySize = 1000;
  static constexpr int kSlots = 62;

  std::array<double, kLetters> letters{};
  std::array<double, kArraySize> array{};
  struct Slot {
    double num = 0;
    std::string text;
  };
  std::array<Slot, kSlots + 1> slots{};  // 1..62

  void clearSlots() {
    for (Slot& s : slots) s = Slot{};
  }
};

}  // namespace vk
