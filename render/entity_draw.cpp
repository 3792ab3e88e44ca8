#include "render/entity_draw.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "drawing/arc_polyline.h"
#include "drawing/create.h"
#include "drawing/edit.h"
#include "drawing/entity.h"
#include "render/line.h"
#include "render/raster_canvas.h"
#include "render/render_state.h"
#include "render/renderer.h"
#include "render/text.h"
#include "render/view.h"
#include "state/sysvars.h"

namespace vk {
namespace {

constexpr int kLineTypeSolid = 1;
constexpr int kLineTypeInvisible = 6;
constexpr size_t kTextLimit = 127;
// Block nesting deeper than this can only be a cycle or damage; such members are not drawn.
constexpr int kMaxInsertDepth = 32;
// The largest insert record: 16 attribute slots and the value block.
constexpr size_t kMaxInsertSize = ConstInsertView::attributePositionOffset(kMaxInsertAttributes) + kInsertValueBlockLimit;

// System variables read here.

bool isPrinting(const DrawModes& m) { return m.deviceOutput && m.printer && !m.extentsOnly; }

// One device pixel in world units: the larger printer scale on the page, the view scale otherwise (the
// extents and the plot file have no pixel of their own).
double devicePixel(const Renderer& s) {
  const RenderState& r = s.render;
  return isPrinting(s.context.modes) ? std::max(r.device.scaleX, r.device.scaleY) : s.context.view.scale;
}

std::span<uint8_t> scratchBuffer(Renderer& s) {
  std::vector<uint8_t>& b = s.render.scratch;
  if (b.size() < kMaxEntitySize) b.resize(kMaxEntitySize);
  return b;
}

bool selectionColourShows(const Renderer& s) {
  return resolveColour(static_cast<uint32_t>(s.sv.i(Int::SelectionColour))) != paletteColour(s.sv, 0);
}

void setPenColourAndWidth(Canvas& c, bool setColour, PlatformColour colour, int width) {
  Pen p = c.pen();
  if ((setColour && p.colour != colour) || p.width != width) {
    if (setColour) p.colour = colour;
    p.width = width;
    c.setPen(p);
  }
}

void setPenMode(Canvas& c, RasterOp mode) {
  Pen p = c.pen();
  if (p.mode == mode) return;
  p.mode = mode;
  c.setPen(p);
}

// ---- stroke attributes ----

// Sets the current colour number; gives the pen colour, or false in a preview mode, which leaves the pen's
// inverting colour alone.
bool strokeColour(Renderer& s, const ConstEntityView& e, uint32_t layer, bool erase, PlatformColour& out) {
  RenderState& r = s.render;
  r.stroke.colour = e.colour() != 0 ? e.colour() : layerColour(layer);
  if (s.context.modes.preview1 || s.context.modes.preview2) return false;
  if (erase) {
    out = paletteColour(s.sv, 0);
  } else if (e.isSelected() && !s.context.routing.previewBitmap && selectionColourShows(s)) {
    out = resolveColour(static_cast<uint32_t>(s.sv.i(Int::SelectionColour)));
  } else {
    out = paletteColour(s.sv, r.stroke.colour);
  }
  return true;
}

int strokeWidth(const Renderer& s, const ConstEntityView& e, uint32_t layer) {
  int w = 1;
  if (s.sv.on(Sw::EntityWidths)) {
    w = e.width() != 0 ? e.width() : layerWidth(layer);
  } else if (isPrinting(s.context.modes)) {
    w = penForColour(s) & 0xFF;
  }
  return std::max(w, 1);
}

int strokeLineType(std::span<const uint8_t> rec, int cls, uint32_t layer) {
  int t = kLineTypeSolid;
  if (cls == kClassPolyline || cls == kClassPolyline3D) {
    // A point's byte 18 holds its marker bits, not a line type.
      const ConstPolylineView p(rec);
    t = p.count() != 0 ? p.lineType() : kLineTypeSolid;
  } else if (cls == kClassArc) {
    t = rec.size() >= kArcSize ? ConstArcView(rec).lineType() : kLineTypeSolid;
  }
  if (t == 0) t = layerLineType(layer);
  return t == 0 || t == 7 ? kLineTypeSolid : t;
}

// ---- polylines and points ----

void drawVertexPath(Renderer& s, std::span<const uint8_t> rec, bool closed) {
  const int n = fittingCount(rec, kVertexStride2D);
  if (n < 1) return;
  restartDash(s);
  const ConstPolylineView p(rec);
  const Point2 first = p.vertex2D(0);
  Point2 at = first;
  for (int i = 1; i <= n; ++i) {
    const Point2 to = p.vertex2D(i);
    drawLine(s, at.x, at.y, to.x, to.y);
    at = to;
  }
  if (closed) drawLine(s, at.x, at.y, first.x, first.y);
}

// Bottom, left, top, right.
void emitSquare(Renderer& s, double x, double y, double h) {
  emitSegment(s, x - h, y - h, x + h, y - h);
  emitSegment(s, x - h, y - h, x - h, y + h);
  emitSegment(s, x - h, y + h, x + h, y + h);
  emitSegment(s, x + h, y - h, x + h, y + h);
}

void drawPolylineRecord(Renderer& s, std::span<const uint8_t> rec) {
  const ConstPolylineView p(rec);
  if (p.hatchPattern() != 0 && p.count() >= 2) {
    // Hatches are shown as their closed boundary; the pattern fill is not drawn.
    drawVertexPath(s, rec, true);
    return;
  }
  // Styled lines (sline != 0) are drawn as their plain polyline: line style drawing is not in yet.
  drawPolylineSegments(s, rec);
}

// ---- arcs ----

bool outsideView(const DerivedView& v, Point2 c, double r) {
  return c.y + r < v.originY || c.y - r > v.ymax || c.x + r < v.originX || c.x - r > v.xmax;
}

void drawArcRecord(Renderer& s, std::span<const uint8_t> rec) {
  if (rec.size() < kArcSize) return;
  const ConstArcView a(rec);
  const Point2 c = a.centre(), st = a.start();
  const double r = std::hypot(st.x - c.x, st.y - c.y);
  if (!std::isfinite(r) || !std::isfinite(c.x) || !std::isfinite(c.y)) return;
  const DrawModes& m = s.context.modes;
  if (!m.deviceOutput && outsideView(s.context.view, c, r)) return;
  if (m.extentsOnly && a.isCircle()) {
    drawLine(s, c.x - r, c.y - r, c.x + r, c.y + r);
    return;
  }
  // The plot file gets the arc as polyline too: the plotter's own arc command is not written yet.
  drawPolylineSegments(s, arcToPolyline(s, rec));
}

// ---- texts and references ----

void drawTextRecord(Renderer& s, std::span<const uint8_t> rec) {
  const ConstTextView t(rec);
  std::string& buffer = s.render.text.buffer;
  // An attribute definition shows its tag, the first string at the same offset.
  if (!s.context.modes.textOverride) buffer.assign(t.text().substr(0, kTextLimit));
  TextParams p;
  p.font = t.font();
  p.hAlign = t.hAlign();
  p.vAlign = t.vAlign();
  const Point2 at = t.alignmentPoint();
  p.x = at.x;
  p.y = at.y;
  p.height = t.height();
  p.width = t.charWidth();
  p.angle = t.angle();
  drawText(s, false, s.sv.on(Sw::ShowMarkers), buffer, p);
}

void drawDrawingReference(Renderer& s, std::span<const uint8_t> rec, bool erase) {
  const ConstVkdrefView v(rec);
  if (s.sv.on(Sw::ShowMarkers) && !s.context.modes.deviceOutput) {
    const Point2 p = v.insertionPoint();
    drawMarker(s, '^', p.x, p.y);
  }
  // The referenced file itself is drawn by the drawing-file reader, which is not part of the renderer.
  if (s.sv.on(Sw::DrawReferences) && !s.context.modes.preview1 && s.render.drawReferencedFile) {
    s.render.drawReferencedFile(rec, erase);
  }
}

void dispatch(Renderer& s, std::span<const uint8_t> rec, int cls, bool erase) {
  switch (cls) {
    case kClassPolyline: drawPolylineRecord(s, rec); break;
    case kClassArc: drawArcRecord(s, rec); break;
    case kClassText:
    case kClassAtrdef: drawTextRecord(s, rec); break;
    case kClassPolyline3D: draw3DPolyline(s, false, rec); break;
    case kClassVkdref: drawDrawingReference(s, rec, erase); break;
    default: break;  // dimensions and raster images have no drawing yet; unknown classes none
  }
}

// ---- 3D polylines ----

// The 2D working record of a 3D polyline: its header as class 1, up to three projected vertices.
struct Working2D {
  std::array<uint8_t, polylineVertexOffset(3, kVertexStride2D)> bytes{};

