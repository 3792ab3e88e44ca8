// Stub until built.
#include "render/entity_draw.h"

#include "app/session.h"

namespace vk {

void drawEntity(Session&, std::span<const uint8_t>, bool) {}
void drawEntity(Session&, EntityId, bool) {}
void drawPlainEntity(Session&, std::span<const uint8_t>, bool) {}
void drawInsert(Session&, bool, std::span<const uint8_t>, bool) {}
void drawPolylineSegments(Session&, std::span<const uint8_t>) {}
void drawPoint(Session&, bool, std::span<const uint8_t>) {}
std::span<const uint8_t> arcToPolyline(Session&, std::span<const uint8_t>) { return {}; }
int arcSegments(double, double, int, double) { return 1; }
void drawMarker(Session&, char, double, double) {}
void emitSegment(Session&, bool, double, double, double, double) {}
void draw3DPolyline(Session&, bool, std::span<const uint8_t>) {}

}  // namespace vk
