/*
 * Writes the user's actions as lines of an event file while passing them on to the session's event
 * logic. RecordingCalls sits between the window and ModelCalls: it tells the Recorder first, then
 * makes the real call. The Recorder holds back what a later action may still change: the last
 * move, a press, typed characters, a key and the text of a panel control. begin() writes these,
 * except the move, ahead of a new action's line, which keeps the lines in the order of the
 * actions.
 */
#include "app/qt/recorder.h"

#include <QEvent>

#include "session/session.h"
#include "support/text.h"

namespace vk::qt {

namespace {

// The modifier keys alone are no event: every other event carries its modifiers.
bool modifierKey(int vk) { return vk == key::kShift || vk == key::kCtrl || vk == key::kAlt; }

std::string keyLine(int vk, unsigned mods) {
  // A key without a name gives an empty line, which write() drops.
  if (keyNameOfCode(vk).empty()) return {};
  Event e;
  e.kind = EventKind::Key;
  e.a = vk;
  e.mods = mods;
  return formatEvent(e);
}

std::string pointerLine(EventKind kind, int x, int y, MouseButton b, unsigned mods) {
  Event e;
  e.kind = kind;
  e.a = x;
  e.b = y;
  e.button = b;
  e.mods = mods;
  return formatEvent(e);
}

}  // namespace

Recorder::Recorder(FILE* out) : out_(out) {}

// May still write, so the output file has to be open until the recorder is gone.
Recorder::~Recorder() { finish(); }

void Recorder::write(const std::string& line) {
  if (line.empty()) return;
  fputs(line.c_str(), out_);
  fputc('\n', out_);
  fflush(out_);
  // Only a line really written sets the time anew; begin() measures its waits from here.
  last_ = Clock::now();
}

// Leaves move_ to the caller: a drag or a press replaces or takes it over, while wheel(), slot()
// and close() write it first. keepTyping lets the characters of successive keys gather in one type
// line.
void Recorder::begin(bool keepTyping) {
  if (!keepTyping) flushTyping();
  flushKey();
  flushPanelText();
  flushPress();
  if (timersRunning && timersRunning()) {
    // 250 ms since the last line give "wait 250", 9 ms give nothing.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_).count();
    // Below that the timers could not have ticked in between.
    if (ms >= 10) write("wait " + std::to_string(ms));
  }
}

void Recorder::flushMove() {
  if (!move_) return;
  const Point p = *move_;
  move_.reset();
  write(pointerLine(EventKind::Move, p.x, p.y, MouseButton::Left, p.mods));
}

// A press that did not become a click is written as two lines. The Move comes first because it
// holds the place; the Down is given only 0, 0.
void Recorder::flushPress() {
  if (!press_) return;
  const Press p = *press_;
  press_.reset();
  write(pointerLine(EventKind::Move, p.at.x, p.at.y, MouseButton::Left, p.at.mods));
  write(pointerLine(EventKind::Down, 0, 0, p.button, p.at.mods));
}

void Recorder::flushTyping() {
  if (typed_.empty()) return;
  // A line of blanks alone types nothing: they go as Space keys.
  if (typed_.find_first_not_of(' ') == std::string::npos) {
    for (size_t i = 0; i < typed_.size(); ++i) write("key Space");
  } else {
    write("type " + typed_);
  }
  typed_.clear();
}

void Recorder::flushKey() {
  if (!key_ || key_->written) return;
  // The characters held back came before this key, so they go first. key_ itself stays until its
  // release, marked as written so that no second line follows.
  flushTyping();
  write(keyLine(key_->vk, key_->mods));
  key_->written = true;
}

void Recorder::flushPanelText() {
  if (panelText_.empty()) return;
  write(panelText_);
  panelText_.clear();
}

void Recorder::played(const Event& e) {
  // Left before the flushes, so a show line does not break up a typed text or a held press.
  if (e.kind == EventKind::Show) return;
  flushTyping();
  flushKey();
  flushPanelText();
  // The press before the move: a move still held when a press is pending came after it.
  flushPress();
  flushMove();
  write(formatEvent(e));
}

void Recorder::pointerMove(int x, int y, unsigned mods) {
  // In a drag every point counts. begin() first writes the held press, so its Down stands before
  // the moves and the release can no longer make a click.
  if (buttonsDown_ > 0) {
    begin();
    move_.reset();
    write(pointerLine(EventKind::Move, x, y, MouseButton::Left, mods));
    return;
  }
  move_ = Point{x, y, mods};
}

void Recorder::buttonDown(MouseButton b, unsigned mods) {
  begin();
  ++buttonsDown_;
  if (move_) {
    // Held back with the place of the last move but the modifiers of the press. A press at 10, 20
    // released there with the same modifiers is written as one click at 10, 20.
    press_ = Press{{move_->x, move_->y, mods}, b};
    move_.reset();
    return;
  }
  // No move since the last one written: there is no place to make a click of, so the Down goes out
  // at once.
  write(pointerLine(EventKind::Down, 0, 0, b, mods));
}

void Recorder::buttonUp(MouseButton b, unsigned mods) {
  // A release whose press was not seen must not take the count below zero.
  buttonsDown_ = std::max(0, buttonsDown_ - 1);
  if (press_ && press_->button == b && press_->at.mods == mods && !move_) {
    const Press p = *press_;
    press_.reset();
    write(pointerLine(EventKind::Click, p.at.x, p.at.y, b, mods));
    return;
  }
  begin();
  flushMove();
  write(pointerLine(EventKind::Up, 0, 0, b, mods));
}

void Recorder::wheel(int notches, unsigned mods) {
  begin();
  flushMove();
  Event e;
  e.kind = EventKind::Wheel;
  e.a = notches;
  e.mods = mods;
  write(formatEvent(e));
}

void Recorder::keyDown(int vk, unsigned mods) {
  if (modifierKey(vk)) return;
  // Also writes an earlier key that gave no character, so a key that repeats without typing gets a
  // line for each repeat.
  begin(true);
  // The pointer moved after the text typed so far, so the text is ended before the move is
  // written.
  if (move_) {
    flushTyping();
    flushMove();
  }
  // Whether this becomes typing or a key line is open until keyPress(), the release or the next
  // action decides.
  key_ = Key{vk, mods, false};
}

void Recorder::keyPress(char ch1250) {
  // A plain char may be signed: letters above 127 would be negative and fail the test for 32.
  const auto c = static_cast<unsigned char>(ch1250);
  // With Ctrl or Alt a key's character is no typing: the key goes by its name and modifiers.
  const bool chord = key_ && (key_->mods & (kCtrl | kAlt));
  if (c >= 32 && c != 127 && !chord) {
    typed_ += toUtf8(std::string(1, ch1250));
    // The character stands for the key now; neither the release nor the next action may write it
    // by name too.
    if (key_) key_->written = true;
    return;
  }
  // A control character: the key that gave it, by its name.
  flushKey();
}

void Recorder::keyUp(int vk, unsigned) {
  // With fast typing the next key goes down before the last is up: A down, B down, A up leaves B
  // held, and the release of A is ignored.
  if (!key_ || key_->vk != vk) return;
  flushKey();
  key_.reset();
}

void Recorder::slot(const Event& e) {
  begin();
  flushMove();
  write(formatEvent(e));
}

void Recorder::panelText(std::string_view kind, int row, std::string_view text1250) {
  // Row 3 edited to "a" and then "ab" leaves the single line "panel edit 3 ab". The blank added in
  // the test below keeps row 1 apart from row 12.
  const std::string head = "panel " + std::string(kind) + " " + std::to_string(row) + (kind == "combo" ? " =" : "");
  // Each edit replaces the text: only the last of a row's edits in a row counts.
  if (panelText_.rfind(head + " ", 0) != 0 && panelText_ != head) {
    begin();
    flushMove();
  }
  const std::string text = toUtf8(text1250);
  // An edit box emptied has no line of its own (a bare "panel edit ROW" is a click).
  panelText_ = text.empty() && kind != "combo" ? std::string() : head + " " + text;
  // An emptied combo keeps its head with the "=", which is why the test above also compares with
  // the bare head.
  if (text.empty() && kind == "combo") panelText_ = head;
}

void Recorder::answer(int button, unsigned mods) {
  begin();
  Event e;
  e.kind = EventKind::Answer;
  e.a = button;
  e.mods = mods;
  write(formatEvent(e));
}

void Recorder::file(const std::optional<std::string>& hostPath) {
  begin();
  if (!hostPath) {
    write("answer 0");
    return;
  }
  std::string name = *hostPath;
  // With the home "/h/", "/h/a.txt" is written as "file a.txt". A name outside the home stays
  // whole.
  if (!homeHostPath.empty() && name.rfind(homeHostPath, 0) == 0 && name.size() > homeHostPath.size())
    name = name.substr(homeHostPath.size());
  write("file " + name);
}

void Recorder::close() {
  begin();
  flushMove();
  write("close");
}

void Recorder::watch(QObject* mainWindow) {
  if (mainWindow) mainWindow->installEventFilter(this);
}

bool Recorder::eventFilter(QObject* watched, QEvent* e) {
  // Only noted: the base returns false, so the close event still reaches the window.
  if (e->type() == QEvent::Close && quiet_ == 0) close();
  return QObject::eventFilter(watched, e);
}

// A last move that no action followed is not written. A second call finds nothing held back, so
// the destructor may follow a call made by hand.
void Recorder::finish() {
  flushTyping();
  flushKey();
  flushPanelText();
  flushPress();
}

// ---- the calls -------------------------------------------------------------------------------------------

namespace {

Event slotEvent(EventKind kind, int a, int b = 0) {
  Event e;
  e.kind = kind;
  e.a = a;
  e.b = b;
  return e;
}

const char* panelWord(PanelControl kind) {
  switch (kind) {
    case PanelControl::Label: return "label";
    case PanelControl::Edit: return "edit";
    case PanelControl::Button: return "button";
    case PanelControl::Check: return "check";
    case PanelControl::Combo: return "combo";
  }
  return "label";
}

}  // namespace

void RecordingCalls::clickMenuItem(Session& s, int menu, int item) {
  // Recorded before the call: a box or file dialog that the call brings up records its answer from
  // within it, and that line has to come later.
  r_.slot(slotEvent(EventKind::Menu, menu, item));
  ModelCalls::clickMenuItem(s, menu, item);
}

void RecordingCalls::choosePopupItem(Session& s, int item) {
  // The menu's dismissal after a choice finds the popup closed: nothing a user did.
  if (s.slots.popup.open) r_.slot(slotEvent(EventKind::Popup, item));
  ModelCalls::choosePopupItem(s, item);
}

void RecordingCalls::clickIconButton(Session& s, int button) {
  r_.slot(slotEvent(EventKind::Icon, button));
  ModelCalls::clickIconButton(s, button);
}

void RecordingCalls::clickPanelControl(Session& s, PanelControl kind, int row) {
  Event e = slotEvent(EventKind::Panel, row);
  e.word = panelWord(kind);
  r_.slot(e);
  ModelCalls::clickPanelControl(s, kind, row);
}

void RecordingCalls::setPanelText(Session& s, PanelControl kind, int row, std::string_view text) {
  r_.panelText(panelWord(kind), row, text);
  ModelCalls::setPanelText(s, kind, row, text);
}

void RecordingCalls::choosePanelComboEntry(Session& s, int row, int index) {
  Event e = slotEvent(EventKind::Panel, row, index);
  e.word = "combo";
  // Tells a chosen entry from a plain click on the combo, whose event has the same kind, word and
  // row.
  e.hasB = true;
  r_.slot(e);
  ModelCalls::choosePanelComboEntry(s, row, index);
}

void RecordingCalls::pointerMove(Session& s, int x, int y, unsigned mods) {
  r_.pointerMove(x, y, mods);
  ModelCalls::pointerMove(s, x, y, mods);
}

void RecordingCalls::buttonDown(Session& s, MouseButton b, unsigned mods) {
  r_.buttonDown(b, mods);
  ModelCalls::buttonDown(s, b, mods);
}

void RecordingCalls::buttonUp(Session& s, MouseButton b, unsigned mods) {
  r_.buttonUp(b, mods);
  ModelCalls::buttonUp(s, b, mods);
}

void RecordingCalls::wheel(Session& s, int notches, unsigned mods) {
  r_.wheel(notches, mods);
  ModelCalls::wheel(s, notches, mods);
}

bool RecordingCalls::keyDown(Session& s, int virtualKey, unsigned mods) {
  r_.keyDown(virtualKey, mods);
  return ModelCalls::keyDown(s, virtualKey, mods);
}

void RecordingCalls::keyPress(Session& s, char ch1250) {
  r_.keyPress(ch1250);
  ModelCalls::keyPress(s, ch1250);
}

void RecordingCalls::keyUp(Session& s, int virtualKey, unsigned mods) {
  r_.keyUp(virtualKey, mods);
  ModelCalls::keyUp(s, virtualKey, mods);
}

void RecordingCalls::clickTopLabel(Session& s, std::string_view name, MouseButton b, unsigned mods) {
  Event e;
  e.kind = EventKind::Label;
  e.word = name;
  e.button = b;
  e.mods = mods;
  r_.slot(e);
  ModelCalls::clickTopLabel(s, name, b, mods);
}

void RecordingCalls::clickFixedTool(Session& s, int tool, bool rightButton, unsigned mods) {
  Event e = slotEvent(EventKind::Tool, tool);
  // The button goes into the right flag here, not into button as for labels and status panels.
  e.right = rightButton;
  e.mods = mods;
  r_.slot(e);
  ModelCalls::clickFixedTool(s, tool, rightButton, mods);
}

void RecordingCalls::clickStatusPanel(Session& s, int panel, MouseButton b) {
  Event e = slotEvent(EventKind::Status, panel);
  e.button = b;
  r_.slot(e);
  ModelCalls::clickStatusPanel(s, panel, b);
}

}  // namespace vk::qt
