// A toolkit that shows nothing and answers every box with its default button: for benchmarks, fuzz
// targets and batch use inside other programs. The roles' defaults are all it needs.
#pragma once
#include "app/platform/toolkit.h"

namespace vk::platform {

class NullToolkit : public Toolkit {};

}  // namespace vk::platform