  // The header and the fields before the vertices are the 3D record's.
  explicit Working2D(std::span<const uint8_t> rec) {
    std::memcpy(bytes.data(), rec.data(), kPolylineVertexOffset);
    view().setClassCode(kClassPolyline);
    setWorkingPolylineCount(bytes, 0);
  }
  PolylineView view() { return PolylineView(std::span<uint8_t>(bytes)); }
  ConstPolylineView view() const { return ConstPolylineView(std::span<const uint8_t>(bytes)); }
  std::span<const uint8_t> point(const Projected& p) {
    view().setVertex2D(0, {p.x, p.y});
    return std::span<const uint8_t>(bytes).first(polylineVertexOffset(1, kVertexStride2D));
  }
};

// One stroke of a 3D polyline; false when an explosion could not store it.
bool stroke3D(Renderer& s, bool explode, const Working2D& w, const Projected& a, const Projected& b) {
  if (!explode) {
    drawLine(s, a.x, a.y, b.x, b.y);
    return true;
  }
  std::array<uint8_t, polylineVertexOffset(2, kVertexStride2D)> piece{};
  std::memcpy(piece.data(), w.bytes.data(), kPolylineVertexOffset);
  const PolylineView v(piece);
  v.setStatus(static_cast<uint8_t>(v.status() & ~(kEntitySelected | kEntityMarked)));
  v.setSize(0);  // a line has no size
  v.setSline(0);
  v.setHatchPattern(0);  // the pieces are lines, never hatches
  setWorkingPolylineCount(piece, 1);
  v.setVertex2D(0, {a.x, a.y});
  v.setVertex2D(1, {b.x, b.y});
  ExplodeCollector* const out = explodeCollector(s);
  if (out == nullptr) return false;
  out->add({ExplodedPiece::Kind::Piece3D, 0, false, 0, std::vector<uint8_t>(piece.begin(), piece.end())});
  return true;
}

Projected project3DVertex(const Renderer& s, std::span<const uint8_t> rec, int i) {
  const Vertex3 v = ConstPolylineView(rec).vertex(i);
  return project3D(s.context.view, v.x, v.y, v.z);
}

void draw3DSegments(Renderer& s, bool explode, const Working2D& w, std::span<const uint8_t> rec, int n) {
  Projected prev = project3DVertex(s, rec, 0);
  for (int i = 1; i <= n; ++i) {
    const Projected cur = project3DVertex(s, rec, i);
    if (prev.visible && cur.visible && !stroke3D(s, explode, w, prev, cur)) return;
    prev = cur;
  }
}

// Triangles (P[k-2], P[k-1], P[k]). Faces (pattern 1, 30, 31) show the strip's outline without the inner
// diagonals; other patterns show each triangle's outline, as hatching is not drawn.
void draw3DStrip(Renderer& s, bool explode, const Working2D& w, std::span<const uint8_t> rec, int n) {
  const int pattern = w.view().hatchPattern();
  const bool face = pattern == 1 || pattern >= 30;
  std::array<Projected, 3> p{project3DVertex(s, rec, 0), project3DVertex(s, rec, 1), Projected{}};
  for (int k = 2; k <= n; ++k) {
    p[static_cast<size_t>(k % 3)] = project3DVertex(s, rec, k);
    const Projected& a = p[static_cast<size_t>((k - 2) % 3)];
    const Projected& b = p[static_cast<size_t>((k - 1) % 3)];
    const Projected& c = p[static_cast<size_t>(k % 3)];
    if (!a.visible || !b.visible || !c.visible) continue;
    bool ok = true;
    if (face) {
      if (k == 2) ok = stroke3D(s, explode, w, a, b);
      ok = ok && stroke3D(s, explode, w, a, c);
      if (k == n) ok = ok && stroke3D(s, explode, w, b, c);
    } else {
      ok = stroke3D(s, explode, w, a, b) && stroke3D(s, explode, w, b, c) && stroke3D(s, explode, w, c, a);
    }
    if (!ok) return;
  }
}

// ---- inserts ----

void drawInsertAt(Renderer& s, bool explode, std::span<const uint8_t> insert, bool erase, int depth);

void drawMember(Renderer& s, std::span<const uint8_t> rec, bool erase, int depth) {
  if (ConstEntityView(rec).isInsert()) {
    drawInsertAt(s, false, rec, erase, depth + 1);
    s.context.modes.forceVisible = s.sv.on(Sw::BlockMembersVisible);
  } else {
    drawPlainEntity(s, rec, erase);
  }
}

// The k-th attribute definition (from 1) shows the insert's k-th value at the insert's k-th position.
void drawAttribute(Renderer& s, const ConstInsertView& ins, std::span<uint8_t> def, int k, bool erase) {
  if (k > ins.attributeCount()) return;
  const AtrdefView v(def);
  const uint16_t flags = v.attributeFlags();
  if (flags & 0x80) return;
  const std::string_view text = (flags & 0x7F) == 0 ? v.defaultValue() : ins.attributeValue(k - 1);
  s.render.text.buffer.assign(text.substr(0, kTextLimit));
  v.setAlignmentPoint(ins.attributePosition(k - 1));
  s.context.modes.textOverride = true;
  drawPlainEntity(s, def, erase);
  s.context.modes.textOverride = false;
}

// The member copy goes to the explode collector, which the edit operation stores; false without one.
bool explodeMember(Renderer& s, const ConstInsertView& ins, std::span<uint8_t> copy) {
  ExplodeCollector* const out = explodeCollector(s);
  if (out == nullptr) return false;
  const EntityView e(copy);
  e.setStatus(e.status() & static_cast<uint8_t>(~(kEntitySelected | kEntityMarked)));
  if (s.sv.on(Sw::DrawOnly)) e.setLayer(ins.layer());
  e.setIndex(nextIndex(s.drawing, s.sv));
  out->add({ExplodedPiece::Kind::Member, 0, s.context.modes.forceVisible,
            static_cast<uint8_t>(s.context.canvas->pen().mode), std::vector<uint8_t>(copy.begin(), copy.end())});
  return true;
}

void inheritFromInsert(const ConstInsertView& ins, std::span<uint8_t> copy) {
  const EntityView e(copy);
  e.setSelected(ins.isSelected());
  if (e.layer() == 0) e.setLayer(ins.layer());
  if (ins.colour() != 0) e.setColour(ins.colour());
  if (ins.width() != 0) e.setWidth(ins.width());
}

std::span<uint8_t> copyToScratch(Renderer& s, std::span<const uint8_t> rec) {
  std::span<uint8_t> buf = scratchBuffer(s);
  const size_t n = std::min(rec.size(), buf.size());
  std::memcpy(buf.data(), rec.data(), n);
  return buf.first(n);
}

void drawMembers(Renderer& s, bool explode, const ConstInsertView& ins, EntityId head, Point2 base, bool erase,
                 int depth) {
  const InsertPlacement t = insertPlacement(ins, base);
  s.context.modes.forceVisible = s.sv.on(Sw::BlockMembersVisible);
  int atrdefs = 0;
  for (EntityId e = head; e != kNoEntity; e = s.drawing.next(e)) {
    const std::span<uint8_t> copy = copyToScratch(s, s.drawing.bytes(e));
    if (copy.size() < kEntityHeaderSize) continue;
    placeMember(s.sv, copy, t);
    if (explode) {
      if (!explodeMember(s, ins, copy)) return;
      continue;
    }
    inheritFromInsert(ins, copy);
    if (ConstEntityView(copy).is(EntityClass::Atrdef)) {
      drawAttribute(s, ins, copy, ++atrdefs, erase);
    } else {
      drawMember(s, copy, erase, depth);
    }
  }
}

void drawInsertAt(Renderer& s, bool explode, std::span<const uint8_t> insert, bool erase, int depth) {
  // Shorter than its fixed fields (up to the first attribute position): nothing to place.
  if (insert.size() < ConstInsertView::attributePositionOffset(0) || depth > kMaxInsertDepth) return;
  // The member copies reuse the scratch buffer, where a nested insert itself lies.
  std::array<uint8_t, kMaxInsertSize> own;
  const size_t size = std::min(insert.size(), own.size());
  std::memcpy(own.data(), insert.data(), size);
  const ConstInsertView ins(std::span<const uint8_t>(own.data(), size));
  RenderState& r = s.render;
  RenderContext& c = s.context;
  if (layerInvisible(layerWord(s.sv, ins.layer())) && !c.modes.forceVisible && !explode) return;
  if (c.view.viewType != 0 || ins.blockLink() >= s.drawing.blocks.size()) return;
  const BlockDefinition& block = s.drawing.blocks[ins.blockLink()];
  if (block.head == kNoEntity) {
    if (r.redraw.capture && block.name == "$VK_FG") captureBackground(s);
    return;
  }
  const EntityId head = block.head;
  const Point2 base = block.base;
  Canvas& canvas = *c.canvas;
  const RasterOp savedMode = canvas.pen().mode;
  bool drawn = true;
  if (!(ins.isSelected() && selectionColourShows(s))) {
    if (ins.displayOptions() & 0x01) {
      drawn = false;
    } else if (ins.displayOptions() & 0x02) {
      setPenMode(canvas, RasterOp::NotXorPen);
      erase = false;
    }
  }
  if (drawn) drawMembers(s, explode, ins, head, base, erase, depth);
  setPenMode(canvas, savedMode);
  c.modes.forceVisible = false;
}

}  // namespace

void drawEntity(Renderer& s, std::span<const uint8_t> record, bool erase) {
  if (record.size() < kEntityHeaderSize) return;
  if (!s.sv.on(Sw::DrawingEnabled) && !s.context.modes.deviceOutput) return;
  if (s.context.modes.bulkRedraw && !s.context.modes.extentsOnly && !s.context.modes.deviceOutput) return;
  const int cls = ConstEntityView(record).classCode();
  if (s.context.view.viewType != 0 && cls != kClassPolyline3D) return;
  if (cls == kClassInsert) {
    drawInsert(s, false, record, erase);
  } else {
    drawPlainEntity(s, record, erase);
  }
}

void drawEntity(Renderer& s, EntityId id, bool erase) {
  if (id != kNoEntity) drawEntity(s, s.drawing.bytes(id), erase);
}

void drawPlainEntity(Renderer& s, std::span<const uint8_t> record, bool erase) {
  if (record.size() < kEntityHeaderSize) return;
  RenderState& r = s.render;
  const RenderContext& c = s.context;
  const ConstEntityView e(record);
  const uint32_t layer = layerWord(s.sv, e.layer());
  if (layerInvisible(layer) && !c.modes.forceVisible) return;
  const int cls = e.type() >> 4;
  PlatformColour colour = 0;
  const bool setColour = !c.modes.extentsOnly && strokeColour(s, e, layer, erase, colour);
  r.stroke.width = strokeWidth(s, e, layer);
  if (!c.modes.extentsOnly) setPenColourAndWidth(*c.canvas, setColour, colour, r.stroke.width);
  const int lineType = strokeLineType(record, cls, layer);
  if (lineType == kLineTypeInvisible) return;
  r.stroke.lineType = lineType;
  r.stroke.extendEndPixel = r.stroke.width == 1 && lineType == kLineTypeSolid;
  // Entities made while drawing (an explosion) must not advance the running index.
  const bool advance = s.drawing.autoAdvance;
  s.drawing.autoAdvance = false;
  dispatch(s, record, cls, erase);
  s.drawing.autoAdvance = advance;
}

namespace {

// Below this many lines the threads cost more than they save.
// A run of plain lines shorter than this is drawn one by one: threads would cost more than they save.
constexpr size_t kParallelRun = 1 << 14;
constexpr size_t kParallelThreads = 8;
constexpr size_t kParallelPiece = 1 << 18;

// What drawPlainEntity reads for a single line, taken once, so that threads can work without the session.
// Whether a plain line on the layer of that word draws as a solid width-1 line, or nothing at all.
bool drawsPlainOrNothing(const Renderer& s, std::span<const uint8_t> rec, uint32_t layer, bool forceVisible) {
  if (layerInvisible(layer) && !forceVisible) return true;
  const int type = strokeLineType(rec, kClassPolyline, layer);
  return type == kLineTypeInvisible || (type == kLineTypeSolid && strokeWidth(s, ConstEntityView(rec), layer) == 1);
}

struct PlainLineContext {
  std::array<uint32_t, 256> layers{};
  std::array<RasterCanvas::PixelOp, 256> ops{};
  RasterCanvas::PixelOp selectedOp;
  bool selectedShows = false, forceVisible = false;
  bool entityWidths = false;  // the run is drawn on the screen, never printed: widths come from here alone
  ClipWindow window;

