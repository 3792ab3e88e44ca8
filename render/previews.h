// The rubber band and the drag previews of the interactive commands, drawn with the inverting preview pen
// (not-xor): drawing the same strokes a second time takes them off the screen again, so a pointer move
// erases at the old position and draws at the new one without a redraw.
//
// Each function draws with show = true at the position it is given and remembers what it drew; with
// show = false it draws that again, which erases it.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "drawing/edit.h"
#include "drawing/store.h"
#include "support/geometry.h"

namespace vk {

struct Renderer;

// The band from the base point to the current point: a line, or the rectangle they span when the
// request asks for a window (a window whose points share x or y is drawn as the line); dotted for the
// crossing and fence selections.
struct RubberBand {
  Point2 base, point;
  bool window = false;
  bool dotted = false;
};

// The block of the insert being placed and the insert's factors and angle (radians).
struct InsertPreview {
  int block = -1;
  double xScale = 1, yScale = 1, angle = 0;
  Point2 at;  // the pointer
  // The layer that members on layer 0 take: the current layer when the pass showed, so that the erase
  // draws them where they were drawn.
  int layer = 0;
};

// The transform of the selected entities for the command in progress.
struct SelectionPreview {
  enum class Kind : uint8_t { Move, Rotate, Scale, Stretch };
  Kind kind = Kind::Move;
  Point2 base;
  Point2 d;  // move and stretch
  double angle = 0;
  double sx = 1, sy = 1;
  EditWindow window;  // stretch
  int plane = 0;
};

// Asked before each entity of a pass that shows: true stops the pass there (the pointer has left the
// place it had when the pass began, or Ctrl is held).
using PreviewInterrupt = std::function<bool()>;

struct PreviewState {
  bool bandShown = false;
  RubberBand band;  // as drawn while shown; band.dotted says it was drawn dotted
  // The entities drawn by the last pass of each preview and the transform they were drawn with.
  int insertCount = 0;
  InsertPreview insert;
  int selectionCount = 0;
  SelectionPreview selection;
  std::vector<uint8_t> copy;  // the transformed copy of one record
};

// The pen of the previews: the rubber-band colour (system variable 357), not-xor, width 1, brush clear.
// The pen goes back to copy mode and solid style afterwards.
void drawRubberBand(Renderer& r, PreviewState& p, bool show, const RubberBand& band = {});
// Nothing is shown while drag previews are off, entity drawing is disabled, a real-time pan is in
// progress or (the insert preview) the view shows only 3D entities; texts are boxes unless full quality
// in previews is on.
void drawInsertPreview(Renderer& r, PreviewState& p, bool show, const InsertPreview& what = {},
                       const PreviewInterrupt& interrupt = {});
void drawSelectionPreview(Renderer& r, PreviewState& p, bool show, const SelectionPreview& what = {},
                          const PreviewInterrupt& interrupt = {});
// Erases the rubber band if it is shown, then the insert preview and the selection preview.
void endPreviews(Renderer& r, PreviewState& p);
// The drawing area was painted over: nothing of the previews is on the screen any more.
void forgetPreviews(PreviewState& p);

}  // namespace vk
