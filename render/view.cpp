#include "render/view.h"

#include <algorithm>

#include <cstring>

#include "app/session.h"
#include "render/line.h"
#include "script/sysvars.h"

namespace vk {

namespace {

ViewRecord readView(const SysVars& sv, int first) {
  ViewRecord v;
  double* f = &v.scale;
  for (int i = 0; i < 10; ++i) f[i] = sv.r(first + i);
  return v;
}

void writeView(SysVars& sv, int first, const ViewRecord& v) {
  const double* f = &v.scale;
  for (int i = 0; i < 10; ++i) sv.setR(first + i, f[i]);
}

}  // namespace

ViewRecord currentView(const SysVars& sv) { return readView(sv, kCurrentViewVar); }
void setCurrentView(SysVars& sv, const ViewRecord& v) { writeView(sv, kCurrentViewVar, v); }
ViewRecord storedView(const SysVars& sv, int slot) { return readView(sv, kCurrentViewVar + 10 * slot); }
void setStoredView(SysVars& sv, int slot, const ViewRecord& v) { writeView(sv, kCurrentViewVar + 10 * slot, v); }
bool sameView(const ViewRecord& a, const ViewRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

DerivedView deriveView(const ViewRecord& r, int clientWidth, int clientHeight) {
  DerivedView v;
  v.w1 = clientWidth - 1;
  v.h1 = clientHeight - 1;
  v.scale = r.scale;
  v.originX = r.originX;
  v.originY = r.originY;
  v.xmax = v.w1 * r.scale + r.originX;
  v.ymax = v.h1 * r.scale + r.originY;
  v.top = r.originY / r.scale + v.h1;
  v.minScale = std::max(5e-16 * std::max(std::fabs(r.originX), std::fabs(r.originY)), 5e-15);
  v.maxScale = v.w1 > 0 ? 2 * 1e19 / v.w1 : 2e19;
  v.cos0 = std::cos(r.angle0);
  v.sin0 = std::sin(r.angle0);
  v.cos1 = std::cos(r.angle1);
  v.sin1 = std::sin(r.angle1);
  v.cos2 = std::cos(r.angle2);
  v.sin2 = std::sin(r.angle2);
  v.perspective = r.perspective > 0;
  v.distance = r.perspective;
  v.nearLimit = r.perspective * 0.5;
  v.targetX = r.targetX;
  v.targetY = r.targetY;
  v.targetZ = r.targetZ;
  const double halfPi = 1.5707963267948966;
  if (r.angle2 == 0 && r.angle0 == 0 && r.angle1 == 0) {
    v.viewType = 0;
  } else if (r.angle2 == 0 && r.angle0 == -halfPi && r.angle1 == 0) {
    v.viewType = 1;
  } else if (r.angle2 == 0 && r.angle0 == -halfPi && r.angle1 == -halfPi) {
    v.viewType = 2;
  } else {
    v.viewType = 3;
  }
  return v;
}

double screenToWorldX(const DerivedView& v, int px) { return px * v.scale + v.originX; }
double screenToWorldY(const DerivedView& v, int py) { return (v.h1 - py) * v.scale + v.originY; }
int worldToScreenX(const DerivedView& v, double x) { return roundPixel((x - v.originX) / v.scale); }
int worldToScreenY(const DerivedView& v, double y) { return roundPixel((v.originY - y) / v.scale + v.h1); }

Projected project3D(const DerivedView& v, double x, double y, double z) {
  if (v.perspective) {
    x -= v.targetX;
    y -= v.targetY;
    z -= v.targetZ;
  }
  double t0 = x * v.cos2 - y * v.sin2;
  double t1 = x * v.sin2 + y * v.cos2;
  double t2 = t1 * v.sin0 + z * v.cos0;
  Projected p;
  p.y = t1 * v.cos0 - z * v.sin0;
  p.x = t2 * v.sin1 + t0 * v.cos1;
  p.depth = t2 * v.cos1 - t0 * v.sin1;
  if (v.perspective) {
    if (p.depth >= v.nearLimit) {
      p.visible = false;
      return p;
    }
    double f = 1 - p.depth / v.distance;
    p.x /= f;
    p.y /= f;
  }
  return p;
}

void updateView(Session& s) {
  s.render.view = deriveView(currentView(s.sv), s.render.screen.width(), s.render.screen.height());
  updateLayerZoomVisibility(s);
}

void updateLayerZoomVisibility(Session& s) {
  bool active = s.sv.on(62);
  double scale = s.render.view.scale;
  for (int l = 0; l < 256; ++l) {
    uint32_t w = layerWord(s.sv, l);
    float hide = s.render.layerZoom.hideAtOrAbove[static_cast<size_t>(l)];
    float show = s.render.layerZoom.showFrom[static_cast<size_t>(l)];
    bool hidden = active && ((scale >= hide && hide != 0) || scale < show);
    w = hidden ? (w | kLayerZoomHidden) : (w & ~kLayerZoomHidden);
    s.sv.setI(444 + l, static_cast<int32_t>(w));
  }
}

void resizeDrawingArea(Session& s, int width, int height) {
  uint32_t bg = paletteColour(s.sv, 0);
  s.render.screen.resize(width, height, bg);
  s.render.redraw.viewChanged = true;
  updateView(s);
  redraw(s);
}

bool checkZoom(Session&, double, bool) { return true; }
void zoomByFactor(Session&, double, bool) {}
void panByFraction(Session&, double, double) {}
void zoomExtents(Session&, bool) {}
void zoomWindow(Session&, Point2, Point2) {}
void panByPoints(Session&, Point2, Point2) {}
void zoomPrevious(Session&) {}
void browseHistory(Session&, int) {}
void recallStoredView(Session&, int) {}
void stepStoredView(Session&, int) {}
void storeView(Session&, int) {}
void pushHistory(Session&) {}
void computeExtents(Session&, EntityId) {}
void computeRecordExtents(Session&, std::span<const uint8_t>) {}
void redraw(Session&) {}
void clearDrawingArea(Session&, bool) {}
void drawGrid(Session&) {}

}  // namespace vk
