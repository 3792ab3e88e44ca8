// Selection and picking: the selection walk with its modes and filters, the pick tests of every class,
// object snap.
#pragma once

namespace vk {

struct SelectionState {};

}  // namespace vk
