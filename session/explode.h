// The explode operation: the renderer's explode drawing of each record makes the pieces, the editing
// code stores them. It needs both the renderer and the drawing, so it runs on the session.
#pragma once
#include <functional>

namespace vk {

struct CurrentAttributes;
struct Renderer;
struct Session;

// Explodes the selected entities of the explode kind (integer 382).
void explodeSelection(Session& s);
// Runs an explosion of the renderer (explode drawing of a point, a text, a 3D polyline or an insert) into an
// explode collector whose pieces take the attributes `pieces`: `explode` draws through the renderer it is
// given, whose context is the session's with the collector as sink. Then stores the pieces it made in their
// order, each drawn on the screen as it is stored, up to the first that cannot be stored.
void explodeThroughRenderer(Session& s, const CurrentAttributes& pieces,
                            const std::function<void(Renderer&)>& explode);

}  // namespace vk
