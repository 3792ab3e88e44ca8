#include "app/qt/window_playback.h"

#include <QApplication>
#include <QEventLoop>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include "app/qt/main_window.h"
#include "app/qt/qt_toolkit.h"
#include "app/qt/recorder.h"
#include "app/qt/text.h"
#include "session/session.h"
#include "support/paths.h"

namespace vk::qt {

WindowPlayback::WindowPlayback(EventPlayer& player, Session& s, QtToolkit& toolkit)
    : player_(player), s_(s), toolkit_(toolkit) {
  // A timer of no interval fires whenever the loop has nothing else to do: the idle moment.
  idle_.setInterval(0);
  QObject::connect(&idle_, &QTimer::timeout, [this] { idle(); });
  idle_.start();
}

WindowPlayback::~WindowPlayback() { player_.onDeliver = nullptr; }

void WindowPlayback::setRecorder(Recorder* r) {
  recorder_ = r;
  if (r) {
    player_.onDeliver = [r](const Event& e) { r->played(e); };
  } else {
    player_.onDeliver = nullptr;
  }
}

bool WindowPlayback::ended() const { return toolkit_.quitRequested() || s_.shell.ended; }

bool WindowPlayback::timersMayTick() const {
  return !playing() || waiting_ > 0 || s_.shell.startupPending;
}

bool WindowPlayback::mayDeliverAtIdle() const {
  MainWindow* w = toolkit_.window();
  // The start-up program runs first, from the first paint's timer; a run or a box has its own waits.
  return depth_ == 0 && w && w->drawingArea()->painted() && !s_.shell.startupPending && !s_.run.running &&
         !QApplication::activeModalWidget();
}

void WindowPlayback::idle() {
  if (!playing()) {
    idle_.stop();
    return;
  }
  if (!mayDeliverAtIdle()) return;
  ++depth_;
  player_.deliverNext(s_, *this);
  --depth_;
  if (!playing()) idle_.stop();
}

bool WindowPlayback::deliverInWait() {
  if (!playing()) return false;
  ++depth_;
  player_.deliverNext(s_, *this);
  --depth_;
  return true;
}

void WindowPlayback::answerBox(QMessageBox& box, QPushButton* const* buttons, int count, int defaultButton) {
  // Once the box's own loop runs: the waits pass with it open, then the answer closes it.
  QTimer::singleShot(0, &box, [this, &box, buttons, count, defaultButton] {
    ++depth_;
    const std::optional<int> a = player_.boxAnswer(count, *this);
    --depth_;
    const int n = a ? *a : defaultButton;
    if (recorder_) recorder_->answer(n, a ? player_.held() : 0);
    if (n >= 1 && n <= count) {
      buttons[n - 1]->click();
    } else {
      box.done(0);
    }
  });
}

std::optional<std::string> WindowPlayback::chosenFile() {
  ++depth_;
  std::optional<std::string> name = player_.chosenFile(hostPath(s_.shell.home), *this);
  --depth_;
  return name;
}

void WindowPlayback::passTime(int ms) {
  if (ended()) return;
  ++waiting_;
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
  --waiting_;
}

void WindowPlayback::closeWindow() {
  MainWindow* w = toolkit_.window();
  if (!w) return;
  Recorder::Quiet quiet(recorder_);  // recorded as the event it is
  w->close();
}

std::string WindowPlayback::shownStatus() {
  MainWindow* w = toolkit_.window();
  return w ? toCp1250(w->statusPanel(0)->text()) : std::string();
}

std::string WindowPlayback::shownPrompt() {
  MainWindow* w = toolkit_.window();
  if (!w) return {};
  // The label stands with one blank before the command line.
  QString t = w->promptLabel()->text();
  if (t.endsWith(QLatin1Char(' '))) t.chop(1);
  return toCp1250(t);
}

std::string WindowPlayback::shownCaption() {
  MainWindow* w = toolkit_.window();
  return w ? toCp1250(w->windowTitle()) : std::string();
}

void WindowPlayback::afterEvent() {
  MainWindow* w = toolkit_.window();
  if (!w || ended()) return;
  // A popup chosen by an event closes as it would under the pointer.
  if (!s_.slots.popup.open && w->popupMenu()->isVisible()) w->popupMenu()->hide();
  w->showCommandText(s_.commandLine.text);
  w->refresh();
}

}  // namespace vk::qt
