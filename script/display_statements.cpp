// Stub until built.
#include "script/statements.h"

namespace vk {

std::span<const StatementEntry> displayStatements() { return {}; }

}  // namespace vk
