/*
 * Draws temporary strokes by inverting pixels and takes them away by repeating exactly the same
 * strokes. Showing stores the parameters, and for entities the number drawn, in PreviewState;
 * erasing ignores the caller's parameters and replays from that state. Both entity previews hand
 * previewPass a function that walks the drawing and yields transformed copies, so the stored
 * records stay untouched. A caller must erase before showing again, since a new show overwrites
 * the remembered state, and the entities, their order and the view must stay the same in between.
 */
#include "render/previews.h"

#include <cmath>

#include "drawing/entity.h"
#include "render/entity_draw.h"
#include "render/line.h"
#include "render/render_state.h"
#include "render/renderer.h"
#include "state/sysvars.h"

namespace vk {

namespace {

constexpr int kLineTypeSolid = 1;

// The preview pen for the duration of one drawing: not-xor in the rubber-band colour; the entity drawing
// leaves the pen's colour alone in preview mode, and texts become boxes unless previews are drawn in full
// quality. The stroke attributes of the line primitive are the drawing's own again afterwards.
class PreviewPen {
 public:
  // Not to be nested: the destructor sets copy mode and clears preview1 outright instead of
  // restoring earlier values, so an inner object would end the preview state of the outer one.
  PreviewPen(Renderer& r, PenStyle style) : r_(r), stroke_(r.render.stroke), texts_(r.sv.on(Sw::DrawTexts)) {
    Canvas& c = *r.context.canvas;
    const PlatformColour colour = resolveColour(static_cast<uint32_t>(r.sv.i(Int::RubberBandColour)));
    c.setPen(Pen{colour, 1, style, RasterOp::NotXorPen});
    c.setBrush(Brush{c.brush().colour, BrushStyle::Clear});
    r.context.modes.preview1 = true;
    if (!r.sv.on(Sw::FullQualityPreviews)) r.sv.setSw(Sw::DrawTexts, false);
  }
  ~PreviewPen() {
    Canvas& c = *r_.context.canvas;
    // Reads the pen as the drawing left it, so only mode and style are reset; colour and width
    // stay.
    Pen p = c.pen();
    p.mode = RasterOp::CopyPen;
    p.style = PenStyle::Solid;
    c.setPen(p);
    r_.context.modes.preview1 = false;
    r_.sv.setSw(Sw::DrawTexts, texts_);
    r_.render.stroke = stroke_;
  }
  PreviewPen(const PreviewPen&) = delete;
  PreviewPen& operator=(const PreviewPen&) = delete;

