// Reading one value out of the text of a registry settings file (the format is described in
// posix_system.h). Pure functions over the text, so that the rules can be checked without files.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "app/platform/system.h"

namespace vk::platform {

// The section name of a root ("HKEY_CURRENT_USER"); empty for the performance-data key and any number
// that is not a predefined key.
std::string_view registryRootName(uint32_t root);

// Looks the value up in fileText (UTF-8, or UTF-16LE with its byte-order mark). key and valueName are
// Windows-1250; both are compared without regard to letter case, and a value name of "" or "@" means the
// key's default value. Lines the reader does not understand are ignored; when a value is given more than
// once, the last one counts.
RegistryValue findRegistryValue(std::string_view fileText, uint32_t root, std::string_view key,
                                std::string_view valueName);

}  // namespace vk::platform