  // Whether the record draws as a solid width-1 line, or nothing at all (the only cases handled here):
  // what drawsPlainOrNothing says on the screen, from the settings taken once for the run.
  bool handles(std::span<const uint8_t> rec) const {
    const ConstEntityView e(rec);
    const uint32_t layer = layers[e.layer()];
    if (layerInvisible(layer) && !forceVisible) return true;
    const int type = strokeLineType(rec, kClassPolyline, layer);
    if (type == kLineTypeInvisible) return true;
    if (type != kLineTypeSolid) return false;
    const int w = entityWidths ? (e.width() != 0 ? e.width() : layerWidth(layer)) : 1;
    return w <= 1;
  }
  // The pixel line of a record that handles() accepted, into the batch.
  void add(std::span<const uint8_t> rec, RasterCanvas::LineBatch& batch) const {
    const ConstEntityView e(rec);
    const uint32_t layer = layers[e.layer()];
    if ((layerInvisible(layer) && !forceVisible) || strokeLineType(rec, kClassPolyline, layer) == kLineTypeInvisible) {
      return;
    }
    const int colour = e.colour() != 0 ? e.colour() : layerColour(layer);
    const RasterCanvas::PixelOp op = e.isSelected() && selectedShows ? selectedOp : ops[colour & 0xFF];
    const ConstPolylineView p(rec);
    const Point2 a = p.vertex2D(0), b = p.vertex2D(1);
    PixelSegment g;
    if (!clipAndMap(window, a.x, a.y, b.x, b.y, g)) return;
    extendEndPixel(g);
    batch.add(g.x1, g.y1, g.x2, g.y2, op);
  }
};

bool isPlainLine(std::span<const uint8_t> rec) {
  const ConstPolylineView p(rec);
  return rec.size() >= polylineVertexOffset(2, kVertexStride2D) && p.is(EntityClass::Polyline) && p.count() == 1;
}

PlainLineContext plainLineContext(const Renderer& s, RasterOp mode) {
  PlainLineContext c;
  for (int l = 0; l < 256; ++l) c.layers[static_cast<size_t>(l)] = layerWord(s.sv, l);
  for (int k = 0; k < 256; ++k) c.ops[static_cast<size_t>(k)] = pixelOpFor(mode, rgbFromPlatform(paletteColour(s.sv, k)));
  c.selectedShows = !s.context.routing.previewBitmap && selectionColourShows(s);
  c.selectedOp = pixelOpFor(mode, rgbFromPlatform(resolveColour(static_cast<uint32_t>(s.sv.i(Int::SelectionColour)))));
  c.forceVisible = s.context.modes.forceVisible;
  c.entityWidths = s.sv.on(Sw::EntityWidths);
  c.window = screenWindow(s.context.view);
  return c;
}

// What drawing the last line one by one leaves behind: its colour as the current colour and the pen.
void leaveStateOfLastLine(Renderer& s, const std::vector<EntityId>& ids) {
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    const std::span<const uint8_t> rec = s.drawing.bytes(*it);
    const ConstEntityView e(rec);
    const uint32_t layer = layerWord(s.sv, e.layer());
    if (layerInvisible(layer) && !s.context.modes.forceVisible) continue;
    PlatformColour colour = 0;
    strokeColour(s, e, layer, false, colour);
    setPenColourAndWidth(*s.context.canvas, true, colour, 1);
    StrokeState& st = s.render.stroke;
    st.width = 1;
    const int type = strokeLineType(rec, kClassPolyline, layer);
    if (type == kLineTypeInvisible) return;
    st.lineType = type;
    st.extendEndPixel = true;
    restartDash(s);
    return;
  }
}

}  // namespace

