// Stub until built.
#include "drawing/create.h"

#include "app/session.h"

namespace vk {

void recordOperation(Session&, int) {}
void beginOperation(Session&) {}
void beginCreation(Session&) {}
void endCreation(Session&) {}
EntityId addPolyline(Session&, std::span<const Point2>, bool, bool) { return kNoEntity; }
EntityId addPolyline3D(Session&, std::span<const Vertex3>, bool) { return kNoEntity; }
EntityId addArc(Session&, Point2, Point2, Point2) { return kNoEntity; }
EntityId addText(Session&, std::string_view, uint8_t, double, double, double, double, double) { return kNoEntity; }
EntityId addAttributeDefinition(Session&, uint8_t, uint16_t, double, double, double, double, double) { return kNoEntity; }
EntityId addDimension(Session&, const std::array<double, 11>&, uint8_t, std::string_view) { return kNoEntity; }
EntityId addDrawingReference(Session&, std::string_view, double, double, double, double, double) { return kNoEntity; }
EntityId addBitmapReference(Session&, int, std::string_view, double, double, double, double) { return kNoEntity; }

}  // namespace vk
