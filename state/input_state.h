// The main window's input state between events: the pointer, the drags in progress, the magnifier, the
// snap settings the tools edit and the key-handled flag that links a key down to its character.
#pragma once
#include <numbers>

#include "support/geometry.h"

namespace vk {

struct InputState {
  // The last pointer position in drawing-area pixels and its world point after the snaps.
  int x = 0, y = 0;
  Point2 world;
  bool markerSnapped = false;  // the world point is a marker point

  enum class Drag { None, Pan, Magnifier };
  Drag drag = Drag::None;
  int dragX = 0, dragY = 0;  // the pointer when the drag last moved the view
  bool dragChanged = false;
  bool ctrlHeld = false;  // a Ctrl-held mode of the drag, ended by releasing Ctrl

  bool magnifier = false;
  bool magnifierInverted = false;
  double magnification = 2.0;
  Point2 magnifierCentre;
  bool fineZoom = false;  // during a fine wheel zoom

  // Step snap lattice and the angle-snap step (radians).
  double stepX = 10.0, stepY = 10.0;
  double angleStep = std::numbers::pi / 12;

  bool keyHandled = false;     // the key down consumed its key: its character is dropped
  bool numpadDecimal = false;  // the character comes from the numpad's decimal key
  bool newDrawingAsked = false;
  bool blinkPhase = false;
};

}  // namespace vk
