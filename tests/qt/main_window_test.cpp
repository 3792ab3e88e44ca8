// The main window offscreen: what the session's slots and raster show, and where the user's actions go.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <memory>
#include <string>
#include <vector>

#include "app/platform/posix_system.h"
#include "app/qt/main_window.h"
#include "app/qt/qt_toolkit.h"
#include "app/shell.h"
#include "render/raster_canvas.h"
#include "session/session.h"
#include "support/paths.h"
#include "tests/support/temp_dir.h"

namespace vk::qt {
namespace {

// The words end up in the log lines that the tests compare as text. A button that is neither left
// nor right reads "middle".
const char* name(MouseButton b) { return b == MouseButton::Left ? "left" : b == MouseButton::Right ? "right" : "middle"; }
const char* name(PanelControl k) {
  switch (k) {
    case PanelControl::Label: return "label";
    case PanelControl::Edit: return "edit";
    case PanelControl::Button: return "button";
    case PanelControl::Check: return "check";
    case PanelControl::Combo: return "combo";
  }
  // Reached only by a value outside the five cases above, so a control kind added later would show
  // in a log line as "?".
  return "?";
}

// Every action the window hands to the event logic, as one line each.
class RecordingCalls : public ModelCalls {
 public:
  // Kept in call order, so a test checks the sequence of calls as well as their arguments. take()
  // empties it.
  std::vector<std::string> log;
  // The answer keyDown() gives the window. True claims the key for the model, and the window must
  // then send no keyPress() for it.
  bool consumeKeys = false;

  void clickMenuItem(Session&, int m, int k) override { add("menu " + n(m) + " " + n(k)); }
  void choosePopupItem(Session&, int k) override { add("popup " + n(k)); }
  void clickIconButton(Session&, int b) override { add("icon " + n(b)); }
  void clickPanelControl(Session&, PanelControl kind, int row) override {
    add(std::string("panel ") + name(kind) + " " + n(row));
  }
  void setPanelText(Session&, PanelControl kind, int row, std::string_view t) override {
    add(std::string("text ") + name(kind) + " " + n(row) + " " + std::string(t));
  }
  void choosePanelComboEntry(Session&, int row, int index) override { add("entry " + n(row) + " " + n(index)); }
  void pointerMove(Session&, int x, int y, unsigned mods) override { add("move " + n(x) + " " + n(y) + " " + n(mods)); }
  void buttonDown(Session&, MouseButton b, unsigned mods) override { add(std::string("down ") + name(b) + " " + n(mods)); }
  void buttonUp(Session&, MouseButton b, unsigned mods) override { add(std::string("up ") + name(b) + " " + n(mods)); }
  void wheel(Session&, int notches, unsigned mods) override { add("wheel " + n(notches) + " " + n(mods)); }
  bool keyDown(Session&, int key, unsigned mods) override {
    add("keydown " + n(key) + " " + n(mods));
    return consumeKeys;
  }
  // This call changes the session as well as logging. The line edit shows the session's text, so
  // without the append a typed character would not appear there and the text checks would fail.
  void keyPress(Session& s, char c) override {
    add(std::string("char ") + c);
    s.commandLine.text += c;  // as the command line's parser takes a character
  }
  void keyUp(Session&, int key, unsigned mods) override { add("keyup " + n(key) + " " + n(mods)); }
  // The modifiers are left out of the line, so a test cannot check them for top labels. For fixed
  // tools they are the last number.
  void clickTopLabel(Session&, std::string_view label, MouseButton b, unsigned) override {
    add("top " + std::string(label) + " " + name(b));
  }
  void clickFixedTool(Session&, int tool, bool right, unsigned mods) override {
    add("tool " + n(tool) + (right ? " right " : " left ") + n(mods));
  }
  void clickStatusPanel(Session&, int panel, MouseButton b) override { add("status " + n(panel) + " " + name(b)); }

  // The lines logged since the last call, all but pointer moves.
  std::vector<std::string> take(bool withMoves = false) {
    std::vector<std::string> out;
    // The strings are moved out, which leaves empty ones behind in the log until it is cleared
    // below.
    for (std::string& l : log)
      if (withMoves || l.rfind("move ", 0) != 0) out.push_back(std::move(l));
    // Clears the skipped pointer moves too, so a later take(true) does not bring them back.
    log.clear();
    return out;
  }