 private:
  Renderer& r_;
  StrokeState stroke_;
  bool texts_;
};

void strokeBand(Renderer& r, const RubberBand& b) {
  StrokeState& st = r.render.stroke;
  st.lineType = kLineTypeSolid;
  st.width = 1;
  st.extendEndPixel = true;
  // Starts the pattern from the same phase on each call, so the erasing stroke hits the same
  // pixels.
  restartDash(r);
  // With a shared x or y, opposite sides of the rectangle would fall on the same pixels and cancel
  // out under not-xor, so a single line is drawn.
  if (b.window && b.base.x != b.point.x && b.base.y != b.point.y) {
    drawRectangle(r, b.base.x, b.base.y, b.point.x, b.point.y);
  } else {
    drawLine(r, b.base.x, b.base.y, b.point.x, b.point.y);
  }
}

// Entity previews draw nothing while these hold.
bool previewsBlocked(const Renderer& r) {
  // Asked only when showing. An erase goes ahead even if a switch was turned off meanwhile, or the
  // old strokes would stay on the screen.
  return !r.sv.on(Sw::DragPreviews) || !r.sv.on(Sw::DrawingEnabled) || r.context.routing.realTimePan ||
         r.context.canvas == nullptr;
}

// One pass over the entities `next` hands out (a transformed copy each, false at the end). Showing, it
// stops before an entity when interrupted and counts what it drew; erasing, it draws the first `count`
// entities again and leaves the count at 0.
template <class Next>
void previewPass(Renderer& r, bool show, int& count, const PreviewInterrupt& interrupt, Next next) {
  if (!show && count == 0) return;
  const PreviewPen pen(r, PenStyle::Solid);
  // While showing, -1 never equals drawn, so the pass ends when next runs out or the interrupt
  // fires.
  const int limit = show ? -1 : count;
  int drawn = 0;
  std::span<const uint8_t> rec;
  while (drawn != limit && next(rec)) {
    // An erase is not interruptible, as stopping early would leave strokes behind. If a show stops
    // after 12 of 40 entities, the count becomes 12 and the erase redraws just those 12.
    if (show && interrupt && interrupt()) break;
    drawEntity(r, rec, false);
    ++drawn;
  }
  count = show ? drawn : 0;
}

// Reuses one buffer for all records, so a returned span holds only until the next call.
std::span<const uint8_t> copyOf(PreviewState& p, std::span<const uint8_t> rec) {
  p.copy.assign(rec.begin(), rec.end());
  return p.copy;
}

void placeInsertMember(const SysVars& sv, const InsertPreview& w, Point2 base, std::span<uint8_t> rec) {
  InsertPlacement t;
  // The offset takes the block's base point to the insertion point: base (10, 5) and pointer (110,
  // 45) give (100, 40).
  t.d = {w.at.x - base.x, w.at.y - base.y};
  t.ip = w.at;
  t.sx = w.xScale;
  t.sy = w.yScale;
  t.angle = w.angle;
  t.cosA = std::cos(w.angle);
  t.sinA = std::sin(w.angle);
  placeMember(sv, rec, t);
  const EntityView e(rec);
  // Members on other layers keep their own.
  if (e.layer() == 0) e.setLayer(static_cast<uint8_t>(w.layer));
}

void transformSelected(Renderer& r, const SelectionPreview& w, std::span<uint8_t> rec) {
  switch (w.kind) {
    case SelectionPreview::Kind::Move: moveRecord(rec, w.d, w.plane); break;
    case SelectionPreview::Kind::Rotate: rotateRecord(r.sv, rec, w.base, w.angle, w.plane); break;
    case SelectionPreview::Kind::Scale: scaleRecord(r.sv, rec, w.base, w.sx, w.sy, w.plane); break;
    case SelectionPreview::Kind::Stretch: stretchRecord(r.drawing, r.sv, rec, w.window, w.d, w.plane); break;
  }
}

}  // namespace

void drawRubberBand(Renderer& r, PreviewState& p, bool show, const RubberBand& band) {
  if (r.context.canvas == nullptr) return;
  if (!show) {
    if (!p.bandShown) return;
    // Style and geometry come from the stored band, not the argument, which may be the default one
    // here. The pen object lives until the return and so covers the stroke.
    const PreviewPen pen(r, p.band.dotted ? PenStyle::Dot : PenStyle::Solid);
    strokeBand(r, p.band);
    p.bandShown = false;
    return;
  }
  const PreviewPen pen(r, band.dotted ? PenStyle::Dot : PenStyle::Solid);
  strokeBand(r, band);
  p.band = band;
  p.bandShown = true;
}

void drawInsertPreview(Renderer& r, PreviewState& p, bool show, const InsertPreview& what,
                       const PreviewInterrupt& interrupt) {
  if (show) {
    if (previewsBlocked(r) || r.context.view.viewType != 0) return;
    if (what.block < 0 || static_cast<size_t>(what.block) >= r.drawing.blocks.size()) return;
    p.insert = what;
    // Set after the copy, overriding whatever layer the caller passed.
    p.insert.layer = r.sv.i(Int::CurrentLayer);
  } else if (p.insertCount == 0 || r.context.canvas == nullptr) {
    return;
  }
  const InsertPreview& w = p.insert;
  const BlockDefinition& block = r.drawing.blocks[static_cast<size_t>(w.block)];
  // Captured by reference, so the walk through the block continues across calls of the function
  // below.
  EntityId e = block.head;
  previewPass(r, show, p.insertCount, interrupt, [&](std::span<const uint8_t>& out) {
    for (; e != kNoEntity; e = r.drawing.next(e)) {
      if (r.drawing.isErased(e)) continue;
      copyOf(p, r.drawing.bytes(e));
      placeInsertMember(r.sv, w, block.base, p.copy);
      out = p.copy;
      // Returning skips the loop's own step; without this advance the next call would yield the
      // same member again.
      e = r.drawing.next(e);
      return true;
    }
    return false;
  });
}

void drawSelectionPreview(Renderer& r, PreviewState& p, bool show, const SelectionPreview& what,
                          const PreviewInterrupt& interrupt) {
  if (show) {
    if (previewsBlocked(r)) return;
    p.selection = what;
  } else if (p.selectionCount == 0 || r.context.canvas == nullptr) {
    return;
  }
  const SelectionPreview& w = p.selection;
  // In such a view only selected 3D polylines take part.
  const bool only3D = r.context.view.viewType != 0;
  EntityId e = r.drawing.head;
  previewPass(r, show, p.selectionCount, interrupt, [&](std::span<const uint8_t>& out) {
    for (; e != kNoEntity; e = r.drawing.next(e)) {
      const std::span<const uint8_t> rec = r.drawing.bytes(e);
      const ConstEntityView v(rec);
      // Skipped entities are not counted, so the filter must give the same result at the erase for
      // the count to reach the same entities.
      if (r.drawing.isErased(e) || !v.isSelected()) continue;
      if (only3D && v.classCode() != kClassPolyline3D) continue;
      copyOf(p, rec);
      // The copy is drawn as the moved entity would be, not in the selection colour.
      EntityView(std::span<uint8_t>(p.copy)).setSelected(false);
      transformSelected(r, w, p.copy);
      out = p.copy;
      e = r.drawing.next(e);
      return true;
    }
    return false;
  });
}

// Each call returns at once if its preview is not on the screen, so this can be called at any
// time.
void endPreviews(Renderer& r, PreviewState& p) {
  drawRubberBand(r, p, false);
  drawInsertPreview(r, p, false);
  drawSelectionPreview(r, p, false);
}

// Only the flags and counts are cleared: an erase after repainting would draw the strokes instead
// of removing them.
void forgetPreviews(PreviewState& p) {
  p.bandShown = false;
  p.insertCount = 0;
  p.selectionCount = 0;
}

}  // namespace vk
