/*
 * Carries the application's requests for windows, timers, dialogs, key states and text over to Qt.
 * Four timers call into the attached session or a hook, and a tick that runs ends with a refresh
 * of the main window. The window exists from attach() to detach(); outside that span window calls
 * do nothing and queries fall back on the primary screen or on defaults. A playback, when set, can
 * stand in for the user in boxes, file dialogs, waits and modifier queries, and a recorder is told
 * the user's answers. A filter on the whole application fills the key tables that keyState()
 * reads.
 */
#include "app/qt/qt_toolkit.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <cmath>

#include "app/platform_fonts.h"
#include "app/qt/keymap.h"
#include "app/qt/main_window.h"
#include "app/qt/recorder.h"
#include "app/qt/window_playback.h"
#include "app/qt/text.h"
#include "app/shell.h"
#include "session/display_timers.h"
#include "session/session.h"

namespace vk::qt {

namespace {

// Can still be null when there is no primary screen, so callers test the result.
QScreen* screenOf(MainWindow* w) {
  QScreen* s = w ? w->screen() : nullptr;
  return s ? s : QGuiApplication::primaryScreen();
}

// "description|pattern|description|pattern" as Qt writes it: "description (pattern);;...", the patterns'
// semicolons as blanks.
QString qtFilter(std::string_view filter) {
  // For example "Text|*.txt;*.asc|All|*.*" becomes "Text (*.txt *.asc);;All (*.*)".
  QStringList parts = fromCp1250(filter).split(QLatin1Char('|'));
  QStringList out;
  // Goes by pairs: a last description without a pattern is dropped, and a filter without any '|'
  // gives an empty result.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString pattern = parts[i + 1];
    pattern.replace(QLatin1Char(';'), QLatin1Char(' '));
    out << parts[i] + " (" + pattern + ")";
  }
  return out.join(QStringLiteral(";;"));
}

}  // namespace

QtToolkit::QtToolkit() {
  connect(&script_, &QTimer::timeout, this, [this] {
    // A tick's program lets events through again; the timer does not tick inside its own tick.
    if (!session_ || inScriptTick_) return;
    // The playback can hold a tick back; the timer keeps running and asks again at its next
    // interval.
    if (playback_ && !playback_->timersMayTick()) return;
    inScriptTick_ = true;
    onScriptTimer(*session_);
    inScriptTick_ = false;
    // The program may have let events through, so window_ is tested only now, after it.
    if (window_) window_->refresh();
  });
  connect(&blink_, &QTimer::timeout, this, [this] {
    if (blinkHook) blinkHook();
    if (window_) window_->refresh();
  });
  connect(&flash_, &QTimer::timeout, this, [this] {
    if (session_) onFlashTimer(*session_);
    if (window_) window_->refresh();
  });
  connect(&animation_, &QTimer::timeout, this, [this] {
    if (session_) onAnimationTimer(*session_);
    if (window_) window_->refresh();
  });
  // A filter on the application sees an event before its receiver does, so the key tables are up
  // to date when a widget's key handler leads to keyState().
  qApp->installEventFilter(this);
}

QtToolkit::~QtToolkit() {
  qApp->removeEventFilter(this);
  // Taken down by hand so that the window goes while the timers and fonts, which are declared
  // after it, still exist.
  window_.reset();
}

void QtToolkit::attach(Session& s) {
  // Only a pointer is kept: the session has to live until detach().
  session_ = &s;
  window_ = std::make_unique<MainWindow>(s, calls_);
}

void QtToolkit::detach() {
  script_.stop();
  blink_.stop();
  // The window goes before session_ is cleared. So a window implies a session, which
  // slotsChanged() relies on.
  window_.reset();
  session_ = nullptr;
}