 private:
  static std::string n(int v) { return std::to_string(v); }
  void add(std::string line) { log.push_back(std::move(line)); }
};

using Lines = std::vector<std::string>;

// Wires a real session to the Qt toolkit and a temporary home directory, with the recorder
// standing where the event logic would be. A test calls open() first, changes the session or plays
// user input, then compares widgets or the recorded lines.
class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() : system_(home_ / "registry.reg"), session_(toolkit_, system_) {
    installShellHost(session_);
    // Scripts and configuration files that a test writes into the temporary directory are found
    // through this path. The trailing slash marks it as a directory.
    session_.shell.home = scriptPathFromHost(home_.path() + "/");
  }
  ~MainWindowTest() override {
    // The timer's lambda uses this fixture and boxTexts_, which is destroyed before answerer_
    // because it is declared after it. Stopping the timer here keeps it from firing into a
    // destroyed vector.
    answerer_.reset();
    // Detaches while the session is still alive. The members go in reverse order after this body,
    // session_ before toolkit_.
    toolkit_.detach();
  }

  // Builds and shows the window with the recorder in place; `script` becomes VK.VKP first.
  MainWindow& open(const std::string& script = {}) {
    // The script has to be on disk before show(), since the first paint starts it.
    if (!script.empty()) home_.write("VK.VKP", script);
    // Comes before the first use of w(), which dereferences the toolkit's window.
    toolkit_.attach(session_);
    // Set before the window is created for the session and shown, so that calls made during
    // start-up already go to the recorder.
    w().setCalls(calls_);
    mainWindowCreated(session_);
    w().show();
    // Painting and geometry checks need a window that is really on screen. The events still queued
    // are then handled, so a test starts from a settled window.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w()));
    QCoreApplication::processEvents();
    return w();
  }
  // Dereferences without a check, so it may be used only once open() has attached the toolkit.
  MainWindow& w() { return *toolkit_.window(); }
  // Answers every box that opens with its button `button` (1..3), as the user would.
  void answerBoxes(int button) {
    // A modal box blocks the code that opened it, so the answer must come from inside the box's
    // own event loop. A timer that looks for a box every 10 ms does that, and a tick without one
    // does nothing.
    answerer_ = std::make_unique<QTimer>();
    QObject::connect(answerer_.get(), &QTimer::timeout, [this, button] {
      if (auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        // Copied before the click, because the click closes the box.
        boxTexts_.push_back(m->text().toStdString());
        // Button numbers start at 1 and the list at 0, so button 1 is entry 0. A number beyond the
        // box's buttons would index past the list.
        m->buttons()[button - 1]->click();
      }
    });
    answerer_->start(10);
  }
  Session& s() { return session_; }

