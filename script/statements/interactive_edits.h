// The interactive editing forms for the speed buttons of the right panel, which select first and then ask
// the points of the operation as the statements' interactive forms do.
#pragma once

namespace vk {

struct Session;

enum class EditCommand { Rotate, Stretch, Scale, Move, Copy };

// One round of points and the operation on the selection; false when the request ended without all its
// points, which clears the selection.
bool runEditRound(Session& s, EditCommand c);

}  // namespace vk
