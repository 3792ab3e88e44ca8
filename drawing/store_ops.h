// Whole-drawing operations of the store: list reordering, duplicate removal, depth ordering of 3D
// polylines, statistics, the index statement and discarding the drawing.
#pragma once
#include <cstdint>

#include "drawing/store.h"

namespace vk {

struct Session;

// class 0 = all, negative = the selected, positive c = those of class c.
void toplist(Session& s, int classCode);
void killDuplicates(Session& s, bool ignoreIndex, bool ignoreLayer, bool ignoreColour, int progressInterval);
void hiddenOrder(Session& s);
void layerStatistics(Session& s);
void drawingStatistics(Session& s);
// Discards every entity of the drawing list (kind 0: cannot be undone).
void killAll(Session& s);

int countIndex(const Session& s, float v, bool selectedOnly);
// The lowest and highest index of the live (or the selected) records; kNoIndexLow and kNoIndexHigh, low
// above high, when there is none.
constexpr double kNoIndexLow = 3.39e38, kNoIndexHigh = -3.39e38;
void indexMinMax(const Session& s, bool selectedOnly, double& lo, double& hi);
void renumberIndex(Session& s, double start, double step, bool selectedOnly);
void negateIndex(Session& s, bool selectedOnly);

// The number of entities in block b counting nested inserts by their blocks' counts.
double blockEntityCount(const Session& s, int block);
// The block definition an insert refers to: its block link field as an index into Drawing::blocks;
// -1 when that is no definition or an erased one.
int insertBlockIndex(const Drawing& d, EntityId insert);

}  // namespace vk