  // The order of these members matters. system_ is built from a path in home_, and session_ from
  // toolkit_ and system_, so those three must be declared before it.
  test::TempDir home_;
  RecordingCalls calls_;
  QtToolkit toolkit_;
  platform::PosixSystem system_;
  Session session_;
  std::unique_ptr<QTimer> answerer_;
  std::vector<std::string> boxTexts_;
};

TEST_F(MainWindowTest, ShowsTheCaptionAndTheTextsOfTheSessionInUnicode) {
  open();
  EXPECT_EQ(w().windowTitle(), "Vektrina");
  // Windows-1250 inside: 0x9E is z with caron, 0x8A S with caron.
  toolkit_.setCaption("Pl\x9En \x8A");
  toolkit_.setPrompt("Bod:");
  toolkit_.setStatusText("Hotovo \x9E");
  EXPECT_EQ(w().windowTitle(), QString::fromUtf8("Plžn Š"));
  // The label adds a space after the prompt, which keeps it apart from the text typed next to it.
  EXPECT_EQ(w().promptLabel()->text(), "Bod: ");
  EXPECT_TRUE(w().promptLabel()->isVisible());
  EXPECT_EQ(w().statusPanel(0)->text(), QString::fromUtf8("Hotovo ž"));
  toolkit_.setPrompt("");
  EXPECT_FALSE(w().promptLabel()->isVisible());  // the command line starts at the edge
}

TEST_F(MainWindowTest, TheFirstPaintStartsTheStartupScript) {
  open("form \"Started by VK\"\r\nstop\r\n");
  // The script runs from the event loop some time after the first paint, so the test waits for its
  // effect, up to five seconds, instead of checking at once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w().windowTitle() == "Started by VK"; }, 5000));
  EXPECT_TRUE(w().drawingArea()->painted());
  // The pending mark is cleared once the script has been started, which keeps a later paint from
  // starting it again.
  EXPECT_FALSE(s().shell.startupPending);
}

TEST_F(MainWindowTest, MenusAndIconButtonsShowOnceAScriptFillsThem) {
  open();
  for (int m = 1; m <= 12; ++m) EXPECT_FALSE(w().menu(m)->menuAction()->isVisible()) << m;
  for (int b = 1; b <= 168; ++b) ASSERT_FALSE(w().iconButton(b)->isVisible()) << b;

  // Slots count from 0 and the window's accessors from 1. menus[1] with items[4] is therefore
  // menuItem(2, 5) below, and icons[2] is iconButton(3).
  PullDownMenu& menu = s().slots.menus[1];
  menu.caption = "&Soubor";
  menu.items[4].caption = "Otev\xF8\x69t";  // r with caron
  menu.items[5].caption = "Ulo\x9Eit";
  menu.items[5].enabled = false;
  menu.items[6].caption = "Skryt\xE1";
  menu.items[6].visible = false;
  IconButtonSlot& right = s().slots.icons[2];
  right.visible = true;
  right.left = 4;
  right.top = 400;
  right.caption = "IKONA.BMP";
  right.hint = "first\r\nsecond";
  IconButtonSlot& left = s().slots.icons[60];
  left.visible = true;
  // A picture 2 pixels wide and 2 high, so it needs four colours. The check below only asks that
  // the button has some icon.
  left.glyph = {2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}};
  // Writing to the slots does not touch the widgets. This call makes the window read them again.
  toolkit_.slotsChanged();

  EXPECT_TRUE(w().menu(2)->menuAction()->isVisible());
  EXPECT_EQ(w().menu(2)->title(), "&Soubor");
  EXPECT_FALSE(w().menu(1)->menuAction()->isVisible());
  EXPECT_TRUE(w().menuItem(2, 5)->isVisible());
  EXPECT_EQ(w().menuItem(2, 5)->text(), QString::fromUtf8("Otevřit"));
  EXPECT_FALSE(w().menuItem(2, 6)->isEnabled());
  EXPECT_FALSE(w().menuItem(2, 7)->isVisible());
  EXPECT_FALSE(w().menuItem(2, 1)->isVisible());  // no caption yet

  SpeedButton* b3 = w().iconButton(3);
  EXPECT_TRUE(b3->isVisible());
  EXPECT_EQ(b3->text(), "IKONA.BMP");
  // The line break in the hint is stored as CR LF and shown as a single LF.
  EXPECT_EQ(b3->toolTip(), "first\nsecond");
  EXPECT_EQ(b3->geometry(), QRect(4, 400, 24, 24));
  EXPECT_TRUE(w().iconButton(61)->isVisible());
  EXPECT_FALSE(w().iconButton(61)->icon().isNull());
  EXPECT_NE(w().iconButton(3)->parentWidget(), w().iconButton(61)->parentWidget());  // right and left panels

  // A dialog-panel control shown beside it does not cover it.
  s().slots.panel.rows[0][3].visible = true;
  toolkit_.slotsChanged();
  ASSERT_TRUE(b3->isVisible());
  // The button's centre in its parent's coordinates. childAt() gives the topmost visible child at
  // that point, so any control lying over the button would be returned in its place.
  QPoint centre = b3->mapTo(b3->parentWidget(), b3->rect().center());
  EXPECT_EQ(b3->parentWidget()->childAt(centre), b3);

  w().menuItem(2, 5)->trigger();
  b3->click();
  QTest::mouseClick(w().iconButton(61), Qt::LeftButton);
  // The recorded numbers count from 1, like the accessors. The pointer moves that mouse clicks may
  // cause are filtered out by take().
  EXPECT_EQ(calls_.take(), (Lines{"menu 2 5", "icon 3", "icon 61"}));

  // Hidden again by the next change.
  right.visible = false;
  toolkit_.slotsChanged();
  EXPECT_FALSE(b3->isVisible());
}

