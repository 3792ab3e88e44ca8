// A session with helpers to look at the drawing list and to build records in it directly.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "drawing/create.h"
#include "drawing/entity.h"
#include "drawing/store.h"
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

}  // namespace vk::test
