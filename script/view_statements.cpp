// Stub until built.
#include "script/statements.h"

namespace vk {

std::span<const StatementEntry> viewStatements() { return {}; }

}  // namespace vk