PlatformFonts& QtToolkit::fonts() {
  // The raster is in device pixels, so its text is too.
  if (!fonts_) {
    // Worked out at the first use only and kept from then on, even if the window changes screens.
    // 96 logical dots at a pixel ratio of 2 give 192.
    QScreen* sc = screenOf(window_.get());
    double dpi = sc ? sc->logicalDotsPerInch() * sc->devicePixelRatio() : 96;
    fonts_ = std::make_unique<PlatformFonts>(static_cast<int>(std::lround(dpi)));
  }
  return *fonts_;
}

bool QtToolkit::measureText(const platform::FontSpec& font, std::string_view text, int& width, int& height) {
  return fonts().measure(font, text, width, height);
}

void QtToolkit::drawText(Canvas& canvas, int x, int y, const platform::FontSpec& font, std::string_view text,
                         PlatformColour colour, bool opaque, PlatformColour background) {
  fonts().draw(canvas, x, y, font, text, colour, opaque, background);
}

// Returns the chosen button counted from 1, or 0 when the box ended without one of them.
int QtToolkit::showMessageBox(const platform::MessageBox& box) {
  if (quit_) return 0;  // the application has ended: no one is asked any more
  QMessageBox mb(window_.get());
  mb.setWindowTitle(fromCp1250(box.caption));
  mb.setText(fromCp1250Lines(box.text));
  if (!box.hint.empty()) mb.setToolTip(fromCp1250Lines(box.hint));
  QPixmap picture;
  // A picture that does not load is left out and the box appears without it.
  if (!box.picture.empty() && picture.load(QString::fromStdString(box.picture))) mb.setIconPixmap(picture);
  // The array below has three places, so a larger count is cut to 3 and a negative one to 0.
  int count = std::clamp(box.buttonCount, 0, 3);
  QPushButton* buttons[3] = {};
  for (int i = 0; i < count; ++i) {
    buttons[i] = mb.addButton(fromCp1250(box.buttons[i]), QMessageBox::AcceptRole);
  }
  // Counted from 1 like the answer: 2 means buttons[1]. A value out of range leaves the choice to
  // Qt.
  if (box.defaultButton >= 1 && box.defaultButton <= count) mb.setDefaultButton(buttons[box.defaultButton - 1]);
  // Kept from before exec(), so that the recorder's test below is about this box even if the
  // playback moves on meanwhile.
  const bool played = playback_ && playback_->answersBoxes();
  // exec() returns only when the box is closed, so the playback must get the box and its buttons
  // beforehand.
  if (played) playback_->answerBox(mb, buttons, count, box.defaultButton);
  mb.exec();
  int answer = 0;
  for (int i = 0; i < count; ++i)
    if (mb.clickedButton() == buttons[i]) answer = i + 1;
  if (recorder_ && !played) recorder_->answer(answer, modifierBits(QGuiApplication::keyboardModifiers()));
  return answer;
}

