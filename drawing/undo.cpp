#include "drawing/undo.h"

#include "app/session.h"

namespace vk {

// Undo records come with the undo operations; until then there is nothing pending to commit.
void commitPendingUndo(Session&) {}

}  // namespace vk
