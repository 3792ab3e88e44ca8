// What the drawing operations work on: the drawing and the state around it, and the display that shows
// their results. The session builds one over its own state; a test builds one over plain objects.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "drawing/store.h"

namespace vk {

class SysVars;
struct Prompter;
struct UndoState;
struct SelectionState;

// Where the drawing operations show what they change. The session's display draws on the screen (or
// waits for one redraw during a bulk operation); a test's display may record or ignore the calls.
struct EntityDisplay {
  virtual ~EntityDisplay() = default;
  // Draws an entity of the drawing, or erases it (draws it in the background colour).
  virtual void draw(EntityId id, bool erase) = 0;
  // The same for a record that is not (or no longer) linked in the drawing.
  virtual void drawRecord(std::span<const uint8_t> record, bool erase) = 0;
  // The whole drawing area again, after a change that moves more than single entities.
  virtual void redrawAll() = 0;
  // The whole drawing area as after a change of the view: nothing of the last picture is kept.
  virtual void redrawView() = 0;
  // The drawing cursor hides while an operation changes the drawing under it.
  virtual void hideDrawingCursor() = 0;
  // A progress text in the status line, and a chance for the user to stop a long operation: true when
  // a stop was asked for (the running program's break, or the end of the application).
  virtual void progress(std::string_view text) = 0;
  virtual void processEvents() = 0;
  virtual bool stopRequested() = 0;
  // An operation about to draw `draws` entities one by one may ask to have the display drawn once at
  // the end instead; true when granted, and then endBulk follows.
  virtual bool beginBulk(double) { return false; }
  virtual void endBulk() {}
};

// A bulk scope of an EntityDisplay: at most one is granted at a time, so nested scopes stay inactive.
class BulkDrawing {
 public:
  BulkDrawing(EntityDisplay& display, double draws) : display_(display), active_(display.beginBulk(draws)) {}
  ~BulkDrawing() {
    if (active_) display_.endBulk();
  }
  BulkDrawing(const BulkDrawing&) = delete;
  BulkDrawing& operator=(const BulkDrawing&) = delete;
  bool active() const { return active_; }

 private:
  EntityDisplay& display_;
  bool active_;
};

// An EntityDisplay that shows nothing: for batch work and tests of the operations alone.
struct NoDisplay final : EntityDisplay {
  void draw(EntityId, bool) override {}
  void drawRecord(std::span<const uint8_t>, bool) override {}
  void redrawAll() override {}
  void redrawView() override {}
  void hideDrawingCursor() override {}
  void progress(std::string_view) override {}
  void processEvents() override {}
  bool stopRequested() override { return false; }
};

struct DrawingContext {
  Drawing& drawing;
  SysVars& sv;
  UndoState& undo;
  SelectionState& selection;
  Prompter& prompter;
  EntityDisplay& display;
};

}  // namespace vk
