// The statements of single entities: etsv copies the next selected entity into the entity variables and
// svte create builds one from them; etext and edim replace a text in place; edraw and eunsel redraw the
// current entity; sort orders the numeric array, the point buffer or a window's corners; udsl reads and
// writes the line-style table.
//
// Entity variables: real 1317 index, 78 class, 79 vertex or attribute count, 395..397 layer, colour and
// width, 398 sline, 399 text flags, 400 line type (a point's style), 401 hatch pattern, 402 dimension
// flags, 403 image mode, 404 insert flags, real 1318 size, and the point buffer (reals 788..1299) for the
// geometry of each class.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "session/drawing_ops.h"
#include "session/session.h"
#include "drawing/blocks.h"
#include "drawing/create.h"
#include "drawing/entity.h"
#include "drawing/store_ops.h"
#include "drawing/undo.h"
#include "render/entity_draw.h"
#include "render/view.h"
#include "script/statements/statements.h"
#include "script/vm/values.h"
#include "support/geometry.h"
#include "support/paths.h"

namespace vk {

namespace {

bool isWord(const Args& a, int k, std::string_view w) { return a.word(k) == w; }

void setBuffer(SysVars& sv, int k, double v) {
  if (k >= 0 && k < kPointBufferValues) sv.setR(pointBufferCell(k), v);
}
double buffer(const SysVars& sv, int k) {
  return k >= 0 && k < kPointBufferValues ? sv.r(pointBufferCell(k)) : 0.0;
}
void setBufferPoint(SysVars& sv, int k, Point2 p) {
  setBuffer(sv, k, p.x);
  setBuffer(sv, k + 1, p.y);
}
Point2 bufferPoint(const SysVars& sv, int k) { return {buffer(sv, k), buffer(sv, k + 1)}; }

void markModified(Session& s) {
  s.sv.setDrawingModified(true);
}

// ---- etsv: entity to variables ----------------------------------------------------------------------

void polylineToVariables(SysVars& sv, ConstPolylineView p) {
  sv.setI(Int::EntityCount, p.count());
  sv.setI(Int::EntityLineType, p.tline());
  if (p.count() > 0) {
    sv.setI(Int::EntitySline, p.sline());
    sv.setI(Int::EntityHatchPattern, p.hatchPattern());
    sv.setI(Int::EntityLineType, p.lineType());
  }
  sv.setR(Real::EntitySize, p.size());
  const int stride = p.is3D() ? 3 : 2;
  for (int i = 0; i < p.vertexCount(); ++i) {
    const Vertex3 v = p.vertex(i);
    setBuffer(sv, stride * i, v.x);
    setBuffer(sv, stride * i + 1, v.y);
    if (p.is3D()) setBuffer(sv, stride * i + 2, v.z);
  }
}

void arcToVariables(SysVars& sv, ConstArcView a) {
  setBufferPoint(sv, 0, a.centre());
  setBufferPoint(sv, 2, a.start());
  setBufferPoint(sv, 4, a.end());
  sv.setI(Int::EntityLineType, a.tline());
}

void textToVariables(SysVars& sv, ConstTextView t) {
  setBufferPoint(sv, 0, t.alignmentPoint());
  setBuffer(sv, 2, t.height());
  setBuffer(sv, 3, t.charWidth());
  setBuffer(sv, 4, t.angle());
  sv.setI(Int::EntityTextFlags, t.flags());
}

void dimToVariables(SysVars& sv, ConstDimView d) {
  const std::array<double, 11> values = d.values();
  for (size_t k = 0; k < values.size(); ++k) setBuffer(sv, static_cast<int>(k), values[k]);
  sv.setI(Int::EntityDimensionFlags, d.flags());
}

void insertToVariables(SysVars& sv, ConstInsertView in) {
  setBuffer(sv, 0, in.xScale());
  setBuffer(sv, 1, in.yScale());
  setBuffer(sv, 2, in.rotation());
  sv.setI(Int::EntityInsertFlags, in.displayOptions());
  sv.setI(Int::EntityCount, in.attributeCount());
  setBufferPoint(sv, 4, in.insertionPoint());
  for (int i = 0; i < in.attributeCount(); ++i) setBufferPoint(sv, 6 + 2 * i, in.attributePosition(i));
}

void vkdrefToVariables(SysVars& sv, ConstVkdrefView v) {
  setBuffer(sv, 0, v.xScale());
  setBuffer(sv, 1, v.yScale());
  setBuffer(sv, 2, v.rotation());
  setBufferPoint(sv, 4, v.insertionPoint());
}

void bmrefToVariables(SysVars& sv, ConstBmrefView b) {
  sv.setI(Int::EntityImageMode, b.imageMode());
  setBufferPoint(sv, 0, b.topLeftPixel());
  setBuffer(sv, 2, b.pixelSizeX());
  setBuffer(sv, 3, b.pixelSizeY());
  setBuffer(sv, 4, b.pixelWidthMinus1());
  setBuffer(sv, 5, b.pixelHeightMinus1());
}

void entityToVariables(SysVars& sv, ConstEntityView e) {
  sv.setR(Real::EntityIndex, e.index());
  sv.setI(Int::EntityClass, e.classCode());
  sv.setI(Int::EntityLayer, e.layer());
  sv.setI(Int::EntityColour, e.colour());
  sv.setI(Int::EntityWidth, e.width());
  switch (static_cast<EntityClass>(e.classCode())) {
    case EntityClass::Polyline:
    case EntityClass::Polyline3D: return polylineToVariables(sv, ConstPolylineView(e));
    case EntityClass::Arc: return arcToVariables(sv, ConstArcView(e));
    case EntityClass::Text:
    case EntityClass::Atrdef: return textToVariables(sv, ConstTextView(e));
    case EntityClass::Dim: return dimToVariables(sv, ConstDimView(e));
    case EntityClass::Insert: return insertToVariables(sv, ConstInsertView(e));
    case EntityClass::Vkdref: return vkdrefToVariables(sv, ConstVkdrefView(e));
    case EntityClass::Bmref: return bmrefToVariables(sv, ConstBmrefView(e));
  }
}

// Deletes the current entity; its predecessor becomes the current one. A record that is not in the main
// list is left alone.
void deleteCurrent(Session& s) {
  Drawing& d = s.drawing;
  // The commit may purge erased records, so the list is searched after it.
  commitPendingUndo(d, s.sv, s.undo);
  const EntityId id = d.current;
  if (id == kNoEntity) return;
  EntityId prev = d.currentPrevious;
  const bool hintHolds = prev == kNoEntity ? d.head == id : d.next(prev) == id;
  if (!hintHolds) {
    EntityId e = d.head;
    for (prev = kNoEntity; e != kNoEntity && e != id; e = d.next(e)) prev = e;
    if (e == kNoEntity) return;
  }
  const bool selected = ConstEntityView(d.bytes(id)).isSelected();
  drawEntity(s.renderer(), id, true);
  const EntityId savedPrevious = d.walkPrevious;
  d.walkPrevious = prev;
  unlinkEntity(d, id);
  d.walkPrevious = savedPrevious == id ? prev : savedPrevious;
  if (selected && d.selectionCount > 0) d.selectionCount -= 1;
  d.current = prev;
  markModified(s);
}

// The first selected record from `from` on; `previous` is the record before `from` and becomes the one
// before the result.
EntityId nextSelected(const Drawing& d, EntityId from, EntityId& previous) {
  for (EntityId e = from; e != kNoEntity; e = d.next(e)) {
    const uint8_t type = d.arena.type(e);
    if ((type & kEntitySelected) && !(type & kEntityErased)) return e;
    previous = e;
  }
  return kNoEntity;
}

// etsv n: bit 0 deletes the current entity first, bit 1 adds the extents box (reals 783..786). Class 0
// in 78 tells that the selection is exhausted.
void etsvStatement(Session& s, Args& a) {
  Drawing& d = s.drawing;
  const int n = a.integer(1);
  if ((n & 1) && d.current != kNoEntity) deleteCurrent(s);
  EntityId previous = d.current;
  if (d.current == kNoEntity) {
    d.firstSelected = nextSelected(d, d.head, previous);
    d.current = d.firstSelected;
  } else {
    d.current = nextSelected(d, d.next(d.current), previous);
  }
  d.currentPrevious = previous;
  if (d.current == kNoEntity) {
    s.sv.setI(Int::EntityClass, 0);
    return;
  }
  entityToVariables(s.sv, ConstEntityView(d.bytes(d.current)));
  if (n & 2) computeExtents(s.renderer(), d.current);
}

// ---- svte create: variables to entity ---------------------------------------------------------------

// The entity variables as the attributes of the new entity; line types outside 0..6 become 1.
CurrentAttributes entityAttributes(const SysVars& sv) {
  CurrentAttributes a = currentAttributes(sv);
  a.layer = sv.i(Int::EntityLayer);
  a.colour = sv.i(Int::EntityColour);
  a.width = sv.i(Int::EntityWidth);
  a.sline = sv.i(Int::EntitySline);
  const int lineType = sv.i(Int::EntityLineType);
  a.lineType = lineType >= 0 && lineType < 7 ? lineType : 1;
  a.pointStyle = sv.i(Int::EntityLineType);
  a.hatchPattern = sv.i(Int::EntityHatchPattern);
  a.pointSize = sv.r(Real::EntitySize);
  a.hatchSpacing = sv.r(Real::EntitySize);
  return a;
}

// What svte create builds from besides the variables.
struct CreateSource {
  int classCode = 0;
  bool copyCurrent = false;  // class taken from the current entity
  int count = 0;             // vertex count - 1
  std::string text;          // text, dimension text, block or file name
  CurrentAttributes attributes;  // from the entity variables
};

// The string field of the current entity that a new one of its kind would take.
std::string currentString(const Session& s) {
  const EntityId id = s.drawing.current;
  if (id == kNoEntity) return {};
  const ConstEntityView e(s.drawing.bytes(id));
  switch (static_cast<EntityClass>(e.classCode())) {
    case EntityClass::Text: return std::string(ConstTextView(e).text());
    case EntityClass::Dim: return std::string(ConstDimView(e).text());
    case EntityClass::Vkdref: return std::string(ConstVkdrefView(e).fileName());
    case EntityClass::Bmref: return std::string(ConstBmrefView(e).fileName());
    case EntityClass::Insert: {
      const int b = insertBlockIndex(s.drawing, id);
      return b >= 0 ? s.drawing.blocks[static_cast<size_t>(b)].name : std::string();
    }
    default: return {};
  }
}

std::optional<ConstEntityView> currentOf(const Session& s, EntityClass c) {
  if (s.drawing.current == kNoEntity) return std::nullopt;
  const ConstEntityView e(s.drawing.bytes(s.drawing.current));
  if (!e.is(c)) return std::nullopt;
  return e;
}

EntityId createPolyline(Session& s, const CreateSource& src) {
  const bool hatch = s.sv.i(Int::EntityHatchPattern) != 0;
  if (src.count < 0 || src.count >= kMaxPolylineVertices) return kNoEntity;
  std::vector<Point2> pts;
  for (int i = 0; i <= src.count; ++i) pts.push_back(bufferPoint(s.sv, 2 * i));
  return addPolyline(s.drawingContext(), src.attributes, pts, hatch, true);
}

EntityId createPolyline3D(Session& s, const CreateSource& src) {
  const bool hatch = s.sv.i(Int::EntityHatchPattern) != 0;
  if (src.count < 0 || src.count >= kMaxPolyline3DVertices) return kNoEntity;
  std::vector<Vertex3> pts;
  for (int i = 0; i <= src.count; ++i)
    pts.push_back({buffer(s.sv, 3 * i), buffer(s.sv, 3 * i + 1), buffer(s.sv, 3 * i + 2)});
  return addPolyline3D(s.drawingContext(), src.attributes, pts, hatch);
}

EntityId createArc(Session& s, const CreateSource& src) {
  return addArc(s.drawingContext(), src.attributes, bufferPoint(s.sv, 0), bufferPoint(s.sv, 2), bufferPoint(s.sv, 4));
}

uint8_t byteVar(const SysVars& sv, Int n) { return static_cast<uint8_t>(sv.i(n) & 0xFF); }

EntityId createText(Session& s, const CreateSource& src) {
  const SysVars& sv = s.sv;
  return addText(s.drawingContext(), src.attributes, src.text, byteVar(sv, Int::EntityTextFlags), buffer(sv, 0), buffer(sv, 1), buffer(sv, 2),
                 buffer(sv, 3), buffer(sv, 4));
}

EntityId createDimension(Session& s, const CreateSource& src) {
  std::array<double, 11> values{};
  for (size_t k = 0; k < values.size(); ++k) values[k] = buffer(s.sv, static_cast<int>(k));
  return addDimension(s.drawingContext(), src.attributes, values, byteVar(s.sv, Int::EntityDimensionFlags), src.text);
}

// Erases a new record from the screen, replaces its bytes and draws it again; false when memory ran out.
bool replaceRecord(Session& s, EntityId id, const std::vector<uint8_t>& record) {
  if (record.empty()) return false;
  drawEntity(s.renderer(), id, true);
  const bool ok = s.drawing.arena.resize(id, record.size());
  s.sv.setSw(Sw::OutOfMemory, !ok);
  if (ok) std::copy(record.begin(), record.end(), s.drawing.bytes(id).begin());
  drawEntity(s.renderer(), id, false);
  return ok;
}

// A copy of the current definition takes its strings and flags as they are; another definition takes
// string variables 1$, 2$ and 3$.
EntityId createAtrdef(Session& s, const CreateSource& src) {
  const SysVars& sv = s.sv;
  std::optional<AtrdefStrings> strings;
  if (const auto cur = currentOf(s, EntityClass::Atrdef)) strings = ConstAtrdefView(*cur).strings();
  const uint16_t flags = strings ? strings->flags : 0;
  const bool copy = src.copyCurrent && strings;
  return addAttributeDefinition(s.drawingContext(), src.attributes, copy ? strings->tag : s.program.text(1),
                                copy ? strings->defaultValue : s.program.text(2),
                                copy ? strings->prompt : s.program.text(3), byteVar(sv, Int::EntityTextFlags), flags,
                                buffer(sv, 0), buffer(sv, 1), buffer(sv, 2), buffer(sv, 3), buffer(sv, 4));
}

// A copy of the current insert takes its block, its attribute values and its attribute points; another
// insert takes the block named by the text and the values of string variables 1$..16$.
EntityId createInsert(Session& s, const CreateSource& src) {
  const SysVars& sv = s.sv;
  const auto cur = currentOf(s, EntityClass::Insert);
  const bool copy = src.copyCurrent && cur;
  const int block = copy ? insertBlockIndex(s.drawing, s.drawing.current) : findBlock(s.drawing, src.text);
  if (block < 0) return kNoEntity;
  // A copy takes the current insert's values, string variables beyond them.
  std::vector<std::string> values;
  if (copy) {
    const ConstInsertView in(*cur);
    for (int i = 0; i < in.valueTable().count; ++i) values.emplace_back(in.attributeValue(i));
  }
  const size_t own = values.size();
  std::vector<std::string> initial = insertValues(s);
  for (size_t k = own; k < initial.size(); ++k) values.push_back(std::move(initial[k]));
  const Point2 at = bufferPoint(sv, 4);
  const EntityId id = addInsert(s.drawingContext(), src.attributes, values, block, buffer(sv, 0), buffer(sv, 1),
                                buffer(sv, 2), at.x, at.y);
  if (id == kNoEntity) return kNoEntity;
  const InsertView made(s.drawing.bytes(id));
  made.setDisplayOptions(byteVar(sv, Int::EntityInsertFlags));
  if (!copy) return id;
  drawEntity(s.renderer(), id, true);
  for (int i = 0; i < made.attributeCount() && i < sv.i(Int::EntityCount); ++i)
    made.setAttributePosition(i, bufferPoint(sv, 6 + 2 * i));
  for (size_t k = 0; k < own; ++k) {
    if (ConstInsertView(s.drawing.bytes(id)).attributeValue(static_cast<int>(k)) != values[k])
      setInsertAttribute(s.drawing, s.sv, id, static_cast<int>(k) + 1, values[k]);
  }
  drawEntity(s.renderer(), id, false);
  return id;
}

EntityId createVkdref(Session& s, const CreateSource& src) {
  const SysVars& sv = s.sv;
  const Point2 at = bufferPoint(sv, 4);
  return addDrawingReference(s.drawingContext(), src.attributes, resolvePath(s.shell.home, ".VKD", src.text), buffer(sv, 0), buffer(sv, 1), buffer(sv, 2), at.x, at.y);
}

EntityId createBmref(Session& s, const CreateSource& src) {
  const SysVars& sv = s.sv;
  const int modeHigh = (sv.i(Int::EntityImageMode) >> 8) & 0xFF;
  return addBitmapReference(s.drawingContext(), src.attributes, modeHigh, resolvePath(s.shell.home, "", src.text), buffer(sv, 0), buffer(sv, 1), buffer(sv, 2), buffer(sv, 3));
}

using CreateFn = EntityId (*)(Session&, const CreateSource&);

CreateFn creationOf(int classCode) {
  switch (classCode) {
    case static_cast<int>(EntityClass::Polyline): return createPolyline;
    case static_cast<int>(EntityClass::Polyline3D): return createPolyline3D;
    case static_cast<int>(EntityClass::Arc): return createArc;
    case static_cast<int>(EntityClass::Text): return createText;
    case static_cast<int>(EntityClass::Atrdef): return createAtrdef;
    case static_cast<int>(EntityClass::Dim): return createDimension;
    case static_cast<int>(EntityClass::Insert): return createInsert;
    case static_cast<int>(EntityClass::Vkdref): return createVkdref;
    case static_cast<int>(EntityClass::Bmref): return createBmref;
    default: return nullptr;
  }
}

// svte create [c [count-or-text...]]: c below 1 or absent copies the class of the current entity.
void svteCreate(Session& s, Args& a) {
  CreateSource src;
  src.classCode = a.integer(2);
  if (src.classCode < 1) {
    if (s.drawing.current == kNoEntity) return;
    src.classCode = s.sv.i(Int::EntityClass);
    src.copyCurrent = true;
  }
  const CreateFn make = creationOf(src.classCode);
  if (!make) return;
  if (a.count() >= 3) {
    src.count = a.integer(3);
    src.text = a.joined(3);
  } else {
    src.count = s.sv.i(Int::EntityCount);
    src.text = currentString(s);
  }
  src.attributes = entityAttributes(s.sv);
  beginCreation(s);
  make(s, src);
  endCreation(s.drawing);
}

void svteStatement(Session& s, Args& a) {
  if (isWord(a, 1, "create")) svteCreate(s, a);
}

// ---- The current entity: text replacement and drawing ------------------------------------------------

// Replaces the text of the current entity when it is of class c; the record keeps its id and place.
void replaceCurrentText(Session& s, Args& a, EntityClass c) {
  if (!currentOf(s, c)) return;
  const EntityId id = s.drawing.current;
  std::vector<uint8_t> record = withText(s.drawing.bytes(id), a.joined(1));
  if (replaceRecord(s, id, record)) markModified(s);
}

void etextStatement(Session& s, Args& a) { replaceCurrentText(s, a, EntityClass::Text); }
void edimStatement(Session& s, Args& a) { replaceCurrentText(s, a, EntityClass::Dim); }

// edraw [n]: n other than 0 draws the entity in erase mode (the background colour).
void edrawStatement(Session& s, Args& a) {
  if (s.drawing.current != kNoEntity) drawEntity(s.renderer(), s.drawing.current, a.num(1) != 0);
}

void eunselStatement(Session& s, Args&) {
  Drawing& d = s.drawing;
  if (d.current == kNoEntity) return;
  const uint8_t type = d.arena.type(d.current);
  if (!(type & kEntitySelected)) return;
  d.arena.setType(d.current, static_cast<uint8_t>(type & ~kEntitySelected));
  if (d.selectionCount > 0) d.selectionCount -= 1;
  drawEntity(s.renderer(), d.current, false);
}

// ---- sort ----

bool inRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

void sortArray(Session& s, Args& a) {
  const int i = a.integer(2), j = a.integer(3);
  if (!inRange(i, 0, Variables::kArraySize - 1) || !inRange(j, 0, Variables::kArraySize - 1) || i >= j) return;
  quicksort(s.vars.array.data(), i, j);
}

void sortPoints(Session& s, Args& a) {
  const int i = a.integer(2), j = a.integer(3);
  if (!inRange(i, 0, kPointBufferValues / 2 - 1) || !inRange(j, 0, kPointBufferValues / 2 - 1) || i >= j) return;
  std::array<double, kPointBufferValues> xy{};
  for (int k = 0; k < kPointBufferValues; ++k) xy[static_cast<size_t>(k)] = s.sv.r(pointBufferCell(k));
  quicksortPoints(xy.data(), i, j, a.num(4) != 0);
  for (int k = 0; k < kPointBufferValues; ++k) s.sv.setR(pointBufferCell(k), xy[static_cast<size_t>(k)]);
}

// sort w x1 y1 x2 y2: afterwards x1 <= x2 and y1 <= y2.
void sortWindow(Session&, Args& a) {
  double x1 = a.num(2), y1 = a.num(3), x2 = a.num(4), y2 = a.num(5);
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  a.setNum(2, x1);
  a.setNum(3, y1);
  a.setNum(4, x2);
  a.setNum(5, y2);
}

constexpr StatementEntry kSortForms[] = {{"#", sortArray}, {"w", sortWindow}, {"xy", sortPoints}};

void sortStatement(Session& s, Args& a) {
  for (const StatementEntry& e : kSortForms)
    if (isWord(a, 1, e.name)) return e.fn(s, a);
}

// ---- udsl n get|set: the line-style table ----

void udslGet(Args& a, const LineStyle& st) {
  a.setNum(3, st.flags);
  a.setNum(4, st.vertexSymbol);
  a.setNum(5, st.elementSymbol);
  a.setNum(6, st.period);
  a.setNum(7, st.halfWidth);
  a.setNum(8, st.symbolSize);
  a.setNum(9, st.gap);
}

// Only the values given are stored; a flags word outside 0..65535 or a code outside 0..255 is ignored.
void udslSet(const Args& a, LineStyle& st) {
  auto given = [&](int k, double hi) { return a.has(k) && a.num(k) >= 0 && a.num(k) <= hi; };
  if (given(3, 65535)) st.flags = static_cast<uint16_t>(a.integer(3));
  if (given(4, 255)) st.vertexSymbol = static_cast<uint8_t>(a.integer(4));
  if (given(5, 255)) st.elementSymbol = static_cast<uint8_t>(a.integer(5));
  float* const reals[] = {&st.period, &st.halfWidth, &st.symbolSize, &st.gap};
  for (int k = 6; k <= 9; ++k)
    if (a.has(k)) *reals[k - 6] = static_cast<float>(a.num(k));
}

void udslStatement(Session& s, Args& a) {
  LineStyle* st = s.render.lineStyles.find(a.integer(1));
  if (!st) return;
  if (isWord(a, 2, "get")) udslGet(a, *st);
  if (isWord(a, 2, "set")) udslSet(a, *st);
}

constexpr StatementEntry kEntityStatements[] = {
    {"edim", edimStatement},   {"edraw", edrawStatement}, {"etext", etextStatement},
    {"etsv", etsvStatement},   {"eunsel", eunselStatement}, {"sort", sortStatement},
    {"svte", svteStatement},   {"udsl", udslStatement},
};

}  // namespace

std::span<const StatementEntry> entityStatements() { return kEntityStatements; }

}  // namespace vk
