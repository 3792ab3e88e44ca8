#include "app/models/tool_commands.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/models/number_prompt.h"
#include "app/shell.h"
#include "drawing/create.h"
#include "drawing/selection.h"
#include "drawing/store.h"
#include "drawing/undo.h"
#include "script/statements/interactive_edits.h"
#include "session/drawing_ops.h"
#include "session/request.h"
#include "session/session.h"
#include "support/numbers.h"

namespace vk {

namespace {

constexpr int kToolLines = 56, kToolCircles = 57, kToolRotate = 58, kToolStretch = 59, kToolScale = 60,
              kToolMove = 61, kToolCopy = 62, kToolErase = 63, kToolEraseNewest = 64;

// Operation kinds, as the undo caption names them.
constexpr char kKindCircle = 5, kKindLine = 11, kKindCopy = 20, kKindErase = 25, kKindMove = 29,
               kKindRotate = 30, kKindScale = 31, kKindStretch = 32;

// Prompts of the message table.
constexpr int kMsgFirstPoint = 68, kMsgNextPoint = 69, kMsgSegmentCount = 71;
constexpr int kMsgCentre = 74, kMsgRadius = 75, kMsgCircleSegments = 77;
constexpr int kMsgStretchCorner = 84, kMsgStretchOpposite = 85, kMsgSecondPoint = 86, kMsgBasePoint = 87;
constexpr int kMsgSelectRotate = 80, kMsgSelectScale = 89, kMsgSelectMove = 93, kMsgSelectCopy = 97,
              kMsgSelectErase = 101;

constexpr size_t kStatusFieldWidth = 22;

// The drawing tools' requests end with the tool: no idle program between the stages of one command.
class ToolCommand {
 public:
  ToolCommand(Session& s, int tool, char kind) : s_(s), tool_(tool), wasSuppressed_(s.drawingFiles.idleScriptSuppressed) {
    s.shell.lastActionKind = kind;
    s.requests.commandKind = kind;
    s.drawingFiles.idleScriptSuppressed = true;
    s.toolkit.setSpeedButtonDown(tool_, true);
  }
  ~ToolCommand() {
    s_.toolkit.setSpeedButtonDown(tool_, false);
    s_.requests.commandKind = 0;
    s_.drawingFiles.idleScriptSuppressed = wasSuppressed_;
    // A tool that takes over starts at once: the idle program waits for the end of the new command.
    if (requestLevel(s_) != 0 || s_.requests.switchTool != 0) return;
    s_.host->runIdleProgram();
    enterIdle(s_);
  }
  ToolCommand(const ToolCommand&) = delete;
  ToolCommand& operator=(const ToolCommand&) = delete;

