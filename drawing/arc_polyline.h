// An arc as the polyline of chords it is drawn and picked as. Pure: the renderer draws these segments and
// the picks of the selection test the same ones, so what is hit is what is shown.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "drawing/entity.h"

namespace vk {

// The most chords a generated polyline has (it keeps at most 256 vertices).
constexpr int kMaxArcSegments = 255;
// The bytes the polyline of an arc takes at most: the size a buffer for arcPolyline must have.
constexpr size_t kArcPolylineLimit = polylineVertexOffset(size_t(kMaxArcSegments) + 1, kVertexStride2D);

// The segment count of an arc: the count for a pixel size (world units per pixel), or the fixed count
// (0 = automatic), each as the part of a full turn the sweep is.
int arcSegments(double radius, double pixel, int fixedCount, double sweep);

// Writes the arc record as a class 0x10 polyline into out (at least kArcPolylineLimit bytes) and returns
// its bytes. The arc may lie in out itself.
std::span<const uint8_t> arcPolyline(std::span<const uint8_t> arc, double pixel, int fixedCount,
                                     std::span<uint8_t> out);

}  // namespace vk
