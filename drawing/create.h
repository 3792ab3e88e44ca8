// Entity creation: one routine per class builds a record from explicit geometry and the attributes it is
// given, links it at the head of the drawing, draws it and records the operation kind for undo.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "drawing/entity.h"
#include "drawing/store.h"

namespace vk {

class SysVars;
struct DrawingContext;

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

// The attributes a new entity takes. Statements pass the current ones (system variables 702 .. 708, reals
// 1321 and 1322); copy and explode pass the source's without touching the current ones.
struct CurrentAttributes {
  int32_t layer = 0, colour = 0, width = 0, sline = 0, lineType = 1, pointStyle = 0, hatchPattern = 0;
  double pointSize = 0, hatchSpacing = 0;
};
CurrentAttributes currentAttributes(const SysVars& sv);
// The record header's layer, colour and width bytes from the attributes.
EntityHeaderFields headerFields(const CurrentAttributes& a);

// Records the kind of the last operation unless recording is suspended.
void recordOperation(Drawing& d, SysVars& sv, int kind);
// Sets the operation boundary to the head; the context form expects no pending undo (the session form
// commits it first).
void beginOperation(const DrawingContext& ctx);
void beginCreation(const DrawingContext& ctx);
void endCreation(Drawing& d);

// Each returns the new record, or kNoEntity when nothing was created.
EntityId addPolyline(const DrawingContext& ctx, const CurrentAttributes& a, std::span<const Point2> vertices,
                     bool hatch, bool draw);
// The record addPolyline would add, not yet linked (no index); empty when the vertices make none.
std::vector<uint8_t> polylineRecord(Drawing& d, const CurrentAttributes& a, std::span<const Point2> vertices,
                                    bool hatch);
// Adds a record as every creation does: the next index, the head of the list, drawn, and recorded as an
// operation of the kind.
EntityId addCreatedRecord(const DrawingContext& ctx, std::vector<uint8_t>& record, int kind);
EntityId addPolyline3D(const DrawingContext& ctx, const CurrentAttributes& a, std::span<const Vertex3> vertices,
                       bool hatch);
EntityId addArc(const DrawingContext& ctx, const CurrentAttributes& a, Point2 centre, Point2 start, Point2 end);
EntityId addText(const DrawingContext& ctx, const CurrentAttributes& a, std::string_view text, uint8_t flags,
                 double x, double y, double height, double charWidth, double angle);
EntityId addAttributeDefinition(const DrawingContext& ctx, const CurrentAttributes& a, std::string_view tag,
                                std::string_view defaultValue, std::string_view prompt, uint8_t flags,
                                uint16_t attributeFlags, double x, double y, double height, double charWidth,
                                double angle);
EntityId addDimension(const DrawingContext& ctx, const CurrentAttributes& a, const std::array<double, 11>& values,
                      uint8_t flags, std::string_view text);
// The file names arrive resolved against the home directory.
EntityId addDrawingReference(const DrawingContext& ctx, const CurrentAttributes& a, std::string_view resolvedName,
                             double xScale, double yScale, double angle, double x, double y);
EntityId addBitmapReference(const DrawingContext& ctx, const CurrentAttributes& a, int modeHigh,
                            std::string_view resolvedName, double x, double y, double width, double height);

// The operation kind a 2D (or, with is3D, 3D) polyline of count + 1 vertices records.
int polylineKind(int count, bool hatch, bool is3D);
// The default text position of a dimension (unless its flags keep the user's): the midpoint of the
// dimension line, moved off the line by the text offset (real 1341) for aligned continuous texts.
void dimensionTextPosition(const SysVars& sv, const DimView& dim);

}  // namespace vk
