#include "render/view.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "drawing/entity.h"
#include "render/entity_draw.h"
#include "render/line.h"
#include "render/renderer.h"
#include "state/prompter.h"
#include "state/sysvars.h"

namespace vk {

namespace {

ViewRecord readView(const SysVars& sv, int slot) {
  ViewRecord v;
  double* f = &v.scale;
  for (int i = 0; i < kViewValues; ++i) f[i] = sv.r(viewCell(slot, i));
  return v;
}

void writeView(SysVars& sv, int slot, const ViewRecord& v) {
  const double* f = &v.scale;
  for (int i = 0; i < kViewValues; ++i) sv.setR(viewCell(slot, i), f[i]);
}

}  // namespace

ViewRecord currentView(const SysVars& sv) { return readView(sv, 0); }
void setCurrentView(SysVars& sv, const ViewRecord& v) { writeView(sv, 0, v); }
ViewRecord storedView(const SysVars& sv, int slot) { return readView(sv, slot); }
void setStoredView(SysVars& sv, int slot, const ViewRecord& v) { writeView(sv, slot, v); }
bool sameView(const ViewRecord& a, const ViewRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void updateView(Renderer& s) {
  s.context.view = deriveView(currentView(s.sv), s.context.area->width(), s.context.area->height());
  updateLayerZoomVisibility(s);
}

void updateLayerZoomVisibility(Renderer& s) {
  bool active = s.sv.on(Sw::LayerZoomActive);
  double scale = s.context.view.scale;
  for (int l = 0; l < 256; ++l) {
    uint32_t w = layerWord(s.sv, l);
    float hide = s.render.layerZoom.hideAtOrAbove[static_cast<size_t>(l)];
    float show = s.render.layerZoom.showFrom[static_cast<size_t>(l)];
    bool hidden = active && ((scale >= hide && hide != 0) || scale < show);
    w = hidden ? (w | kLayerZoomHidden) : (w & ~kLayerZoomHidden);
    s.sv.setI(Int::LayerFirst + l, static_cast<int32_t>(w));
  }
}

void resizeDrawingArea(Renderer& s, int width, int height) {
  uint32_t bg = paletteColour(s.sv, 0);
  s.render.screen.resize(width, height, bg);
  // Drawing many entities writes the raster out of order; batching the lines keeps it in the cache.
  s.render.screen.setDeferLines(true);
  s.render.redraw.viewChanged = true;
  updateView(s);
  redraw(s);
}

namespace {

constexpr double kTiny = 1e-19;
constexpr double kCoordinateLimit = 1e19;

constexpr int kMsgNoFurtherView = 33;
constexpr int kMsgEmptyStoredView = 34;
constexpr int kMsgCannotZoomOut = 38;
constexpr int kMsgCannotZoomIn = 39;
constexpr int kMsgNothingVisible = 45;
constexpr int kMsgHiddenEntities = 46;

void notify(Renderer& s, int message) { s.prompter->info(message); }

// A field that came out non-finite keeps its old value; the others are held within the range that
// script writes to real system variables keep.
double sane(double v, double old) {
  if (!std::isfinite(v)) return old;
  return std::clamp(v, -kCoordinateLimit, kCoordinateLimit);
}

// Makes v the current view, marks the view changed and redraws.
void applyView(Renderer& s, ViewRecord v) {
  const ViewRecord old = currentView(s.sv);
  v.scale = sane(v.scale, old.scale);
  if (!(v.scale > 0)) v.scale = old.scale;
  v.originX = sane(v.originX, old.originX);
  v.originY = sane(v.originY, old.originY);
  setCurrentView(s.sv, v);
  s.render.redraw.viewChanged = true;
  redraw(s);
}

// The history part of a push (browsing uses it alone): a view equal to one already held is not added; the 64th record
// drops out when a 65th comes in. True when the view was added.
bool addToHistory(ZoomHistory& h, const ViewRecord& v) {
  // Records 0 to last are held, newest first. A duplicate leaves the order as it is; it is not
  // moved to the front.
  for (int i = 0; i <= h.last; ++i) {
    if (sameView(h.records[static_cast<size_t>(i)], v)) return false;
  }
  h.last = std::min(h.last + 1, ZoomHistory::kSize - 1);
  // Runs from the end down so that each record is copied before it is overwritten. When the
  // history is full, last stays at 63 and record 62 replaces the oldest.
  for (int i = h.last; i > 0; --i) h.records[static_cast<size_t>(i)] = h.records[static_cast<size_t>(i - 1)];
  h.records[0] = v;
  return true;
}

bool slotInRange(int slot) { return slot >= 1 && slot <= kStoredViews; }
// A scale that is not positive marks an empty slot, NaN included; storeView writes -1 to empty
// one.
bool slotEmpty(const SysVars& sv, int slot) { return !(storedView(sv, slot).scale > 0); }

// The divisor of a window extent: a paint box one pixel wide or high (or none) still divides safely.
double span(int pixels) { return pixels > 0 ? pixels : 1; }

// Scale is held between the limits the derived view would give for the new origin.
void limitScale(const DerivedView& view, double& scale, double originX, double originY) {
  // Computed afresh because view.minScale belongs to the old origin. The max in the clamp below
  // keeps its upper bound from falling under the lower one, which std::clamp does not allow.
  const double minScale = std::max(5e-16 * std::max(std::fabs(originX), std::fabs(originY)), 5e-15);
  scale = std::clamp(scale, minScale, std::max(minScale, view.maxScale));
}

void writeExtents(Renderer& s) {
  const ExtentsBox& e = s.render.extents;
  s.sv.setR(Real::Extents, e.xmin);
  s.sv.setR(Real::Extents + 1, e.ymin);
  s.sv.setR(Real::Extents + 2, e.xmax);
  s.sv.setR(Real::Extents + 3, e.ymax);
}

void beginExtents(Renderer& s) {
  s.render.extents.reset();
  s.context.modes.deviceOutput = true;
  s.context.modes.extentsOnly = true;
  useOutputOfModes(s.render, s.context);
}

void endExtents(Renderer& s) {
  s.context.modes.deviceOutput = false;
  s.context.modes.extentsOnly = false;
  useOutputOfModes(s.render, s.context);
  writeExtents(s);
}

bool is3DEntity(const Drawing& d, EntityId e) {
  return ConstEntityView(d.bytes(e)).is(EntityClass::Polyline3D);
}

bool onInvisibleLayer(const Renderer& s) {
  for (EntityId e = s.drawing.head; e; e = s.drawing.next(e)) {
    if (s.drawing.isErased(e)) continue;
    if (layerInvisible(layerWord(s.sv, ConstEntityView(s.drawing.bytes(e)).layer()))) return true;
  }
  return false;
}

}  // namespace

bool checkZoom(Renderer& s, double factor, bool showMessages) {
  if (!std::isfinite(factor)) return false;
  const DerivedView& v = s.context.view;
  const double scale = currentView(s.sv).scale;
  if (factor < 1 && !(scale * factor >= v.minScale)) {
    if (showMessages) notify(s, kMsgCannotZoomIn);
    return false;
  }
  if (factor > 1 && scale * factor > v.maxScale) {
    if (showMessages) notify(s, kMsgCannotZoomOut);
    return false;
  }
  return true;
}

void zoomByFactor(Renderer& s, double factor, bool showMessages) {
  updateView(s);
  if (!checkZoom(s, factor, showMessages)) return;
  if (!s.context.routing.realTimePan) pushHistory(s);
  ViewRecord v = currentView(s.sv);
  const double d = (v.scale - v.scale * factor) * 0.5;
  v.scale *= factor;
  v.originX += s.context.view.w1 * d;
  v.originY += s.context.view.h1 * d;
  applyView(s, v);
}

void panByFraction(Renderer& s, double fx, double fy) {
  updateView(s);
  pushHistory(s);
  ViewRecord v = currentView(s.sv);
  v.originX += s.context.view.w1 * v.scale * fx;
  v.originY += s.context.view.h1 * v.scale * fy;
  applyView(s, v);
}

void zoomExtents(Renderer& s, bool showMessages) {
  updateView(s);
  const bool rangesActive = s.sv.on(Sw::LayerZoomActive);
  s.sv.setSw(Sw::LayerZoomActive, false);
  updateLayerZoomVisibility(s);
  computeExtents(s);
  s.sv.setSw(Sw::LayerZoomActive, rangesActive);
  updateLayerZoomVisibility(s);
  const ExtentsBox e = s.render.extents;
  if (e.empty()) {
    if (showMessages) notify(s, kMsgNothingVisible);
    return;
  }
  pushHistory(s);
  const DerivedView& view = s.context.view;
  ViewRecord v = currentView(s.sv);
  const double dx = e.xmax - e.xmin, dy = e.ymax - e.ymin;
  v.scale = 1.0;
  if (dx >= kTiny || dy >= kTiny) v.scale = 1.05 * std::max(dx / span(view.w1), dy / span(view.h1));
  auto centre = [&] {
    v.originX = (e.xmin + e.xmax - view.w1 * v.scale) * 0.5;
    v.originY = (e.ymin + e.ymax - view.h1 * v.scale) * 0.5;
  };
  centre();
  limitScale(view, v.scale, v.originX, v.originY);
  centre();
  applyView(s, v);
  if (showMessages && s.render.redraw.warnHiddenEntities && onInvisibleLayer(s)) {
    if (s.prompter->ask(kMsgHiddenEntities)) s.render.redraw.warnHiddenEntities = false;
  }
}

void zoomWindow(Renderer& s, Point2 corner1, Point2 corner2) {
  updateView(s);
  const double h = std::fabs(corner1.y - corner2.y), w = std::fabs(corner1.x - corner2.x);
  if (!(w >= kTiny) && !(h >= kTiny)) return;
  const DerivedView& view = s.context.view;
  double scale;
  if (!(w >= kTiny)) {
    scale = h / span(view.h1);
  } else {
    scale = h / w > span(view.h1) / span(view.w1) ? h / span(view.h1) : w / span(view.w1);
  }
  ViewRecord v = currentView(s.sv);
  if (!checkZoom(s, scale / v.scale, true)) return;
  pushHistory(s);
  v = currentView(s.sv);
  v.scale = scale;
  v.originX = std::min(corner1.x, corner2.x);
  v.originY = std::min(corner1.y, corner2.y);
  applyView(s, v);
}

void panByPoints(Renderer& s, Point2 from, Point2 to) {
  pushHistory(s);
  ViewRecord v = currentView(s.sv);
  v.originX += from.x - to.x;
  v.originY += from.y - to.y;
  applyView(s, v);
}

void zoomPrevious(Renderer& s) {
  const ViewRecord previous = s.render.history.previous;
  pushHistory(s);
  applyView(s, previous);
}

void browseHistory(Renderer& s, int delta) {
  ZoomHistory& h = s.render.history;
  addToHistory(h, currentView(s.sv));
  const long position = static_cast<long>(h.browse) + delta;
  if (position < 0 || position > h.last) {
    notify(s, kMsgNoFurtherView);
    return;
  }
  h.browse = static_cast<int>(position);
  applyView(s, h.records[static_cast<size_t>(position)]);
}

void recallStoredView(Renderer& s, int slot) {
  if (!slotInRange(slot)) return;
  if (slotEmpty(s.sv, slot)) {
    notify(s, kMsgEmptyStoredView);
    return;
  }
  s.render.redraw.currentSlot = slot;
  const ViewRecord v = storedView(s.sv, slot);
  if (sameView(v, currentView(s.sv))) return;
  pushHistory(s);
  applyView(s, v);
}

void stepStoredView(Renderer& s, int delta) {
  if (delta == 0) return;
  const int start = slotInRange(s.render.redraw.currentSlot) ? s.render.redraw.currentSlot : 1;
  const int step = delta > 0 ? 1 : -1;
  auto wrap = [](long n) { return n < 1 ? kStoredViews : n > kStoredViews ? 1 : static_cast<int>(n); };
  int n = wrap(static_cast<long>(start) + delta);
  for (int tries = 0; tries < kStoredViews && n != start; ++tries, n = wrap(n + step)) {
    if (slotEmpty(s.sv, n)) continue;
    recallStoredView(s, n);
    return;
  }
}

void storeView(Renderer& s, int slot) {
  if (!slotInRange(slot)) return;
  const ViewRecord current = currentView(s.sv);
  ViewRecord stored = storedView(s.sv, slot);
  if (sameView(stored, current)) {
    stored.scale = -1.0;
  } else {
    stored = current;
  }
  setStoredView(s.sv, slot, stored);
}

void pushHistory(Renderer& s) {
  ZoomHistory& h = s.render.history;
  if (h.collapse) {
    if (h.alreadyPushed) return;
    h.alreadyPushed = true;
  } else {
    h.alreadyPushed = false;
  }
  h.previous = currentView(s.sv);
  if (addToHistory(h, h.previous)) h.browse = 0;
}

void computeExtents(Renderer& s, EntityId one) {
  beginExtents(s);
  if (one != kNoEntity) {
    drawEntity(s, one, false);
  } else {
    const bool only3D = s.context.view.viewType != 0;
    for (EntityId e = s.drawing.head; e; e = s.drawing.next(e)) {
      s.drawing.arena.prefetch(s.drawing.next(e));
      if (s.drawing.isErased(e) || (only3D && !is3DEntity(s.drawing, e))) continue;
      if (!only3D && addPlainLineExtents(s, s.drawing.bytes(e))) continue;
      drawEntity(s, e, false);
    }
  }
  endExtents(s);
}

void computeRecordExtents(Renderer& s, std::span<const uint8_t> record) {
  beginExtents(s);
  drawEntity(s, record, false);
  endExtents(s);
}

namespace {

constexpr std::string_view kForegroundMarker = "$VK_FG";
constexpr std::string_view kBackgroundMarker = "$VK_BG";

// Drawing goes to a bitmap of the paint box's size that starts as a copy of the picture on screen, so
// that a redraw which does not clear the area still paints over what is shown.
void enterOffscreen(Renderer& s) {
  const RasterCanvas& screen = *s.context.area;
  std::unique_ptr<RasterCanvas>& bitmap = s.render.redraw.offscreen;
  if (!bitmap) {
    bitmap = std::make_unique<RasterCanvas>();
    bitmap->setDeferLines(true);
  }
  bitmap->resize(screen.width(), screen.height(), 0);
  bitmap->draw(0, 0, screen.image());
  s.context.canvas = bitmap.get();
}

void leaveOffscreen(Renderer& s, const PixelRect* area) {
  RasterCanvas& screen = *s.context.area;
  if (const RasterCanvas* bitmap = s.render.redraw.offscreen.get()) {
    if (area) {
      screen.copyRect(*area, bitmap->image(), *area);
    } else {
      screen.draw(0, 0, bitmap->image());
    }
  }
  s.context.canvas = &screen;
}

void fillCanvas(Canvas& c, PlatformColour colour) {
  const Pen pen = c.pen();
  const Brush brush = c.brush();
  c.setPen(Pen{colour, 1, PenStyle::Solid, RasterOp::CopyPen});
  c.setBrush(Brush{colour, BrushStyle::Solid});
  const PixelPoint corners[] = {{0, 0}, {c.width(), 0}, {c.width(), c.height()}, {0, c.height()}};
  c.polygon(corners);
  c.setPen(pen);
  c.setBrush(brush);
}

// Mode 0 stretches the wallpaper over the area; modes 1..9 place it unscaled, the column by mode mod 3
// (1 left, 2 centre, 0 right) and the row by (mode - 1) div 3 (top, middle, bottom).
void drawWallpaper(Canvas& c, const RasterCanvas& paper, int mode) {
  const int w = c.width(), h = c.height();
  if (mode == 0) {
    c.stretchDraw(PixelRect{0, 0, w, h}, paper.image());
    return;
  }
  // Mode 6 gives column 0 and row (6 - 1) / 3 = 1, so the picture sits at the right edge,
  // vertically centred.
  const int column = mode % 3, row = (mode - 1) / 3;
  const int x = column == 1 ? 0 : column == 2 ? (w - paper.width()) / 2 : w - paper.width();
  const int y = row == 0 ? 0 : row == 1 ? (h - paper.height()) / 2 : h - paper.height();
  c.draw(x, y, paper.image());
}

void paintBackground(Renderer& s) {
  const RedrawState& r = s.render.redraw;
  Canvas& c = *s.context.canvas;
  const RasterCanvas* paper = r.wallpaper.get();
  const bool wallpaper = paper && r.wallpaperMode >= 0 && r.wallpaperMode <= 9;
  if (r.wallpaperMode != 0 || !wallpaper) fillCanvas(c, paletteColour(s.sv, 0));
  if (wallpaper) drawWallpaper(c, *paper, r.wallpaperMode);
}

// Only the session's drawing area: the outputs of their own (the preview picture) paint their own rasters.
void tellAreaPainted(Renderer& s) {
  if (s.context.area == &s.render.screen && s.render.areaPainted) s.render.areaPainted();
}

EntityId findMarker(const Drawing& d, std::string_view name) {
  for (EntityId e = d.head; e; e = d.next(e)) {
    if (!d.isErased(e) && isMarkerInsert(d, d.bytes(e), name)) return e;
  }
  return kNoEntity;
}

// The pending undo of a creation, copy, import, load or explode ends here: those undo by the list
// order, which the reordering is about to change.
void commitBeforeReorder(Drawing& d) {
  const int kind = d.operation.kind;
  if (!((kind >= 3 && kind <= 24) || kind == 27)) return;
  if (kind == 27) {
    // For kind 27 the erased entities are taken out of the list for good. The successor is read
    // before the unlink, and walkPrevious holds the last element that stays.
    EntityId previous = kNoEntity;
    for (EntityId e = d.head; e;) {
      const EntityId after = d.next(e);
      if (d.isErased(e)) {
        d.walkPrevious = previous;
        unlinkEntity(d, e);
      } else {
        previous = e;
      }
      e = after;
    }
    d.walkPrevious = kNoEntity;
  }
  d.operation.kind = 0;
}

void reverseList(Drawing& d) {
  EntityId reversed = kNoEntity;
  for (EntityId e = d.head; e;) {
    const EntityId after = d.next(e);
    d.arena.setNext(e, reversed);
    reversed = e;
    e = after;
  }
  d.head = reversed;
}

// Moves the successor of the first element to the front until `target` heads the list; the part of
// the list up to the target comes out reversed.
void moveToFront(Drawing& d, EntityId target) {
  // The first element stays the pivot while its successors pass it one by one: A B C D with target
  // C becomes B A C D, then C B A D. If the target is not in the list, the loop ends when the
  // pivot is last.
  const EntityId pivot = d.head;
  while (d.head != target) {
    const EntityId moved = d.next(pivot);
    if (moved == kNoEntity) return;
    d.arena.setNext(pivot, d.next(moved));
    d.arena.setNext(moved, d.head);
    d.head = moved;
  }
}

void drawList(Renderer& s, EntityId start) {
  DrawModes& modes = s.context.modes;
  const bool highlight1 = modes.highlight1, highlight2 = modes.highlight2;
  modes.highlight1 = modes.highlight2 = false;
  const bool only3D = s.context.view.viewType != 0;
  for (EntityId e = drawPlainLineRun(s, start); e; e = drawPlainLineRun(s, s.drawing.next(e))) {
    s.drawing.arena.prefetch(s.drawing.next(e));
    if (s.drawing.isErased(e) || (only3D && !is3DEntity(s.drawing, e))) continue;
    const std::span<const uint8_t> bytes = s.drawing.bytes(e);
    if (ConstEntityView(bytes).isInsert()) {
      drawInsert(s, false, bytes, false);
    } else {
      drawEntity(s, e, false);
    }
  }
  modes.highlight1 = highlight1;
  modes.highlight2 = highlight2;
  s.render.redraw.capture = false;
}

// Clears the area and draws the entities. With the background cache, a redraw without a view change
// starts from the foreground marker over the cached picture; without a marker or a cached picture it
// falls back to a full redraw that captures a new one.
void drawEntities(Renderer& s) {
  RedrawState& r = s.render.redraw;
  for (int attempt = 0; attempt < 2; ++attempt) {
    clearDrawingArea(s, false);
    if (!s.sv.on(Sw::DrawingEnabled)) return;
    EntityId start = kNoEntity;
    if (s.sv.on(Sw::BackgroundCache)) {
      if (!r.keepListOrder) reorderMarkers(s);
      if (r.viewChanged) {
        r.capture = true;
      } else {
        start = findMarker(s.drawing, kForegroundMarker);
        if (start == kNoEntity || (!r.background && !s.context.routing.realTimePan)) {
          r.viewChanged = true;
          continue;
        }
        if (!s.context.routing.realTimePan) {
          s.context.canvas->draw(0, 0, r.background->image());
          tellAreaPainted(s);
        }
      }
    }
    drawList(s, start != kNoEntity ? start : s.drawing.head);
    return;
  }
}

// Every grid point inside the view, as single pixels. The first line lies on or right of (above) the
// view origin; with the user origin switched on the grid passes through that point.
void drawGridPoints(Renderer& s, PlatformColour colour) {
  const DerivedView& v = s.context.view;
  const double sx = s.sv.r(Real::GridSpacingX), sy = s.sv.r(Real::GridSpacingY);
  if (s.context.routing.realTimePan || !(sx >= 10 * v.scale) || !(sy >= 10 * v.scale)) return;
  const bool userOrigin = s.sv.on(Sw::UserOrigin);
  const double gx = userOrigin ? s.sv.r(Real::UserOriginX) : 0, gy = userOrigin ? s.sv.r(Real::UserOriginY) : 0;
  auto first = [](double origin, double spacing, double through) {
    double x = std::trunc((origin - through) / spacing) * spacing + through;
    return x < origin ? x + spacing : x;
  };
  const double x0 = first(v.originX, sx, gx), y0 = first(v.originY, sy, gy);
  // At least 10 pixels apart, so at most this many lines fit; the bound also holds when rounding at
  // huge coordinates makes the spacing vanish.
  const int columns = std::max(v.w1, 0) / 10 + 2, rows = std::max(v.h1, 0) / 10 + 2;
  Canvas& c = *s.context.canvas;
  for (int i = 0; i < columns; ++i) {
    const double x = x0 + i * sx;
    if (!(x <= v.xmax)) break;
    const int px = worldToScreenX(v, x);
    for (int j = 0; j < rows; ++j) {
      const double y = y0 + j * sy;
      if (!(y <= v.ymax)) break;
      c.setPixel(px, worldToScreenY(v, y), colour);
    }
  }
}

}  // namespace

// Only an insert of an empty block with exactly this name is a marker; a block of the same name
// that has contents is an ordinary insert. The block link is checked against the table before use.
bool isMarkerInsert(const Drawing& d, std::span<const uint8_t> record, std::string_view name) {
  const ConstInsertView insert(record);
  if (!insert.isInsert()) return false;
  const uint32_t block = insert.blockLink();
  if (block >= d.blocks.size()) return false;
  const BlockDefinition& def = d.blocks[block];
  return def.head == kNoEntity && def.name == name;
}

void reorderMarkers(Renderer& s) {
  Drawing& d = s.drawing;
  EntityId background = kNoEntity;
  int backgrounds = 0, foregrounds = 0;
  bool backgroundFirst = false;
  for (EntityId e = d.head; e; e = d.next(e)) {
    if (d.isErased(e)) continue;
    if (isMarkerInsert(d, d.bytes(e), kBackgroundMarker)) {
      if (e == d.head) return;
      if (++backgrounds == 1) {
        background = e;
        backgroundFirst = foregrounds == 0;
      }
    } else if (isMarkerInsert(d, d.bytes(e), kForegroundMarker)) {
      ++foregrounds;
    }
  }
  if (backgrounds != 1 || foregrounds != 1) return;
  commitBeforeReorder(d);
  if (backgroundFirst) reverseList(d);
  moveToFront(d, background);
}

void redraw(Renderer& s) {
  RedrawState& r = s.render.redraw;
  RedrawRouting& g = s.context.routing;
  r.inProgress = true;
  updateView(s);
  if (g.suppressed) {
    g.pending = true;
    r.inProgress = false;
    return;
  }
  g.pending = false;
  // Off-screen mode 2 already draws into its bitmap until it is switched off.
  const bool offscreen = (g.offscreen1 || g.realTimePan) && !g.offscreen2;
  if (offscreen) enterOffscreen(s);
  drawEntities(s);
  if (offscreen) leaveOffscreen(s, nullptr);
  if (!g.previewBitmap) drawGrid(s);
  r.inProgress = false;
}

void clearDrawingArea(Renderer& s, bool force) {
  if (!(force || s.render.redraw.viewChanged || s.context.routing.realTimePan)) return;
  paintBackground(s);
  tellAreaPainted(s);
}

void drawGrid(Renderer& s) {
  if (s.sv.on(Sw::GridVisible)) drawGridPoints(s, resolveColour(static_cast<uint32_t>(s.sv.i(Int::GridColour))));
}

void eraseGrid(Renderer& s) { drawGridPoints(s, paletteColour(s.sv, 0)); }

void setOffscreenMode(Renderer& s, int mode, const PixelRect* copyBack) {
  RedrawRouting& g = s.context.routing;
  if (mode < 0 || mode > 2) return;
  if (mode == 2) {
    if (!g.offscreen2) enterOffscreen(s);
    g.offscreen2 = true;
    return;
  }
  if (g.offscreen2) leaveOffscreen(s, copyBack);
  g.offscreen2 = false;
  g.offscreen1 = mode == 1;
}

// This build reads no bitmap files: every load fails, and a failed load leaves no wallpaper.
void setWallpaper(Renderer& s, int mode, std::string_view) {
  if (mode < 0 || mode > 9) return;
  s.render.redraw.wallpaperMode = mode;
  s.render.redraw.wallpaper.reset();
}

// Below this many draws one by one is always the cheaper way.
constexpr double kBulkMinimum = 2000;

BulkRedraw::BulkRedraw(Renderer& s, double draws) : s_(s) {
  RenderContext& c = s.context;
  if (!(draws >= kBulkMinimum) || c.modes.bulkRedraw || c.modes.deviceOutput || c.routing.suppressed ||
      c.routing.offscreen2 || c.routing.previewBitmap || !s.sv.on(Sw::DrawingEnabled)) {
    return;
  }
  // Every record the arena holds bounds the live entities of the list; count them only when that bound
  // does not settle it.
  if (static_cast<double>(s.drawing.arena.recordCount()) > draws) {
    double live = 0;
    for (EntityId e = s.drawing.head; e != kNoEntity && live <= draws; e = s.drawing.next(e)) {
      live += !s.drawing.isErased(e);
    }
    if (draws < live) return;
  }
  active_ = true;
  c.modes.bulkRedraw = true;
}

BulkRedraw::~BulkRedraw() {
  if (!active_) return;
  RedrawState& r = s_.render.redraw;
  s_.context.modes.bulkRedraw = false;
  // A fresh picture: the area is cleared, as after a change of view.
  const bool viewChanged = r.viewChanged;
  r.viewChanged = true;
  redraw(s_);
  if (!s_.context.routing.pending && !s_.sv.on(Sw::BackgroundCache)) r.viewChanged = viewChanged;
}

}  // namespace vk
