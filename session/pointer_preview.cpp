/*
 * Turns the pending request and the pointer position into temporary graphics. The drawing
 * functions ask waiting() for a request that still takes input, derive the geometry from its mode,
 * its inputs and requestBasePoint(), and pass it to the renderer's functions of the same name.
 * Markers live in a separate store, fed by the offer of a snap pick and recomputed from the base
 * point. updatePointerPreviews() erases before it draws, and deliver() calls endPreviews() before
 * it records an input and refreshTemporaryMarkers() after it.
 */
#include "session/pointer_preview.h"

#include <cmath>

#include "render/markers.h"
#include "render/previews.h"
#include "session/request.h"
#include "session/session.h"

namespace vk {

namespace {

constexpr int kSnapMarkers = 12;
constexpr int kKeyControl = 17;

// The request the pointer works for: the pending one that still takes inputs.
const RequestRecord* waiting(const Session& s) {
  // A completed record stays on the stack until its waiter ends it, so being pending is not
  // enough: without the check on complete, previews would come back for a command that takes no
  // more input.
  if (!requestPending(s)) return nullptr;
  const RequestRecord* r = pendingRequest(s);
  return r && !r->complete ? r : nullptr;
}

bool stretchByFourPoints(const RequestRecord& r) { return r.mode == kRequestStretch && r.required == 4; }

// With four points the band is a window only while the second corner is awaited; otherwise the
// request's own band kind decides.
bool asksWindow(const RequestRecord& r) {
  if (stretchByFourPoints(r)) return r.received == 1;
  return r.band == BandKind::Window || r.band == BandKind::CrossingWindow;
}

double distance(Point2 a, Point2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

EditWindow windowOf(Point2 a, Point2 b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// The transform the pending editing command would apply with the pointer as its next point.
std::optional<SelectionPreview> selectionTransform(const Session& s, const RequestRecord& r) {
  const std::optional<Point2> base = requestBasePoint(r);
  if (!base) return std::nullopt;
  const Point2 p = s.requests.pointer, b = *base;
  SelectionPreview t;
  t.base = b;
  // The offset from base to pointer: base (2,1) and pointer (5,3) give (3,2). Rotation takes its
  // angle from the same offset.
  t.d = {p.x - b.x, p.y - b.y};
  t.plane = s.undo.transform.plane;
  switch (r.mode) {
    case kRequestMove:
    case kRequestCopy: t.kind = SelectionPreview::Kind::Move; return t;
    case kRequestRotate:
      t.kind = SelectionPreview::Kind::Rotate;
      t.angle = vectorAngle(t.d.x, t.d.y);
      return t;
    case kRequestScale: {
      t.kind = SelectionPreview::Kind::Scale;
      const RequestInput& first = r.inputs[1];
      t.sx = t.sy = distance(p, b);
      // Until a second input arrives both factors follow the pointer's distance from the centre.
      // After it, sx is fixed and sy alone follows: with centre (0,0), a second input at (3,4) and
      // the pointer at (0,2), sx is 5 and sy is 2. A typed number is used as sx directly.
      if (r.received >= 2) t.sx = first.typed ? first.number : distance(first.point, b);
      return t;
    }
    case kRequestStretch:
      t.kind = SelectionPreview::Kind::Stretch;
      if (stretchByFourPoints(r)) {
        // Inputs 0 and 1 are the window's corners and input 2 is the base point, so there is
        // nothing to stretch before three have arrived.
        if (r.received != 3) return std::nullopt;
        t.window = windowOf(r.inputs[0].point, r.inputs[1].point);
      } else {
        if (r.band != BandKind::Line) return std::nullopt;  // still the window's corners
        const SysVars& sv = s.sv;
        // The window comes from four consecutive system variables; windowOf orders the corners, so
        // they may be stored in either order.
        t.window = windowOf({sv.r(Real::NormalWindow), sv.r(Real::NormalWindow + 1)},
                            {sv.r(Real::NormalWindow + 2), sv.r(Real::NormalWindow + 3)});
      }
      return t;
    default: return std::nullopt;
  }
}

// A pass stops when the pointer has moved on since it began, or while Ctrl is held.
PreviewInterrupt interruptFor(Session& s) {
  const platform::ScreenPoint start = s.toolkit.cursorPosition();
  // The start position is copied but the session is held by reference, so the returned function
  // must not outlive it.
  return [&s, start] {
    const platform::ScreenPoint now = s.toolkit.cursorPosition();
    return now.x != start.x || now.y != start.y || s.toolkit.keyState(kKeyControl) < 0;
  };
}

bool dragging(const Session& s) { return s.input.drag != InputState::Drag::None; }

}  // namespace

std::optional<Point2> requestBasePoint(const RequestRecord& r) {
  if (r.received == 0) return std::nullopt;
  if (stretchByFourPoints(r)) {
    // Two inputs close the window and the base point is still to come, so a band from either
    // corner would mislead. With three inputs the base is inputs[2].
    if (r.received == 2) return std::nullopt;
    return r.inputs[r.received == 1 ? 0 : 2].point;
  }
  if (r.mode == kRequestScale) return r.inputs[0].point;
  return r.last;
}

void drawRubberBand(Session& s, bool show) {
  Renderer& rd = s.renderer();
  // Erasing comes before the request checks, so a band can be taken off even when its request has
  // completed or left the stack.
  if (!show) return drawRubberBand(rd, s.previews, false);
  const RequestRecord* r = waiting(s);
  if (r == nullptr || r->mode == kRequestSketch || r->mode == kRequestWait) return;
  const std::optional<Point2> base = requestBasePoint(*r);
  if (!base) return;
  RubberBand band{*base, s.requests.pointer, asksWindow(*r),
                  r->band == BandKind::CrossingWindow || r->band == BandKind::Fence};
  drawRubberBand(rd, s.previews, true, band);
}

void drawInsertPreview(Session& s, bool show) {
  Renderer& rd = s.renderer();
  if (!show) return drawInsertPreview(rd, s.previews, false);
  const RequestRecord* r = waiting(s);
  if (r == nullptr || r->mode != kRequestInsert || s.placingInsert.block < 0 || dragging(s)) return;
  // Works on a copy, so the pointer position does not overwrite the one in s.placingInsert.
  InsertPreview what = s.placingInsert;
  what.at = s.requests.pointer;
  drawInsertPreview(rd, s.previews, true, what, interruptFor(s));
}

void drawSelectionPreview(Session& s, bool show) {
  Renderer& rd = s.renderer();
  if (!show) return drawSelectionPreview(rd, s.previews, false);
  const RequestRecord* r = waiting(s);
  if (r == nullptr || dragging(s) || s.drawing.selectionCount <= 0) return;
  if (const std::optional<SelectionPreview> t = selectionTransform(s, *r)) {
    drawSelectionPreview(rd, s.previews, true, *t, interruptFor(s));
  }
}

void endPreviews(Session& s) { endPreviews(s.renderer(), s.previews); }

void updatePointerPreviews(Session& s) {
  // The old previews must go first, because the calls below may return without drawing, for
  // instance when the request has no base point yet.
  endPreviews(s);
  drawRubberBand(s, true);
  drawInsertPreview(s, true);
  drawSelectionPreview(s, true);
}

// The coordinates field comes with the status bar's unit texts.
void refreshCoordinatesField(Session&) {}

void takeSnapOffer(Session& s, bool alt) {
  SnapOffer offer = std::move(s.selection.offered);
  // Resetting the moved-from offer makes sure that a later click cannot take the same candidates
  // again.
  s.selection.offered = {};
  if (offer.points.empty() && offer.geometry.empty()) return;
  Renderer& rd = s.renderer();
  MarkerStore& m = s.markers;
  const bool removal = m.removalMode;
  // The store's flag carries the Alt choice for this offer alone; the previous mode is put back at
  // the end, so nothing between here and there may return early.
  m.removalMode = alt;
  for (const SnapCandidate& c : offer.points) addMarker(rd, m, c.label, 1, c.at);
  const RequestRecord* r = waiting(s);
  // deliverClick() calls this before it delivers the point, so the base is still the one from
  // before the click. Without a waiting request the items are added with no base.
  const std::optional<Point2> base = r ? requestBasePoint(*r) : std::nullopt;
  for (const SnapReference& g : offer.geometry) {
    ConstructionItem item;
    if (g.kind == SnapReference::Kind::Line) {
      item.kind = ConstructionItem::Kind::Line;
      item.a = g.a;
      item.b = g.b;
    } else if (g.kind == SnapReference::Kind::Circle) {
      item.kind = ConstructionItem::Kind::Circle;
      item.centre = g.centre;
      item.radius = g.radius;
    } else {
      continue;
    }
    addConstructionItem(rd, m, item, base);
  }
  m.removalMode = removal;
}

void refreshTemporaryMarkers(Session& s) {
  Renderer& rd = s.renderer();
  // Removal runs even without a waiting request, so the delivery that completes a command clears
  // its temporary markers and none are recomputed.
  removeTemporaryMarkers(rd, s.markers);
  const RequestRecord* r = waiting(s);
  if (r == nullptr || s.markers.items.empty()) return;
  if (const std::optional<Point2> base = requestBasePoint(*r)) recomputeBasePointMarkers(rd, s.markers, *base);
}

void snapModeChanged(Session& s, int from, int to) {
  // Changing from the marker mode to another snap mode keeps the markers; only the change to 0
  // drops them.
  if (from == kSnapMarkers && to == 0) removeAllMarkers(s.renderer(), s.markers);
}

void drawingAreaCleared(Session& s) {
  // The remembered previews and positions are dropped first, since the picture they describe has
  // been painted over. The markers themselves survive unless the switch is on.
  forgetPreviews(s.previews);
  forgetMarkerPositions(s.markers);
  if (s.sv.on(Sw::ClearRemovesMarkers)) removeAllMarkers(s.renderer(), s.markers);
}

void setDrawingCursorVisible(Session& s, bool visible) {
  if (visible) {
    showMarkers(s.renderer(), s.markers);
  } else {
    hideMarkers(s.renderer(), s.markers);
  }
  s.toolkit.setDrawingCursorVisible(visible);
}

}  // namespace vk