TEST_F(MainWindowTest, FixedToolsTopLabelsAndStatusPanelsReportTheirButtons) {
  open();
  QTest::mouseClick(w().fixedTool(26), Qt::LeftButton);
  QTest::mouseClick(w().fixedTool(27), Qt::RightButton);
  QTest::mouseClick(w().fixedTool(31), Qt::RightButton, Qt::ControlModifier);
  QTest::mouseClick(w().topLabel(0), Qt::LeftButton);
  QTest::mouseClick(w().topLabel(5), Qt::RightButton);
  QTest::mouseClick(w().statusPanel(1), Qt::RightButton);
  // The last number of a tool line is the modifier mask, where Control is 2. Tools are numbered
  // from 1, but top labels and status panels are reached by an index from 0, and the status line
  // reports that same index.
  EXPECT_EQ(calls_.take(), (Lines{"tool 26 left 0", "tool 27 right 0", "tool 31 right 2", "top scale left",
                                  "top layer right", "status 1 right"}));
  // The stored views and presets carry captions, the others pictures.
  EXPECT_EQ(w().fixedTool(10)->text(), "10");
  EXPECT_EQ(w().fixedTool(40)->text(), "J");
  EXPECT_FALSE(w().fixedTool(56)->icon().isNull());
}

TEST_F(MainWindowTest, DialogPanelControlsShowFromTheSlotsAndReportTheirRow) {
  open();
  auto& row = s().slots.panel.rows[2];
  for (PanelKind k : {PanelKind::Label, PanelKind::Edit, PanelKind::Button, PanelKind::Check, PanelKind::Combo}) {
    // A kind's slot is its enumerator value less one. The button's text goes into row[3] below, so
    // Button has the value 4.
    PanelControlSlot& c = row[static_cast<size_t>(k) - 1];
    c.visible = true;
    c.left = 2;
    // A step of 10 with a height of 9 keeps the controls from overlapping. The button spans 40 to
    // 48 and the next kind starts at 50, so a click at a control's centre reaches that control.
    c.top = 10 * static_cast<int>(k);
    c.width = 90;
    c.height = 9;
  }
  row[1].text = "Popis";
  row[3].text = "Tla\xE8\xEDtko";
  row[4].text = "Volba";
  row[4].checked = true;
  row[5].entries = {"jedna", "dv\xEC", "t\xF8i"};
  // Counted from 0, so 2 selects the third entry, which the combo box must show as its current
  // text.
  row[5].selected = 2;
  toolkit_.slotsChanged();

  for (PanelKind k : {PanelKind::Label, PanelKind::Edit, PanelKind::Button, PanelKind::Check, PanelKind::Combo})
    EXPECT_TRUE(w().panelControl(3, k)->isVisible()) << static_cast<int>(k);
  EXPECT_FALSE(w().panelControl(3, PanelKind::Bevel)->isVisible());
  EXPECT_FALSE(w().panelControl(4, PanelKind::Button)->isVisible());
  auto* button = static_cast<QPushButton*>(w().panelControl(3, PanelKind::Button));
  EXPECT_EQ(button->text(), QString::fromUtf8("Tlačítko"));
  EXPECT_TRUE(static_cast<QCheckBox*>(w().panelControl(3, PanelKind::Check))->isChecked());
  auto* combo = static_cast<QComboBox*>(w().panelControl(3, PanelKind::Combo));
  EXPECT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->currentText(), QString::fromUtf8("tři"));

  QTest::mouseClick(w().panelControl(3, PanelKind::Label), Qt::LeftButton);
  QTest::mouseClick(w().panelControl(3, PanelKind::Edit), Qt::LeftButton);
  QTest::keyClicks(w().panelControl(3, PanelKind::Edit), "x");
  button->click();
  static_cast<QCheckBox*>(w().panelControl(3, PanelKind::Check))->click();
  // Emits the signal Qt sends when the user picks an entry, without opening the list. The row is
  // reported from 1 and the entry from 0, which gives "entry 3 1".
  combo->activated(1);
  EXPECT_EQ(calls_.take(), (Lines{"panel label 3", "panel edit 3", "text edit 3 x", "panel button 3",
                                  "panel check 3", "entry 3 1"}));
}

