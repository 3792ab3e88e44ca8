// Stub until built.
#include "drawing/store_ops.h"

#include "app/session.h"

namespace vk {

void toplist(Session&, int) {}
void killDuplicates(Session&, bool, bool, bool, int) {}
void hiddenOrder(Session&) {}
void layerStatistics(Session&) {}
void drawingStatistics(Session&) {}
void killAll(Session&) {}
int countIndex(const Session&, float, bool) { return 0; }
void indexMinMax(const Session&, bool, double&, double&) {}
void renumberIndex(Session&, double, double, bool) {}
void negateIndex(Session&, bool) {}
double blockEntityCount(const Session&, int) { return 0; }

}  // namespace vk
