// Undo of the last operation.
#pragma once

namespace vk {

struct Session;

// Ends the undo possibility of the last operation (erased records of an erase, ud or explode are purged).
void commitPendingUndo(Session& s);

}  // namespace vk
