/*
 * Builds entity records from geometry and attributes and puts them into the drawing. An add
 * routine typically fills a fields struct, encodes it to bytes and hands these to linkRecord,
 * which stores and numbers the record and makes it the list head; finish then draws it and records
 * the operation kind. Failure travels as an empty record or kNoEntity, so a refused entity is
 * neither drawn nor recorded. beginCreation and endCreation bracket such a call and share the
 * draw-only state and suspension count in Drawing: in draw-only mode the entity is linked and
 * drawn as usual, then endCreation takes it out again.
 */
#include "drawing/create.h"

#include <cmath>
#include <string>
#include <vector>

#include "drawing/bitmap_ref.h"
#include "drawing/drawing_context.h"
#include "state/sysvars.h"
#include "support/geometry.h"

namespace vk {

namespace {

// Keeps the low eight bits, so values outside 0 to 255 wrap: 257 becomes 1 and -1 becomes 255.
uint8_t attributeByte(int32_t v) { return static_cast<uint8_t>(v & 0xFF); }

// Steps 2 to 3 of every creation: allocate (the out-of-memory flag follows the result), take the next
// index and become the head. Drawing and recording are left to the caller.
EntityId linkRecord(const DrawingContext& c, std::vector<uint8_t>& record) {
  // An empty record is how the builders report a refusal; it must not reach the allocator or use
  // up an index.
  if (record.empty()) return kNoEntity;
  // Held apart from the context: the byte stores below would otherwise reload them.
  Drawing& d = c.drawing;
  SysVars& sv = c.sv;
  EntityId id = allocateEntity(d, sv, record);
  if (id == kNoEntity) return kNoEntity;
  // The index is taken only after the allocation succeeded, so a failed creation leaves no gap in
  // the numbering.
  EntityView(d.bytes(id)).setIndex(nextIndex(d, sv));
  pushHead(d, id);
  return id;
}

// Passes kNoEntity through untouched, so after a failed creation the previously recorded operation
// kind stands. With draw false the entity is still recorded.
EntityId finish(const DrawingContext& c, EntityId id, int kind, bool draw = true) {
  if (id == kNoEntity) return kNoEntity;
  if (draw) c.display.draw(id, false);
  recordOperation(c.drawing, c.sv, kind);
  return id;
}

// Bytes 12..18 of a polyline family record by what the vertices make; a hatch needs three vertices.
template <class Fields>
void fillPolylineAttributes(const CurrentAttributes& a, Fields& f, int count, bool hatch) {
  // count is the number of segments, one less than the vertices: 0 is a point, 1 a line. A point
  // puts its style in tline and its size in size, a hatch its spacing in size.
  const uint8_t tline = attributeByte(a.lineType);
  f.sline = attributeByte(a.sline);
  if (count == 0) {
    f.size = static_cast<float>(a.pointSize);
    f.tline = attributeByte(a.pointStyle);
  } else if (hatch && count >= 2) {
    f.size = static_cast<float>(a.hatchSpacing);
    // Line type and pattern share one byte, the pattern counting in steps of 8: line type 1 with
    // pattern 3 gives 1 + 24 = 25.
    f.tline = static_cast<uint8_t>(tline + 8 * a.hatchPattern);
  } else {
    f.size = 0;
    f.tline = tline;
  }
}

// The record of a polyline into `record`; false (record empty) when the vertices make none.
bool buildPolyline(Drawing& d, const CurrentAttributes& a, std::span<const Point2> vertices, bool hatch,
                   std::vector<uint8_t>& record) {
  record.clear();  // the builder appends
  const int count = static_cast<int>(vertices.size()) - 1;
  // No vertices give count -1 and are refused. The upper test still admits exactly
  // kMaxPolylineVertices vertices, since count is then one below the limit.
  if (count < 0 || count >= kMaxPolylineVertices) return false;
  // The fields object belongs to the drawing and is reused, so its vertex vector keeps its
  // capacity between calls. Whatever an earlier call left must be overwritten here.
  PolylineFields& f = d.polylineFields;
  f.head = headerFields(a);
  fillPolylineAttributes(a, f, count, hatch);
  f.vertices.assign(vertices.begin(), vertices.end());
  if (buildEntity(record, f) == 0) record.clear();
  return !record.empty();
}

}  // namespace

// Takes a snapshot, so later changes of the system variables do not affect it. Values stay full
// integers here and are cut to bytes only when a record is filled.
CurrentAttributes currentAttributes(const SysVars& sv) {
  CurrentAttributes a;
  a.layer = sv.i(Int::CurrentLayer);
  a.colour = sv.i(Int::CurrentColour);
  a.width = sv.i(Int::CurrentWidth);
  a.sline = sv.i(Int::CurrentSline);
  a.lineType = sv.i(Int::CurrentLineType);
  a.pointStyle = sv.i(Int::CurrentPointStyle);
  a.hatchPattern = sv.i(Int::CurrentHatchPattern);
  a.pointSize = sv.r(Real::PointSize);
  a.hatchSpacing = sv.r(Real::HatchSpacing);
  return a;
}

// Index and status are filled when the record is linked.
EntityHeaderFields headerFields(const CurrentAttributes& a) {
  EntityHeaderFields h;
  h.layer = attributeByte(a.layer);
  h.colour = attributeByte(a.colour);
  h.width = attributeByte(a.width);
  return h;
}

void recordOperation(Drawing& d, SysVars& sv, int kind) {
  // While suspended, neither the kind nor the modified flag changes, which is how draw-only
  // creation leaves no trace.
  if (d.operation.suspended > 0) return;
  d.operation.kind = kind;
  sv.setDrawingModified(true);
}

// New records are pushed at the head, so those added after this call stand ahead of the boundary
// in the list.
void beginOperation(const DrawingContext& c) { c.drawing.boundary = c.drawing.head; }

void beginCreation(const DrawingContext& c) {
  Drawing& d = c.drawing;
  // The switch is read once and remembered, so endCreation undoes what was begun here even if the
  // switch changes in between.
  d.drawOnlyActive = c.sv.on(Sw::DrawOnly);
  if (d.drawOnlyActive) {
    d.drawOnlyHead = d.head;
    ++d.operation.suspended;
  } else {
    beginOperation(c);
  }
  c.display.hideDrawingCursor();
}

void endCreation(Drawing& d) {
  if (!d.drawOnlyActive) return;
  d.drawOnlyActive = false;
  // Only a single record directly ahead of the remembered head is removed. If nothing was created,
  // head still equals drawOnlyHead and an older entity is not lost. In a drawing that was empty,
  // drawOnlyHead is kNoEntity and the next of the new record matches it.
  if (d.operation.suspended > 0) --d.operation.suspended;
  // The entity has been drawn; draw-only mode keeps nothing of it.
  if (d.head != kNoEntity && d.head != d.drawOnlyHead && d.next(d.head) == d.drawOnlyHead) removeHead(d);
  d.drawOnlyHead = kNoEntity;
}

int polylineKind(int count, bool hatch, bool is3D) {
  // The segment count is tested before the hatch flag, so a hatch of two vertices records as a
  // line, matching the attributes fillPolylineAttributes gives it.
  if (count == 0) return is3D ? kOp3DPoint : kOpPoint;
  if (count == 1) return is3D ? kOp3DLine : kOpLine;
  if (hatch) return is3D ? kOp3DHatch : kOpHatch;
  return is3D ? kOp3DPline : kOpPline;
}

EntityId addPolyline(const DrawingContext& c, const CurrentAttributes& a, std::span<const Point2> vertices,
                     bool hatch, bool draw) {
  // The buffer is shared by all calls on this drawing, which saves an allocation for each
  // polyline; its contents last only until the next one.
  std::vector<uint8_t>& record = c.drawing.recordBuffer;
  if (!buildPolyline(c.drawing, a, vertices, hatch, record)) return kNoEntity;
  const int count = static_cast<int>(vertices.size()) - 1;
  return finish(c, linkRecord(c, record), polylineKind(count, hatch, false), draw);
}

std::vector<uint8_t> polylineRecord(Drawing& d, const CurrentAttributes& a, std::span<const Point2> vertices,
                                    bool hatch) {
  // Uses its own vector because the result outlives the call, though d.polylineFields is still
  // overwritten on the way.
  std::vector<uint8_t> record;
  buildPolyline(d, a, vertices, hatch, record);
  return record;
}

EntityId addCreatedRecord(const DrawingContext& c, std::vector<uint8_t>& record, int kind) {
  return finish(c, linkRecord(c, record), kind);
}

EntityId addPolyline3D(const DrawingContext& c, const CurrentAttributes& a, std::span<const Vertex3> vertices,
                       bool hatch) {
  const int count = static_cast<int>(vertices.size()) - 1;
  if (count < 0 || count >= kMaxPolyline3DVertices) return kNoEntity;
  Polyline3DFields f;
  f.head = headerFields(a);
  fillPolylineAttributes(a, f, count, hatch);
  f.vertices.assign(vertices.begin(), vertices.end());
  std::vector<uint8_t> record = makeEntity(f);
  return finish(c, linkRecord(c, record), polylineKind(count, hatch, true));
}

EntityId addArc(const DrawingContext& c, const CurrentAttributes& a, Point2 centre, Point2 start, Point2 end) {
  ArcFields f;
  f.head = headerFields(a);
  f.centre = centre;
  f.start = start;
  f.end = end;
  f.tline = attributeByte(a.lineType);
  std::vector<uint8_t> record = makeEntity(f);
  EntityId id = linkRecord(c, record);
  if (id == kNoEntity) return kNoEntity;
  // Circle or arc is decided from the stored record, so the id must be known valid before its
  // bytes are read.
  const int kind = ConstArcView(c.drawing.bytes(id)).isCircle() ? kOpCircle : kOpArc;
  return finish(c, id, kind);
}

EntityId addText(const DrawingContext& c, const CurrentAttributes& a, std::string_view text, uint8_t flags, double x, double y, double height,
                 double charWidth, double angle) {
  TextFields f;
  f.head = headerFields(a);
  f.alignmentPoint = {x, y};
  f.height = height;
  f.charWidth = charWidth;
  f.angle = reduceAngle(angle);
  f.flags = flags;
  f.text = std::string(text);
  std::vector<uint8_t> record = makeEntity(f);
  return finish(c, linkRecord(c, record), kOpText);
}

EntityId addAttributeDefinition(const DrawingContext& c, const CurrentAttributes& a, std::string_view tag, std::string_view defaultValue,
                                std::string_view prompt, uint8_t flags, uint16_t attributeFlags, double x, double y,
                                double height, double charWidth, double angle) {
  AtrdefFields f;
  f.head = headerFields(a);
  f.tag = std::string(tag);
  f.defaultValue = std::string(defaultValue);
  f.prompt = std::string(prompt);
  // Three length bytes, the strings and the flags word must stay within one 256-byte block.
  if (f.tag.size() + f.defaultValue.size() + f.prompt.size() >= kAtrdefStringLimit) return kNoEntity;
  f.alignmentPoint = {x, y};
  f.height = height;
  f.charWidth = charWidth;
  f.angle = reduceAngle(angle);
  f.flags = flags;
  f.attributeFlags = attributeFlags;
  std::vector<uint8_t> record = makeEntity(f);
  return finish(c, linkRecord(c, record), kOpAtrdef);
}

void dimensionTextPosition(const SysVars& sv, const DimView& dim) {
  const uint8_t flags = dim.flags();
  if (flags & kDimUserTextPosition) return;
  const Point2 e1 = dim.dimLineEnd1(), e2 = dim.dimLineEnd2();
  Point2 p{(e1.x + e2.x) / 2, (e1.y + e2.y) / 2};
  // Other texts stay on the midpoint. The shift is perpendicular to the reading angle a: with ends
  // (0,0) and (10,0), a = 0 and offset 2, the midpoint (5,0) becomes (5,2).
  if (dim.isContinuous() && dim.kind() != 3) {
    // Off the line on the side the text reads from, the same direction the text is drawn in.
    const double a = readableTextAngle(e2.x - e1.x, e2.y - e1.y);
    const double offset = sv.r(Real::DimensionTextOffset);
    p.x -= std::sin(a) * offset;
    p.y += std::cos(a) * offset;
  }
  dim.setTextPosition(p);
}

EntityId addDimension(const DrawingContext& c, const CurrentAttributes& a, const std::array<double, 11>& values, uint8_t flags,
                      std::string_view text) {
  DimFields f;
  f.head = headerFields(a);
  f.definitionPoint1 = {values[0], values[1]};
  f.dimLineEnd1 = {values[2], values[3]};
  f.dimLineEnd2 = {values[4], values[5]};
  f.definitionPoint2 = {values[6], values[7]};
  f.textPosition = {values[8], values[9]};
  f.measuredValue = values[10];
  f.flags = flags;
  f.text = std::string(text);
  std::vector<uint8_t> record = makeEntity(f);
  EntityId id = linkRecord(c, record);
  if (id == kNoEntity) return kNoEntity;
  // Overwrites values[8] and values[9] unless the flags keep the user's position. It has to
  // precede finish, which draws the text where the record says.
  dimensionTextPosition(c.sv, DimView(c.drawing.bytes(id)));
  return finish(c, id, kOpDim);
}

EntityId addDrawingReference(const DrawingContext& c, const CurrentAttributes& a, std::string_view resolvedName, double xScale, double yScale,
                             double angle, double x, double y) {
  // The product is zero when either scale is, so one test covers both; negative scales pass.
  if (xScale * yScale == 0) return kNoEntity;
  VkdrefFields f;
  f.head = headerFields(a);
  f.xScale = xScale;
  f.yScale = yScale;
  f.rotation = reduceAngle(angle);
  f.insertionPoint = {x, y};
  f.fileName = std::string(resolvedName);
  std::vector<uint8_t> record = makeEntity(f);
  return finish(c, linkRecord(c, record), kOpVkdref);
}

EntityId addBitmapReference(const DrawingContext& c, const CurrentAttributes& a, int modeHigh, std::string_view resolvedName, double x,
                            double y, double width, double height) {
  BmrefFields f;
  f.head = headerFields(a);
  f.fileName = std::string(resolvedName);
  OpenedBitmap image = openBitmap(f.fileName);
  // A file the loader could not read as PCX nor through a bitmap reader gives nothing to show.
  if (!image.hasRowIndex && (image.modeLow & 0xF0) == 0xF0) return kNoEntity;
  // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
  if (!(width > 0) || !(height > 0)) return kNoEntity;
  f.pixelWidthMinus1 = image.widthMinus1;
  f.pixelHeightMinus1 = image.heightMinus1;
  // modeHigh goes into the upper byte: modeHigh 2 with modeLow 0x14 gives 0x0214.
  f.imageMode = static_cast<int16_t>(image.modeLow | ((modeHigh & 0xFF) << 8));
  f.topLeftPixel = {x, y};
  f.pixelSizeX = width;
  f.pixelSizeY = height;
  std::vector<uint8_t> record = makeEntity(f);
  EntityId id = linkRecord(c, record);
  if (id == kNoEntity) return kNoEntity;
  // The row index is keyed by the id, so it can be stored only after linking, and it is in place
  // before finish draws the bitmap.
  if (image.hasRowIndex) c.drawing.pcxRowIndex[id] = std::move(image.rowIndex);
  return finish(c, id, kOpBmref);
}

}  // namespace vk
