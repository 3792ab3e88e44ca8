// Statements of the view: z+ z- zall zprev (zoom), cls, redraw and layzoom.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "session/session.h"
#include "script/vm/interp.h"
#include "render/view.h"
#include "script/statements/statements.h"

namespace vk {

namespace {

constexpr double kZoomIn = 0.5, kZoomOut = 2.0;

void zoomInStatement(Session& s, Args&) { zoomByFactor(s.renderer(), kZoomIn, false); }
void zoomOutStatement(Session& s, Args&) { zoomByFactor(s.renderer(), kZoomOut, false); }
void zoomAllStatement(Session& s, Args&) { zoomExtents(s.renderer(), true); }
void zoomPreviousStatement(Session& s, Args&) { zoomPrevious(s.renderer()); }
void clsStatement(Session& s, Args&) { clearDrawingArea(s.renderer(), true); }

void redrawGet(Session& s, Args& a) {
  const RedrawState& r = s.render.redraw;
  const RedrawRouting& g = s.render.context.routing;
  a.setNum(2, g.suppressed ? 1 : 0);
  a.setNum(3, (g.offscreen2 ? 2 : 0) + (g.offscreen1 ? 1 : 0));
  a.setNum(4, r.viewChanged ? 1 : 0);
  a.setNum(5, r.wallpaperMode);
}

// The argument that holds the word "from", or 0.
int fromWord(const Args& a) {
  for (int k = 3; k <= a.count(); ++k) {
    if (a.word(k) == "from") return k;
  }
  return 0;
}

// redraw set a b c d e [from x1 y1 x2 y2]: suppress flag, off-screen mode, view changed, wallpaper
// mode and file. Only the arguments given are applied; the rectangle after "from" is the part of the
// off-screen bitmap copied back when mode 2 ends.
void redrawSet(Session& s, Args& a) {
  RedrawState& r = s.render.redraw;
  const int from = fromWord(a);
  const int last = from ? from - 1 : a.count();
  auto given = [&](int k) { return k <= last && a.has(k); };
  if (given(2)) s.render.context.routing.suppressed = a.num(2) != 0;
  if (given(3)) {
    PixelRect area{a.integer(from + 1), a.integer(from + 2), a.integer(from + 3), a.integer(from + 4)};
    setOffscreenMode(s.renderer(), a.integer(3), from ? &area : nullptr);
  }
  if (given(4)) r.viewChanged = a.num(4) != 0;
  if (given(5)) setWallpaper(s.renderer(), a.integer(5), given(6) ? a.text(6) : std::string());
}

void redrawStatement(Session& s, Args& a) {
  const std::string_view w = a.word(1);
  if (w == "get") return redrawGet(s, a);
  if (w == "set") return redrawSet(s, a);
  if (a.num(1) != 0) s.render.redraw.viewChanged = true;
  redraw(s.renderer());
}

// A number as the 32-bit float the range table holds; beyond the float range it saturates.
float rangeValue(double v) {
  if (!(v == v)) return 0;
  return static_cast<float>(std::clamp(v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// layzoom get l hide show / layzoom set l hide show: the scale at or above which layer l is hidden
// and the scale from which it is shown (0 and 0: always shown). Other layer numbers are ignored.
void layzoomStatement(Session& s, Args& a) {
  const std::string_view w = a.word(1);
  const int layer = a.integer(2);
  if (layer < 0 || layer > 255) return;
  const size_t l = static_cast<size_t>(layer);
  LayerZoomRanges& z = s.render.layerZoom;
  if (w == "get") {
    a.setNum(3, z.hideAtOrAbove[l]);
    a.setNum(4, z.showFrom[l]);
  } else if (w == "set") {
    z.hideAtOrAbove[l] = rangeValue(a.num(3));
    z.showFrom[l] = rangeValue(a.num(4));
    updateLayerZoomVisibility(s.renderer());
  }
}

constexpr StatementEntry kViewStatements[] = {
    {"z+", zoomInStatement},
    {"z-", zoomOutStatement},
    {"zall", zoomAllStatement},
    {"zprev", zoomPreviousStatement},
    {"cls", clsStatement},
    {"redraw", redrawStatement},
    {"layzoom", layzoomStatement},
};

}  // namespace

std::span<const StatementEntry> viewStatements() { return kViewStatements; }

}  // namespace vk
