// A drawing context over plain objects, with a display that records what the operations draw: no
// session, no home directory, no registry file.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/drawing_context.h"
#include "drawing/entity.h"
#include "drawing/selection.h"
#include "drawing/store.h"
#include "drawing/undo.h"
#include "state/sysvars.h"
#include "tests/recording_hosts.h"
#include "drawing/create.h"
#include "drawing/edit.h"
#include "drawing/undo.h"
#include "tests/drawing_check.h"

namespace vk::test {

// One call on the display: "draw 3", "erase 3", "draw record", "erase record", "redraw", "redraw view",
// "hide cursor", "progress TEXT", "events", "bulk N", "bulk end".
struct RecordingDisplay final : EntityDisplay {
  std::vector<std::string> calls;
  bool grantBulk = false;
  bool stop = false;

  void draw(EntityId id, bool erase) override { calls.push_back((erase ? "erase " : "draw ") + std::to_string(id)); }
  void drawRecord(std::span<const uint8_t>, bool erase) override { calls.push_back(erase ? "erase record" : "draw record"); }
  void redrawAll() override { calls.push_back("redraw"); }
  void redrawView() override { calls.push_back("redraw view"); }
  void hideDrawingCursor() override { calls.push_back("hide cursor"); }
  void progress(std::string_view text) override { calls.push_back("progress " + std::string(text)); }
  void processEvents() override { calls.push_back("events"); }
  bool stopRequested() override { return stop; }
  bool beginBulk(double draws) override {
    calls.push_back("bulk " + std::to_string(static_cast<int>(draws)));
    return grantBulk;
  }
  void endBulk() override { calls.push_back("bulk end"); }
};

class DrawingContextTest : public ::testing::Test {
 protected:
  Drawing drawing;
  SysVars sv;
  UndoState undo;
  SelectionState selection;
  RecordingPrompter prompter;
  RecordingDisplay display;
  DrawingContext ctx{drawing, sv, undo, selection, prompter, display};

  // The main list, head (newest) first.
  std::vector<EntityId> ids() const {
    std::vector<EntityId> out;
    for (EntityId e = drawing.head; e != kNoEntity; e = drawing.next(e)) out.push_back(e);
    return out;
  }
  void select(EntityId id) {
    drawing.arena.setType(id, static_cast<uint8_t>(drawing.arena.type(id) | kEntitySelected));
    drawing.selectionCount += 1;
  }
  // A line record linked at the head of the main list, on the given layer.
  EntityId line(Point2 a, Point2 b, uint8_t layer = 0) {
    PolylineFields f;
    f.head.layer = layer;
    f.vertices = {a, b};
    const EntityId id = allocateEntity(drawing, sv, makeEntity(f));
    if (id != kNoEntity) pushHead(drawing, id);
    return id;
  }
  void lockLayer(int layer) { sv.setI(layerCell(layer), static_cast<int32_t>(layerWord(sv, layer) | kLayerLocked)); }
  static std::string id(EntityId e) { return std::to_string(e); }
};

// A context for the creation routines: the statements' bracket around a creation and the current
// attributes a new record takes; whatever a test builds, the drawing it leaves is sound.
class CreationContextTest : public DrawingContextTest {
 protected:
  void TearDown() override {
    if (checkAtEnd_) {
      EXPECT_DRAWING_SOUND(drawing);
    }
  }
  // As each creating statement does: the pending undo committed (not in draw-only mode), then
  // beginCreation, the creation, endCreation.
  template <class Make>
  void create(Make&& make) {
    if (!sv.on(Sw::DrawOnly)) commitPendingUndo(drawing, sv, undo);
    beginCreation(ctx);
    make();
    endCreation(drawing);
  }
  EntityId addLine(Point2 a, Point2 b) {
    const Point2 p[2] = {a, b};
    EntityId id = kNoEntity;
    create([&] { id = addPolyline(ctx, currentAttributes(ctx.sv), p, false, true); });
    return id;
  }
  // As the point and circle statements create them.
  EntityId point(Point2 p) {
    EntityId id = kNoEntity;
    create([&] { id = addPolyline(ctx, currentAttributes(ctx.sv), std::span<const Point2>(&p, 1), false, true); });
    return id;
  }
  void circle(Point2 c, double r) {
    const Point2 on{c.x + r, c.y};
    create([&] { addArc(ctx, currentAttributes(ctx.sv), c, on, on); });
  }
  // Links a built record at the head without the creation routines.
  EntityId link(const std::vector<uint8_t>& record) {
    const EntityId id = allocateEntity(drawing, sv, record);
    if (id != kNoEntity) pushHead(drawing, id);
    return id;
  }
  int kind() const { return drawing.operation.kind; }
  std::vector<uint8_t> bytes(EntityId id) const {
    const auto b = drawing.bytes(id);
    return {b.begin(), b.end()};
  }
  ConstEntityView view(EntityId id) const { return ConstEntityView(drawing.bytes(id)); }
  // Layer, colour, width, sline, tline, point style, hatch pattern, point size, hatch spacing.
  void setAttributes(int layer, int colour, int width, int sline, int tline, int pointStyle, int pattern,
                     double pointSize, double spacing) {
    const int v[] = {layer, colour, width, sline, tline, pointStyle, pattern};
    for (int i = 0; i < 7; ++i) sv.setI(Int::CurrentLayer + i, v[i]);
    sv.setR(Real::PointSize, pointSize);
    sv.setR(Real::HatchSpacing, spacing);
  }
  // As the pline, hatch, arc, text and 3d line statements create them.
  EntityId pline(const std::vector<Point2>& p, bool hatch = false) {
    EntityId id = kNoEntity;
    create([&] { id = addPolyline(ctx, currentAttributes(ctx.sv), p, hatch, true); });
    return id;
  }
  EntityId arc(Point2 centre, Point2 start, Point2 end) {
    EntityId id = kNoEntity;
    create([&] { id = addArc(ctx, currentAttributes(ctx.sv), centre, start, end); });
    return id;
  }
  EntityId text(double x, double y, double height, double width, double angle, uint8_t flags, std::string_view t) {
    EntityId id = kNoEntity;
    create([&] { id = addText(ctx, currentAttributes(ctx.sv), t, flags, x, y, height, width, angle); });
    return id;
  }
  EntityId line3D(const std::vector<Vertex3>& v) {
    EntityId id = kNoEntity;
    create([&] { id = addPolyline3D(ctx, currentAttributes(ctx.sv), v, false); });
    return id;
  }
  // As the editing statements run an operation on the selection: the pending undo committed first.
  template <class Op>
  auto edit(Op&& op) {
    commitPendingUndo(drawing, sv, undo);
    return op();
  }
  // As the u statement undoes.
  void undoOperation() { undoLast(ctx); }
  // For a test that damages the drawing on purpose.
  void skipDrawingCheck() { checkAtEnd_ = false; }

 private:
  bool checkAtEnd_ = true;
};

}  // namespace vk::test
