// The sample drawing of the drawing-file tests: every class in the main list and two blocks, the outer
// one inserting the inner one, and settings in every block the file saves. Shared by the format tests
// over a plain drawing and the session's load and save tests.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "drawing/entity.h"
#include "render/line_styles.h"
#include "render/render_state.h"
#include "state/sysvars.h"

namespace vk::test::vkd_samples {

using Record = std::vector<uint8_t>;

inline Record insertOf(int block, Point2 at, std::vector<InsertAttribute> attrs = {}) {
  InsertFields f;
  f.head = {0, 0, 1, 2, 1};
  f.xScale = 2;
  f.yScale = 0.5;
  f.rotation = 0.25;
  f.insertionPoint = at;
  f.attributes = std::move(attrs);
  Record r = makeEntity(f);
  InsertView(std::span<uint8_t>(r)).setBlockLink(static_cast<uint32_t>(block));
  return r;
}

inline Record line(float index, Point2 a, Point2 b) {
  return makeEntity(PolylineFields{{index, 0, 3, 4, 1}, 0, 0, 2, {a, b}});
}

// addBlock(name, base, records) defines a block and returns its index, link(record) links a record at
// the head, existing(name) gives a referenced file's stored name.
template <class AddBlock, class Link, class Existing>
void buildEveryClass(AddBlock addBlock, Link link, Existing existing) {
  AtrdefFields atr{{0, 0, 1, 1, 1}, {1, 1}, 2.5, 1.5, 0.5, 0x12, "TAG", "def", "Prompt?", 0x0001};
  const int inner = addBlock("INNER", Point2{1, 2}, std::vector<Record>{line(0, {0, 0}, {1, 1}), makeEntity(atr)});
  const int outer = addBlock("OUTER", Point2{-3, 4},
                             std::vector<Record>{insertOf(inner, {5, 5}, {{{6, 6}, "value"}}),
                                                 makeEntity(ArcFields{{0, 0, 2, 0, 0}, {0, 0}, {1, 0}, {0, 1}, 2})});
  link(makeEntity(PolylineFields{{1, 0, 1, 0, 0}, 2.0f, 0, 3, {{1, 2}}}));
  link(line(2, {0, 0}, {10, 5}));
  link(makeEntity(PolylineFields{{3, 0, 5, 6, 2}, 10.0f, 4, 0x09, {{0, 0}, {4, 0}, {4, 4}, {0, 4}}}));
  link(makeEntity(Polyline3DFields{{4, 0, 1, 1, 1}, 0, 0, 1, {{0, 0, 0}, {1, 2, 3}}}));
  link(makeEntity(ArcFields{{5, 0, 1, 0, 0}, {5, 5}, {6, 5}, {6, 5}, 1}));
  link(makeEntity(TextFields{{6, 0, 1, 0, 0}, {3, 3}, 2, 1, 0, 0x21, "Text \x9A"}));
  link(makeEntity(DimFields{{7, 0, 1, 0, 0}, {0, 0}, {0, 1}, {5, 1}, {5, 0}, {2.5, 1.2}, 5, 0x40, "mm"}));
  link(insertOf(outer, {20, 20}));
  link(insertOf(inner, {30, 30}, {{{31, 31}, "A"}}));
  link(makeEntity(VkdrefFields{{8, 0, 1, 0, 0}, 1, 1, 0, {40, 40}, existing("OTHER.VKD")}));
  BmrefFields bm{{9, 0, 1, 0, 0}, -1, -1, static_cast<int16_t>(0x01F0), {0, 10}, 0.5, 0.5, existing("PICTURE.BMP")};
  link(makeEntity(bm));
}

// A value in each of the settings blocks a save writes.
inline void setSettings(SysVars& sv, LineStyleTable& lineStyles, LayerZoomRanges& layerZoom) {
  sv.setSwAt(60, true);
  sv.setIntAt(437, 0x12345678);
  sv.setIntAt(701, -7);
  sv.setIntAt(500, 0x00030201);
  sv.setI(Int::FixedArcSegments, 48);
  sv.setR(Real::DimensionTextOffset, 0.75);
  sv.setRealAt(1400, 3.25);
  sv.setRealAt(1498, -1e10);
  lineStyles.entries[7] = LineStyle{0x0106, 'A', 'b', 2.5f, -1.0f, 0.75f, 0.25f};
  lineStyles.entries[255].gap = 9.0f;
  layerZoom.hideAtOrAbove[3] = 0.5f;
  layerZoom.showFrom[255] = 8.0f;
}

}  // namespace vk::test::vkd_samples
