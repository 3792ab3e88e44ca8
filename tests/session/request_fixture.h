// A session whose toolkit answers input requests from a list of recorded inputs, one at each event wait,
// as the drawing area and the command line would; with the list empty no input can arrive.
#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "session/request.h"
#include "render/view.h"
#include "tests/session_fixture.h"

namespace vk::test {

struct RecordedInput {
  enum class Kind { Point, Number, End, Stop };
  Kind kind = Kind::Point;
  Point2 p;
  double number = 0;
};

inline RecordedInput pointInput(double x, double y) { return {RecordedInput::Kind::Point, {x, y}, 0}; }
inline RecordedInput numberInput(double n) { return {RecordedInput::Kind::Number, {}, n}; }
inline RecordedInput endInput() { return {RecordedInput::Kind::End, {}, 0}; }
// The user breaks the run (Escape while break is allowed).
inline RecordedInput stopInput() { return {RecordedInput::Kind::Stop, {}, 0}; }

class ScriptedInputToolkit : public RecordingToolkit {
 public:
  Session* session = nullptr;
  std::deque<RecordedInput> inputs;
  // At each delivery: the request level, the prompt shown and whether the request took it.
  std::vector<int> levels;
  std::vector<std::string> prompts;
  std::vector<bool> taken;
  std::vector<std::pair<int, bool>> buttons;
  std::function<void()> onWait;  // an event handler that runs before the next delivery

  bool requestInputPossible() override { return !inputs.empty(); }
  void waitForEvents(int ms) override {
    RecordingToolkit::waitForEvents(ms);
    if (onWait) onWait();
    if (session == nullptr || inputs.empty()) return;
    const RecordedInput in = inputs.front();
    inputs.pop_front();
    levels.push_back(requestLevel(*session));
    prompts.push_back(prompt);
    taken.push_back(deliverOne(in));
  }
  void setSpeedButtonDown(int button, bool down) override { buttons.emplace_back(button, down); }

 private:
  bool deliverOne(const RecordedInput& in) {
    switch (in.kind) {
      case RecordedInput::Kind::Point: return deliverPoint(*session, in.p);
      case RecordedInput::Kind::Number: return deliver(*session, kDeliverPoint, true, in.number);
      case RecordedInput::Kind::End: return deliver(*session, kDeliverEnd, false);
      case RecordedInput::Kind::Stop: session->run.stopRequest = true; return true;
    }
    return false;
  }
};

class RequestFixture : public BasicSessionTest<ScriptedInputToolkit> {
 protected:
  RequestFixture() {
    toolkit_.session = session_.get();
    resizeDrawingArea(s().renderer(), 200, 100);
  }

  void give(std::vector<RecordedInput> in) { toolkit_.inputs.assign(in.begin(), in.end()); }
};

}  // namespace vk::test
