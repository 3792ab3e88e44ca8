// The window's recording: what a user does with the mouse and the keyboard, written as the event lines
// that replay it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/platform/posix_system.h"
#include "app/qt/main_window.h"
#include "app/qt/qt_toolkit.h"
#include "app/qt/recorder.h"
#include "app/shell.h"
#include "session/session.h"
#include "support/paths.h"
#include "tests/support/temp_dir.h"

namespace vk::qt {
namespace {

using Lines = std::vector<std::string>;

// Fixture for recording a real window: the constructor shows a window joined to a session, start()
// puts a recorder between user input and the session, the test acts on w(), and lines() hands back
// what was written. Every recording goes to its own temporary file.
class RecorderTest : public ::testing::Test {
 protected:
  // system_ is built from home_ and session_ from toolkit_ and system_, so these fields have to
  // stay declared in that order; members are initialised in declaration order whatever this list
  // says.
  RecorderTest() : system_(home_ / "registry.reg"), session_(toolkit_, system_) {
    // A test before that ended its application left Qt's loops ending at once; a pass of the
    // application's own loop clears that, so that the boxes here wait for their answers.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    installShellHost(session_);
    session_.shell.home = scriptPathFromHost(home_.path() + "/");
    toolkit_.attach(session_);
    mainWindowCreated(session_);
    w().show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w()));
    QCoreApplication::processEvents();
  }
  // stop() still reaches the window through toolkit_, so it has to run before detach().
  ~RecorderTest() override {
    stop();
    toolkit_.detach();
  }

  MainWindow& w() { return *toolkit_.window(); }

  // A new recording from here on.
  Recorder& start() {
    // Ending the previous recording first lets a test call start() repeatedly on one window
    // without leaking the file or leaving the window tied to a dead recorder.
    stop();
    out_ = tmpfile();
    recorder_ = std::make_unique<Recorder>(out_);
    // The path ends in a slash, so a file below it is recorded without a leading one, as in
    // "plans/a.VKD".
    recorder_->homeHostPath = home_.path() + "/";
    calls_ = std::make_unique<RecordingCalls>(*recorder_);
    w().setCalls(*calls_);
    toolkit_.setRecorder(recorder_.get());
    recorder_->watch(&w());
    return *recorder_;
  }
  // The lines recorded so far, what is held back included.
  Lines lines() {
    // finish() writes out what the recorder still holds, such as a pending move or unfinished
    // typing; without it the last lines would be missing. The tests call lines() once per
    // recording, at its end.
    recorder_->finish();
    rewind(out_);
    Lines out;
    char buf[512];
    // One read takes at most 511 characters, so a longer line would come back as two entries.
    while (fgets(buf, sizeof buf, out_)) {
      std::string l(buf);
      if (!l.empty() && l.back() == '\n') l.pop_back();
      out.push_back(l);
    }
    return out;
  }
  void stop() {
    // With no recording under way there is nothing to undo, which is the case on the first
    // start().
    if (!recorder_) return;
    // Taken apart from the outside in: the toolkit and the window let go first, then calls_, which
    // was built on *recorder_, then the recorder, and last the file it writes to.
    toolkit_.setRecorder(nullptr);
    w().setCalls(plain_);
    calls_.reset();
    recorder_.reset();
    fclose(out_);
  }

  test::TempDir home_;
  QtToolkit toolkit_;
  platform::PosixSystem system_;
  Session session_;
  // The calls the window goes back to when a recording stops.
  ModelCalls plain_;
  FILE* out_ = nullptr;
  std::unique_ptr<Recorder> recorder_;
  std::unique_ptr<RecordingCalls> calls_;
};

