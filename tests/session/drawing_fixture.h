// A session with helpers to look at the drawing list and to build records in it directly.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "drawing/create.h"
#include "drawing/entity.h"
#include "drawing/store.h"
#include "render/view.h"
#include "tests/session_fixture.h"

namespace vk::test {

class DrawingStoreFixture : public SessionTest {
 protected:
  Drawing& d() { return s().drawing; }

  // The main list, head (newest) first.
  std::vector<EntityId> ids() {
    std::vector<EntityId> out;
    for (EntityId e = d().head; e != kNoEntity; e = d().next(e)) out.push_back(e);
    return out;
  }
  std::vector<uint8_t> bytes(EntityId id) {
    const auto b = d().bytes(id);
    return {b.begin(), b.end()};
  }
  ConstEntityView view(EntityId id) { return ConstEntityView(d().bytes(id)); }
  int kind() const { return session_->drawing.operation.kind; }

  // Links a built record at the head without the creation routines.
  EntityId link(const std::vector<uint8_t>& record) {
    EntityId id = allocateEntity(d(), s().sv, record);
    if (id != kNoEntity) pushHead(d(), id);
    return id;
  }
  void select(EntityId id) { d().arena.setType(id, static_cast<uint8_t>(d().arena.type(id) | kEntitySelected)); }

  // The current attributes a new record takes (layer, colour, width, sline, tline, point style, hatch
  // pattern, point size, hatch spacing).
  void setAttributes(int layer, int colour, int width, int sline, int tline, int pointStyle, int pattern,
                     double pointSize, double spacing) {
    const int v[] = {layer, colour, width, sline, tline, pointStyle, pattern};
    for (int i = 0; i < 7; ++i) s().sv.setI(Int::CurrentLayer + i, v[i]);
    s().sv.setR(Real::PointSize, pointSize);
    s().sv.setR(Real::HatchSpacing, spacing);
  }
};

// The drawing area of the editing tests (200 x 100), with helpers for whole selections, the live
// records, and a block with an insert of it.
class EditSessionTest : public DrawingStoreFixture {
 protected:
  using Record = std::vector<uint8_t>;

  void SetUp() override { resizeDrawingArea(s().renderer(), 200, 100); }

  void selectAll() {
    for (EntityId e : ids()) select(e);
  }
  // The live records, head first, with the status bits left out.
  std::vector<Record> live() {
    std::vector<Record> out;
    for (EntityId e : ids()) {
      if (d().isErased(e)) continue;
      Record r = bytes(e);
      r[8] &= 0xF0;
      out.push_back(r);
    }
    return out;
  }
  Point2 vertex(EntityId id, int i) {
    const Vertex3 v = ConstPolylineView(d().bytes(id)).vertex(i);
    return {v.x, v.y};
  }
  // A block "B" of one line from (0, 0) to (10, 0) and one attribute definition; returns its index.
  int addBlock() {
    const EntityId head = d().head;
    d().head = kNoEntity;
    const EntityId atr = link(makeEntity(AtrdefFields{{}, {1, 1}, 2, 1, 0, 0, "TAG", "def", "prompt", 1}));
    d().head = kNoEntity;
    const EntityId line = link(makeEntity(PolylineFields{{}, 0, 0, 1, {{0, 0}, {10, 0}}}));
    d().head = head;
    d().arena.setNext(atr, line);
    d().blocks.push_back({"B", {0, 0}, atr, false});
    return static_cast<int>(d().blocks.size()) - 1;
  }
  EntityId addInsertRecord(Point2 at, double angle = 0) {
    InsertFields f;
    f.head.index = 7;
    f.insertionPoint = at;
    f.rotation = angle;
    f.attributes = {{{at.x + 1, at.y + 1}, "value"}};
    return link(makeEntity(f));
  }
};

}  // namespace vk::test
