// The renderer's state: the session's render context, the zoom history, the redraw's own flags, the stroke
// attributes and dash state of the line primitive, the extents box, the fonts and the text buffer. One per
// session; a drawing pass reads its view, modes, routing and canvas from the context of its Renderer.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "render/font.h"
#include "render/line_styles.h"
#include "render/raster_canvas.h"
#include "render/render_context.h"
#include "render/stroke_sink.h"

namespace vk {

class SysVars;

struct ZoomHistory {
  static constexpr int kSize = 64;
  std::array<ViewRecord, kSize> records{};
  int last = -1;
  ViewRecord previous;
  int browse = 0;
  bool collapse = false, alreadyPushed = false;
};

struct LayerZoomRanges {
  std::array<float, 256> hideAtOrAbove{};
  std::array<float, 256> showFrom{};
};

// The redraw's own state across passes; where a pass goes (suppression, the off-screen modes) is the
// routing of its render context.
struct RedrawState {
  bool viewChanged = true;
  bool inProgress = false;
  bool capture = false;
  std::unique_ptr<RasterCanvas> background;  // the background cache
  std::unique_ptr<RasterCanvas> offscreen;   // the bitmap of an off-screen mode
  int wallpaperMode = -1;
  std::unique_ptr<RasterCanvas> wallpaper;
  bool keepListOrder = false;
  bool warnHiddenEntities = true;
  int currentSlot = 1;
};

struct ExtentsBox {
  double xmin = 3.39e38, ymin = 3.39e38, xmax = -3.39e38, ymax = -3.39e38;
  void reset() { *this = ExtentsBox{}; }
  void add(double x, double y) {
    if (x < xmin) xmin = x;
    if (x > xmax) xmax = x;
    if (y < ymin) ymin = y;
    if (y > ymax) ymax = y;
  }
  bool empty() const { return xmin > xmax; }
};

struct DashState {
  bool restart = true;
  int index = 0, lastIndex = 0;
  double remaining = 0;
  std::array<double, 8> elements{};
};

// Set per entity by the entity drawing, read by the line primitive.
struct StrokeState {
  int colour = 7;
  int width = 1;
  int lineType = 1;
  bool extendEndPixel = true;
};

// The output window of the printer path (Part of plotting; unused on the screen).
struct DeviceWindow {
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  double scaleX = 1, scaleY = 1, top = 0;
  int width = 0, height = 0;
  int offsetX = 0, offsetY = 0;
};

struct FontTable {
  std::array<std::optional<Font>, kFontCount> fonts;
};

struct TextState {
  std::string buffer;  // at most 127 characters
  double lastTextLength = 0;
};

// Canvas state used by the draw statement besides the pen and brush of the canvas itself.
struct ScriptCanvasState {
  bool transparent = true;
  uint32_t fontColour = 0;
  int fontSize = 10;
  std::string fontName = "Arial";
  int fontStyle = 0;
  int escapement = 0, quality = 0;
  bool rotatedFontPending = false;
  std::array<uint8_t, 6 * 224> matrix{};  // dot-matrix columns of codes 32..255
  std::array<int32_t, 6> blink{};
  bool matrixLoaded = false;
};

struct RenderState {
  // The system variables give the sinks the dash mode of the line types.
  explicit RenderState(const SysVars& sv);

  // The session's own context: the screen's view, modes and routing, the drawing area as area and canvas.
  // A pass reads the context of its Renderer; this one is what the session's renderer draws through.
  RenderContext context;
  ZoomHistory history;
  LayerZoomRanges layerZoom;
  RedrawState redraw;
  ExtentsBox extents;
  DashState dash;
  StrokeState stroke;
  DeviceWindow device;
  FontTable fonts;
  TextState text;
  ScriptCanvasState script;
  LineStyleTable lineStyles;

  RasterCanvas screen;  // the session's drawing area
  // The session's outputs; a context's sink is one of them, or an output of the caller's own. The line
  // primitive hands the screen and device sinks the context of the pass it draws for.
  ScreenSink screenSink;
  ExtentsSink extentsSink{extents};
  DeviceSink deviceSink;
  // The entity ids of a run of plain lines drawn on several threads: the piece being drawn and the next.
  std::vector<uint32_t> plainLines, plainLinesNext;
  std::vector<RasterCanvas::LineBatch> lineBatches;  // their pixel lines, a batch per thread

  // Draws the file of a drawing reference in place (the drawing-file reader, which the session sets up:
  // the renderer does not read files itself). A referenced file's own references are not followed;
  // meeting one sets nestedReferenceMet.
  std::function<void(std::span<const uint8_t> reference, bool erase)> drawReferencedFile;
  bool nestedReferenceMet = false;
  // Told when a redraw paints over the whole drawing area (its background or the cached picture), so
  // that what was drawn there with the inverting pen is known to be gone.
  std::function<void()> areaPainted;

  // One buffer large enough for any record: transformed copies and generated polylines.
  std::vector<uint8_t> scratch;

  RenderState(const RenderState&) = delete;
  RenderState& operator=(const RenderState&) = delete;
};

}  // namespace vk
