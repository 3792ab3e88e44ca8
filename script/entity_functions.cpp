// Stub until built.
#include "script/statements.h"

namespace vk {

std::span<const NumericFunctionEntry> entityNumericFunctions() { return {}; }
std::span<const TextFunctionEntry> entityTextFunctions() { return {}; }

}  // namespace vk