bool addPlainLineExtents(Renderer& s, std::span<const uint8_t> record) {
  if (!isPlainLine(record)) return false;
  const ConstEntityView e(record);
  const uint32_t layer = layerWord(s.sv, e.layer());
  if (layerInvisible(layer) && !s.context.modes.forceVisible) return true;
  const int type = strokeLineType(record, kClassPolyline, layer);
  if (type == kLineTypeInvisible) return true;
  if (type != kLineTypeSolid) return false;  // a dash pattern may end in a gap
  const ConstPolylineView p(record);
  const Point2 a = p.vertex2D(0), b = p.vertex2D(1);
  s.render.extents.add(a.x, a.y);
  s.render.extents.add(b.x, b.y);
  return true;
}

EntityId drawPlainLineRun(Renderer& s, EntityId start) {
  RenderState& r = s.render;
  const RenderContext& c = s.context;
  const DrawModes& m = c.modes;
  if (start == kNoEntity || c.canvas != c.area || !c.area->defersLines() || m.deviceOutput || m.extentsOnly ||
      m.preview1 || m.preview2 || c.view.viewType != 0 || !s.sv.on(Sw::DrawingEnabled)) {
    return start;
  }
  RasterCanvas& area = *c.area;
  const Pen pen = area.pen();
  if (pen.style != PenStyle::Solid || pen.mode == RasterOp::Nop) return start;
  const Drawing& d = s.drawing;
  // A look ahead before the context is set up: a short run (most lists but the largest) is drawn one by
  // one at once, so a list of mixed entities costs no more than its own loop.
  {
    std::vector<EntityId>& ids = r.plainLines;
    ids.clear();
    EntityId e = start;
    for (; e != kNoEntity && ids.size() < kParallelRun; e = d.next(e)) {
      if (d.isErased(e)) continue;
      const std::span<const uint8_t> rec = d.bytes(e);
      if (!isPlainLine(rec)) break;
      if (!drawsPlainOrNothing(s, rec, layerWord(s.sv, ConstEntityView(rec).layer()), m.forceVisible)) break;
      ids.push_back(e);
    }
    if (ids.size() < kParallelRun) {
      for (EntityId id : ids) drawEntity(s, id, false);
      return e;
    }
  }
  const PlainLineContext context = plainLineContext(s, pen.mode);
  // Gathers up to a piece of the run from e into ids; returns where it stopped (the end, or the first
  // record of the list that is no plain line).
  const auto gather = [&](EntityId e, std::vector<EntityId>& ids) {
    ids.clear();
    for (; e != kNoEntity && ids.size() < kParallelPiece; e = d.next(e)) {
      d.arena.prefetch(d.next(e));
      if (d.isErased(e)) continue;
      const std::span<const uint8_t> rec = d.bytes(e);
      if (!isPlainLine(rec) || !context.handles(rec)) break;
      ids.push_back(e);
    }
    return e;
  };
  std::vector<EntityId>* piece = &r.plainLines;
  std::vector<EntityId>* following = &r.plainLinesNext;
  EntityId at = gather(start, *piece);
  const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kParallelThreads);
  std::vector<RasterCanvas::LineBatch>& batches = r.lineBatches;
  batches.resize(threads);
  // Each piece is worked out on the threads, then drawn. (Gathering the next piece meanwhile was no faster:
  // the walk slows down three times over while the threads load the memory.)
  while (!piece->empty()) {
    const std::vector<EntityId>& ids = *piece;
    const size_t per = (ids.size() + threads - 1) / threads;
    for (RasterCanvas::LineBatch& b : batches) b.reset(area);
    auto work = [&](size_t t) {
      const size_t end = std::min(ids.size(), (t + 1) * per);
      for (size_t i = t * per; i < end; ++i) context.add(d.bytes(ids[i]), batches[t]);
    };
    std::vector<std::thread> workers;
    for (size_t t = 0; t < threads; ++t) {
      try {
        workers.emplace_back(work, t);
      } catch (const std::system_error&) {
        work(t);  // no thread to be had: this one does the part
      }
    }
    for (std::thread& w : workers) w.join();
    const EntityId next = piece->size() == kParallelPiece ? gather(at, *following) : at;
    if (piece->size() < kParallelPiece) following->clear();
    area.drawBatches(batches);
    if (following->empty()) {
      leaveStateOfLastLine(s, ids);
      return next;
    }
    at = next;
    std::swap(piece, following);
  }
  return at;
}

