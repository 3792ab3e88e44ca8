#include "session/request.h"

#include <algorithm>
#include <utility>

#include "session/session.h"
#include "session/autosave.h"
#include "drawing/selection.h"
#include "session/pointer_preview.h"

namespace vk {

namespace {

constexpr int kPollMs = 10;
constexpr int kMessageReady = 8;

// Waits end early on a stop request only while break is allowed or step mode is on.
bool stopRequested(const Session& s) {
  return s.shell.ended || (s.run.stopRequest && (s.sv.on(Sw::BreakAllowed) || s.sv.on(Sw::StepMode)));
}

RequestRecord* record(Session& s, int level) {
  if (level < 1 || level > static_cast<int>(s.requests.stack.size())) return nullptr;
  return &s.requests.stack[static_cast<size_t>(level - 1)];
}

// The shell keeps its own copy of the level for the command line's repeat memory.
void syncLevel(Session& s) { s.shell.commandLevel = requestLevel(s); }

// Shows the top request's prompt and its speed button down.
void arm(Session& s, const RequestRecord& r) {
  s.toolkit.setPrompt(r.prompt());
  if (r.speedButton != kButtonNone) s.toolkit.setSpeedButtonDown(r.speedButton, true);
}

// The idle step of ending a request: the mode button goes up, the idle program UCSWAIT.VKP runs (it
// does not while a program runs: that program's end starts it) and the ready message shows.
void enterRequestIdle(Session& s, int button) {
  if (button != kButtonNone) s.toolkit.setSpeedButtonDown(button, false);
  s.host->runIdleProgram();
  s.toolkit.setStatusText(s.message(kMessageReady));
}

RequestRecord awaitRequest(Session& s, int level);

void take(RequestRecord& r, const RequestInput& in) {
  if (r.received < RequestRecord::kMaxInputs) r.inputs[static_cast<size_t>(r.received)] = in;
  ++r.received;
  if (r.required > 0 && r.received >= r.required) r.complete = true;
}

}  // namespace

std::string_view RequestRecord::prompt() const {
  if (prompts.empty()) return {};
  return prompts[std::min(static_cast<size_t>(received), prompts.size() - 1)];
}

int startRequest(Session& s, int mode, int required, const RequestOptions& options,
                 std::vector<std::string> prompts) {
  RequestRecord r;
  r.mode = mode;
  r.required = std::clamp(required, 0, RequestRecord::kMaxInputs);
  r.numberAllowed = options.numberAllowed;
  r.option = options.option;
  r.speedButton = options.speedButton;
  r.distanceEntry = options.distanceEntry;
  r.band = options.band;
  if (mode == kRequestSelect && r.required == 2 && r.band == BandKind::Line) r.band = BandKind::Window;
  r.last = s.requests.current;
  r.prompts = std::move(prompts);
  s.requests.stack.push_back(std::move(r));
  syncLevel(s);
  arm(s, s.requests.stack.back());
  refreshTemporaryMarkers(s);
  return requestLevel(s);
}

int startRequest(Session& s, int mode, int required, const RequestOptions& options, int prompt1, int prompt2) {
  return startRequest(s, mode, required, options, {s.message(prompt1), s.message(prompt2)});
}

bool deliver(Session& s, int kind, bool asNumber, double number) {
  RequestState& st = s.requests;
  if (st.stack.empty() || st.stack.back().complete) return false;
  RequestRecord& r = st.stack.back();
  if (kind != kDeliverEnd && kind != kDeliverPoint) return false;
  if (kind == kDeliverPoint && asNumber && !r.numberAllowed) return false;
  // The command acts on what it receives: nothing of the previews may stay under its drawing.
  endPreviews(s);
  if (kind == kDeliverEnd) {
    r.complete = true;
    r.cancelled = r.received < r.required;
    st.lastInputKind = kInputEnd;
    refreshTemporaryMarkers(s);
    return true;
  }
  if (asNumber) {
    take(r, {r.last, true, number});
    st.lastInputKind = kInputNumber;
  } else {
    take(r, {st.current, false, 0});
    r.last = st.current;
    st.lastInputKind = kInputPoint;
    ++st.pointsDelivered;
  }
  if (!r.complete) s.toolkit.setPrompt(r.prompt());
  refreshTemporaryMarkers(s);
  return true;
}

bool deliverPoint(Session& s, Point2 p) {
  s.requests.previous = s.requests.current;
  s.requests.current = p;
  return deliver(s, kDeliverPoint, false);
}

bool deliverClick(Session& s, Point2 p, bool alt) {
  const RequestRecord* r = pendingRequest(s);
  if (r == nullptr) return false;
  SnapRequest q{p, r->received > 0, r->inputs[0].point};
  Point2 snapped;
  if (snapPick(s.drawingContext(), s.render.context.view, q, snapped)) p = snapped;
  // The marker mode collects with a plain click and takes away with Alt held.
  takeSnapOffer(s, alt);
  return deliverPoint(s, p);
}

int requestLevel(const Session& s) { return static_cast<int>(s.requests.stack.size()); }

bool requestPending(const Session& s) { return requestLevel(s) != s.requests.idleLevel; }

const RequestRecord* pendingRequest(const Session& s) {
  return s.requests.stack.empty() ? nullptr : &s.requests.stack.back();
}

RequestRecord waitForRequest(Session& s, int level) {
  // While a program waits for this input, ending it starts no idle program.
  bool& suppressed = s.drawingFiles.idleScriptSuppressed;
  const bool wasSuppressed = suppressed;
  suppressed = suppressed || s.run.running;
  const RequestRecord done = awaitRequest(s, level);
  suppressed = wasSuppressed;
  return done;
}

namespace {

RequestRecord awaitRequest(Session& s, int level) {
  for (;;) {
    RequestRecord* r = record(s, level);
    if (r == nullptr) {
      RequestRecord gone;
      gone.complete = gone.cancelled = true;
      return gone;
    }
    if (r->complete) break;
    if (stopRequested(s) || !s.toolkit.requestInputPossible()) {
      r->complete = r->cancelled = true;
      break;
    }
    s.toolkit.waitForEvents(kPollMs);
  }
  RequestRecord done = *record(s, level);
  cancelRequestsTo(s, level - 1);
  return done;
}

}  // namespace

void waitInStep(Session& s) {
  RequestState& st = s.requests;
  if (!s.toolkit.requestInputPossible()) {
    s.toolkit.waitForStepRelease();
    return;
  }
  st.stepWait = true;
  st.stepReleased = false;
  st.watchEditing = false;
  s.commandLine.text = st.watchName;
  s.toolkit.setCommandText(st.watchName);
  while (!st.stepReleased && !stopRequested(s) && s.toolkit.requestInputPossible()) s.toolkit.waitForEvents(kPollMs);
  st.stepWait = false;
  st.watchEditing = false;
}

void releaseStepWait(Session& s) { s.requests.stepReleased = true; }

bool waitForNextInput(Session& s, int level) {
  RequestRecord* r = record(s, level);
  if (r == nullptr) return false;
  const int before = r->received;
  for (;;) {
    r = record(s, level);
    if (r == nullptr) return false;
    if (r->received > before) return true;
    if (r->complete) return false;
    if (stopRequested(s) || !s.toolkit.requestInputPossible()) {
      r->complete = r->cancelled = true;
      return false;
    }
    s.toolkit.waitForEvents(kPollMs);
  }
}

const RequestRecord* requestAt(const Session& s, int level) {
  if (level < 1 || level > requestLevel(s)) return nullptr;
  return &s.requests.stack[static_cast<size_t>(level - 1)];
}

// Pops the top record. An autosave may follow, though never inside a running program's statement (the
// program's end offers it). With a request still pending below, its prompt and mode button come back;
// otherwise the idle step runs.
void endRequest(Session& s) {
  RequestState& st = s.requests;
  if (st.stack.empty()) return;
  const int button = st.stack.back().speedButton;
  endPreviews(s);
  st.stack.pop_back();
  syncLevel(s);
  refreshTemporaryMarkers(s);
  s.toolkit.setPrompt("");
  if (!s.run.running) autosaveIfDue(s);
  if (!st.stack.empty()) {
    if (button != kButtonNone && button != st.stack.back().speedButton) s.toolkit.setSpeedButtonDown(button, false);
    arm(s, st.stack.back());
    return;
  }
  enterRequestIdle(s, button);
}

void cancelRequestsTo(Session& s, int level) {
  level = std::max(level, 0);
  while (requestLevel(s) > level) {
    RequestRecord& r = s.requests.stack.back();
    if (!r.complete) r.complete = r.cancelled = true;
    endRequest(s);
  }
}

}  // namespace vk
