// The files of drawing and bitmap references, located when a drawing is opened: a file that is gone is
// looked for in the directory last chosen for a missing file, then the user is asked for it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "files/vkd/vkd.h"

namespace vk {

struct Session;

// For a class 14 or 15 record in a work buffer of kMaxEntitySize bytes, `size` of them in use. A file
// found elsewhere replaces the stored name (the record grows or shrinks, size follows) and its directory
// becomes lastDirectory, a script path ending with a separator. Missing: the user found no file (headless
// the dialog answers as cancelled), and the reference is to be dropped. Other classes are Present.
ReferencedFile locateReferencedFile(Session& s, std::string& lastDirectory, std::span<uint8_t> buffer, size_t& size);

}  // namespace vk