void drawInsert(Renderer& s, bool explode, std::span<const uint8_t> insert, bool erase) {
  drawInsertAt(s, explode, insert, erase, 0);
}

void drawPolylineSegments(Renderer& s, std::span<const uint8_t> record) {
  if (record.size() < kPolylineVertexOffset) return;
  if (ConstPolylineView(record).count() == 0) {
    drawPoint(s, record);
    return;
  }
  drawVertexPath(s, record, false);
}

void drawPoint(Renderer& s, std::span<const uint8_t> record) {
  if (fittingCount(record, kVertexStride2D) < 0) return;
  const ConstPolylineView p(record);
  const double size = p.size();
  const Point2 at = p.vertex2D(0);
  const double x = at.x, y = at.y;
  const uint8_t bits = p.pointStyle();
  if (bits & 0x01) emitSegment(s, x, y, x, y);
  if (bits & 0x02) emitSquare(s, x, y, devicePixel(s));
  if (bits & 0x04) emitSquare(s, x, y, size / 2);
  if (bits & 0x08) {
    emitSegment(s, x, y + size, x, y - size);
    emitSegment(s, x - size, y, x + size, y);
  }
  if (bits & 0x10) {
    emitSegment(s, x - size, y - size, x + size, y + size);
    emitSegment(s, x - size, y + size, x + size, y - size);
  }
}