void QtToolkit::processEvents() {
  if (window_) window_->refresh();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtToolkit::waitForEvents(int timeoutMs) {
  if (window_) window_->refresh();
  // While events remain to be played there is no sleeping: what is pending is handled, then the
  // playback delivers its part.
  if (playback_ && playback_->playing()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    playback_->deliverInWait();
    return;
  }
  // Without a timeout this only polls; the wait below would otherwise block until the next event.
  if (timeoutMs <= 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return;
  }
  // Returns once something arrived; the timer makes sure that is no later than the timeout.
  QTimer wake;
  wake.setSingleShot(true);
  wake.start(timeoutMs);
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// An interval of 0 or less stops the timer. Starting one that runs begins its interval anew.
void QtToolkit::setTimer(Timer timer, int intervalMs) {
  QTimer& t = timer == Timer::Script  ? script_
              : timer == Timer::Blink ? blink_
              : timer == Timer::Flash ? flash_
                                      : animation_;
  if (intervalMs > 0) {
    t.start(intervalMs);
  } else {
    t.stop();
  }
}

void QtToolkit::quitApplication(int exitCode) {
  // QCoreApplication::exit() has no effect while no event loop runs, so the wish to quit and its
  // code are kept here as well.
  quit_ = true;
  exitCode_ = exitCode;
  script_.stop();
  blink_.stop();
  QCoreApplication::exit(exitCode);
}

// Each of the three keys may come from the keyboard or the playback: a real Shift with a played
// Ctrl and Alt counts as all down.
bool QtToolkit::shiftCtrlAltDown() {
  Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
  const unsigned played = playedModifiers();
  return ((m & Qt::ShiftModifier) || (played & kShift)) && ((m & Qt::ControlModifier) || (played & kCtrl)) &&
         ((m & Qt::AltModifier) || (played & kAlt));
}

// The top bit says the key is down, the lowest that it is toggled: a key held after its first
// press gives 0x8001. Mouse buttons and modifiers are asked of Qt, other keys come from the table
// kept by eventFilter().
int16_t QtToolkit::keyState(int key) {
  bool down = false;
  Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
  Qt::MouseButtons b = QGuiApplication::mouseButtons();
  switch (key) {
    case 1: down = b & Qt::LeftButton; break;
    case 2: down = b & Qt::RightButton; break;
    case 4: down = b & Qt::MiddleButton; break;
    case 16: down = (m & Qt::ShiftModifier) || (playedModifiers() & kShift); break;
    case 17: down = (m & Qt::ControlModifier) || (playedModifiers() & kCtrl); break;
    case 18: down = (m & Qt::AltModifier) || (playedModifiers() & kAlt); break;
    default:
      // Codes outside the tables leave before they can be used as an index.
      if (key < 0 || key > 255) return 0;
      down = keyDown_[static_cast<size_t>(key)];
  }
  int16_t state = down ? static_cast<int16_t>(0x8000) : 0;
  if (key >= 0 && key <= 255 && keyToggled_[static_cast<size_t>(key)]) state |= 1;
  return state;
}

bool QtToolkit::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
    auto* k = static_cast<QKeyEvent*>(e);
    int vk = virtualKey(*k);
    // A key the focus widget passes on reaches its parents too: count it once.
    bool again = k->timestamp() == lastKeyStamp_ && e->type() == lastKeyType_ && vk == lastKey_;
    lastKeyStamp_ = k->timestamp();
    lastKeyType_ = e->type();
    lastKey_ = vk;
    if (vk > 0 && vk < 256 && !k->isAutoRepeat() && !again && watched->isWidgetType()) {
      bool press = e->type() == QEvent::KeyPress;
      // The toggle flips on the press alone: on after the first press, still on after its release,
      // off after the second press.
      if (press && !keyDown_[static_cast<size_t>(vk)]) keyToggled_[static_cast<size_t>(vk)] ^= true;
      keyDown_[static_cast<size_t>(vk)] = press;
    }
  }
  // The base returns false, so the key goes on to its receiver; the filter only looks.
  return QObject::eventFilter(watched, e);
}

void QtToolkit::setCaption(std::string_view text) {
  if (window_) window_->setWindowTitle(fromCp1250(text));
  QGuiApplication::setApplicationDisplayName(fromCp1250(text));
}

void QtToolkit::setPrompt(std::string_view text) {
  if (window_) window_->showPrompt(text);
}

void QtToolkit::setCommandText(std::string_view text) {
  if (window_) window_->showCommandText(text);
}

void QtToolkit::setStatusText(std::string_view text) {
  if (window_) window_->showStatusText(text);
}

platform::WindowGeometry QtToolkit::windowGeometry() {
  if (!window_) return {};
  QRect r = window_->frameGeometry();
  return {r.x(), r.y(), r.width(), r.height()};
}

void QtToolkit::setWindowGeometry(const platform::WindowGeometry& g) {
  if (!window_) return;
  // The geometry is the frame's; Qt sizes the client.
  QRect frame = window_->frameGeometry(), client = window_->geometry();
  // A frame of 816 by 639 around a client of 800 by 600 gives extras of 16 and 39, so a wanted
  // frame of 1016 by 739 makes a client of 1000 by 700. move() takes the frame's corner, resize()
  // the client's size.
  int extraW = frame.width() - client.width(), extraH = frame.height() - client.height();
  window_->move(g.left, g.top);
  window_->resize(std::max(0, g.width - extraW), std::max(0, g.height - extraH));
}

