// A session over a recording toolkit and the real system services, with a home directory of its own.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/platform/null_toolkit.h"
#include "app/platform/posix_system.h"
#include "session/drawing_ops.h"
#include "session/session.h"
#include "script/vm/interp.h"
#include "app/shell.h"
#include "script/vm/loader.h"
#include "support/paths.h"
#include "support/text.h"
#include "tests/drawing_check.h"
#include "tests/support/temp_dir.h"

namespace vk::test {

class RecordingToolkit : public platform::NullToolkit {
 public:
  std::vector<platform::MessageBox> boxes;
  std::deque<int> answers;
  std::string prompt, commandText, status, caption;
  platform::WindowGeometry geometry{10, 20, 800, 600};
  int timerMs[4] = {0, 0, 0, 0};  // script, blink, flash, animation
  bool quit = false;
  int exitCode = -1;
  int processCalls = 0;
  bool chordDown = false;

  int showMessageBox(const platform::MessageBox& box) override {
    boxes.push_back(box);
    if (answers.empty()) return box.defaultButton;
    int a = answers.front();
    answers.pop_front();
    return a;
  }
  std::function<void()> onProcessEvents;  // runs inside processEvents, as an event handler would
  void processEvents() override {
    ++processCalls;
    if (onProcessEvents) onProcessEvents();
  }
  void waitForEvents(int) override { ++processCalls; }
  void setTimer(Timer t, int ms) override { timerMs[static_cast<int>(t)] = ms; }
  void setPrompt(std::string_view t) override { prompt = t; }
  void setCommandText(std::string_view t) override { commandText = t; }
  void setStatusText(std::string_view t) override { status = t; }
  void setCaption(std::string_view t) override { caption = t; }
  platform::WindowGeometry windowGeometry() override { return geometry; }
  void setWindowGeometry(const platform::WindowGeometry& g) override { geometry = g; }
  bool shiftCtrlAltDown() override { return chordDown; }
  void quitApplication(int code) override {
    quit = true;
    exitCode = code;
  }

  // Platform-font text: every character a cell of 7 x 12 pixels (a font without a name measures nothing), and
  // each text drawn is recorded, not painted.
  struct DrawnText {
    int x = 0, y = 0;
    platform::FontSpec font;
    std::string text;
    PlatformColour colour = 0;
    bool opaque = false;
    PlatformColour background = 0;
  };
  std::vector<DrawnText> texts;
  bool measureText(const platform::FontSpec& font, std::string_view text, int& width, int& height) override {
    const bool found = !font.name.empty();
    width = found ? 7 * static_cast<int>(text.size()) : 0;
    height = found ? 12 : 0;
    return found;
  }
  void drawText(Canvas&, int x, int y, const platform::FontSpec& font, std::string_view text, PlatformColour colour,
                bool opaque, PlatformColour background) override {
    texts.push_back({x, y, font, std::string(text), colour, opaque, background});
  }
  // Sound requests in order: "stop", "beep exclamation", "beep question" or "play " and the path.
  std::vector<std::string> sounds;
  void playSound(const std::string& hostPath) override { sounds.push_back("play " + hostPath); }
  void stopSound() override { sounds.push_back("stop"); }
  void beep(Beep kind) override {
    sounds.push_back(kind == Beep::Exclamation ? "beep exclamation" : "beep question");
  }

  platform::ScreenPoint cursor;
  bool drawingCursorVisible = true, drawingCursorAfterRun = true;
  platform::ScreenPoint cursorPosition() override { return cursor; }
  void setCursorPosition(int x, int y) override { cursor = {x, y}; }
  void setDrawingCursorVisible(bool v) override { drawingCursorVisible = v; }
  void setDrawingCursorShownAfterRun(bool on) override { drawingCursorAfterRun = on; }

  // The texts of the boxes shown, in order, each prefixed by its kind's tag.
  std::vector<std::string> lines() const {
    static constexpr const char* tags[] = {"err", "info", "question", "cnf", "msg"};
    std::vector<std::string> out;
    for (const auto& b : boxes) out.push_back(std::string("[") + tags[static_cast<int>(b.kind)] + "] " + b.text);
    return out;
  }
};

// A session over its own home directory; Toolkit is RecordingToolkit or a test's variant of it, System
// the system services or a variant (one with a clock of its own, say) built from the registry path.
template <class Toolkit, class System = platform::PosixSystem>
class BasicSessionTest : public ::testing::Test {
 protected:
  BasicSessionTest()
      : system_(home_ / "registry.reg"), session_(makeShellSession(toolkit_, system_)) {
    s().shell.home = scriptPathFromHost(home_.path() + "/");
  }

  Session& s() { return *session_; }

  // Whatever a test loaded or edited, the drawing it leaves is sound.
  void TearDown() override {
    if (session_ && checkDrawingAtEnd_) {
      EXPECT_DRAWING_SOUND(session_->drawing);
    }
  }
  // For a test that damages the drawing on purpose.
  void skipDrawingCheck() { checkDrawingAtEnd_ = false; }

  // Stores the lines as the program from line 1 (normalised as the loader does) and runs it.
  void run(const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) s().program.set(static_cast<int>(i) + 1, normaliseLine(lines[i]));
    s().program.set(static_cast<int>(lines.size()) + 1, "stop");
    s().run.shutdown = -1;
    interpreter(s()).run(s());
  }
  // Runs the program and gives back what the boxes showed.
  std::vector<std::string> output(const std::vector<std::string>& lines) {
    toolkit_.boxes.clear();
    run(lines);
    return toolkit_.lines();
  }
  double var(char c) const {
    return session_->vars.letters[static_cast<size_t>(letterIndex(std::string_view(&c, 1)))];
  }
  std::string str(int n) const { return std::string(session_->program.text(n)); }

  TempDir home_;
  Toolkit toolkit_;
  System system_;
  std::unique_ptr<Session> session_;
  bool checkDrawingAtEnd_ = true;
};

using SessionTest = BasicSessionTest<RecordingToolkit>;

}  // namespace vk::test
