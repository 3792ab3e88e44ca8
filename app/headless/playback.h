// The event playback of the headless program: a parsed event file handed out one event at each moment
// the program takes user input, and each event delivered as the window would deliver it.
#pragma once
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/models/event_file.h"

namespace vk {

struct Session;
class HeadlessToolkit;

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
  void deliverNext(Session& s, HeadlessToolkit& toolkit);

 private:
  void deliver(Session& s, HeadlessToolkit& toolkit, const Event& e);
  void show(Session& s, HeadlessToolkit& toolkit, const Event& e);
  void typeKey(Session& s, int vk, char ch, unsigned mods);

  std::deque<Event> events_;
  FILE* out_;
  unsigned held_ = 0, closing_ = 0;
};

// Reads and parses an event file; nothing and a message naming the line when it cannot.
std::optional<std::vector<Event>> readEventFile(const std::string& path, std::string& error);

}  // namespace vk