void QtToolkit::setWindowState(int state) {
  if (!window_) return;
  // 1 minimizes, 2 also hides the window, anything else brings it back. A window that is already
  // visible and not minimized is left alone, so a maximized one stays so.
  if (state == 1) {
    window_->showMinimized();
  } else if (state == 2) {
    window_->showMinimized();
    window_->hide();
  } else if (window_->isMinimized() || !window_->isVisible()) {
    window_->showNormal();
  }
}

int QtToolkit::screenWidth() {
  QScreen* s = screenOf(window_.get());
  return s ? s->geometry().width() : Window::screenWidth();
}

int QtToolkit::screenHeight() {
  QScreen* s = screenOf(window_.get());
  return s ? s->geometry().height() : Window::screenHeight();
}

int QtToolkit::screenPixelsPerInch() {
  // In the window's own (logical) pixels, the unit of the panels' geometry.
  QScreen* s = screenOf(window_.get());
  // Without the pixel ratio, unlike fonts(): a screen with 96 logical dots and a ratio of 2 gives
  // 96 here.
  return s ? static_cast<int>(std::lround(s->logicalDotsPerInch())) : Window::screenPixelsPerInch();
}

void QtToolkit::slotsChanged() {
  if (!window_) return;
  window_->rebuildSlots();
  // Command text and prompt are put in again from the session once the slots are rebuilt.
  window_->showCommandText(session_->commandLine.text);
  window_->showPrompt(session_->commandLine.prompt);
}

bool QtToolkit::openPopup(int x, int y) { return window_ && window_->openPopup(x, y); }

void QtToolkit::setInterfaceEnabled(bool enabled) {
  if (window_) window_->setInterfaceEnabled(enabled);
}

void QtToolkit::setSpeedButtonDown(int button, bool down) {
  if (window_) window_->setSpeedButtonDown(button, down);
}

platform::ScreenPoint QtToolkit::cursorPosition() {
  QPoint p = QCursor::pos();
  return {p.x(), p.y()};
}

void QtToolkit::setCursorPosition(int x, int y) { QCursor::setPos(x, y); }

void QtToolkit::setDrawingCursorVisible(bool visible) {
  if (window_) window_->setDrawingCursorVisible(visible);
}

void QtToolkit::setDrawingCursorShownAfterRun(bool on) {
  if (window_) window_->setDrawingCursorShownAfterRun(on);
}

std::optional<std::string> QtToolkit::chooseFileToOpen(std::string_view title, std::string_view filter) {
  return chooseFile([&] {
    return QFileDialog::getOpenFileName(window_.get(), fromCp1250(title), QString(), qtFilter(filter));
  });
}

std::optional<std::string> QtToolkit::chooseFileToSave(std::string_view title, std::string_view filter,
                                                       std::string_view defaultName) {
  return chooseFile([&] {
    return QFileDialog::getSaveFileName(window_.get(), fromCp1250(title), fromCp1250(defaultName), qtFilter(filter));
  });
}

// The dialog comes as a function so that it opens only when no playback answers for it. Qt gives
// an empty name on cancel, which becomes an empty optional here and goes to the recorder as such.
std::optional<std::string> QtToolkit::chooseFile(const std::function<QString()>& dialog) {
  std::optional<std::string> name;
  if (playback_ && playback_->playing()) {
    name = playback_->chosenFile();
  } else if (QString f = dialog(); !f.isEmpty()) {
    name = f.toStdString();
  }
  if (recorder_) recorder_->file(name);
  return name;
}

unsigned QtToolkit::playedModifiers() const { return playback_ ? playback_->held() : 0; }

}  // namespace vk::qt
