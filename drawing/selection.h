// Selection and picking: the selection walk with its modes and filters, the pick tests of every class,
// object snap.
//
// The selection set is the selected bit (bit 0 of the type byte) of the records; the walk toggles it.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "drawing/store.h"
#include "support/geometry.h"

namespace vk {

class SysVars;
struct DrawingContext;
struct DerivedView;

// Selection mode bytes. 47 and 48 select everything like 35.
enum SelectMode : int {
  kSelectAll = 35,
  kSelectWindow = 36,     // the entity lies inside the window
  kSelectPick = 37,       // the first entity the window touches, then stop
  kSelectCrossing = 38,   // inside or crossing the window
  kSelectFence = 39,      // crossing the fence segment
  kSelectIndex = 40,      // index in the range
  kSelectClass = 41,      // class and subtype
  kSelectLayer = 42,      // on the current layer
  kSelectColour = 43,     // of the current colour
  kSelectLayerColour = 44,
  kSelectMarked = 45,     // type bit 1 set
  kSelectNewest = 46,     // the head of the list only
  kSelectLimit = 49,      // all, up to the count limit
};

// The persistent filters, in the order of their switches.
enum SelectFilter : int {
  kFilterIndex = 0,
  kFilterClass = 1,
  kFilterLayer = 2,
  kFilterColour = 3,
  kFilterLayerColour = 4,
  kFilterMarked = 5,
};
constexpr int kFilterCount = 6;

struct PickWindow {
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  bool contains(Point2 p) const { return p.x >= xmin && p.x <= xmax && p.y >= ymin && p.y <= ymax; }
};

// The line or circle the last snap hit: the other operand of the intersection mode.
struct SnapReference {
  enum class Kind : uint8_t { None, Line, Circle };
  Kind kind = Kind::None;
  Point2 a, b;      // a line's two points
  Point2 centre;    // a circle's centre and radius
  double radius = 0;
};

// A candidate point that the snap mode collecting every candidate offers, with the label of its kind.
struct SnapCandidate {
  Point2 at;
  int label = 0;
};

// What the last snap pick in that mode offered: the candidate points of the entity it hit and the line
// or circle the hit gave, which the session turns into markers and construction items.
struct SnapOffer {
  std::vector<SnapCandidate> points;
  std::vector<SnapReference> geometry;
};

// Key codes (virtual-key codes) of the command-mode keys K O J Z U I T V B E M P, numpad plus and minus,
// and of the object-snap keys space V S K P O N B L Q T X G (snap modes 0 to 12).
constexpr std::array<uint16_t, 14> kDefaultSelectionKeys = {'K', 'O', 'J', 'Z', 'U', 'I', 'T',
                                                            'V', 'B', 'E', 'M', 'P', 0x6B, 0x6D};
constexpr std::array<uint16_t, 13> kDefaultSnapKeys = {' ', 'V', 'S', 'K', 'P', 'O', 'N',
                                                       'B', 'L', 'Q', 'T', 'X', 'G'};
constexpr int kSnapModes = 13;  // 0 = off .. 12 = collect markers

struct SelectionState {
  int mode = kSelectAll;   // the mode byte
  bool add = true;         // direction: select (true) or deselect
  PickWindow window;       // modes 36..38, inclusive bounds
  Point2 fence1, fence2;   // mode 39
  float indexLow = 0, indexHigh = 0;  // mode 40 and filter 0, inclusive
  int filterClass = 0, filterSubtype = 0;  // mode 41 and filter 1; subtype 0 = any
  int countLimit = 0;      // mode 49
  std::array<bool, kFilterCount> filters{};
  bool filterMode = false;   // sel "^": the numbers 6..11 switch filters instead of selecting
  bool forced = false;       // entities on locked (and off) layers may be selected
  bool bitmaps = false;      // bitmap references take part in geometric selection
  bool highlightMode = false;  // the walk moves the highlight instead of building a set
  bool pickArmed = false;    // an interactive selection waits for its points
  std::array<uint16_t, 14> keys = kDefaultSelectionKeys;
  // The five keep-attribute switches of copy (layer, colour, width, sline, tline): on after every walk.
  std::array<bool, 5> keepAttributes{true, true, true, true, true};
  std::string statusText;  // "+n=total" of the last walk

  // Object snap.
  int snapMode = 0;
  std::array<uint16_t, kSnapModes> snapKeys = kDefaultSnapKeys;
  uint16_t snapOnEnterKey = 'W';
  PickWindow snapWindow;   // the window of the last successful snap pick
  SnapReference reference;
  SnapOffer offered;
};

// Sets persistent filter k (0..5) keeping the layer-and-colour filter consistent with the layer and colour
// filters: switching 2 or 3 sets 4 to (2 and 3); switching 4 sets 2 and 3 to its value.
void setSelectionFilter(SelectionState& sel, int k, bool on);
bool anySelectionFilter(const SelectionState& sel);

// The subtype of the class filter: class 1: 1 point, 2/3 line, 4/5 pline, 6/7 hatch (the odd one with a
// line style); class 2: 1 circle, 2 arc; 0 for the other classes.
int classSubtype(std::span<const uint8_t> record);
bool passesClassFilter(std::span<const uint8_t> record, int cls, int subtype);
// The colour test: the entity's colour, or its layer's when it is 0, the current colour is set and the
// entity is not an insert, equals the current colour (system variable 703).
bool passesColourTest(const SysVars& sv, std::span<const uint8_t> record);

// The picks and the walk look at the drawing as the view shows it: its 3D projection, its view type (a 3D
// view shows only the 3D entities) and its pixel size (the chords of an arc).

// The pick test of one record (any class) in mode 36..39 with the context's window or fence; inserts
// test their block's members. Outside the walk it never snaps.
bool pickRecord(const DrawingContext& ctx, const DerivedView& view, std::span<const uint8_t> record, int mode);

// One walk of the selection engine in the given mode with the context's selection state; returns n, the
// signed number of entities added (negative when deselecting). Updates the counter and the status text,
// and draws each entity it toggles.
int selectWalk(const DrawingContext& ctx, const DerivedView& view, int mode);

// Clears the selected bit of every selected entity and redraws it; with mark, those entities get the
// marked bit and every other entity loses bits 0 and 1.
void deselect(const DrawingContext& ctx, bool mark);
// Moves the first-selected cursor (Drawing::firstSelected) to the first selected entity of the list.
void firstSelected(Drawing& d);

// The snap pick of a click while a command waits for a point: a single pick in snap mode around the click
// with the aperture of system variable 362 (363 in mode 12) pixels. The base point is that of the pending
// input request (modes 8 and 10 act as mode 6 without one). In mode 12 the candidates and the geometry
// of the hit are left in the selection state's offer, and no point replaces the click.
// When a point is found it becomes the last object-snap point (reals 771, 772), out, and the result true.
struct SnapRequest {
  Point2 click;
  bool hasBase = false;
  Point2 base;
};
bool snapPick(const DrawingContext& ctx, const DerivedView& view, const SnapRequest& request, Point2& out);

}  // namespace vk
