// What a drawing pass draws through: the view, the drawing area and the canvas drawing goes to, the modes
// and the stroke sink. The session's renderer keeps the current one; an output of its own (the preview
// picture) builds another and draws through it, leaving the session's as it was.
#pragma once
#include "render/canvas.h"
#include "render/stroke_sink.h"

namespace vk {

class RasterCanvas;

// Values recomputed from the view record and the paint box size by updateView.
struct DerivedView {
  int w1 = 0, h1 = 0;
  double scale = 1, originX = 0, originY = 0;
  double xmax = 0, ymax = 0;
  double top = 0;
  double minScale = 5e-15, maxScale = 1e19;
  double cos0 = 1, sin0 = 0, cos1 = 1, sin1 = 0, cos2 = 1, sin2 = 0;
  bool perspective = false;
  double distance = 0, nearLimit = 0;
  double targetX = 0, targetY = 0, targetZ = 0;
  int viewType = 0;  // 0 plan, 1 front, 2 side, 3 other
};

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
