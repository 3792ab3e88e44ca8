// Whole-drawing operations of the store: list reordering, duplicate removal, depth ordering of 3D
// polylines, statistics, the index statement and discarding the drawing.
#pragma once
#include <cstdint>

#include "drawing/store.h"

namespace vk {

class SysVars;
struct DrawingContext;
struct DerivedView;

// class 0 = all, negative = the selected, positive c = those of class c. Both first commit the pending
// undo that a reorder would spoil.
void toplist(const DrawingContext& ctx, int classCode);
void killDuplicates(const DrawingContext& ctx, bool ignoreIndex, bool ignoreLayer, bool ignoreColour,
                    int progressInterval);
// Orders the 3D polylines by their mean depth in the view.
void hiddenOrder(const DrawingContext& ctx, const DerivedView& view);
void layerStatistics(const Drawing& d, SysVars& sv);
void drawingStatistics(const Drawing& d, SysVars& sv);
// Discards every entity of the drawing list (kind 0: cannot be undone).
void killAll(Drawing& d, SysVars& sv);

int countIndex(const Drawing& d, float v, bool selectedOnly);
// The lowest and highest index of the live (or the selected) records; kNoIndexLow and kNoIndexHigh, low
// above high, when there is none.
constexpr double kNoIndexLow = 3.39e38, kNoIndexHigh = -3.39e38;
void indexMinMax(const Drawing& d, bool selectedOnly, double& lo, double& hi);
void renumberIndex(Drawing& d, SysVars& sv, double start, double step, bool selectedOnly);
void negateIndex(Drawing& d, SysVars& sv, bool selectedOnly);

// The number of entities in block b counting nested inserts by their blocks' counts.
double blockEntityCount(const Drawing& d, int block);
// The block definition an insert refers to: its block link field as an index into Drawing::blocks;
// -1 when that is no definition or an erased one.
int insertBlockIndex(const Drawing& d, EntityId insert);

}  // namespace vk
