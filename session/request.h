// The input requests of the interactive commands: a stack of records, one per nesting level (level 0:
// no request). A requester pushes a record with its prompts, then waits while the toolkit processes
// events; the drawing area's clicks and the command line answer the top record through deliver(). The
// wait ends when the record completes, when the stop request is set, or at once when the toolkit has no
// source of input (headless, the null toolkit), which counts as a cancelled request.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/geometry.h"

namespace vk {

struct Session;

// Requester modes (the command kinds 0 to 16).
enum RequestMode : int {
  kRequestPoint = 0,
  kRequestLine = 1,      // lines and polylines by clicks
  kRequestCircle = 2,    // circles by clicks
  kRequestSketch = 3,
  kRequestDistance = 4,  // getd
  kRequestLinePick = 5,  // getl
  kRequestSelect = 6,
  kRequestRotate = 7,
  kRequestStretch = 8,
  kRequestScale = 9,
  kRequestMove = 10,
  kRequestCopy = 11,
  kRequestInsert = 12,
  kRequestErase = 13,
  kRequestWait = 16,  // an answer wait: any click or Enter answers it, Escape also stops the run
};

// Speed buttons of the right panel that show the editing commands in progress.
enum SpeedButton : int {
  kButtonNone = 0,
  kButtonLines = 56,
  kButtonCircles = 57,
  kButtonRotate = 58,
  kButtonStretch = 59,
  kButtonScale = 60,
  kButtonMove = 61,
  kButtonCopy = 62,
  kButtonErase = 63,
};

// Kinds of deliver(); also the input kind of the last delivery together with kInputNumber.
enum DeliverKind : int { kDeliverPoint = 0, kDeliverEnd = 1 };
enum InputKind : int { kInputNumber = 0, kInputPoint = 1, kInputEnd = 2 };

// What the rubber band of a request shows from its base point to the pointer: a line, or the window the
// two points span; dotted for the crossing and fence selections.
enum class BandKind : uint8_t { Line, Window, CrossingWindow, Fence };

// One answer: a point, or a number typed in its place.
struct RequestInput {
  Point2 point;
  bool typed = false;
  double number = 0;
};

struct RequestRecord {
  static constexpr int kMaxInputs = 4;

  int mode = kRequestPoint;
  int received = 0;
  int required = 0;        // 0: any number of points, until a completion
  bool complete = false;
  bool cancelled = false;  // ended before the required inputs arrived (or by a stop, or no input source)
  bool numberAllowed = false;
  // A typed number alone is a distance from the last point towards the pointer.
  bool distanceEntry = false;
  int option = 0;          // the requester's own option (argument 1 of the statement that started it)
  int speedButton = kButtonNone;
  BandKind band = BandKind::Line;
  std::array<RequestInput, kMaxInputs> inputs{};  // the first kMaxInputs answers
  Point2 last;
  // Input i is asked with prompts[min(i, size - 1)].
  std::vector<std::string> prompts;

  std::string_view prompt() const;
};

struct RequestState {
  std::vector<RequestRecord> stack;  // the top is the pending request
  // The level at which the running program started; a request is pending while the level differs.
  int idleLevel = 0;
  Point2 current, previous;  // the current point (what a point delivery hands over) and the one before
  int lastInputKind = kInputEnd;
  int64_t pointsDelivered = 0;
  // The pointer's world position in the drawing area, kept by the pointer moves.
  Point2 pointer;
  // The code of the last key pressed in the main window, until a program reads it.
  int lastKey = 0;
  // The interpreter waits before a statement in step mode; Enter serves watch requests meanwhile.
  bool stepWait = false;
  bool stepReleased = false;
  std::string watchName;     // the last watched name, offered again at the next step
  bool watchEditing = false; // the command line holds the watched value for editing
  // The operation kind of the drawing tool in progress, for the undo button's caption (0: none).
  int commandKind = 0;
  // A drawing tool clicked while another one's command waits for input: that command is cancelled and
  // this tool starts once it has unwound (0: none). toolDepth counts the drawing tools in progress.
  int switchTool = 0;
  bool switchRight = false;
  int toolDepth = 0;
  // A sketch draws while the pen (the left button) is down, from the last position.
  bool sketchPen = false;
  Point2 sketchLast;
};

struct RequestOptions {
  int option = 0;
  bool numberAllowed = false;
  int speedButton = kButtonNone;
  bool distanceEntry = false;
  // A selection by two points asks for a window unless it says otherwise.
  BandKind band = BandKind::Line;
};

// Pushes a request for `required` inputs (0: until a completion), shows its first prompt and lights its
// speed button. Returns the new level.
int startRequest(Session& s, int mode, int required, const RequestOptions& options,
                 std::vector<std::string> prompts);
// The same with prompts from the message table.
int startRequest(Session& s, int mode, int required, const RequestOptions& options, int prompt1, int prompt2);

// Delivers to the pending request: kDeliverPoint hands over the current point, or with asNumber the
// number (only when the request allows one); kDeliverEnd completes the request, which cancels it when
// it still lacks required inputs. False when nothing took the delivery.
bool deliver(Session& s, int kind, bool asNumber, double number = 0);
// Makes p the current point and delivers it.
bool deliverPoint(Session& s, Point2 p);
// A left click at world point p while a command waits for a point: with an object-snap mode on, the snap
// pick around the click gives the point when it finds one (against the request's base point), else the
// click itself is the point.
bool deliverClick(Session& s, Point2 p, bool alt);

int requestLevel(const Session& s);
bool requestPending(const Session& s);
// The pending request, or null.
const RequestRecord* pendingRequest(const Session& s);

// Lets the toolkit process events until the request of `level` completes, then ends it (and any
// request left above it) and returns it as it ended. A request that was ended from elsewhere comes back
// cancelled.
RequestRecord waitForRequest(Session& s, int level);

// The step wait before a statement in step mode: the last watched name goes to the command line and the
// toolkit processes events until the user releases the step or the stop request is set. A toolkit with
// no source of input waits in its own way (waitForStepRelease).
void waitInStep(Session& s);
// Lets a step wait go on (an empty Enter, or the run indicator's field clicked).
void releaseStepWait(Session& s);

// For requesters that act on every input as it arrives (the drawing modes): lets the toolkit process
// events until the request of `level` takes another input (true; the record's `last` is the point, its
// last input says whether a number was typed) or ends (false; waitForRequest then ends it).
bool waitForNextInput(Session& s, int level);
// The record of `level`, or null.
const RequestRecord* requestAt(const Session& s, int level);

// Ends the pending request; see endRequest in request.cpp for the idle processing.
void endRequest(Session& s);
// Ends requests as cancelled until the level is `level` (not below 0).
void cancelRequestsTo(Session& s, int level);

}  // namespace vk
