// Entity creation: one routine per class builds a record from explicit geometry and the current
// attributes, links it at the head of the drawing, draws it and records the operation kind for undo.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "drawing/entity.h"
#include "drawing/store.h"

namespace vk {

struct Session;
class SysVars;

// Undo kinds recorded by creation.
enum OperationKind : int {
  kOpNone = 0,
  kOpAtrdef = 3,
  kOpBmref = 4,
  kOpCircle = 5,
  kOpArc = 6,
  kOpDim = 7,
  kOpHatch = 8,
  kOp3DHatch = 9,
  kOpInsert = 10,
  kOpLine = 11,
  kOp3DLine = 12,
  kOpVkdref = 13,
  kOpPline = 14,
  kOp3DPline = 15,
  kOpPoint = 16,
  kOp3DPoint = 17,
  kOpText = 19,
};

// Records the kind of the last operation unless recording is suspended.
void recordOperation(Session& s, int kind);
// Sets the operation boundary to the head (purging pending erased records first, once undo exists).
void beginOperation(Session& s);
void beginCreation(Session& s);
void endCreation(Session& s);

// Each returns the new record, or kNoEntity when nothing was created.
EntityId addPolyline(Session& s, std::span<const Point2> vertices, bool hatch, bool draw);
// The record addPolyline would add, from the current attributes, not yet linked (no index); empty when the
// vertices make none.
std::vector<uint8_t> polylineRecord(Drawing& d, const SysVars& sv, std::span<const Point2> vertices, bool hatch);
// Adds a record made from the current attributes as every creation does: the next index, the head of the
// list, drawn, and recorded as an operation of the kind.
EntityId addCreatedRecord(Session& s, std::vector<uint8_t>& record, int kind);
EntityId addPolyline3D(Session& s, std::span<const Vertex3> vertices, bool hatch);
EntityId addArc(Session& s, Point2 centre, Point2 start, Point2 end);
EntityId addText(Session& s, std::string_view text, uint8_t flags, double x, double y, double height,
                 double charWidth, double angle);
// Tag, default value and prompt from string variables 1$, 2$ and 3$.
EntityId addAttributeDefinition(Session& s, uint8_t flags, uint16_t attributeFlags, double x, double y,
                                double height, double charWidth, double angle);
EntityId addDimension(Session& s, const std::array<double, 11>& values, uint8_t flags, std::string_view text);
EntityId addDrawingReference(Session& s, std::string_view fileName, double xScale, double yScale, double angle,
                             double x, double y);
EntityId addBitmapReference(Session& s, int modeHigh, std::string_view fileName, double x, double y,
                            double width, double height);

// The operation kind a 2D (or, with is3D, 3D) polyline of count + 1 vertices records.
int polylineKind(int count, bool hatch, bool is3D);
// The default text position of a dimension (unless its flags keep the user's): the midpoint of the
// dimension line, moved off the line by the text offset (real 1341) for aligned continuous texts.
void dimensionTextPosition(const SysVars& sv, const DimView& dim);

}  // namespace vk
