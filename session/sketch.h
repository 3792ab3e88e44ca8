// Freehand sketching: while a sketch request is pending, the pointer drawn with the left button held
// down leaves a line from each position to the next; one undo removes the whole sketch.
#pragma once
#include <string_view>

#include "support/geometry.h"

namespace vk {

struct Session;

// The sketch statement's wait: commits the pending undo, starts the operation at the current head and
// waits for the request of the sketch kind (option, prompt) to end; any delivery ends it.
void runSketch(Session& s, int option, std::string_view prompt);

// The drawing area's button and pointer while a sketch waits (world coordinates after the pointer
// snapping). Outside a sketch they do nothing.
void sketchPenDown(Session& s, Point2 p);
void sketchPenMove(Session& s, Point2 p);
void sketchPenUp(Session& s);
bool sketching(const Session& s);

}  // namespace vk