 private:
  Session& s_;
  int tool_;
  bool wasSuppressed_;
};

// Replaces the polyline under construction by one through all the points so far.
void replacePolyline(Session& s, EntityId& current, const std::vector<Point2>& points) {
  if (current != kNoEntity) {
    s.display.draw(current, true);
    unlinkFromList(s.drawing, current);
    freeEntity(s.drawing, current);
    current = kNoEntity;
  }
  if (points.size() >= 2) current = addPolyline(s, points, false, true);
}

// Lines by clicks: each point extends the polyline; the same point twice takes the last one back. At the
// segment limit the polyline is finished and its last point starts the next, each one undone by itself.
// Returns whether anything was drawn.
bool drawPolyline(Session& s) {
  const int level = startRequest(s, kRequestLine, 0, {0, false, kButtonNone, true}, kMsgFirstPoint, kMsgNextPoint);
  std::vector<Point2> points;
  EntityId current = kNoEntity;
  bool drawn = false, finished = false, begun = false;
  while (waitForNextInput(s, level)) {
    // The creation begins with the first point, so that a round ended without one (the repeat after a
    // finished polyline) commits nothing and leaves that polyline to undo.
    if (!begun) {
      beginCreation(s);
      begun = true;
    }
    const Point2 p = requestAt(s, level)->last;
    if (!points.empty() && points.back().x == p.x && points.back().y == p.y) {
      points.pop_back();
    } else {
      points.push_back(p);
    }
    // The next polyline after a finished one starts its own operation.
    if (finished && current == kNoEntity && points.size() >= 2) {
      s.drawing.boundary = s.drawing.head;
      finished = false;
    }
    replacePolyline(s, current, points);
    drawn = drawn || current != kNoEntity;
    const int limit = std::max(1, s.sv.i(Int::PolylineSegmentLimit));
    if (points.size() >= 2 && static_cast<int>(points.size()) - 1 >= limit) {
      current = kNoEntity;
      points = {points.back()};
      finished = true;
    }
  }
  waitForRequest(s, level);
  if (begun) endCreation(s.drawing);
  return drawn;
}

void drawLines(Session& s) {
  while (drawPolyline(s) && s.sv.on(Sw::RepeatMode) && s.requests.switchTool == 0) {
  }
}

// Circles by clicks: the centre, then a point on the circle or a typed radius.
void drawCircles(Session& s) {
  do {
    const RequestRecord r =
        waitForRequest(s, startRequest(s, kRequestCircle, 2, {0, true, kButtonNone}, kMsgCentre, kMsgRadius));
    if (r.cancelled) return;
    const Point2 c = r.inputs[0].point;
    const RequestInput& second = r.inputs[1];
    const double radius = second.typed ? second.number : std::hypot(second.point.x - c.x, second.point.y - c.y);
    const Point2 on{c.x + radius, c.y};
    beginCreation(s);
    addArc(s.drawingContext(), currentAttributes(s.sv), c, on, on);
    endCreation(s.drawing);
    std::string shown = formatNumber(radius);
    shown.resize(std::min(shown.size(), kStatusFieldWidth));
    s.toolkit.setStatusText(shown);
  } while (s.sv.on(Sw::RepeatMode));
}

// The selection stage of the editing tools; true when something is selected afterwards.
bool selectObjects(Session& s, int prompt) {
  SelectionState& sel = s.selection;
  sel.forced = false;
  sel.pickArmed = true;
  const RequestRecord r = waitForRequest(s, startRequest(s, kRequestSelect, 0, {}, {s.message(prompt)}));
  sel.pickArmed = false;
  return !r.cancelled && s.drawing.selectionCount > 0;
}

// Select, then the operation's points; in repeat mode again with the next selection.
void editTool(Session& s, int selectPrompt, EditCommand c) {
  do {
    if (!selectObjects(s, selectPrompt)) return;
  } while (runEditRound(s, c) && s.sv.on(Sw::RepeatMode));
}

// Stretch selects by its own window: the entities that cross it are stretched by the base and second
// point that follow.
bool stretchRound(Session& s) {
  RequestOptions corners;
  corners.band = BandKind::Window;
  RequestRecord r = waitForRequest(
      s, startRequest(s, kRequestStretch, 2, corners, {s.message(kMsgStretchCorner), s.message(kMsgStretchOpposite)}));
  if (r.cancelled) return false;
  const Point2 a = r.inputs[0].point, b = r.inputs[1].point;
  const EditWindow w{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  SelectionState& sel = s.selection;
  const PickWindow saved = sel.window;
  sel.window = {w.xmin, w.ymin, w.xmax, w.ymax};
  sel.add = true;
  selectWalk(s.drawingContext(), s.render.context.view, kSelectCrossing);
  sel.window = saved;
  r = waitForRequest(s, startRequest(s, kRequestStretch, 2, {}, {s.message(kMsgBasePoint), s.message(kMsgSecondPoint)}));
  if (r.cancelled) {
    deselect(s.drawingContext(), false);
    return false;
  }
  stretchSelectionIn(s, w, {r.inputs[1].point.x - r.inputs[0].point.x, r.inputs[1].point.y - r.inputs[0].point.y});
  return true;
}

void eraseTool(Session& s) {
  do {
    if (!selectObjects(s, kMsgSelectErase)) return;
    eraseSelection(s);
  } while (s.sv.on(Sw::RepeatMode));
}

}  // namespace

int toolOfActionKind(char kind) {
  switch (kind) {
    case 1: case kKindLine: return kToolLines;
    case 2: case kKindCircle: return kToolCircles;
    case kKindRotate: return kToolRotate;
    case kKindStretch: return kToolStretch;
    case kKindScale: return kToolScale;
    case kKindMove: return kToolMove;
    case kKindCopy: return kToolCopy;
    case kKindErase: return kToolErase;
    default: return 0;
  }
}

namespace {

void runToolOnce(Session& s, int tool, bool rightButton) {
  if (rightButton && tool == kToolLines) return editSetting(s, kMsgSegmentCount, Int::PolylineSegmentLimit, 1, 255);
  if (rightButton && tool == kToolCircles) return editSetting(s, kMsgCircleSegments, Int::FixedArcSegments, 0, 255);
  if (tool == kToolEraseNewest) {
    undoNewest(s.drawingContext(), true);
    enterIdle(s);
    return;
  }
  switch (tool) {
    case kToolLines: {
      ToolCommand c(s, tool, kKindLine);
      return drawLines(s);
    }
    case kToolCircles: {
      ToolCommand c(s, tool, kKindCircle);
      return drawCircles(s);
    }
    case kToolRotate: {
      ToolCommand c(s, tool, kKindRotate);
      return editTool(s, kMsgSelectRotate, EditCommand::Rotate);
    }
    case kToolStretch: {
      ToolCommand c(s, tool, kKindStretch);
      while (stretchRound(s) && s.sv.on(Sw::RepeatMode)) {
      }
      return;
    }
    case kToolScale: {
      ToolCommand c(s, tool, kKindScale);
      return editTool(s, kMsgSelectScale, EditCommand::Scale);
    }
    case kToolMove: {
      ToolCommand c(s, tool, kKindMove);
      return editTool(s, kMsgSelectMove, EditCommand::Move);
    }
    case kToolCopy: {
      ToolCommand c(s, tool, kKindCopy);
      return editTool(s, kMsgSelectCopy, EditCommand::Copy);
    }
    case kToolErase: {
      ToolCommand c(s, tool, kKindErase);
      return eraseTool(s);
    }
    default: return;
  }
}

}  // namespace

void runDrawingTool(Session& s, int tool, bool rightButton) {
  if (tool < kToolLines || tool > kToolEraseNewest) return;
  if (s.run.running) {
    s.run.stopRequest = true;
    return;
  }
  RequestState& rq = s.requests;
  if (requestPending(s)) {
    // Another tool's command waits for input: it gives way. Any other request keeps the input.
    if (rq.toolDepth == 0) return;
    rq.switchTool = tool;
    rq.switchRight = rightButton;
    cancelRequestsTo(s, rq.idleLevel);
    return;
  }
  ++rq.toolDepth;
  runToolOnce(s, tool, rightButton);
  while (rq.switchTool != 0) {
    const int next = std::exchange(rq.switchTool, 0);
    runToolOnce(s, next, rq.switchRight);
  }
  --rq.toolDepth;
}

}  // namespace vk