TEST_F(MainWindowTest, TheDrawingAreaShowsTheRasterAtItsOwnSize) {
  open();
  // A reference, so the checks after the resize see the same canvas at its new size.
  RasterCanvas& r = s().render.screen;
  QSize area = w().drawingArea()->rasterSize();
  ASSERT_EQ(QSize(r.width(), r.height()), area);
  r.clear(0xFFFFFF);
  r.setPixel(3, 4, 0x0000FF);  // platform colours: red in the low byte
  // The last column and row. A raster drawn one pixel short, shifted or scaled would miss this
  // point.
  r.setPixel(area.width() - 1, area.height() - 1, 0xFF0000);
  r.setPen({});
  r.line(10, 20, 30, 20);
  w().refresh();
  // Renders the widget into an image. With equal sizes asserted next, a raster coordinate can be
  // used directly as an image coordinate.
  QImage shown = w().drawingArea()->grab().toImage();
  ASSERT_EQ(shown.size(), area);
  EXPECT_EQ(shown.pixel(3, 4), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(area.width() - 1, area.height() - 1), qRgb(0, 0, 255));
  EXPECT_EQ(shown.pixel(10, 20), qRgb(0, 0, 0));
  // The line from x = 10 to x = 30 covers 10 to 29, so 29 is its last black pixel.
  EXPECT_EQ(shown.pixel(29, 20), qRgb(0, 0, 0));
  EXPECT_EQ(shown.pixel(30, 20), qRgb(255, 255, 255));  // the end point is not drawn
  EXPECT_EQ(shown.pixel(5, 5), qRgb(255, 255, 255));

  // A larger window: a larger raster, still one pixel for one.
  w().resize(w().width() + 50, w().height() + 30);
  QCoreApplication::processEvents();
  EXPECT_EQ(QSize(r.width(), r.height()), w().drawingArea()->rasterSize());
  // The width grows by exactly the 50 pixels added to the window, so the side panels take none of
  // them.
  EXPECT_EQ(r.width(), area.width() + 50);
}

TEST_F(MainWindowTest, PointerButtonsAndWheelReachTheModelInAreaPixels) {
  open();
  DrawingArea* a = w().drawingArea();
  QTest::mouseMove(a, QPoint(10, 20));
  QCoreApplication::processEvents();
  // Throws away whatever the first move logged, so the next comparison starts from an empty log.
  calls_.take();
  QTest::mousePress(a, Qt::LeftButton, Qt::ShiftModifier, QPoint(15, 25));
  QTest::mouseRelease(a, Qt::LeftButton, Qt::ShiftModifier, QPoint(15, 25));
  QTest::mouseClick(a, Qt::MiddleButton, Qt::AltModifier | Qt::ControlModifier, QPoint(1, 2));
  // A press first reports the pointer's position, so the model knows where the button went down.
  // The mask adds Shift 1, Control 2 and Alt 4, which makes Alt with Control 6.
  EXPECT_EQ(calls_.take(true), (Lines{"move 15 25 1", "down left 1", "up left 1", "move 1 2 6", "down middle 6",
                                      "up middle 6"}));
  // Whole notches only: a fine wheel's steps add up.
  for (int delta : {240, 60, 60, -120}) {
    // A notch is 120 units. 240 gives 2 at once, the first 60 gives nothing, the second completes
    // 120 and gives 1, and -120 gives -1. Four events therefore log three lines.
    QWheelEvent e(QPointF(5, 5), a->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(a, &e);
  }
  EXPECT_EQ(calls_.take(), (Lines{"wheel 2 2", "wheel 1 2", "wheel -1 2"}));
}

TEST_F(MainWindowTest, CommandLineKeysGoToTheModelAndItsTextIsTheSessions) {
  open();
  CommandLineEdit* line = w().commandLine();
  QTest::keyClick(line, Qt::Key_A);
  QTest::keyClick(line, Qt::Key_F5, Qt::ShiftModifier);
  QTest::keyClick(line, Qt::Key_Plus, Qt::KeypadModifier);
  // The modifier keys are keys too.
  EXPECT_EQ(calls_.take(), (Lines{"keydown 65 0", "char a", "keyup 65 0", "keydown 16 1", "keydown 116 1",
                                  "keyup 116 1", "keyup 16 0", "keydown 107 0", "char +", "keyup 107 0"}));
  EXPECT_EQ(line->text(), "a+");
  // A consumed key types nothing.
  calls_.consumeKeys = true;
  QTest::keyClick(line, Qt::Key_S, Qt::ControlModifier);
  // No "char" line appears, since keyDown() returned true. The key releases are still reported.
  EXPECT_EQ(calls_.take(), (Lines{"keydown 17 2", "keydown 83 2", "keyup 83 2", "keyup 17 0"}));
  EXPECT_EQ(line->text(), "a+");
  // The session's text shows as it changes.
  s().commandLine.text = "zoom \x9E";
  toolkit_.slotsChanged();
  EXPECT_EQ(line->text(), QString::fromUtf8("zoom ž"));
}

TEST_F(MainWindowTest, ThePopupAnswersItsChoiceOrNone) {
  open();
  PopupMenuSlots& p = s().slots.popup;
  p.items[0].caption = "Prvn\xED";
  p.items[1].caption = "Druh\xFD";
  // The e is written as \x65 because a plain e straight after \xF8 would be read as one more hex
  // digit of that escape.
  p.items[2].caption = "T\xF8\x65t\xED";
  // Limits the menu to the first two items. The third has a caption too, so the count below shows
  // that the limit decides and not the caption.
  p.shownCount = 2;
  // Returns while the menu is still open. The choice arrives later through choosePopupItem(), so
  // the test has to wait for the menu to appear before using it.
  ASSERT_TRUE(toolkit_.openPopup(100, 100));
  QMenu* menu = w().popupMenu();
  ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
  EXPECT_TRUE(w().popupMenu()->actions().size() > 0);
  int visible = 0;
  for (QAction* a : menu->actions()) visible += a->isVisible() && !a->isSeparator();
  EXPECT_EQ(visible, 2);
  QAction* second = nullptr;
  for (QAction* a : menu->actions())
    if (a->text() == QString::fromUtf8("Druhý")) second = a;
  ASSERT_NE(second, nullptr);
  // A real click at the item's place also closes the menu, as it does for a user. trigger() would
  // leave that path untested.
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(second).center());
  QCoreApplication::processEvents();
  // Exactly one line. The menu hides after a choice, and that must not add a "popup 0" as well.
  EXPECT_EQ(calls_.take(), (Lines{"popup 2"}));

  ASSERT_TRUE(toolkit_.openPopup(100, 100));
  ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
  menu->hide();
  QCoreApplication::processEvents();
  // 0 stands for no choice, so closing the menu still gives the model an answer.
  EXPECT_EQ(calls_.take(), (Lines{"popup 0"}));
}

