// The view: world-to-pixel mapping, 3D projection, zoom and pan operations, the zoom history, stored views,
// layer zoom ranges, the grid, extents and the redraw sequence.
#pragma once
#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>

#include "drawing/store.h"
#include "render/render_state.h"
#include "support/view_geometry.h"

namespace vk {

struct Renderer;
class SysVars;

ViewRecord currentView(const SysVars& sv);
void setCurrentView(SysVars& sv, const ViewRecord& v);
// Slot 1..10.
ViewRecord storedView(const SysVars& sv, int slot);
void setStoredView(SysVars& sv, int slot, const ViewRecord& v);
bool sameView(const ViewRecord& a, const ViewRecord& b);  // bytewise

// Recomputes the derived view from system variables 1352.. and the drawing area, then the layer zoom
// visibility bits.
void updateView(Renderer& s);
void updateLayerZoomVisibility(Renderer& s);

bool checkZoom(Renderer& s, double factor, bool showMessages);
void zoomByFactor(Renderer& s, double factor, bool showMessages);
void panByFraction(Renderer& s, double fx, double fy);
void zoomExtents(Renderer& s, bool showMessages);
void zoomWindow(Renderer& s, Point2 corner1, Point2 corner2);
void panByPoints(Renderer& s, Point2 from, Point2 to);
void zoomPrevious(Renderer& s);
void browseHistory(Renderer& s, int delta);
void recallStoredView(Renderer& s, int slot);
void stepStoredView(Renderer& s, int delta);
void storeView(Renderer& s, int slot);
void pushHistory(Renderer& s);

// Fills the extents box (render.extents) from one entity, or from the whole drawing for kNoEntity.
void computeExtents(Renderer& s, EntityId one = kNoEntity);
// The same for a record that is not in the list (a copy, a scratch record).
void computeRecordExtents(Renderer& s, std::span<const uint8_t> record);

void redraw(Renderer& s);
void clearDrawingArea(Renderer& s, bool force);
// Draws the grid in the grid colour when it is visible; eraseGrid paints its points in the background
// colour.
void drawGrid(Renderer& s);
void eraseGrid(Renderer& s);

// An insert of a block that has no entities and the given name ("$VK_FG", "$VK_BG": the background
// cache markers).
bool isMarkerInsert(const Drawing& d, std::span<const uint8_t> record, std::string_view name);
// Moves the "$VK_BG" marker to the head, and entities added in front of it behind the markers.
void reorderMarkers(Renderer& s);

// 0 no off-screen drawing, 1 every redraw off-screen, 2 all drawing into a bitmap until switched off.
// Leaving mode 2 copies the bitmap back, only `copyBack` of it when given.
void setOffscreenMode(Renderer& s, int mode, const PixelRect* copyBack = nullptr);
// Mode 0..9 (other values are ignored) and the picture file; a file that cannot be loaded leaves no
// wallpaper.
void setWallpaper(Renderer& s, int mode, std::string_view fileName);

// The drawing area changed its size: resizes the raster, updates the view and redraws.
void resizeDrawingArea(Renderer& s, int width, int height);

// An editing operation that would draw `draws` entities one by one (each erase and each redraw counts)
// opens one of these first. When that is at least as many entities as the drawing holds (and more than a
// handful), drawing the whole view once is cheaper and leaves no gaps where erased images crossed others:
// drawEntity then draws nothing on the screen until the scope ends, and the end redraws the view.
class BulkRedraw {
 public:
  BulkRedraw(Renderer& s, double draws);
  ~BulkRedraw();
  BulkRedraw(const BulkRedraw&) = delete;
  BulkRedraw& operator=(const BulkRedraw&) = delete;
  bool active() const { return active_; }

 private:
  Renderer& s_;
  bool active_ = false;
};

}  // namespace vk
