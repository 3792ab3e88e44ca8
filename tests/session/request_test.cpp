// The input-request stack: deliveries to the pending request, completion and cancelling, nesting, and
// the wait that ends on completion, on the stop request or at once without a source of input.
#include <gtest/gtest.h>

#include "app/shell.h"
#include "session/request.h"
#include "tests/session/request_fixture.h"

namespace vk::test {
namespace {

// Exercises the stack of input requests that a session keeps, from opening a request to its
// completion, cancelling or removal. Some tests deliver inputs by hand and read the pending
// record. Others queue inputs on the toolkit and call waitForRequest, which then gets one of them
// at each event wait. Completing a request does not take it off the stack: by hand it stays
// pending until endRequest or a cancel pops it, while the wait pops it and returns a copy of the
// record.
class Request : public RequestFixture {
 protected:
  // Both points are required and a typed number is refused. The result is the level of the new
  // request, 1 on an empty stack, which waitForRequest needs to know which request it waits for.
  int startTwoPoints(int button = kButtonNone) {
    return startRequest(s(), kRequestMove, 2, {0, false, button}, {"first", "second"});
  }
};

TEST_F(Request, PointsFillTheRecordInOrderAndTheLastOneCompletesIt) {
  startTwoPoints();
  EXPECT_EQ(toolkit_.prompt, "first");
  EXPECT_TRUE(deliverPoint(s(), {1, 2}));
  EXPECT_EQ(toolkit_.prompt, "second");
  EXPECT_FALSE(pendingRequest(s())->complete);
  EXPECT_TRUE(deliverPoint(s(), {3, 4}));
  const RequestRecord& r = *pendingRequest(s());
  EXPECT_TRUE(r.complete);
  EXPECT_FALSE(r.cancelled);
  EXPECT_EQ(r.received, 2);
  EXPECT_DOUBLE_EQ(r.inputs[0].point.x, 1);
  EXPECT_DOUBLE_EQ(r.inputs[1].point.y, 4);
  EXPECT_DOUBLE_EQ(r.last.x, 3);
  // The point before the last one: after (1, 2) and (3, 4), last is (3, 4) and previous is (1, 2).
  EXPECT_DOUBLE_EQ(s().requests.previous.y, 2);
  EXPECT_EQ(s().requests.lastInputKind, kInputPoint);
  EXPECT_FALSE(deliverPoint(s(), {5, 6}));  // a completed request takes nothing more
  EXPECT_EQ(pendingRequest(s())->received, 2);
}

TEST_F(Request, ATypedNumberCountsOnlyWhereTheRequestAllowsOne) {
  startTwoPoints();
  // A refused input must leave the record as it was, so the 7 neither counts as received nor fills
  // the first slot.
  EXPECT_FALSE(deliver(s(), kDeliverPoint, true, 7));
  EXPECT_EQ(pendingRequest(s())->received, 0);
  // Opened on top of the first request, which is still waiting; deliveries and pendingRequest now
  // go to this one.
  startRequest(s(), kRequestRotate, 2, {0, true, kButtonNone}, {"centre", "angle"});
  deliverPoint(s(), {1, 1});
  EXPECT_TRUE(deliver(s(), kDeliverPoint, true, 45));
  const RequestRecord& r = *pendingRequest(s());
  EXPECT_TRUE(r.complete);
  EXPECT_TRUE(r.inputs[1].typed);
  EXPECT_DOUBLE_EQ(r.inputs[1].number, 45);
  EXPECT_EQ(s().requests.lastInputKind, kInputNumber);
}

TEST_F(Request, ACompletionCancelsARequestThatLacksPointsAndEndsAnOpenOne) {
  startTwoPoints();
  deliverPoint(s(), {1, 1});
  // One point of two has arrived, so the completion cancels. It still returns true, because the
  // request took the delivery.
  EXPECT_TRUE(deliver(s(), kDeliverEnd, false));
  EXPECT_TRUE(pendingRequest(s())->cancelled);
  // The cancelled request is still on the stack, so this one lies above it. A required count of 0
  // leaves the number of points open.
  startRequest(s(), kRequestSelect, 0, {}, {"pick"});
  deliverPoint(s(), {1, 1});
  deliverPoint(s(), {2, 2});
  EXPECT_FALSE(pendingRequest(s())->complete);  // no required count: only a completion ends it
  deliver(s(), kDeliverEnd, false);
  EXPECT_TRUE(pendingRequest(s())->complete);
  EXPECT_FALSE(pendingRequest(s())->cancelled);
  EXPECT_EQ(pendingRequest(s())->received, 2);
}

TEST_F(Request, DeliveriesWithoutARequestGoNowhere) {
  EXPECT_FALSE(deliverPoint(s(), {1, 1}));
  EXPECT_FALSE(deliver(s(), kDeliverEnd, false));
  EXPECT_EQ(requestLevel(s()), 0);
}

TEST_F(Request, EndingANestedRequestBringsBackThePromptAndButtonBelow) {
  startTwoPoints(kButtonMove);
  const int inner = startRequest(s(), kRequestSelect, 0, {}, {"pick"});
  EXPECT_EQ(inner, 2);
  EXPECT_EQ(s().shell.commandLevel, 2);
  EXPECT_EQ(toolkit_.prompt, "pick");
  // Forgets the presses so far, so that the exact comparison below sees only what ending the inner
  // request does: one press of the outer request's button.
  toolkit_.buttons.clear();
  endRequest(s());
  EXPECT_EQ(requestLevel(s()), 1);
  EXPECT_EQ(toolkit_.prompt, "first");
  EXPECT_EQ(toolkit_.buttons, (std::vector<std::pair<int, bool>>{{kButtonMove, true}}));
  // With the stack empty there is no prompt to bring back: the prompt is cleared, the status line
  // gets message 8 and the button comes up.
  endRequest(s());
  EXPECT_EQ(toolkit_.prompt, "");
  EXPECT_EQ(toolkit_.status, s().message(8));
  EXPECT_EQ(toolkit_.buttons.back(), (std::pair<int, bool>{kButtonMove, false}));
  EXPECT_EQ(s().shell.commandLevel, 0);
}

// The empty input list makes requestInputPossible return false. The wait must then give up before
// it processes any events, or it would never return, and it must still pop the request and release
// its button.
TEST_F(Request, WithoutInputTheWaitEndsAtOnceAsCancelled) {
  const int level = startTwoPoints(kButtonCopy);
  const RequestRecord r = waitForRequest(s(), level);
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(requestLevel(s()), 0);
  EXPECT_EQ(toolkit_.processCalls, 0);
  EXPECT_EQ(toolkit_.prompt, "");
  EXPECT_EQ(toolkit_.buttons.back(), (std::pair<int, bool>{kButtonCopy, false}));
}

TEST_F(Request, TheWaitReturnsTheDeliveredPoints) {
  give({pointInput(1, 2), pointInput(3, 4), pointInput(9, 9)});
  const RequestRecord r = waitForRequest(s(), startTwoPoints());
  EXPECT_FALSE(r.cancelled);
  EXPECT_DOUBLE_EQ(r.inputs[1].point.x, 3);
  // The toolkit notes level and prompt before it delivers, so the second entry shows the prompt
  // that the first point brought up.
  EXPECT_EQ(toolkit_.levels, (std::vector<int>{1, 1}));
  EXPECT_EQ(toolkit_.prompts, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(toolkit_.inputs.size(), 1u);  // the wait stopped taking input once complete
  EXPECT_EQ(requestLevel(s()), 0);
}

// The stop input only sets the run's stop flag and delivers nothing to the request. The point
// received before it stays in the cancelled record, and the point after it stays in the queue.
TEST_F(Request, TheStopRequestEndsTheWaitWhileBreakIsAllowed) {
  s().sv.setSw(Sw::BreakAllowed, true);
  give({pointInput(1, 2), stopInput(), pointInput(3, 4)});
  const RequestRecord r = waitForRequest(s(), startTwoPoints());
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(r.received, 1);
  EXPECT_EQ(toolkit_.inputs.size(), 1u);
  EXPECT_EQ(requestLevel(s()), 0);
}

TEST_F(Request, ARequestEndedFromElsewhereEndsTheWaitCancelled) {
  const int level = startTwoPoints();
  startRequest(s(), kRequestSelect, 0, {}, {"inner"});
  // Runs inside the event wait, before the delivery, and pops both requests while the wait is
  // still on the outer one.
  toolkit_.onWait = [this] { cancelInteractiveCommand(s()); };
  // One input has to be queued, or the wait would end at once and the handler would never run. The
  // point arrives after the cancelling, finds no request and is not taken.
  give({pointInput(1, 1)});
  const RequestRecord r = waitForRequest(s(), level);
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(requestLevel(s()), 0);
  EXPECT_EQ(toolkit_.taken, (std::vector<bool>{false}));
}

// The level given is the one that remains: of three requests, cancelling to 1 leaves the first. A
// negative level counts as 0.
TEST_F(Request, CancellingPopsToTheLevelAndNeverBelowZero) {
  startTwoPoints();
  startTwoPoints();
  startTwoPoints();
  cancelRequestsTo(s(), 1);
  EXPECT_EQ(requestLevel(s()), 1);
  cancelRequestsTo(s(), -3);
  EXPECT_EQ(requestLevel(s()), 0);
}

// A request opened before the run belongs to whoever opened it: the program sees it, but cancelling "any
// command in progress" goes back only to the level the run started at.
TEST_F(Request, FptpSeesTheStackAndNullKeepsWhatWasOpenBeforeTheRun) {
  startTwoPoints();
  // Both readings are 1: null finds nothing opened since the run began, so the outer request
  // survives it.
  run({"X = fptp", "null", "Y = fptp"});
  EXPECT_EQ(var('X'), 1);
  EXPECT_EQ(var('Y'), 1);
  // With the idle level lowered to 0, cancelling also takes the request that was opened before the
  // run.
  s().requests.idleLevel = 0;
  cancelInteractiveCommand(s());
  EXPECT_EQ(requestLevel(s()), 0);
}

TEST_F(Request, AClickSnapsToTheObjectSnapPointWhenOneIsFound) {
  run({"line 0 0 10 0"});
  s().sv.setI(Int::SnapAperture, 3);
  struct Case {
    int snapMode;
    Point2 click, want;
  };
  const Case cases[] = {
      {0, {9, 1}, {9, 1}},       // snap off: the click itself
      {3, {9, 1}, {10, 0}},      // the nearer end
      {5, {4, 1}, {5, 0}},       // the midpoint
      {3, {50, 50}, {50, 50}},   // nothing hit
  };
  // For the click at (9, 1), the end (10, 0) is about 1.4 away and the end (0, 0) about 9, so mode
  // 3 takes the first.
  for (const Case& c : cases) {
    s().selection.snapMode = c.snapMode;
    startRequest(s(), kRequestPoint, 1, {}, {"point"});
    EXPECT_TRUE(deliverClick(s(), c.click, false));
    EXPECT_DOUBLE_EQ(pendingRequest(s())->inputs[0].point.x, c.want.x) << c.snapMode;
    EXPECT_DOUBLE_EQ(pendingRequest(s())->inputs[0].point.y, c.want.y) << c.snapMode;
    // The single click completed the request but left it on the stack; popping it lets the next
    // case start from level 0.
    cancelRequestsTo(s(), 0);
  }
  EXPECT_FALSE(deliverClick(s(), {1, 1}, false));  // no request
}

}  // namespace
}  // namespace vk::test