std::span<const uint8_t> arcToPolyline(Renderer& s, std::span<const uint8_t> arc) {
  return arcPolyline(arc, devicePixel(s), s.sv.i(Int::FixedArcSegments), scratchBuffer(s));
}

void drawMarker(Renderer& s, char kind, double x, double y) {
  const DerivedView& v = s.context.view;
  if (s.context.modes.deviceOutput) return;
  if (!(x >= v.originX && x <= v.xmax && y >= v.originY && y <= v.ymax)) return;
  const int px = worldToScreenX(v, x), py = worldToScreenY(v, y);
  Canvas& c = *s.context.canvas;
  if (kind == '.') {
    c.line(px, py, px + 1, py);
    return;
  }
  const int k = kind == 'T' ? 2 : kind == '^' ? 4 : 3;
  c.line(px, py - k, px, py + k + 1);
  c.line(px - k, py, px + k + 1, py);
}

void emitSegment(Renderer& s, double x1, double y1, double x2, double y2) { drawLine(s, x1, y1, x2, y2); }

ExplodeCollector* explodeCollector(Renderer& s) { return dynamic_cast<ExplodeCollector*>(s.context.sink); }

void ExplodeCollector::stroke(double x1, double y1, double x2, double y2, const StrokeState&) {
  const std::array<Point2, 2> points{Point2{x1, y1}, Point2{x2, y2}};
  std::vector<uint8_t> record = polylineRecord(d_, a_, points, false);
  if (!record.empty()) add({ExplodedPiece::Kind::Created, polylineKind(1, false, false), false, 0, std::move(record)});
}

