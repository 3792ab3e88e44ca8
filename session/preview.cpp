#include "session/preview.h"

#include <algorithm>
#include <cmath>

#include "session/session.h"
#include "formats/bmp.h"
#include "render/line.h"
#include "render/raster_canvas.h"
#include "render/view.h"
#include "support/files.h"
#include "support/paths.h"

namespace vk {

namespace {

constexpr int kSide = PreviewPicture::kSide;
constexpr double kMargin = 1.05;
constexpr double kTiny = 1e-19;

// The view that centres the box in the top-left square of a drawing area h1 + 1 pixels high.
ViewRecord fittedView(ViewRecord v, const ExtentsBox& box, int h1) {
  const double w = box.xmax - box.xmin, h = box.ymax - box.ymin;
  v.scale = w < kTiny && h < kTiny ? 1.0 : std::max(w, h) / kSide * kMargin;
  v.originX = (box.xmin + box.xmax) / 2 - kSide / 2 * v.scale;
  v.originY = (box.ymin + box.ymax) / 2 - (h1 - kSide / 2) * v.scale;
  return v;
}

// What the preview shows: the extents, or the view window while entities are not drawn.
ExtentsBox previewArea(Session& s, bool extentsComputed) {
  if (!extentsComputed) computeExtents(s.renderer());
  if (s.sv.on(Sw::DrawingEnabled)) return s.render.extents;
  updateView(s.renderer());
  const DerivedView& v = s.render.context.view;
  ExtentsBox box;
  box.add(v.originX, v.originY);
  box.add(v.xmax, v.ymax);
  return box;
}

std::vector<uint32_t> copySquare(const Canvas& c) {
  std::vector<uint32_t> out(static_cast<size_t>(kSide) * kSide);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) out[static_cast<size_t>(y) * kSide + x] = rgbFromPlatform(c.pixel(x, y));
  return out;
}

}  // namespace

// The preview draws through a context and a renderer of its own, a raster of the square's size as drawing
// area and canvas, so the session's view, canvas, modes and the picture on the screen stay as they were,
// without a second redraw of the whole drawing.
PreviewPicture drawPreview(Session& s, bool extentsComputed) {
  RenderState& r = s.render;
  const ViewRecord saved = currentView(s.sv);
  const ExtentsBox area = previewArea(s, extentsComputed);
  RasterCanvas raster(kSide, kSide, paletteColour(s.sv, 0));
  raster.setDeferLines(r.context.area->defersLines());  // the same drawing path as on the screen
  RenderContext preview = r.context;
  preview.area = &raster;
  preview.canvas = &raster;
  preview.sink = &r.screenSink;
  // Suppression and the off-screen modes would send the drawing elsewhere or nowhere.
  preview.routing.suppressed = preview.routing.offscreen1 = preview.routing.offscreen2 = false;
  preview.routing.realTimePan = false;
  preview.routing.previewBitmap = true;
  const bool drawEntities = s.sv.on(Sw::DrawingEnabled);
  s.sv.setSw(Sw::DrawingEnabled, true);
  if (!area.empty()) setCurrentView(s.sv, fittedView(saved, area, kSide - 1));
  const Renderer& session = s.renderer();
  Renderer renderer{r, preview, s.sv, s.drawing, session.prompter, session.home};
  r.redraw.viewChanged = true;
  redraw(renderer);
  PreviewPicture picture;
  picture.pixels = copySquare(raster);
  picture.drawn = true;
  s.sv.setSw(Sw::DrawingEnabled, drawEntities);
  setCurrentView(s.sv, saved);
  updateView(s.renderer());
  // The background cache holds the preview's picture now: the next redraw paints and captures anew.
  r.redraw.viewChanged = true;
  return picture;
}

int32_t writePreview(Session& s, std::string_view resolvedDrawingName, const PreviewPicture& picture) {
  if (!picture.drawn) return kIoOk;
  const std::string bytes = encodeBmp24(kSide, kSide, picture.pixels);
  const std::string path = hostPath(resolvePath(s.shell.home, ".BMP", resolvedDrawingName));
  ByteFile f;
  int32_t r = f.create(path);
  if (r == kIoOk) r = f.write(bytes);
  const int32_t closed = f.close();
  return r == kIoOk ? closed : r;
}

}  // namespace vk