TEST_F(MainWindowTest, MessageBoxesAnswerTheButtonPressedOrNone) {
  open();
  platform::MessageBox box;
  box.caption = "Ot\xE1zka";
  box.text = "Ano\r\nnebo ne?";
  box.buttons[0] = "Ano";
  box.buttons[1] = "Ne";
  box.buttons[2] = "Zru\x9Ait";
  box.buttonCount = 3;
  // Counted from 1, like the answers: the Enter case below expects 2, while the button texts above
  // are indexed from 0.
  box.defaultButton = 2;
  struct Case {
    const char* what;
    std::function<void(QMessageBox&)> answer;
    int expected;
  };
  const Case cases[] = {
      {"third button", [](QMessageBox& m) { m.buttons()[2]->click(); }, 3},
      {"Enter takes the default", [](QMessageBox& m) { QTest::keyClick(&m, Qt::Key_Return); }, 2},
      {"closed without a button", [](QMessageBox& m) { m.reject(); }, 0},
  };
  for (const Case& c : cases) {
    QString caption, text;
    // showMessageBox() does not return until the box is answered, so the answer is queued
    // beforehand and runs in the box's event loop. The captured locals outlive it because the call
    // returns within the same pass of the loop.
    QTimer::singleShot(0, [&] {
      auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(m, nullptr);
      // Caption and text are copied before the answer closes the box, and compared after the call
      // has returned.
      caption = m->windowTitle();
      text = m->text();
      c.answer(*m);
    });
    EXPECT_EQ(toolkit_.showMessageBox(box), c.expected) << c.what;
    EXPECT_EQ(caption, QString::fromUtf8("Otázka"));
    EXPECT_EQ(text, "Ano\nnebo ne?");
  }
}

