// The event playback of both front ends: a parsed event file handed out one event at each moment the
// program takes user input, and each event delivered to the event logic as a user's action would be.
// When those moments come, and how time passes, is the front end's.
#pragma once
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/event_file.h"

namespace vk {

struct Session;

// What the player needs of the front end it plays into.
class PlaybackFrontEnd {
 public:
  virtual ~PlaybackFrontEnd() = default;
  // Lets ms milliseconds pass with the timers running (a wait event).
  virtual void passTime(int ms) = 0;
  // The user closes the main window.
  virtual void closeWindow() = 0;
  // True once the application has ended: no event goes in any more.
  virtual bool ended() const = 0;
  // What the window shows (Windows-1250): status-bar panel 0, the prompt, the caption.
  virtual std::string shownStatus() = 0;
  virtual std::string shownPrompt() = 0;
  virtual std::string shownCaption() = 0;
  // After each event delivered (the window shows what it changed).
  virtual void afterEvent() {}
};

class EventPlayer {
 public:
  EventPlayer(std::vector<Event> events, FILE* out) : events_(events.begin(), events.end()), out_(out) {}

  bool done() const { return events_.empty(); }
  const Event* peek() const { return events_.empty() ? nullptr : &events_.front(); }
  Event take();

  // Modifiers held by hold (and, while a box closes, those of its answer).
  unsigned held() const { return held_ | closing_; }
  void setClosingMods(unsigned m) { closing_ = m; }

  // Takes the next event and delivers it.
  void deliverNext(Session& s, PlaybackFrontEnd& front);
  // The wait events that follow a box's or dialog's opening pass; true when the next event is of the
  // given kind (the box takes it).
  bool nextAfterWaits(EventKind kind, PlaybackFrontEnd& front);
  // The answer of a message box: the next answer event after the waits (its modifiers held while the
  // box closes; 0 when it names no button), or nothing when the next event is not meant for the box.
  std::optional<int> boxAnswer(int buttonCount, PlaybackFrontEnd& front);
  // The name a file dialog takes from a file event after the waits (a host path, relative ones to the
  // home), or nothing: cancelled, an answer 0 taken as its Escape.
  std::optional<std::string> chosenFile(const std::string& homeHostPath, PlaybackFrontEnd& front);

  // Told of each event before it is delivered (the window's recording).
  std::function<void(const Event&)> onDeliver;

 private:
  void deliver(Session& s, PlaybackFrontEnd& front, const Event& e);
  void show(Session& s, PlaybackFrontEnd& front, const Event& e);
  void typeKey(Session& s, int vk, char ch, unsigned mods);

  std::deque<Event> events_;
  FILE* out_;
  unsigned held_ = 0, closing_ = 0;
};

// Reads and parses an event file; nothing and a message naming the line when it cannot.
std::optional<std::vector<Event>> readEventFile(const std::string& path, std::string& error);

}  // namespace vk
