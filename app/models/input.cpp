#include "app/models/input.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <utility>

#include "app/models/command_line.h"
#include "app/models/number_prompt.h"
#include "app/models/tool_commands.h"
#include "app/shell.h"
#include "drawing/entity.h"
#include "drawing/selection.h"
#include "render/view.h"
#include "session/drawing_ops.h"
#include "session/pointer_preview.h"
#include "session/request.h"
#include "session/session.h"
#include "session/sketch.h"

namespace vk {

namespace {

// Bits of the mouse configuration (system variable 434).
constexpr unsigned kShiftLeftPans = 1u << 24;  // else Shift with the right button
constexpr unsigned kCtrlWheelCoarse = 1u << 25;
constexpr unsigned kMiddleMagnifies = 1u << 27;  // else the middle button pans
constexpr unsigned kWheelReversed = 1u << 29;

// The request kind of the answer waits (the input statement, the step wait).
constexpr int kRequestAnswerWait = 16;

// Real-time pan divisors: the pan follows the pointer by 1/k, a Ctrl-drag zooms by 1 - dy / z.
constexpr double kPanDivisor = 5, kZoomDivisor = 1280;

constexpr int kMsgStepTooLarge = 61;
constexpr int kMsgPresetEmpty = 62;
constexpr int kMsgNoSelectionStep = 104;

unsigned mouseConfiguration(const Session& s) {
  return static_cast<unsigned>(s.sv.i(Int::MouseConfiguration));
}

bool commandActive(const Session& s) { return requestPending(s); }

const RequestRecord* pending(const Session& s) { return commandActive(s) ? pendingRequest(s) : nullptr; }

// The pending request waits for a point (not for picked entities, not for an answer).
bool waitsForPoint(const Session& s) {
  const RequestRecord* r = pending(s);
  return r && !r->complete && r->mode != kRequestSelect && r->mode != kRequestAnswerWait;
}

bool selecting(const Session& s) {
  const RequestRecord* r = pending(s);
  return r && r->mode == kRequestSelect;
}

// A rubber band follows the pointer from the previous point of the pending command.
bool rubberBandShown(const Session& s) {
  const RequestRecord* r = pending(s);
  return r && r->received > 0;
}

void message(Session& s, int n) { s.prompter->info(n); }

void setCommandLine(Session& s, std::string text) {
  s.commandLine.text = std::move(text);
  s.toolkit.setCommandText(s.commandLine.text);
}

// The entity under the pointer, picked as a single pick within the snap aperture; with add it is added
// to the selection whatever the selection's direction.
bool pickUnderPointer(Session& s, bool add) {
  const DerivedView& view = s.render.context.view;
  const double r = s.sv.i(Int::SnapAperture) * view.scale;
  SelectionState& sel = s.selection;
  const PickWindow savedWindow = sel.window;
  const bool savedAdd = sel.add;
  const Point2 p = s.input.world;
  sel.window = {p.x - r, p.y - r, p.x + r, p.y + r};
  if (add) sel.add = true;
  const int n = selectWalk(s.drawingContext(), view, kSelectPick);
  sel.add = savedAdd;
  sel.window = savedWindow;
  return n != 0;
}

// The point a left click hands over: the snap pick's point when a snap mode is on and finds one.
void startDrag(Session& s, InputState::Drag kind) {
  InputState& in = s.input;
  in.drag = kind;
  in.dragX = in.x;
  in.dragY = in.y;
  in.dragChanged = false;
  if (kind == InputState::Drag::Pan) s.render.context.routing.realTimePan = true;
}

void endDrag(Session& s) {
  InputState& in = s.input;
  const bool panned = in.drag == InputState::Drag::Pan;
  in.drag = InputState::Drag::None;
  if (!panned) return;
  s.render.context.routing.realTimePan = false;
  if (in.dragChanged) {
    s.render.redraw.viewChanged = true;
    redraw(s.renderer());
  }
}

// One movement of a real-time pan: the view follows the pointer, or with Ctrl a vertical movement zooms.
void panStep(Session& s, unsigned mods) {
  InputState& in = s.input;
  const int dx = in.x - in.dragX, dy = in.y - in.dragY;
  in.dragX = in.x;
  in.dragY = in.y;
  if (dx == 0 && dy == 0) return;
  Renderer& r = s.renderer();
  if (mods & kCtrl) {
    in.ctrlHeld = true;
    if (dy != 0) zoomByFactor(r, 1.0 - dy / kZoomDivisor, true);
    in.dragChanged = true;
    return;
  }
  if (!in.dragChanged) pushHistory(r);
  in.dragChanged = true;
  ViewRecord v = currentView(s.sv);
  v.originX += dx * v.scale / kPanDivisor;
  v.originY -= dy * v.scale / kPanDivisor;
  setCurrentView(s.sv, v);
  s.render.redraw.viewChanged = true;
  redraw(r);
}

// Step snap to the lattice of the x and y steps, counted from the origin or, with relative coordinates,
// from the previous point. A step wider than the drawing area cannot be used: it is switched off.
void stepSnap(Session& s, Point2& p) {
  InputState& in = s.input;
  const DerivedView& view = s.render.context.view;
  if (!(in.stepX > 0) || !(in.stepY > 0)) return;
  if (in.stepX / view.scale > view.w1 || in.stepY / view.scale > view.w1) {
    s.sv.setSw(Sw::StepSnap, false);
    message(s, kMsgStepTooLarge);
    return;
  }
  Point2 base;
  if (s.sv.on(Sw::CoordinatesRelative)) {
    if (const RequestRecord* r = pending(s); r && r->received > 0) base = r->last;
  }
  p.x = base.x + std::round((p.x - base.x) / in.stepX) * in.stepX;
  p.y = base.y + std::round((p.y - base.y) / in.stepY) * in.stepY;
}

// The nearest marker point within twice the pick aperture; its label becomes the drawing area's hint.
bool markerSnap(Session& s, Point2& p) {
  const DerivedView& view = s.render.context.view;
  const double limit = 2.0 * s.sv.i(Int::SnapAperture);
  double best = limit * limit;
  const SnapMarker* found = nullptr;
  for (const SnapMarker& m : s.markers.markers) {
    const double dx = worldToScreenX(view, m.at.x) - s.input.x, dy = worldToScreenY(view, m.at.y) - s.input.y;
    if (dx * dx + dy * dy > best) continue;
    best = dx * dx + dy * dy;
    found = &m;
  }
  s.markers.snappedLabel = found ? found->label : 0;
  if (found) p = found->at;
  return found != nullptr;
}

// Ortho keeps the larger of the two displacements from the previous point; angle snap turns the
// direction to a multiple of the angle step.
void constrainFromPrevious(Session& s, Point2& p) {
  const RequestRecord* r = pending(s);
  if (!r || r->received == 0) return;
  const Point2 b = r->last;
  const double dx = p.x - b.x, dy = p.y - b.y;
  if (s.sv.on(Sw::Ortho)) {
    if (std::fabs(dx) >= std::fabs(dy)) {
      p.y = b.y;
    } else {
      p.x = b.x;
    }
  } else if (s.sv.on(Sw::AngleSnap) && s.input.angleStep > 0) {
    const double len = std::hypot(dx, dy);
    const double a = std::round(std::atan2(dy, dx) / s.input.angleStep) * s.input.angleStep;
    p = {b.x + len * std::cos(a), b.y + len * std::sin(a)};
  }
}

void refreshSnapButtons(Session& s) {
  for (int m = 1; m <= 12; ++m) s.slots.tools[static_cast<size_t>(40 + m)].down = s.selection.snapMode == m;
  s.toolkit.slotsChanged();
}

void setSnapMode(Session& s, int mode) {
  snapModeChanged(s, s.selection.snapMode, mode);
  s.selection.snapMode = mode;
  refreshSnapButtons(s);
}

void refreshStoredViewButtons(Session& s) {
  const int current = s.render.redraw.currentSlot;
  const ViewRecord view = currentView(s.sv);
  for (int n = 1; n <= kStoredViews; ++n) {
    const ViewRecord v = storedView(s.sv, n);
    s.slots.tools[static_cast<size_t>(n - 1)].down = v.scale >= 0 && n == current && sameView(v, view);
  }
  s.toolkit.slotsChanged();
}

void setGrid(Session& s, bool on) {
  Renderer& r = s.renderer();
  if (!on) eraseGrid(r);
  s.sv.setSw(Sw::GridVisible, on);
  if (on) drawGrid(r);
}

// Ortho and angle snap exclude each other.
void setOrtho(Session& s, bool on) {
  s.sv.setSw(Sw::Ortho, on);
  if (on) s.sv.setSw(Sw::AngleSnap, false);
}
void setAngleSnap(Session& s, bool on) {
  s.sv.setSw(Sw::AngleSnap, on);
  if (on) s.sv.setSw(Sw::Ortho, false);
}

// Two points through an input request with the title in the status line; false when cancelled.
bool askTwoPoints(Session& s, int title, int prompt1, int prompt2, Point2& a, Point2& b,
                  BandKind band = BandKind::Line) {
  s.toolkit.setStatusText(s.message(title));
  RequestOptions options;
  options.band = band;
  const int level = startRequest(s, kRequestPoint, 2, options, prompt1, prompt2);
  // A tool's points: a drawing tool clicked meanwhile takes over, as it does from another drawing tool.
  ++s.requests.toolDepth;
  const RequestRecord r = waitForRequest(s, level);
  --s.requests.toolDepth;
  if (r.cancelled || r.received < 2) return false;
  a = r.inputs[0].point;
  b = r.inputs[1].point;
  return true;
}

bool askPoint(Session& s, int title, int prompt, Point2& p) {
  s.toolkit.setStatusText(s.message(title));
  const int level = startRequest(s, kRequestPoint, 1, {}, prompt, prompt);
  ++s.requests.toolDepth;
  const RequestRecord r = waitForRequest(s, level);
  --s.requests.toolDepth;
  if (r.cancelled || r.received < 1) return false;
  p = r.inputs[0].point;
  return true;
}

// ---- the tools' number edits: invalid answers keep the old value, Escape leaves everything ----

// Prompts of the message table; each edit shows its title in the status line.
constexpr int kMsgMagnifierTitle = 47, kMsgMagnification = 48;
constexpr int kMsgGridTitle = 50, kMsgSpacingX = 51, kMsgSpacingY = 53;
constexpr int kMsgAngleTitle = 55, kMsgSnapAngle = 56;
constexpr int kMsgStepTitle = 58;
constexpr int kMsgSysVarTitle = 63, kMsgSysVarNumber = 64, kMsgNewValue = 66;
constexpr int kMsgIndexTitle = 112, kMsgIndexFrom = 113, kMsgIndexTo = 115;
constexpr int kMsgClassTitle = 117, kMsgClass = 118;

constexpr int kLastSysVar = 1498;

bool positive(double v) { return v > 0; }
bool notNegative(double v) { return v >= 0; }

// One value: a valid typed number replaces it. False when the edit was cancelled.
bool editValue(Session& s, int title, int prompt, double& v, bool (*valid)(double)) {
  s.toolkit.setStatusText(s.message(title));
  const NumberAnswers a = askNumbers(s, {promptWithValue(s.message(prompt), v)});
  if (a.numbers[0] && valid(*a.numbers[0])) v = *a.numbers[0];
  return !a.cancelled;
}

// Two values in one request; unless it is cancelled (then neither changes), each valid answer replaces
// its value. False when cancelled.
bool editPair(Session& s, int title, int promptX, int promptY, double& x, double& y, bool (*valid)(double)) {
  s.toolkit.setStatusText(s.message(title));
  const NumberAnswers a =
      askNumbers(s, {promptWithValue(s.message(promptX), x), promptWithValue(s.message(promptY), y)});
  if (a.cancelled) return false;
  if (a.numbers[0] && valid(*a.numbers[0])) x = *a.numbers[0];
  if (a.numbers[1] && valid(*a.numbers[1])) y = *a.numbers[1];
  return true;
}

// Radians per unit of the current angle unit (system variable 760: degrees, grads, radians).
double radiansPerAngleUnit(const Session& s) {
  switch (s.sv.i(Int::AngleUnit)) {
    case 1: return std::numbers::pi / 200;
    case 2: return 1;
    default: return std::numbers::pi / 180;
  }
}

void editMagnification(Session& s) {
  editValue(s, kMsgMagnifierTitle, kMsgMagnification, s.input.magnification, positive);
}

void editGridSpacing(Session& s) {
  double x = s.sv.r(Real::GridSpacingX), y = s.sv.r(Real::GridSpacingY);
  if (!editPair(s, kMsgGridTitle, kMsgSpacingX, kMsgSpacingY, x, y, positive)) return;
  // The old dots go with the old spacing.
  if (s.sv.on(Sw::GridVisible)) setGrid(s, false);
  s.sv.setR(Real::GridSpacingX, x);
  s.sv.setR(Real::GridSpacingY, y);
  setGrid(s, true);
}

void editSnapAngle(Session& s) {
  const double unit = radiansPerAngleUnit(s);
  double a = s.input.angleStep / unit;
  if (!editValue(s, kMsgAngleTitle, kMsgSnapAngle, a, positive)) return;
  s.input.angleStep = a * unit;
  setAngleSnap(s, true);
}

void editSnapSteps(Session& s) {
  InputState& in = s.input;
  if (!editPair(s, kMsgStepTitle, kMsgSpacingX, kMsgSpacingY, in.stepX, in.stepY, positive)) return;
  s.sv.setSw(Sw::StepSnap, true);
}

// Filter 0 lets through the entities whose index lies in the two values.
void editIndexRange(Session& s) {
  SelectionState& sel = s.selection;
  double low = sel.indexLow, high = sel.indexHigh;
  if (!editPair(s, kMsgIndexTitle, kMsgIndexFrom, kMsgIndexTo, low, high, notNegative)) return;
  sel.indexLow = static_cast<float>(low);
  sel.indexHigh = static_cast<float>(high);
}

// Filter 1's class and subtype as one number: the class, and the subtype as its one decimal.
bool classValue(double v) {
  return v >= 0 && v < 256 && std::abs(v * 10 - std::round(v * 10)) < 1e-6;
}

void editClassFilter(Session& s) {
  SelectionState& sel = s.selection;
  double v = sel.filterClass + sel.filterSubtype / 10.0;
  if (!editValue(s, kMsgClassTitle, kMsgClass, v, classValue)) return;
  const int tenths = static_cast<int>(std::lround(v * 10));
  sel.filterClass = tenths / 10;
  sel.filterSubtype = tenths % 10;
}

// The system-variable editor: the number, then the new value with the current one in the prompt and in
// the command line to edit. The value is stored as a script's write, so read-only and checked cells
// behave as they do for programs.
void editSystemVariable(Session& s) {
  s.toolkit.setStatusText(s.message(kMsgSysVarTitle));
  // The value's question follows at once: no idle program between the two.
  bool& suppressed = s.drawingFiles.idleScriptSuppressed;
  const bool wasSuppressed = std::exchange(suppressed, true);
  const std::optional<double> n = askNumbers(s, {s.message(kMsgSysVarNumber)}).numbers[0];
  suppressed = wasSuppressed;
  if (!n || *n != std::trunc(*n) || *n < 0 || *n > kLastSysVar) return;
  const int cell = static_cast<int>(*n);
  const std::string value = formatNumber(s.sv.get(cell));
  s.toolkit.setStatusText(s.message(kMsgSysVarTitle));
  const std::optional<double> v =
      askNumbers(s, {std::to_string(cell) + ". SV = " + value + " " + s.message(kMsgNewValue)}, value).numbers[0];
  if (v) s.sv.set(cell, *v);
}

// Attribute preset p (0..9): layer, colour, width, line style, line type.
void applyPreset(Session& s, int p) {
  if (s.sv.i(presetCell(p, 0)) < 0) {
    message(s, kMsgPresetEmpty);
    return;
  }
  static constexpr Int kTargets[5] = {Int::CurrentLayer, Int::CurrentColour, Int::CurrentWidth, Int::CurrentSline,
                                      Int::CurrentLineType};
  for (int k = 0; k < 5; ++k) s.sv.setI(kTargets[k], s.sv.i(presetCell(p, k)));
  s.toolkit.slotsChanged();
}

void storePreset(Session& s, int p) {
  static constexpr Int kSources[5] = {Int::CurrentLayer, Int::CurrentColour, Int::CurrentWidth, Int::CurrentSline,
                                      Int::CurrentLineType};
  bool same = true;
  for (int k = 0; k < 5; ++k) same = same && s.sv.i(presetCell(p, k)) == s.sv.i(kSources[k]);
  for (int k = 0; k < 5; ++k) s.sv.setI(presetCell(p, k), same ? (k == 0 ? -1 : 0) : s.sv.i(kSources[k]));
  s.toolkit.slotsChanged();
}

// Speed buttons 67..70: a selection by window, crossing, fence or a single pick.
void interactiveSelection(Session& s, int tool) {
  struct Kind {
    int mode, prompt1, prompt2, points;
    BandKind band;  // the crossing and fence bands are dotted
  };
  static constexpr Kind kKinds[4] = {{kSelectWindow, 105, 106, 2, BandKind::Window},
                                     {kSelectCrossing, 107, 108, 2, BandKind::CrossingWindow},
                                     {kSelectFence, 109, 110, 2, BandKind::Fence},
                                     {kSelectPick, 111, 111, 1, BandKind::Line}};
  const Kind& k = kKinds[tool - 67];
  RequestOptions options;
  options.band = k.band;
  const int level = startRequest(s, kRequestSelect, k.points, options, k.prompt1, k.prompt2);
  const RequestRecord r = waitForRequest(s, level);
  if (r.cancelled || r.received < k.points) return;
  SelectionState& sel = s.selection;
  const Point2 a = r.inputs[0].point, b = k.points > 1 ? r.inputs[1].point : a;
  if (k.mode == kSelectFence) {
    sel.fence1 = a;
    sel.fence2 = b;
  } else if (k.mode == kSelectPick) {
    const double ap = s.sv.i(Int::SnapAperture) * s.render.context.view.scale;
    sel.window = {a.x - ap, a.y - ap, a.x + ap, a.y + ap};
  } else {
    sel.window = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }
  selectWalk(s.drawingContext(), s.render.context.view, k.mode);
}

void refreshSelectionButtons(Session& s) {
  for (int k = 0; k < kFilterCount; ++k) s.slots.tools[static_cast<size_t>(70 + k)].down = s.selection.filters[k];
  s.slots.tools[77].down = s.selection.add;
  s.slots.tools[78].down = !s.selection.add;
  s.toolkit.slotsChanged();
}

void toggleFilter(Session& s, int k) {
  setSelectionFilter(s.selection, k, !s.selection.filters[static_cast<size_t>(k)]);
  refreshSelectionButtons(s);
}

bool anythingSelected(const Session& s) {
  for (EntityId id = s.drawing.head; id != kNoEntity; id = s.drawing.next(id)) {
    if (ConstEntityView(s.drawing.bytes(id)).isSelected()) return true;
  }
  return false;
}

// The command-mode key k (0..13) while a selection is being built.
void selectionKey(Session& s, int k, unsigned mods) {
  if (k < 5) {
    clickFixedTool(s, 66 + k, false, mods);
  } else if (k < 11) {
    toggleFilter(s, k - 5);
  } else if (k == 11) {
    clickFixedTool(s, 77, false, mods);
  } else {
    clickFixedTool(s, 78 + (k - 12), false, mods);
  }
}

// The built-in keys 375..380 (only without modifiers). They never consume the key.
void builtInKey(Session& s, int vk) {
  SysVars& sv = s.sv;
  const bool pointerFree = !commandActive(s);
  for (int n = number(Int::KeyCodesFirst); n <= number(Int::KeyCodesLast); ++n) {
    if (sv.get(n) != vk) continue;
    switch (n - number(Int::KeyCodesFirst)) {
      case 0:
        if (sv.on(Sw::CoordinatesField) && pointerFree) {
          sv.setSw(Sw::UserOrigin, !sv.on(Sw::UserOrigin));
          refreshCoordinatesField(s);
        }
        break;
      case 1:
        if (sv.on(Sw::CoordinatesField) && pointerFree) {
          sv.setI(Int::AngleUnit, (sv.i(Int::AngleUnit) + 1) % 3);
          refreshCoordinatesField(s);
        }
        break;
      case 2:
        if (pointerFree) {
          if (!sv.on(Sw::CoordinatesField)) {
            sv.setSw(Sw::CoordinatesField, true);
            sv.setSw(Sw::CoordinatesPolar, false);
          } else if (!sv.on(Sw::CoordinatesPolar)) {
            sv.setSw(Sw::CoordinatesPolar, true);
          } else {
            sv.setSw(Sw::CoordinatesField, false);
            sv.setSw(Sw::CoordinatesPolar, false);
          }
          refreshCoordinatesField(s);
        }
        break;
      case 3: setGrid(s, !sv.on(Sw::GridVisible)); break;
      case 4:
        if (sv.on(Sw::Ortho)) {
          setAngleSnap(s, true);
        } else if (sv.on(Sw::AngleSnap)) {
          setAngleSnap(s, false);
        } else {
          setOrtho(s, true);
        }
        break;
      case 5: sv.setSw(Sw::StepSnap, !sv.on(Sw::StepSnap)); break;
    }
  }
}

// The key script's name: the prefix and the letter or digit with Alt or Ctrl, or F and the number of a
// function key; empty when the key has none.
std::string keyScriptName(const std::string& prefix, int vk, unsigned mods) {
  if (vk >= key::kF1 && vk <= key::kF12) return prefix + "F" + std::to_string(vk - key::kF1 + 1);
  const bool letterOrDigit = (vk >= key::kLetterA && vk <= key::kLetterZ) || (vk >= key::kDigit0 && vk <= key::kDigit9);
  if (letterOrDigit && (mods & (kAlt | kCtrl))) return prefix + static_cast<char>(vk);
  return {};
}

// The navigation keys act on the view; the edit box sees them too.
void navigationKey(Session& s, int vk, unsigned mods) {
  Renderer& r = s.renderer();
  const bool alt = mods & kAlt, ctrl = mods & kCtrl;
  const double f = alt ? 1.0 : 0.25;
  switch (vk) {
    case key::kPageUp: zoomByFactor(r, alt ? 10 : 2, true); break;
    case key::kPageDown: zoomByFactor(r, alt ? 0.1 : 0.5, true); break;
    case key::kEnd: zoomExtents(r, true); break;
    case key::kHome: zoomPrevious(r); break;
    case key::kLeft:
      if (ctrl) {
        stepStoredView(r, -1);
        refreshStoredViewButtons(s);
      } else {
        panByFraction(r, -f, 0);
      }
      break;
    case key::kRight:
      if (ctrl) {
        stepStoredView(r, 1);
        refreshStoredViewButtons(s);
      } else {
        panByFraction(r, f, 0);
      }
      break;
    case key::kUp:
      if (ctrl) {
        browseHistory(r, -1);
      } else {
        panByFraction(r, 0, f);
      }
      break;
    case key::kDown:
      if (ctrl) {
        browseHistory(r, 1);
      } else {
        panByFraction(r, 0, -f);
      }
      break;
    case key::kInsert: redraw(r); break;
    case key::kDelete: clearDrawingArea(r, true); break;
    default: break;
  }
}

// Control characters that never reach the command line (unless system variable 24 lets them): all but
// Backspace, Tab, Enter and Escape, which edit or end the line.
bool droppedControl(char ch) {
  const unsigned char c = static_cast<unsigned char>(ch);
  return c < 32 && c != key::kBackspace && c != key::kTab && c != key::kEnter && c != key::kEscape;
}

}  // namespace

void pointerMove(Session& s, int x, int y, unsigned mods) {
  InputState& in = s.input;
  in.x = x;
  in.y = y;
  if (in.drag == InputState::Drag::Pan) panStep(s, mods);
  const DerivedView& view = s.render.context.view;
  Point2 p{screenToWorldX(view, x), screenToWorldY(view, y)};
  if (s.sv.on(Sw::StepSnap)) stepSnap(s, p);
  in.markerSnapped = markerSnap(s, p);
  constrainFromPrevious(s, p);
  in.world = p;
  s.requests.pointer = p;
  if (sketching(s)) sketchPenMove(s, p);
  updatePointerPreviews(s);
  refreshCoordinatesField(s);
}

void buttonDown(Session& s, MouseButton b, unsigned mods) {
  InputState& in = s.input;
  const unsigned cfg = mouseConfiguration(s);
  const bool shift = mods & kShift, ctrl = mods & kCtrl, alt = mods & kAlt;
  const bool shiftLeftPans = cfg & kShiftLeftPans;

  if (in.drag != InputState::Drag::Magnifier &&
      ((b == MouseButton::Middle && (cfg & kMiddleMagnifies)) ||
       (shift && ((b == MouseButton::Left && shiftLeftPans) || (b == MouseButton::Right && !shiftLeftPans))))) {
    in.magnifier = !in.magnifier;
    in.magnifierInverted = alt;
    in.magnifierCentre = in.world;
    startDrag(s, InputState::Drag::Magnifier);
    return;
  }
  if (b == MouseButton::Right) {
    if (shift && shiftLeftPans) return startDrag(s, InputState::Drag::Pan);
    // Alt and Ctrl open the colour and layer pickers, which come with the dialogs.
    if (alt || ctrl) return;
    if (s.sv.on(Sw::RightClickEnter)) return commandLineEnter(s);
  }
  if (b == MouseButton::Middle) {
    if (!(cfg & kMiddleMagnifies)) startDrag(s, InputState::Drag::Pan);
    return;
  }
  if (b == MouseButton::Left) {
    if (shift && !shiftLeftPans) return startDrag(s, InputState::Drag::Pan);
    if (selecting(s) && !rubberBandShown(s) && !ctrl && (alt || !commandActive(s) || !in.markerSnapped)) {
      if (pickUnderPointer(s, alt)) return;
    }
    if (!commandActive(s)) {
      runScriptFile(s, "MKEY1");
      return;
    }
    const RequestRecord* r = pending(s);
    if (r->mode == kRequestAnswerWait) {
      s.requests.stack.back().complete = true;
      return;
    }
    if (r->mode == kRequestSelect) {
      if (!(ctrl && in.markerSnapped) && !pickUnderPointer(s, alt)) return;
      setCommandLine(s, {});
    }
    if (sketching(s)) return sketchPenDown(s, in.world);
    deliverClick(s, in.world, alt);
    return;
  }
  // The right button ends the input of the command in progress.
  if (commandActive(s)) deliver(s, kDeliverEnd, false);
}

void buttonUp(Session& s, MouseButton b, unsigned) {
  if (s.input.drag != InputState::Drag::None) endDrag(s);
  if (b == MouseButton::Left && sketching(s)) sketchPenUp(s);
}

void wheel(Session& s, int notches, unsigned mods) {
  InputState& in = s.input;
  if (in.drag != InputState::Drag::None || s.render.context.routing.realTimePan || s.slots.popup.open) return;
  const unsigned cfg = mouseConfiguration(s);
  const bool ctrl = mods & kCtrl;
  const bool fine = (cfg & kCtrlWheelCoarse) ? !ctrl : ctrl;
  const int count = notches < 0 ? -notches : notches;
  for (int i = 0; i < count; ++i) {
    double factor = (notches >= 0) != ((cfg & kWheelReversed) != 0) ? 2.0 : 0.5;
    if (fine) factor = std::pow(factor, 0.125);
    in.fineZoom = fine;
    zoomByFactor(s.renderer(), factor, false);
    in.fineZoom = false;
  }
}

bool keyDown(Session& s, int vk, unsigned mods) {
  InputState& in = s.input;
  in.keyHandled = false;
  in.numpadDecimal = false;
  s.requests.lastKey = vk;
  if (!commandActive(s) && s.sv.on(Sw::CommandLineKeysPlain)) return false;
  if (vk == key::kNumpadDecimal) in.numpadDecimal = true;
  std::string prefix;
  if (mods & kAlt) prefix += 'A';
  if (mods & kCtrl) prefix += 'C';
  if (mods & kShift) prefix += 'S';
  if (prefix.empty()) builtInKey(s, vk);

  if (std::string name = keyScriptName(prefix, vk, mods); !name.empty() && runScriptFile(s, name)) {
    return in.keyHandled = true;
  }
  if (selecting(s)) {
    const auto& keys = s.selection.keys;
    for (int k = 0; k < static_cast<int>(keys.size()); ++k) {
      if (keys[static_cast<size_t>(k)] != vk) continue;
      selectionKey(s, k, mods);
      return in.keyHandled = true;
    }
  }
  const char escape = static_cast<char>(s.sv.i(Int::TextReferenceMarker));
  if (waitsForPoint(s) && (s.commandLine.text.empty() || s.commandLine.text[0] != escape)) {
    const auto& keys = s.selection.snapKeys;
    for (int m = 0; m < kSnapModes; ++m) {
      if (keys[static_cast<size_t>(m)] != vk) continue;
      setSnapMode(s, m);
      return in.keyHandled = true;
    }
    if (vk == s.selection.snapOnEnterKey) {
      clickFixedTool(s, 41, false, mods);
      return in.keyHandled = true;
    }
  }
  if (s.commandLine.text.empty() && !s.render.context.routing.realTimePan) navigationKey(s, vk, mods);
  return false;
}

void keyPress(Session& s, char ch) {
  InputState& in = s.input;
  if (in.keyHandled) {
    in.keyHandled = false;
    return;
  }
  if (in.numpadDecimal) {
    ch = '.';
    in.numpadDecimal = false;
  }
  if (droppedControl(ch) && !s.sv.on(Sw::BeepBeforeMessages)) return;
  switch (ch) {
    case key::kEnter: commandLineEnter(s); return;
    case key::kEscape: commandLineEscape(s); return;
    case key::kBackspace:
      if (!s.commandLine.text.empty()) {
        std::string t = s.commandLine.text;
        t.pop_back();
        setCommandLine(s, std::move(t));
      }
      return;
    default: setCommandLine(s, s.commandLine.text + ch); return;
  }
}

void keyUp(Session& s, int vk, unsigned) {
  if (vk == key::kCtrl) s.input.ctrlHeld = false;
}

void clickTopLabel(Session& s, std::string_view name, MouseButton b, unsigned) {
  // The pickers of colour, width, line style and line type and the layer label's actions come with the
  // attribute panel.
  if (name == "scale" && b == MouseButton::Left) runScriptFile(s, "SCALE");
}

static void clickFixedToolOnce(Session& s, int tool, bool right, unsigned mods);

void clickFixedTool(Session& s, int tool, bool right, unsigned mods) {
  if (tool < 1 || tool > UiSlots::kFixedTools) return;
  clickFixedToolOnce(s, tool, right, mods);
  // A drawing tool clicked while this tool asked its points starts once this tool has given way.
  RequestState& rq = s.requests;
  if (rq.switchTool != 0 && rq.toolDepth == 0 && requestLevel(s) == rq.idleLevel)
    runDrawingTool(s, std::exchange(rq.switchTool, 0), rq.switchRight);
}

static void clickFixedToolOnce(Session& s, int tool, bool right, unsigned mods) {
  Renderer& r = s.renderer();
  const bool ctrl = mods & kCtrl, alt = mods & kAlt;
  const double f = alt ? 1.0 : 0.25;
  // The pan buttons stand around button 19 in the compass directions.
  struct Pan {
    int tool;
    double fx, fy;
  };
  static constexpr Pan kPans[8] = {{13, -1, 1}, {14, 0, 1}, {15, 1, 1}, {18, -1, 0},
                                   {20, 1, 0},  {23, -1, -1}, {24, 0, -1}, {25, 1, -1}};
  for (const Pan& p : kPans) {
    if (p.tool == tool) {
      if (!right) panByFraction(r, p.fx * f, p.fy * f);
      return;
    }
  }
  if (tool <= 10) {
    if (right && ctrl) {
      storeView(r, tool);
    } else if (!right) {
      recallStoredView(r, tool);
    }
    refreshStoredViewButtons(s);
    return;
  }
  if (tool >= 31 && tool <= 40) {
    if (right && ctrl) {
      storePreset(s, tool - 31);
    } else if (!right) {
      applyPreset(s, tool - 31);
    }
    return;
  }
  if (tool >= 42 && tool <= 53) {
    if (!right) setSnapMode(s, s.selection.snapMode == tool - 41 ? 0 : tool - 41);
    return;
  }
  if (tool >= 56 && tool <= 64) return runDrawingTool(s, tool, right);
  if (tool >= 67 && tool <= 70) {
    if (!right) interactiveSelection(s, tool);
    return;
  }
  if (tool >= 71 && tool <= 76) {
    // The pickers of the layer and colour filters come with the dialogs.
    if (!right || ctrl) return toggleFilter(s, tool - 71);
    if (tool == 71) return editIndexRange(s);
    if (tool == 72) return editClassFilter(s);
    return;
  }
  if (right) {
    switch (tool) {
      case 22: return editMagnification(s);
      case 27: return editGridSpacing(s);
      case 29: return editSnapAngle(s);
      case 30: return editSnapSteps(s);
      default: return;
    }
  }
  // The projection picker (54) comes with the dialogs.
  Point2 a, b;
  switch (tool) {
    case 11:
      if (askTwoPoints(s, 35, 36, 37, a, b, BandKind::Window)) zoomWindow(r, a, b);
      break;
    case 12: zoomByFactor(r, alt ? 10 : 2, true); break;
    case 17: zoomByFactor(r, alt ? 0.1 : 0.5, true); break;
    case 16:
      if (ctrl) {
        s.render.redraw.background.reset();
        s.render.redraw.viewChanged = true;
      }
      redraw(r);
      break;
    case 19:
      if (askTwoPoints(s, 40, 41, 42, a, b)) panByPoints(r, a, b);
      break;
    case 21: zoomPrevious(r); break;
    case 22:
      if (s.input.magnifier) {
        s.input.magnifier = false;
      } else if (askPoint(s, 43, 44, a)) {
        s.input.magnifier = true;
        s.input.magnifierCentre = a;
      }
      break;
    case 26: zoomExtents(r, true); break;
    case 27: setGrid(s, !s.sv.on(Sw::GridVisible)); break;
    case 28: setOrtho(s, !s.sv.on(Sw::Ortho)); break;
    case 29: setAngleSnap(s, !s.sv.on(Sw::AngleSnap)); break;
    case 30: s.sv.setSw(Sw::StepSnap, !s.sv.on(Sw::StepSnap)); break;
    case 55: editSystemVariable(s); break;
    case 41:
      if (waitsForPoint(s)) deliverPoint(s, s.input.world);
      break;
    case 65: undoLast(s); break;
    case 66:
      // No record of the single selection steps is kept: the step taken back is the whole selection.
      if (anythingSelected(s)) {
        deselect(s.drawingContext(), false);
      } else {
        message(s, kMsgNoSelectionStep);
      }
      break;
    case 77: selectWalk(s.drawingContext(), s.render.context.view, kSelectNewest); break;
    case 78:
    case 79:
      s.selection.add = tool == 78;
      refreshSelectionButtons(s);
      break;
    case 80:
      resetDrawing(s);
      s.input.newDrawingAsked = true;
      break;
    default: break;
  }
}

// The run indicator's field releases the step wait; the rest of the status bar comes with the dialogs.
void clickStatusPanel(Session& s, int panel, MouseButton b) {
  if (panel == 1 && b == MouseButton::Left) releaseStepWait(s);
}

void onBlinkTimer(Session& s) {
  s.input.blinkPhase = !s.input.blinkPhase;
  if (!s.sv.on(Sw::DrawingEnabled)) return;
  // The off phase erases the blinking inserts, the on phase draws them again.
  for (EntityId id = s.drawing.head; id != kNoEntity; id = s.drawing.next(id)) {
    const ConstEntityView e(s.drawing.bytes(id));
    if (e.isErased() || !e.isInsert() || !ConstInsertView(s.drawing.bytes(id)).blinks()) continue;
    s.display.draw(id, s.input.blinkPhase);
  }
}

}  // namespace vk
