// The toolkit's file dialogs. Without a window they answer as cancelled.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vk::platform {

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;

  // The open-file dialog: the file the user chose (a host path), or nothing when cancelled. The filter is
  // "description|pattern" (Windows-1250, as the title).
  virtual std::optional<std::string> chooseFileToOpen(std::string_view /*title*/, std::string_view /*filter*/) {
    return std::nullopt;
  }
  // The save-file dialog, offering defaultName (Windows-1250): the name the user chose (a host path), or
  // nothing when cancelled.
  virtual std::optional<std::string> chooseFileToSave(std::string_view /*title*/, std::string_view /*filter*/,
                                                      std::string_view /*defaultName*/) {
    return std::nullopt;
  }
};

}  // namespace vk::platform
