// Stub until built.
#include "render/line.h"

#include "app/session.h"

namespace vk {

PlatformColour paletteColour(const SysVars&, int) { return 0; }
PlatformColour resolveColour(uint32_t v) { return v; }
void drawLine(Session&, double, double, double, double) {}
void restartDash(Session&) {}
void drawPixelLine(Session&, int, int, int, int) {}
void drawDashed(Session&, int, int, int, int) {}
void drawRectangle(Session&, double, double, double, double) {}
int penForColour(const Session&) { return 0; }
bool clipAndMap(const ClipWindow&, double, double, double, double, PixelSegment&) { return false; }
void extendEndPixel(PixelSegment&) {}
int buildDashElements(int, int, int, std::array<double, 8>&) { return 0; }

}  // namespace vk
