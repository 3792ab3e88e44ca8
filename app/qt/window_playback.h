// An event file played into the window: each event goes in at the next moment the program takes user
// input (the loop idle, or a request's, a box's or a popup's wait), as the headless program delivers them;
// the script timers tick only inside wait events (and before the start-up program has run) until the
// last event, after which the window runs on as without events.
#pragma once
#include <QTimer>
#include <optional>
#include <string>

#include "app/models/event_player.h"

class QMessageBox;
class QPushButton;

namespace vk {
struct Session;
}

namespace vk::qt {

class QtToolkit;
class Recorder;

class WindowPlayback : public PlaybackFrontEnd {
 public:
  // The toolkit must have its window; the playback starts with the event loop.
  WindowPlayback(EventPlayer& player, Session& s, QtToolkit& toolkit);
  ~WindowPlayback() override;
  WindowPlayback(const WindowPlayback&) = delete;
  WindowPlayback& operator=(const WindowPlayback&) = delete;

  // The playback's moves are recorded as they go in; the recorder must outlive it.
  void setRecorder(Recorder* r);

  bool playing() const { return !player_.done() && !ended(); }
  // Events remain, or the last one is still going in: a box it opens is the playback's to answer.
  bool answersBoxes() const { return playing() || (depth_ > 0 && !ended()); }
  // Modifiers held by hold events and by the answer that closes a box.
  unsigned held() const { return player_.done() ? 0 : player_.held(); }
  // False while events remain, outside wait events: the script timer's tick waits.
  bool timersMayTick() const;

  // A request or a waiting statement waits: the next event goes in. False when none remains.
  bool deliverInWait();
  // The box about to run its loop is closed by the next answer event after the waits, else by its
  // default button; 0 closes it without one.
  void answerBox(QMessageBox& box, QPushButton* const* buttons, int count, int defaultButton);
  // A file dialog's name from a file event; nothing: cancelled.
  std::optional<std::string> chosenFile();

  // The front end's part.
  void passTime(int ms) override;
  void closeWindow() override;
  bool ended() const override;
  std::string shownStatus() override;
  std::string shownPrompt() override;
  std::string shownCaption() override;
  void afterEvent() override;

 private:
  void idle();
  bool mayDeliverAtIdle() const;

  EventPlayer& player_;
  Session& s_;
  QtToolkit& toolkit_;
  Recorder* recorder_ = nullptr;
  QTimer idle_;
  int depth_ = 0;  // deliveries and box waits in progress: the idle moment is not theirs
  int waiting_ = 0;  // wait events in progress
};

}  // namespace vk::qt
