// What a drawing pass draws through: the view, the drawing area and the canvas drawing goes to, the modes,
// the routing and the stroke sink. The Renderer of a pass carries it, and drawing reads these from there
// alone. The session's renderer carries the session's own (the screen's); an output of its own (the
// preview picture, the explosion) copies it, changes what differs and draws through a Renderer over the
// copy, so the session's is never assigned.
#pragma once
#include "render/canvas.h"
#include "render/stroke_sink.h"
#include "support/view_geometry.h"

namespace vk {

class RasterCanvas;

struct DrawModes {
  bool deviceOutput = false;
  bool extentsOnly = false;
  bool printer = false;
  bool preview1 = false, preview2 = false;
  bool textOverride = false;
  bool forceVisible = false;
  bool highlight1 = false, highlight2 = false;
  bool bulkRedraw = false;  // screen drawing of single entities waits for one redraw (BulkRedraw)
};

// Where a redraw goes besides the canvas: suppression and the off-screen modes send it elsewhere or
// nowhere; previewBitmap draws for a drawing file's preview picture.
struct RedrawRouting {
  bool suppressed = false, pending = false;
  bool offscreen1 = false, offscreen2 = false;
  bool realTimePan = false;
  bool previewBitmap = false;
};

struct RenderContext {
  DerivedView view;
  DrawModes modes;
  RedrawRouting routing;
  RasterCanvas* area = nullptr;  // the drawing area: the view's size, the multi-threaded plain-line path
  Canvas* canvas = nullptr;      // where drawing goes: the area, an off-screen bitmap, the printer page
  StrokeSink* sink = nullptr;    // where every straight stroke ends
};

}  // namespace vk
