// A session whose toolkit answers input requests from a list of recorded inputs, one at each event wait,
// as the drawing area and the command line would; with the list empty no input can arrive.
#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "drawing/request.h"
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

class RequestFixture : public ::testing::Test {
 protected:
  RequestFixture() : system_(home_ / "registry.reg"), session_(std::make_unique<Session>(toolkit_, system_)) {
    s().shell.home = scriptPathFromHost(home_.path() + "/");
    toolkit_.session = session_.get();
    resizeDrawingArea(s(), 200, 100);
  }

  Session& s() { return *session_; }

  void run(const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) s().program.set(static_cast<int>(i) + 1, normaliseLine(lines[i]));
    s().program.set(static_cast<int>(lines.size()) + 1, "stop");
    s().run.shutdown = -1;
    s().interp.run(s());
  }
  double var(char c) const {
    return session_->vars.letters[static_cast<size_t>(letterIndex(std::string_view(&c, 1)))];
  }
  void give(std::vector<RecordedInput> in) { toolkit_.inputs.assign(in.begin(), in.end()); }

  TempDir home_;
  ScriptedInputToolkit toolkit_;
  platform::PosixSystem system_;
  std::unique_ptr<Session> session_;
};

}  // namespace vk::test
