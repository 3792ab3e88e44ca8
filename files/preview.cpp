/*
 * Renders the drawing into a square picture and stores it as a 24-bit BMP. drawPreview borrows the
 * live screen: it saves the view, size and flags, redraws with a fitted view, copies the top-left
 * square, then restores the state and redraws. writePreview encodes those pixels, and writes
 * nothing for a picture that was not drawn.
 */
#include "files/preview.h"

#include <algorithm>
#include <cmath>

#include "app/session.h"
#include "formats/bmp.h"
#include "render/line.h"
#include "render/view.h"
#include "support/files.h"
#include "support/paths.h"

namespace vk {

namespace {

constexpr int kSwDrawEntities = 37;
constexpr int kSide = PreviewPicture::kSide;
constexpr double kMargin = 1.05;
constexpr double kTiny = 1e-19;

// The view that centres the box in the top-left square of a drawing area h1 + 1 pixels high.
ViewRecord fittedView(ViewRecord v, const ExtentsBox& box, int h1) {
  const double w = box.xmax - box.xmin, h = box.ymax - box.ymin;
  // The longer side fills the square with 5% to spare: a 200 by 100 box gets 200 / kSide * 1.05
  // units per pixel. A point-sized box would give scale 0, so it takes 1.0.
  v.scale = w < kTiny && h < kTiny ? 1.0 : std::max(w, h) / kSide * kMargin;
  v.originX = (box.xmin + box.xmax) / 2 - kSide / 2 * v.scale;
  // The origin is at the bottom but the square at the top, so its centre lies h1 - kSide / 2
  // pixels up.
  v.originY = (box.ymin + box.ymax) / 2 - (h1 - kSide / 2) * v.scale;
  return v;
}

// What the preview shows: the extents, or the view window while entities are not drawn.
ExtentsBox previewArea(Session& s) {
  computeExtents(s);
  if (s.sv.on(kSwDrawEntities)) return s.render.extents;
  updateView(s);
  const DerivedView& v = s.render.view;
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

PreviewPicture drawPreview(Session& s) {
  RenderState& r = s.render;
  RedrawState& rd = r.redraw;
  const ViewRecord saved = currentView(s.sv);
  const ExtentsBox area = previewArea(s);
  // A drawing area smaller than the square grows for the preview and gets its size back afterwards.
  const int width = r.screen.width(), height = r.screen.height();
  const bool grown = width < kSide || height < kSide;
  if (grown) r.screen.resize(std::max(width, kSide), std::max(height, kSide), paletteColour(s.sv, 0));
  const bool suppressed = rd.suppressed, drawEntities = s.sv.on(kSwDrawEntities);
  rd.suppressed = false;
  rd.previewBitmap = true;
  s.sv.setSw(kSwDrawEntities, true);
  // Reads the height after any growth; an empty area keeps the saved view.
  if (!area.empty()) setCurrentView(s.sv, fittedView(saved, area, r.screen.height() - 1));
  rd.viewChanged = true;
  redraw(s);
  PreviewPicture picture;
  // Must precede the restoring redraw, which repaints the canvas.
  picture.pixels = copySquare(*r.canvas);
  picture.drawn = true;
  rd.previewBitmap = false;
  s.sv.setSw(kSwDrawEntities, drawEntities);
  setCurrentView(s.sv, saved);
  if (grown) r.screen.resize(width, height, paletteColour(s.sv, 0));
  rd.viewChanged = true;
  redraw(s);
  // Restored last, so the redraw above still runs with suppression off.
  rd.suppressed = suppressed;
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
  // An earlier create or write error takes precedence over the close status.
  return r == kIoOk ? closed : r;
}

}  // namespace vk
