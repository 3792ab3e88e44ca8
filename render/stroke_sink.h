// The world-space end of every straight stroke. The line primitive hands each stroke, with the attributes
// the entity drawing set, to the sink of the current render context: the screen, the extents box, the
// device page, or the explode collector.
#pragma once
#include <cstdint>
#include <vector>

#include "drawing/create.h"
#include "drawing/exploded_piece.h"

namespace vk {

struct Drawing;
struct RenderContext;
struct RenderState;
class SysVars;
struct ExtentsBox;
struct StrokeState;

class StrokeSink {
 public:
  virtual ~StrokeSink() = default;
  virtual void stroke(double x1, double y1, double x2, double y2, const StrokeState& st) = 0;
};

// Clips to the view, maps to pixels and draws on the context's canvas with the line type and dash state.
// The line primitive calls draw with the context of the pass; stroke draws for the session's context.
class ScreenSink final : public StrokeSink {
 public:
  ScreenSink(RenderState& r, const SysVars& sv) : r_(r), sv_(sv) {}
  void stroke(double x1, double y1, double x2, double y2, const StrokeState& st) override;
  void draw(const RenderContext& c, double x1, double y1, double x2, double y2);

 private:
  RenderState& r_;
  const SysVars& sv_;
};

// Grows the extents box by both ends of every stroke.
class ExtentsSink final : public StrokeSink {
 public:
  explicit ExtentsSink(ExtentsBox& box) : box_(box) {}
  void stroke(double x1, double y1, double x2, double y2, const StrokeState& st) override;

 private:
  ExtentsBox& box_;
};

// The device output: the printer page (clipped and mapped by the device window, shifted by the page
// offset) or, when no printer is set, the plot file, which is not written yet. Called as the screen sink is.
class DeviceSink final : public StrokeSink {
 public:
  DeviceSink(RenderState& r, const SysVars& sv) : r_(r), sv_(sv) {}
  void stroke(double x1, double y1, double x2, double y2, const StrokeState& st) override;
  void draw(const RenderContext& c, double x1, double y1, double x2, double y2);

 private:
  RenderState& r_;
  const SysVars& sv_;
};

// Collects what an explosion makes, in order, for the edit operation to store.
class ExplodeCollector final : public StrokeSink {
 public:
  // The pieces it makes take the attributes of the record exploded.
  ExplodeCollector(Drawing& d, const CurrentAttributes& a) : d_(d), a_(a) {}
  // A two-point line with the pieces' attributes.
  void stroke(double x1, double y1, double x2, double y2, const StrokeState& st) override;
  const CurrentAttributes& attributes() const { return a_; }
  void add(ExplodedPiece piece) { pieces_.push_back(std::move(piece)); }
  const std::vector<ExplodedPiece>& pieces() const { return pieces_; }
  std::vector<ExplodedPiece> take() { return std::move(pieces_); }

 private:
  Drawing& d_;
  const CurrentAttributes a_;
  std::vector<ExplodedPiece> pieces_;
};

}  // namespace vk
