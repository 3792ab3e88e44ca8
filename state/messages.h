// The message table and the control hints, read from VK.VKT at start-up. Texts are Windows-1250.
#pragma once
#include <array>
#include <cstddef>
#include <string>

namespace vk {

struct MessageTable {
  static constexpr int kMessages = 175;
  static constexpr int kHints = 92;  // configuration lines 176..267

  // Before VK.VKT is read every message is its placeholder, "vkt" and its line number.
  MessageTable() {
    for (size_t i = 0; i < texts.size(); ++i) texts[i] = "vkt" + std::to_string(i + 1);
  }

  std::array<std::string, kMessages> texts;
  std::array<std::string, kHints> hints;

  // Entry n counted from 0 (configuration line n + 1).
  const std::string& message(int n) const { return texts[static_cast<size_t>(n)]; }
};

// Messages the drawing operations raise, by their number in the table.
constexpr int kMsgNewestHidden = 102;    // ud passed over the newest entities to erase a visible one
constexpr int kMsgNothingToErase = 103;  // ud found no visible entity
constexpr int kMsgBlockInItself = 124;   // followed by the block's name

}  // namespace vk