TEST_F(MainWindowTest, TheFormLayoutAndTheRunningProgramShowInThePanels) {
  open();
  struct Case {
    // A pointer to a member, so one loop can switch five different flags. Each entry pairs its
    // flag with a check on a widget that lies in the part the flag controls.
    bool ShellState::*flag;
    std::function<bool()> shown;
  };
  const Case cases[] = {
      {&ShellState::topPanelVisible, [&] { return w().topLabel(0)->parentWidget()->isVisible(); }},
      {&ShellState::leftPanelVisible, [&] { return w().iconButton(61)->parentWidget()->isVisible(); }},
      {&ShellState::rightPanelVisible, [&] { return w().fixedTool(1)->parentWidget()->isVisible(); }},
      {&ShellState::menusVisible, [&] { return w().menuBar()->isVisible(); }},
      {&ShellState::statusBarVisible, [&] { return w().statusBar()->isVisible(); }},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.shown());
    s().shell.*c.flag = false;
    // Changing a flag in the session shows nothing by itself. refresh() carries it over to the
    // widgets.
    w().refresh();
    EXPECT_FALSE(c.shown());
    s().shell.*c.flag = true;
    w().refresh();
    EXPECT_TRUE(c.shown());
  }
  // The switches hide the menus and panels and take the border away.
  applySwitches(s(), {"/fBlank", "/bsNone"});
  w().refresh();
  EXPECT_FALSE(w().menuBar()->isVisible());
  EXPECT_FALSE(w().fixedTool(1)->parentWidget()->isVisible());
  EXPECT_TRUE(w().windowFlags() & Qt::FramelessWindowHint);
  // Qt hides a window when its flags change, so taking the border away has to be followed by
  // showing the window again.
  EXPECT_TRUE(w().isVisible());

  toolkit_.setInterfaceEnabled(false);
  EXPECT_FALSE(w().menu(1)->menuAction()->isEnabled());
  // Numbers 1 and 168 are the two ends of the icon buttons.
  EXPECT_FALSE(w().iconButton(1)->isEnabled());
  EXPECT_FALSE(w().iconButton(168)->isEnabled());
  // Of the fixed tools, the checks place the locked range at 56 to 64: both ends are disabled, and
  // the neighbours 55 and 65 stay usable.
  EXPECT_FALSE(w().fixedTool(56)->isEnabled());
  EXPECT_FALSE(w().fixedTool(64)->isEnabled());
  EXPECT_TRUE(w().fixedTool(55)->isEnabled());
  EXPECT_TRUE(w().fixedTool(65)->isEnabled());
  toolkit_.setInterfaceEnabled(true);
  EXPECT_TRUE(w().fixedTool(60)->isEnabled());
  toolkit_.setSpeedButtonDown(58, true);
  EXPECT_TRUE(w().fixedTool(58)->isChecked());
  toolkit_.setSpeedButtonDown(58, false);
  EXPECT_FALSE(w().fixedTool(58)->isChecked());
  // A click leaves the button as the tool's state has it.
  w().fixedTool(58)->click();
  // A click on a checkable Qt button flips its mark. The window has to put it back, because the
  // model owns the state and the recorder changed nothing.
  EXPECT_FALSE(w().fixedTool(58)->isChecked());
  // tools[26] is tool 27. No refresh follows, so the mark seen after the click shows that the
  // click itself takes the state from the slot.
  s().slots.tools[26].down = true;
  w().fixedTool(27)->click();
  EXPECT_TRUE(w().fixedTool(27)->isChecked());
}

TEST_F(MainWindowTest, ClosingAsksTheCloseQueryAndRunsHalt) {
  open();
  home_.write("VK.VKT", std::string(134, '\n') + "Really close?\n");
  readConfiguration(s());
  home_.write("HALT.VKP", "form \"Halting\"\r\nstop\r\n");
  // Must be running before close(), which blocks in the question box until a button is pressed.
  answerBoxes(1);
  EXPECT_FALSE(w().close());  // HALT.VKP runs; its end ends the application, the window stays meanwhile
  EXPECT_EQ(w().windowTitle(), "Halting");
  EXPECT_TRUE(s().shell.ended);
  EXPECT_TRUE(toolkit_.quitRequested());
  // Passes without asking again: the timer is still answering boxes, yet the list below holds just
  // one text.
  EXPECT_TRUE(w().close());  // once ended, the window goes
  EXPECT_EQ(boxTexts_, (std::vector<std::string>{"Really close?"}));  // message 134, the drawing unchanged
}

}  // namespace
}  // namespace vk::qt
