// The import statements as the user sees them: the file found in the home directory, the file status in
// the system variables, the log beside the drawing, and one undo step for all that was read.
#pragma once
#include <string_view>

#include "files/dxf/dxf.h"

namespace vk {

struct Session;

// The dxfin statement: the name is resolved against the home directory with ".DXF" forced; a file that
// cannot be read ends it silently. DXFIN.LOG in the home directory lists what was left out. Undo (kind 21)
// erases exactly what was imported.
DxfReadResult importDxf(Session& s, std::string_view fileName);
// The same over a file image in memory; resolvedName is what the log names.
DxfReadResult importDxfImage(Session& s, std::string_view image, std::string_view resolvedName);

}  // namespace vk