void drawExplodedMember(Renderer& s, const ExplodedPiece& piece, std::span<const uint8_t> record) {
  Canvas& canvas = *s.context.canvas;
  const RasterOp savedMode = canvas.pen().mode;
  s.context.modes.forceVisible = piece.membersVisible;
  setPenMode(canvas, static_cast<RasterOp>(piece.penMode));
  drawMember(s, record, false, 0);
  setPenMode(canvas, savedMode);
  s.context.modes.forceVisible = false;
}

void draw3DPolyline(Renderer& s, bool explode, std::span<const uint8_t> record) {
  const int n = fittingCount(record, kVertexStride3D);
  if (n < 0) return;
  Working2D w(record);
  if (ConstPolylineView(record).count() == 0) {
    const Projected p = project3DVertex(s, record, 0);
    if (p.visible) drawPoint(s, w.point(p));
    return;
  }
  restartDash(s);
  const int override3D = s.sv.i(Int::Override3D);
  const PolylineView wv = w.view();
  if (override3D & 0x01) wv.setTline(static_cast<uint8_t>((wv.tline() & 0x07) | (override3D & 0xF8)));
  if (n == 1 || wv.hatchPattern() == 0) {
    draw3DSegments(s, explode, w, record, n);
  } else {
    draw3DStrip(s, explode, w, record, n);
  }
}

void captureBackground(Renderer& s) {
  RenderState& r = s.render;
  r.redraw.background.reset();
  const Canvas& from = *s.context.canvas;
  auto copy = std::make_unique<RasterCanvas>(from.width(), from.height());
  if (const auto* raster = dynamic_cast<const RasterCanvas*>(&from)) {
    copy->draw(0, 0, raster->image());
  } else {
    for (int y = 0; y < copy->height(); ++y) {
      for (int x = 0; x < copy->width(); ++x) copy->setPixel(x, y, from.pixel(x, y));
    }
  }
  r.redraw.background = std::move(copy);
  r.redraw.capture = false;
  r.redraw.viewChanged = false;
}

}  // namespace vk
