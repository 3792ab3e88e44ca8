// Script paths keep the Windows rules: '\' and '/' both separate, a leading '\' or '/' or a drive letter
// with colon makes a path absolute, and an existing file is found whatever the letter case of its name.
// hostPath is the one function that turns a script path into a host path.
#pragma once
#include <string>
#include <string_view>

namespace vk {

inline bool isPathSeparator(char c) { return c == '\\' || c == '/'; }

// The resolution rule for every file name a user or a script gives: trim, make relative names relative to
// home (which ends with a separator), then apply the default extension (empty: keep; "." only removes the
// extension; ".EXT" replaces it). The result is cut at 255 characters. All texts are Windows-1250.
std::string resolvePath(std::string_view home, std::string_view defaultExtension, std::string_view name);

// Windows-1250 script path to UTF-8 host path: separators become '/', a drive letter is dropped (every
// drive is the host root), and each existing component is matched without regard to letter case (an
// exact match wins). Components that do not exist are kept as written, so new files can be created.
std::string hostPath(std::string_view scriptPath);

// UTF-8 host path to the Windows-1250 text that scripts see.
std::string scriptPathFromHost(std::string_view hostPath);

}  // namespace vk
