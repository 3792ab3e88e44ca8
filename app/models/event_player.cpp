/*
 * Plays a queue of events into the session as if a user had made them. deliverNext takes one
 * event, passes it to the input functions and then tells the front end. Boxes and file pickers
 * take their replies from the same queue through boxAnswer and chosenFile, which first let pending
 * waits pass. Modifiers set by "hold" stay in held_ and are added to later input until "release",
 * while closing_ keeps those of the last box answer. The "show" events write the visible texts to
 * the output.
 */
#include "app/models/event_player.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/models/input.h"
#include "app/models/slots.h"
#include "session/session.h"
#include "support/text.h"

namespace vk {

namespace {

// Translates the control word into the two enums needed: one for the input calls, the other for
// finding the slot. Both outputs are left unset when it returns false, so callers must check the
// result.
bool panelKind(std::string_view word, PanelControl& kind, PanelKind& slotKind) {
  static constexpr struct {
    const char* name;
    PanelControl kind;
    PanelKind slot;
  } kKinds[] = {{"label", PanelControl::Label, PanelKind::Label},
                {"edit", PanelControl::Edit, PanelKind::Edit},
                {"button", PanelControl::Button, PanelKind::Button},
                {"check", PanelControl::Check, PanelKind::Check},
                {"combo", PanelControl::Combo, PanelKind::Combo}};
  for (const auto& k : kKinds) {
    if (word == k.name) {
      kind = k.kind;
      slotKind = k.slot;
      return true;
    }
  }
  return false;
}

// The key a character is typed with: letters and digits by their own key, the rest by none.
int keyOfCharacter(char ch, unsigned& mods) {
  if (ch >= 'a' && ch <= 'z') return ch - 'a' + 'A';
  if (ch >= 'A' && ch <= 'Z') {
    // A capital is typed as its key with Shift down. Characters that match no key get code 0 and
    // still reach the session through keyPress.
    mods |= kShift;
    return ch;
  }
  if (ch >= '0' && ch <= '9') return ch;
  if (ch == ' ') return key::kSpace;
  return 0;
}

}  // namespace

Event EventPlayer::take() {
  Event e = std::move(events_.front());
  events_.pop_front();
  return e;
}

void EventPlayer::deliverNext(Session& s, PlaybackFrontEnd& front) {
  if (events_.empty()) return;
  closing_ = 0;
  // Removed from the queue before it is delivered, so a boxAnswer or chosenFile call made during
  // the delivery starts at the event after this one.
  const Event e = take();
  if (onDeliver) onDeliver(e);
  deliver(s, front, e);
  front.afterEvent();
}

// Plays the waits at the front of the queue and tells whether the next event is of the given kind.
// That event stays in the queue: with "wait 200" and "answer 1" queued, 200 goes to passTime and
// the answer is left for the caller to take.
bool EventPlayer::nextAfterWaits(EventKind kind, PlaybackFrontEnd& front) {
  while (!done() && !front.ended()) {
    const Event* e = peek();
    if (e->kind != EventKind::Wait) return e->kind == kind;
    const Event w = take();
    if (onDeliver) onDeliver(w);
    front.passTime(w.a);
  }
  return false;
}

std::optional<int> EventPlayer::boxAnswer(int buttonCount, PlaybackFrontEnd& front) {
  closing_ = 0;
  // Without an answer next in the queue nothing but waits is consumed, and the empty result tells
  // the caller that there is no reply.
  if (!nextAfterWaits(EventKind::Answer, front)) return std::nullopt;
  const Event e = take();
  closing_ = e.mods;
  // A number above the button count becomes 0: with 3 buttons, "answer 5" returns 0.
  return e.a <= buttonCount ? e.a : 0;
}

std::optional<std::string> EventPlayer::chosenFile(const std::string& homeHostPath, PlaybackFrontEnd& front) {
  if (nextAfterWaits(EventKind::File, front)) {
    const Event e = take();
    if (!e.text.empty() && e.text[0] == '/') return e.text;
    // Joined without a separator, so homeHostPath has to end with one.
    return homeHostPath + e.text;
  }
  // "answer 0" cancels the picker and is used up here. Another event also gives no file but stays
  // in the queue for normal delivery.
  if (!done() && peek()->kind == EventKind::Answer && peek()->a == 0) take();
  return std::nullopt;
}

void EventPlayer::typeKey(Session& s, int vk, char ch, unsigned mods) {
  keyDown(s, vk, mods);
  // Keys without a character, such as the arrows, only go down and up.
  if (ch != 0) keyPress(s, ch);
  keyUp(s, vk, mods);
}

void EventPlayer::deliver(Session& s, PlaybackFrontEnd& front, const Event& e) {
  const unsigned mods = e.mods | held_;
  const UiSlots& slots = s.slots;
  switch (e.kind) {
    case EventKind::Move: pointerMove(s, e.a, e.b, mods); break;
    case EventKind::Click:
      // The button calls take no position, so the pointer has to be moved to the spot first.
      // "down" and "up" alone act wherever the last move left it.
      pointerMove(s, e.a, e.b, mods);
      buttonDown(s, e.button, mods);
      buttonUp(s, e.button, mods);
      break;
    case EventKind::Down: buttonDown(s, e.button, mods); break;
    case EventKind::Up: buttonUp(s, e.button, mods); break;
    case EventKind::Wheel: wheel(s, e.a, mods); break;
    case EventKind::Hold: held_ |= e.mods; break;
    case EventKind::Release: held_ &= ~e.mods; break;
    case EventKind::Key: typeKey(s, e.a, keyCharacter(e.a, mods), mods); break;
    case EventKind::Type:
      for (char ch : fromUtf8(e.text)) {
        // A fresh copy for each character, so the Shift of a capital does not carry over: in "Ab"
        // only the 'A' gets it.
        unsigned m = held_;
        const int vk = keyOfCharacter(ch, m);
        typeKey(s, vk, ch, m);
      }
      break;
    case EventKind::Menu: {
      // Events count menus and items from 1, the arrays from 0; the parser's lower limit of 1
      // keeps the index from going below zero. Items that are hidden or disabled are passed over
      // silently, as a user could not click them.
      const PullDownMenu& menu = slots.menus[static_cast<size_t>(e.a - 1)];
      const MenuItemSlot& item = menu.items[static_cast<size_t>(e.b - 1)];
      if (menu.visible && item.visible && item.enabled) clickMenuItem(s, e.a, e.b);
      break;
    }
    case EventKind::Popup:
      if (slots.popup.open) choosePopupItem(s, e.a);
      break;
    case EventKind::Icon:
      if (slots.icons[static_cast<size_t>(e.a - 1)].visible) clickIconButton(s, e.a);
      break;
    case EventKind::Tool:
      if (slots.tools[static_cast<size_t>(e.a - 1)].visible) clickFixedTool(s, e.a, e.right, mods);
      break;
    case EventKind::Panel: {
      PanelControl kind;
      PanelKind slotKind;
      if (!panelKind(e.word, kind, slotKind)) break;
      // Rows come from the event's number, columns from the numeric value of PanelKind, both less
      // one.
      const PanelControlSlot& c =
          slots.panel.rows[static_cast<size_t>(e.a - 1)][static_cast<size_t>(static_cast<int>(slotKind) - 1)];
      if (!c.visible || !c.enabled) break;
      // Text is tested first, then an entry index; an event with neither is a plain click on the
      // control.
      if (e.hasText) {
        setPanelText(s, kind, e.a, fromUtf8(e.text));
      } else if (e.hasB) {
        choosePanelComboEntry(s, e.a, e.b);
      } else {
        clickPanelControl(s, kind, e.a);
      }
      break;
    }
    case EventKind::Label: clickTopLabel(s, e.word, e.button, mods); break;
    case EventKind::Status: clickStatusPanel(s, e.a, e.button); break;
    // No box, picker or dialog is open: an answer finds nothing to close. The pickers and dialogs take
    // their events when they come.
    case EventKind::Answer:
    case EventKind::Pick:
    case EventKind::PickAt:
    case EventKind::Dlg:
    case EventKind::Focus:
    case EventKind::Field:
    case EventKind::File: break;
    case EventKind::Show: show(s, front, e); break;
    case EventKind::Wait: front.passTime(e.a); break;
    case EventKind::Close: front.closeWindow(); break;
  }
}

void EventPlayer::show(Session& s, PlaybackFrontEnd& front, const Event& e) {
  std::string what = e.word, text;
  if (e.word == "status") {
    what += " " + std::to_string(e.a);
    // Panel 0 the message, 1 the run indicator; the coordinates field (2) comes with the unit texts.
    if (e.a == 0) text = front.shownStatus();
    if (e.a == 1 && s.run.running) text = "VKP";
  } else if (e.word == "label") {
    // The top panel's texts come with the attribute panel.
    what += " " + e.text;
  } else if (e.word == "prompt") {
    text = front.shownPrompt();
  } else if (e.word == "command") {
    text = s.commandLine.text;
  } else if (e.word == "caption") {
    text = front.shownCaption();
  }
  // One line for each event, such as "[prompt] ..." with the text after the brackets. A subject
  // that sets no text above still gives its line, with nothing after the blank.
  const std::string line = "[" + what + "] " + oneLineUtf8(text) + "\n";
  fwrite(line.data(), 1, line.size(), out_);
  // Flushed at once, so the line is passed on before the next event is played.
  fflush(out_);
}

std::optional<std::vector<Event>> readEventFile(const std::string& path, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    // errno has to be read right after the failed open, before another library call can change it.
    error = path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::ostringstream text;
  text << f.rdbuf();
  std::string why;
  auto events = parseEvents(text.str(), why);
  if (!events) error = path + ": " + why;
  return events;
}

}  // namespace vk
