// The drawing's own integrity check: what readers, editing and undo must leave behind. Run after loads
// and edits by the tests and the fuzz targets; cheap enough for drawings of millions of records.
#pragma once
#include <string>

#include "drawing/store.h"

namespace vk {

// Checks that the main list and every live block's list end (no loop, no record in two lists), that
// every record passes checkEntity, that every insert links to a live definition and that the operation
// boundary is in the main list. Returns the first fault found, naming where it is, or an empty text for a
// sound drawing.
std::string checkDrawing(const Drawing& d);

}  // namespace vk
