// The statements that create entities, the point buffer statement svxy, and the whole-drawing
// statements kill, toplist, killdup and index. Arguments that are missing count as 0; no statement
// checks its argument count, and a creation that refuses its values creates nothing without an error.
#include <algorithm>
#include <array>
#include <vector>

#include "session/drawing_ops.h"
#include "session/session.h"
#include "session/sketch.h"
#include "script/vm/interp.h"
#include "drawing/bitmap_ref.h"
#include "drawing/create.h"
#include "drawing/store_ops.h"
#include "render/view.h"
#include "script/statements/statements.h"
#include "support/paths.h"

namespace vk {

namespace {

// The point buffer: reals 788 to 1299, 256 (x, y) points or 170 (x, y, z) triples.

Point2 bufferPoint(const SysVars& sv, int i) { return {sv.r(pointBufferCell(2 * i)), sv.r(pointBufferCell(2 * i + 1))}; }
Vertex3 bufferVertex(const SysVars& sv, int i) {
  const Real n = pointBufferCell(3 * i);
  return {sv.r(n), sv.r(n + 1), sv.r(n + 2)};
}

bool isWord(const Args& a, int k, std::string_view w) { return a.word(k) == w; }

// Brackets one creation with the begin and end steps that apply draw-only mode and the undo boundary.
template <class Create>
void create(Session& s, Create&& make) {
  beginCreation(s);
  make();
  endCreation(s.drawing);
}

// The first n + 1 points of the buffer; nothing when they would not fit into one polyline.
std::vector<Point2> bufferPoints(const SysVars& sv, int n) {
  std::vector<Point2> pts;
  if (n < 0 || n >= kMaxPolylineVertices) return pts;
  for (int i = 0; i <= n; ++i) pts.push_back(bufferPoint(sv, i));
  return pts;
}

// pline and hatch: x y pairs from argument 1 (an odd last number is ignored), or with at most one
// argument n the first n + 1 points of the buffer.
std::vector<Point2> planarPoints(Session& s, const Args& a) {
  if (a.count() <= 1) return bufferPoints(s.sv, a.integer(1));
  std::vector<Point2> pts;
  for (int i = 0; i < a.count() / 2; ++i) pts.push_back({a.num(1 + 2 * i), a.num(2 + 2 * i)});
  return pts;
}

void pointStatement(Session& s, Args& a) {
  const Point2 p{a.num(1), a.num(2)};
  create(s, [&] { addPolyline(s.drawingContext(), currentAttributes(s.sv), std::span<const Point2>(&p, 1), false, true); });
}

void lineStatement(Session& s, Args& a) {
  const Point2 p[2] = {{a.num(1), a.num(2)}, {a.num(3), a.num(4)}};
  create(s, [&] { addPolyline(s.drawingContext(), currentAttributes(s.sv), p, false, true); });
}

void plineStatement(Session& s, Args& a) {
  const std::vector<Point2> pts = planarPoints(s, a);
  create(s, [&] { addPolyline(s.drawingContext(), currentAttributes(s.sv), pts, false, true); });
}

void hatchStatement(Session& s, Args& a) {
  const std::vector<Point2> pts = planarPoints(s, a);
  create(s, [&] { addPolyline(s.drawingContext(), currentAttributes(s.sv), pts, true, true); });
}

void arcStatement(Session& s, Args& a) {
  create(s, [&] { addArc(s.drawingContext(), currentAttributes(s.sv), {a.num(1), a.num(2)}, {a.num(3), a.num(4)}, {a.num(5), a.num(6)}); });
}

void circleStatement(Session& s, Args& a) {
  const Point2 c{a.num(1), a.num(2)};
  const Point2 on{c.x + a.num(3), c.y};
  create(s, [&] { addArc(s.drawingContext(), currentAttributes(s.sv), c, on, on); });
}

// sketch n prompt...: freehand lines until the request ends.
void sketchStatement(Session& s, Args& a) { runSketch(s, a.integer(1), a.joined(2)); }

void textStatement(Session& s, Args& a) {
  const std::string text = a.joined(7);
  create(s, [&] {
    addText(s.drawingContext(), currentAttributes(s.sv), text, static_cast<uint8_t>(a.integer(6) & 0xFF), a.num(1), a.num(2), a.num(3), a.num(4), a.num(5));
  });
}

void atrdefStatement(Session& s, Args& a) {
  create(s, [&] {
    addAttributeDefinition(s.drawingContext(), currentAttributes(s.sv), s.program.text(1), s.program.text(2), s.program.text(3),
                           static_cast<uint8_t>(a.integer(6) & 0xFF), static_cast<uint16_t>(a.integer(7) & 0xFFFF),
                           a.num(1), a.num(2), a.num(3), a.num(4), a.num(5));
  });
}

void dimStatement(Session& s, Args& a) {
  std::array<double, 11> values{};
  for (size_t i = 0; i < values.size(); ++i) values[i] = s.sv.r(Real::PointBufferFirst + static_cast<int>(i));
  const std::string text = a.joined(2);
  create(s, [&] { addDimension(s.drawingContext(), currentAttributes(s.sv), values, static_cast<uint8_t>(a.integer(1) & 0xFF), text); });
}

void vkdrefStatement(Session& s, Args& a) {
  const std::string name = a.joined(6);
  create(s, [&] { addDrawingReference(s.drawingContext(), currentAttributes(s.sv), resolvePath(s.shell.home, ".VKD", name), a.num(3), a.num(4), a.num(5), a.num(1), a.num(2)); });
}

// bmref save | explode c0 r0 c1 r1 [file...] work on the last picked reference; each corner pair may
// come in either order.
void bitmapCutOutForm(Session& s, Args& a, bool save) {
  const int c0 = a.integer(2), r0 = a.integer(3), c1 = a.integer(4), r1 = a.integer(5);
  const std::string name = save ? a.joined(6) : std::string();
  bitmapCutOut(s, save, s.drawing.lastPicked, std::min(c0, c1), std::min(r0, r1), std::max(c0, c1),
               std::max(r0, r1), name);
}

void bmrefStatement(Session& s, Args& a) {
  if (isWord(a, 1, "save") || isWord(a, 1, "explode")) return bitmapCutOutForm(s, a, isWord(a, 1, "save"));
  const std::string name = a.joined(5);
  create(s, [&] { addBitmapReference(s.drawingContext(), currentAttributes(s.sv), 0, resolvePath(s.shell.home, "", name), a.num(1), a.num(2), a.num(3), a.num(4)); });
}

// ---- 3d ----

// Triples from argument 2; fewer than four arguments take the first n + 1 buffer triples.
std::vector<Vertex3> spatialPoints(Session& s, const Args& a, bool fromBuffer) {
  std::vector<Vertex3> pts;
  if (fromBuffer && a.count() < 4) {
    const int n = a.integer(2);
    if (n < 0 || n >= kMaxPolyline3DVertices) return pts;
    for (int i = 0; i <= n; ++i) pts.push_back(bufferVertex(s.sv, i));
    return pts;
  }
  for (int i = 0; i < (a.count() - 1) / 3; ++i) pts.push_back({a.num(2 + 3 * i), a.num(3 + 3 * i), a.num(4 + 3 * i)});
  return pts;
}

void create3D(Session& s, const std::vector<Vertex3>& pts, bool hatch) {
  create(s, [&] { addPolyline3D(s.drawingContext(), currentAttributes(s.sv), pts, hatch); });
}

void d3Point(Session& s, Args& a) { create3D(s, {{a.num(2), a.num(3), a.num(4)}}, false); }
void d3Line(Session& s, Args& a) {
  create3D(s, {{a.num(2), a.num(3), a.num(4)}, {a.num(5), a.num(6), a.num(7)}}, false);
}
void d3Pline(Session& s, Args& a) { create3D(s, spatialPoints(s, a, true), false); }
void d3Hatch(Session& s, Args& a) { create3D(s, spatialPoints(s, a, true), true); }

void d3Get(Session& s, Args& a) {
  const Drawing& d = s.drawing;
  a.setNum(2, d.has3DReference ? 1 : 0);
  a.setNum(3, d.reference3D.x);
  a.setNum(4, d.reference3D.y);
  a.setNum(5, d.reference3D.z);
}

void d3Set(Session& s, Args& a) {
  Drawing& d = s.drawing;
  d.has3DReference = true;
  d.reference3D = {a.num(2), a.num(3), a.num(4)};
  const Projected p = project3D(s.render.context.view, d.reference3D.x, d.reference3D.y, d.reference3D.z);
  d.projectedReference = {p.x, p.y};
}

void d3Hidden(Session& s, Args&) { hiddenOrder(s.drawingContext(), s.render.context.view); }

constexpr StatementEntry k3DForms[] = {
    {"get", d3Get}, {"hatch", d3Hatch}, {"hidden", d3Hidden}, {"line", d3Line},
    {"pline", d3Pline}, {"point", d3Point}, {"set", d3Set},
};

void d3Statement(Session& s, Args& a) {
  for (const StatementEntry& e : k3DForms)
    if (isWord(a, 1, e.name)) return e.fn(s, a);
}

// ---- The point buffer ----

// svxy v d fills the buffer with v, v + d, v + 2d, ...; svxy + n and svxy - n shift the values from
// 788 + n on up or down by one place.
void svxyStatement(Session& s, Args& a) {
  const bool up = isWord(a, 1, "+"), down = isWord(a, 1, "-");
  if (!up && !down) {
    const double v = a.num(1), d = a.num(2);
    for (int k = 0; k < kPointBufferValues; ++k) s.sv.setR(pointBufferCell(k), v + k * d);
    return;
  }
  const int n = a.integer(2);
  if (n < 0 || n > kPointBufferValues - 2) return;
  const int last = kPointBufferValues - 1;
  if (up) {
    for (int k = last; k > n; --k) s.sv.setR(pointBufferCell(k), s.sv.r(pointBufferCell(k - 1)));
  } else {
    for (int k = n; k < last; ++k) s.sv.setR(pointBufferCell(k), s.sv.r(pointBufferCell(k + 1)));
  }
}

// ---- Whole-drawing statements ----

void killStatement(Session& s, Args&) { killAll(s.drawing, s.sv); }
void toplistStatement(Session& s, Args& a) { toplist(s.drawingContext(), a.integer(1)); }
void killdupStatement(Session& s, Args& a) {
  killDuplicates(s.drawingContext(), a.num(1) != 0, a.num(2) != 0, a.num(3) != 0, a.integer(4));
}

void indexExist(Session& s, Args& a) {
  a.setNum(3, countIndex(s.drawing, static_cast<float>(a.num(2)), a.num(4) != 0));
}
void indexMinmax(Session& s, Args& a) {
  double lo = 0, hi = 0;
  indexMinMax(s.drawing, a.num(4) != 0, lo, hi);
  a.setNum(2, lo);
  a.setNum(3, hi);
}
void indexSet(Session& s, Args& a) {
  if (isWord(a, 2, "not")) return negateIndex(s.drawing, s.sv, a.num(3) != 0);
  renumberIndex(s.drawing, s.sv, a.num(2), a.num(3), a.num(4) != 0);
}
void indexLastget(Session& s, Args& a) {
  a.setNum(2, s.drawing.runningIndex);
  a.setNum(3, s.drawing.indexStep);
}
void indexLastset(Session& s, Args& a) {
  s.drawing.runningIndex = static_cast<float>(a.integer(2));
  const double step = a.num(3);
  if (step >= -1 && step <= 1 && step != 0) s.drawing.indexStep = static_cast<float>(step);
}

constexpr StatementEntry kIndexForms[] = {
    {"exist", indexExist}, {"lastget", indexLastget}, {"lastset", indexLastset},
    {"minmax", indexMinmax}, {"set", indexSet},
};

void indexStatement(Session& s, Args& a) {
  for (const StatementEntry& e : kIndexForms)
    if (isWord(a, 1, e.name)) return e.fn(s, a);
}

constexpr StatementEntry kDrawingStatements[] = {
    {"3d", d3Statement},         {"arc", arcStatement},     {"atrdef", atrdefStatement},
    {"bmref", bmrefStatement},   {"circle", circleStatement}, {"dim", dimStatement},
    {"hatch", hatchStatement},   {"index", indexStatement}, {"kill", killStatement},
    {"killdup", killdupStatement}, {"line", lineStatement}, {"pline", plineStatement},
    {"point", pointStatement},   {"sketch", sketchStatement}, {"svxy", svxyStatement},   {"text", textStatement},
    {"toplist", toplistStatement}, {"vkdref", vkdrefStatement},
};

}  // namespace

std::span<const StatementEntry> drawingStatements() { return kDrawingStatements; }

}  // namespace vk
