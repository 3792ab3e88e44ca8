/*
 * Breaks selected entities into simpler records, all within one operation. The editing code walks
 * the selection and calls back with the bytes, kind and attributes of a record, and explodeRecord
 * picks the route. Polylines and arcs are added straight to the drawing as polylines. Points,
 * texts, 3D polylines and inserts are drawn into a collector instead of onto the screen, and the
 * pieces it gathered are then stored and drawn.
 */
#include "session/pointer_preview.h"
#include "session/explode.h"

#include <array>
#include <span>
#include <string>
#include <vector>

#include "drawing/create.h"
#include "drawing/drawing_context.h"
#include "drawing/edit.h"
#include "drawing/entity.h"
#include "render/entity_draw.h"
#include "render/text.h"
#include "session/drawing_ops.h"
#include "session/session.h"

namespace vk {

namespace {

void explodeVertices(Session& s, std::span<const uint8_t> rec, const CurrentAttributes& a) {
  const ConstPolylineView p(rec);
  const int n = fittingCount(rec, kVertexStride2D);
  // The count serves as the index of the last vertex: 3 gives the segments 0-1, 1-2 and 2-3, and 0
  // gives none. The flag is tested before each segment, so running out of memory ends the loop
  // with the earlier segments kept.
  for (int i = 1; i <= n && !s.sv.on(Sw::OutOfMemory); ++i) {
    const std::array<Point2, 2> seg{Point2{p.vertex(i - 1).x, p.vertex(i - 1).y}, Point2{p.vertex(i).x, p.vertex(i).y}};
    addPolyline(s.drawingContext(), a, seg, false, true);
  }
}

// Rebuilds the drawing parameters from the record, so the pieces come out where the text stood.
// The renderer passed in is the collecting one.
void explodeText(Renderer& r, std::span<const uint8_t> rec) {
  const ConstTextView t(rec);
  TextParams p;
  p.font = t.font();
  p.hAlign = t.hAlign();
  p.vAlign = t.vAlign();
  p.x = t.alignmentPoint().x;
  p.y = t.alignmentPoint().y;
  p.height = t.height();
  p.width = t.charWidth();
  p.angle = t.angle();
  drawText(r, true, false, std::string(t.text()), p);
}

void explodeRecord(Session& s, std::span<const uint8_t> own, int kind, const CurrentAttributes& a) {
  switch (kind) {
    case kExplodePoints: explodeThroughRenderer(s, a, [&](Renderer& r) { drawPoint(r, own); }); break;
    case kExplodePlines: {
      // The attributes arrive const and the segments keep the polyline's own line type, so a copy
      // is changed.
      CurrentAttributes segments = a;
      segments.lineType = ConstPolylineView(own).lineType();
      explodeVertices(s, own, segments);
      break;
    }
    case kExplodeArcs: {
      const std::span<const uint8_t> pl = arcToPolyline(s.renderer(), own);
      // The span does not own its bytes, so they are copied before the new polyline is added to
      // the drawing.
      const std::vector<uint8_t> poly(pl.begin(), pl.end());
      const ConstPolylineView p(poly);
      std::vector<Point2> v;
      // The bound is inclusive because the count is the last index: 4 yields five vertices.
      for (int i = 0; i <= fittingCount(poly, kVertexStride2D); ++i) v.push_back({p.vertex(i).x, p.vertex(i).y});
      addPolyline(s.drawingContext(), a, v, false, true);
      break;
    }
    case kExplodeTexts: explodeThroughRenderer(s, a, [&](Renderer& r) { explodeText(r, own); }); break;
    case kExplode3D: explodeThroughRenderer(s, a, [&](Renderer& r) { draw3DPolyline(r, true, own); }); break;
    case kExplodeInserts: explodeThroughRenderer(s, a, [&](Renderer& r) { drawInsert(r, true, own, false); }); break;
    default: break;
  }
}

}  // namespace

void explodeThroughRenderer(Session& s, const CurrentAttributes& attributes,
                            const std::function<void(Renderer&)>& explode) {
  ExplodeCollector collector(s.drawing, attributes);
  // A copy, so that redirecting the sink leaves the session's own context drawing to the screen.
  RenderContext context = s.render.context;
  context.sink = &collector;
  const Renderer& session = s.renderer();
  Renderer renderer{s.render, context, s.sv, s.drawing, session.prompter, session.home};
  explode(renderer);
  std::vector<ExplodedPiece> pieces = collector.take();
  // The callback draws with the session's renderer, not the collecting one, so stored pieces reach
  // the screen and are not collected a second time.
  storeExplodedPieces(s.drawingContext(), pieces, [&](const ExplodedPiece& p, std::span<const uint8_t> stored) {
    if (p.kind == ExplodedPiece::Kind::Piece3D) {
      drawPlainEntity(s.renderer(), stored, false);
    } else {
      drawExplodedMember(s.renderer(), p, stored);
    }
  });
}

void explodeSelection(Session& s) {
  // Commits the pending undo before the first piece is stored.
  beginOperation(s);
  setDrawingCursorVisible(s, false);
  explodeSelection(s.drawingContext(), [&](std::span<const uint8_t> own, int kind, const CurrentAttributes& a) {
    explodeRecord(s, own, kind, a);
  });
}

}  // namespace vk