// Qt counts 120 to a wheel notch, so 240 is recorded as "wheel 2" and -120 as "wheel -1". The
// event's position (5, 5) leaves no line of its own.
void wheelBy(QWidget* a, int delta, Qt::KeyboardModifiers m) {
  QWheelEvent e(QPointF(5, 5), a->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton, m,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(a, &e);
}

TEST_F(RecorderTest, PointerKeysAndSlotsBecomeTheLinesThatReplayThem) {
  struct Case {
    const char* what;
    std::function<void(MainWindow&)> act;
    Lines expected;
  };
  const Case cases[] = {
      {"moves before a click are dropped; the click keeps its modifiers",
       [](MainWindow& w) {
         QTest::mouseMove(w.drawingArea(), QPoint(10, 20));
         QTest::mouseMove(w.drawingArea(), QPoint(30, 40));
         QTest::mouseClick(w.drawingArea(), Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier, QPoint(50, 60));
       },
       {"click 50 60 right shift+ctrl"}},
      {"a drag: the press where it starts, every move while held, the release",
       [](MainWindow& w) {
         // A press and release with no move between them become one click line. Here moves follow
         // the press, so it is split into "move 5 5" and "down left", and the release needs no
         // position because the last move gave it.
         DrawingArea* a = w.drawingArea();
         QTest::mousePress(a, Qt::LeftButton, {}, QPoint(5, 5));
         QTest::mouseMove(a, QPoint(8, 9));
         QTest::mouseMove(a, QPoint(12, 14));
         QTest::mouseRelease(a, Qt::LeftButton, {}, QPoint(12, 14));
       },
       {"move 5 5", "down left", "move 8 9", "move 12 14", "up left"}},
      {"the last move before the wheel; notches with their modifiers",
       [](MainWindow& w) {
         // Only the newest move before an event matters for replay: (70, 80) is replaced by (71,
         // 81), which is written when the wheel turns.
         QTest::mouseMove(w.drawingArea(), QPoint(70, 80));
         QTest::mouseMove(w.drawingArea(), QPoint(71, 81));
         wheelBy(w.drawingArea(), 240, Qt::ControlModifier);
         wheelBy(w.drawingArea(), -120, {});
       },
       {"move 71 81", "wheel 2 ctrl", "wheel -1"}},
      {"characters typed make one type line; keys without one go by name",
       [](MainWindow& w) {
         QTest::keyClicks(w.commandLine(), "Ab c");
         QTest::keyClick(w.commandLine(), Qt::Key_Backspace);
         QTest::keyClick(w.commandLine(), Qt::Key_S, Qt::ControlModifier);
         QTest::keyClick(w.commandLine(), Qt::Key_F5, Qt::ShiftModifier);
         QTest::keyClick(w.commandLine(), Qt::Key_Escape);
       },
       {"type Ab c", "key Backspace", "key S ctrl", "key F5 shift", "key Escape"}},
      {"blanks alone are Space keys; typing goes on across a move",
       [](MainWindow& w) {
         // A blank within "Ab c" stays in its type line, but a run of nothing except blanks is
         // written as one Space key each.
         QTest::keyClicks(w.commandLine(), "  ");
         QTest::mouseClick(w.drawingArea(), Qt::LeftButton, {}, QPoint(3, 4));
         QTest::keyClick(w.commandLine(), Qt::Key_1);
         QTest::mouseMove(w.drawingArea(), QPoint(6, 7));
         QTest::keyClick(w.commandLine(), Qt::Key_2);
       },
       {"key Space", "key Space", "click 3 4 left", "type 1", "move 6 7", "type 2"}},
      {"fixed tools and status panels",
       [](MainWindow& w) {
         QTest::mouseClick(w.fixedTool(42), Qt::LeftButton);
         QTest::mouseClick(w.fixedTool(42), Qt::RightButton);
         QTest::mouseClick(w.statusPanel(0), Qt::LeftButton);
       },
       {"tool 42", "tool 42 right", "status 0 left"}},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh recording but the same window, so text typed by earlier cases may
    // still be in the command line; only the recorded lines are compared.
    start();
    c.act(w());
    EXPECT_EQ(lines(), c.expected) << c.what;
  }
}

TEST_F(RecorderTest, BoxAnswersFileChoicesAndTheCloseAreRecorded) {
  Recorder& r = start();
  platform::MessageBox box;
  box.text = "?";
  box.buttons[0] = "Ano";
  box.buttons[1] = "Ne";
  box.buttonCount = 2;
  box.defaultButton = 1;
  // Every box, the close query's too, is answered by its second button.
  QTimer answerer;
  // The timer fires inside the box's own event loop. While no message box is open the cast gives
  // null and the tick does nothing, so one timer can answer both boxes of this test.
  QObject::connect(&answerer, &QTimer::timeout, [] {
    if (auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) m->buttons()[1]->click();
  });
  answerer.start(10);
  // Answers count from 1: the button at index 1 is returned, and recorded, as 2.
  EXPECT_EQ(toolkit_.showMessageBox(box), 2);
  // Under the home relative to it, elsewhere as the host path, cancelled as Escape.
  r.file(home_.path() + "/plans/a.VKD");
  r.file(std::string("/elsewhere/b.VKD"));
  r.file(std::nullopt);
  // The close is recorded before the query it raises is answered, so "close" comes ahead of its
  // "answer 2".
  w().close();  // the close query asks first, and its No keeps the window
  EXPECT_EQ(lines(), (Lines{"answer 2", "file plans/a.VKD", "file /elsewhere/b.VKD", "answer 0", "close",
                            "answer 2"}));
  EXPECT_TRUE(w().isVisible());
}

TEST_F(RecorderTest, TheTimeBetweenEventsCountsWhileTimersRun) {
  Recorder& r = start();
  bool timers = false;
  // The lambda captures the flag by reference, so setting it later in the test changes what the
  // recorder sees.
  r.timersRunning = [&] { return timers; };
  QTest::keyClick(w().commandLine(), Qt::Key_Escape);
  QTest::qWait(30);
  QTest::keyClick(w().commandLine(), Qt::Key_Escape);
  timers = true;
  QTest::qWait(30);
  QTest::keyClick(w().commandLine(), Qt::Key_Escape);
  const Lines got = lines();
  // The first pause leaves no line because timers were not running; only the second adds a wait,
  // giving three keys and one wait.
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], "key Escape");
  EXPECT_EQ(got[1], "key Escape");
  int ms = 0;
  ASSERT_EQ(sscanf(got[2].c_str(), "wait %d", &ms), 1) << got[2];
  // Only a lower bound holds, since a wait may take longer than asked on a busy machine.
  EXPECT_GE(ms, 30);
  EXPECT_EQ(got[3], "key Escape");
}

}  // namespace
}  // namespace vk::qt
