/*
 * Builds the main window's widgets, turns their Qt events into model calls and copies the
 * session's state back into the widgets. The menus, buttons and dialog controls are all created
 * once, in fixed numbers; later changes only alter their text, place and visibility. A user action
 * calls the model through ModelCalls and is then followed by refresh(), which brings layout, top
 * panel, run mark and drawing area up to date. The script-built slots are copied separately by
 * rebuildSlots(). The session holds the truth, so what a widget shows may be overwritten from it
 * at any time.
 */
#include "app/qt/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>
#include <cmath>

#include "app/qt/keymap.h"
#include "app/qt/text.h"
#include "app/qt/tool_icons.h"
#include "app/shell.h"
#include "drawing/store.h"
#include "render/canvas.h"
#include "render/view.h"
#include "session/session.h"
#include "support/paths.h"

namespace vk::qt {

namespace {

constexpr int kTopPanelHeight = 26;
// The extra 4 pixels leave 2 on either side, as the first tool column starts at x = 2.
constexpr int kRightPanelWidth = kToolColumns * kToolSize + 4;
// The dialog panel stands below the 16 rows of fixed tools.
constexpr int kDialogPanelTop = 16 * kToolSize + 6;
// Icon buttons 1 to 60 live in the right panel, 61 to 168 in the left one.
constexpr int kIconsRight = 60;

// Any other button comes out as Left, so callers test mappedButton() first.
MouseButton buttonOf(Qt::MouseButton b) {
  if (b == Qt::RightButton) return MouseButton::Right;
  if (b == Qt::MiddleButton) return MouseButton::Middle;
  return MouseButton::Left;
}

bool mappedButton(Qt::MouseButton b) {
  return b == Qt::LeftButton || b == Qt::RightButton || b == Qt::MiddleButton;
}

// A platform colour of a palette, or an invalid colour for "the default" (negative, out of the palette or
// a system colour).
QColor paletteColour(const std::array<uint32_t, 256>& palette, int entry) {
  if (entry < 0 || entry > 255 || (palette[static_cast<size_t>(entry)] & 0x80000000u)) return {};
  return QColor::fromRgb(rgbFromPlatform(palette[static_cast<size_t>(entry)]) | 0xFF000000u);
}

// The glyph's pixels are stored row by row without padding, while the image is written through
// scanLine, which takes care of its own row layout. The alpha byte is set to opaque.
QImage glyphImage(const Glyph& g) {
  QImage img(g.width, g.height, QImage::Format_RGB32);
  for (int y = 0; y < g.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int x = 0; x < g.width; ++x) row[x] = 0xFF000000u | g.pixels[static_cast<size_t>(y) * g.width + x];
  }
  return img;
}

// Unchanged text is left alone, since refresh() runs on every mouse move and setting it again
// would cause needless layout work.
void setText(QLabel* l, const QString& t) {
  if (l->text() != t) l->setText(t);
}

}  // namespace

// ---- drawing area --------------------------------------------------------------------------------------

DrawingArea::DrawingArea(MainWindow& window) : QWidget(&window), window_(window) {
  // Without tracking, Qt reports moves only while a button is held, and the model needs the
  // pointer at all times.
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);  // the keys belong to the command line
  // Qt no longer clears the background first, so paintEvent has to cover the whole widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::CrossCursor);
  setMinimumSize(64, 64);
}

// The raster is counted in device pixels: a width of 800 at a ratio of 1.5 makes 1200.
QSize DrawingArea::rasterSize() const {
  double dpr = devicePixelRatioF();
  return {static_cast<int>(std::lround(width() * dpr)), static_cast<int>(std::lround(height() * dpr))};
}

void DrawingArea::paintEvent(QPaintEvent*) {
  Session& s = window_.session();
  if (!painted_) {
    // Set before the call, so that a paint arriving during it does not run onPaint a second time.
    painted_ = true;
    onPaint(s);  // the first paint starts the script timer
  }
  const RasterCanvas& r = s.render.screen;
  QPainter p(this);
  // The raster itself, not a copy: 0x00RRGGBB is what this format reads.
  QImage img(reinterpret_cast<const uchar*>(r.rgbPixels()), r.width(), r.height(), r.width() * 4,
             QImage::Format_RGB32);
  // With the ratio set, one raster pixel lands on one device pixel: 1200 pixels at 1.5 cover 800
  // logical units instead of being enlarged.
  img.setDevicePixelRatio(devicePixelRatioF());
  p.drawImage(QPointF(0, 0), img);
  // Where the raster is smaller than the widget, the strips to the right and below are filled, as
  // nothing else would paint them.
  QSizeF shown = QSizeF(r.width(), r.height()) / devicePixelRatioF();
  QColor bg = palette().color(QPalette::Window);
  if (shown.width() < width()) p.fillRect(QRectF(shown.width(), 0, width() - shown.width(), height()), bg);
  if (shown.height() < height()) p.fillRect(QRectF(0, shown.height(), width(), height() - shown.height()), bg);
}

void DrawingArea::resizeEvent(QResizeEvent*) {
  QSize size = rasterSize();
  resizeDrawingArea(window_.session().renderer(), size.width(), size.height());
  update();
}

// Qt gives logical coordinates and the model works in raster pixels: x = 100 at a ratio of 1.5 is
// sent as 150.
void DrawingArea::movePointer(const QPointF& logical, Qt::KeyboardModifiers m) {
  double dpr = devicePixelRatioF();
  window_.calls().pointerMove(window_.session(), static_cast<int>(std::lround(logical.x() * dpr)),
                              static_cast<int>(std::lround(logical.y() * dpr)), modifierBits(m));
}

void DrawingArea::mouseMoveEvent(QMouseEvent* e) {
  movePointer(e->position(), e->modifiers());
  window_.refresh();
}

void DrawingArea::mousePressEvent(QMouseEvent* e) {
  if (!mappedButton(e->button())) return;
  // The button call carries no position, so the pointer is moved first to make the press count at
  // the place of the click.
  movePointer(e->position(), e->modifiers());
  window_.calls().buttonDown(window_.session(), buttonOf(e->button()), modifierBits(e->modifiers()));
  window_.refresh();
}

void DrawingArea::mouseReleaseEvent(QMouseEvent* e) {
  if (!mappedButton(e->button())) return;
  window_.calls().buttonUp(window_.session(), buttonOf(e->button()), modifierBits(e->modifiers()));
  window_.refresh();
}

void DrawingArea::wheelEvent(QWheelEvent* e) {
  // 120 eighths of a degree make one notch; a fine wheel adds up to whole ones.
  wheelRest_ += e->angleDelta().y();
  // Division truncates towards zero, so the rest keeps its sign: three steps of 50 give one notch
  // and leave 30, three of -50 give -1 and leave -30.
  int notches = wheelRest_ / 120;
  wheelRest_ -= notches * 120;
  if (notches != 0) window_.calls().wheel(window_.session(), notches, modifierBits(e->modifiers()));
  e->accept();
  window_.refresh();
}

// ---- command line --------------------------------------------------------------------------------------

CommandLineEdit::CommandLineEdit(MainWindow& window) : QLineEdit(&window), window_(window) {}

// The model sees a key twice at most: first as a virtual key, and, if it did not consume that, as
// characters. Only a key without characters reaches the edit box itself. Afterwards the box shows
// the session's text, whatever the key did.
void CommandLineEdit::keyPressEvent(QKeyEvent* e) {
  Session& s = window_.session();
  int vk = virtualKey(*e);
  unsigned mods = modifierBits(e->modifiers());
  bool consumed = vk != 0 && window_.calls().keyDown(s, vk, mods);
  if (!consumed) {
    // The character of the key goes to the model; keys without one move the edit box's cursor, and Delete
    // edits it in place (the session takes that text back).
    QString text = e->text();
    // An Enter that comes without text still has to reach the model as a carriage return.
    if (text.isEmpty() && vk == key::kEnter) text = QStringLiteral("\r");
    if (!text.isEmpty()) {
      // One key event can carry several characters; the model gets them one at a time, in the
      // system's code page.
      for (char c : toCp1250(text)) window_.calls().keyPress(s, c);
    } else if (vk != key::kTab) {
      QLineEdit::keyPressEvent(e);
      if (vk == key::kDelete) s.commandLine.text = toCp1250(this->text());
    }
  }
  window_.showCommandText(s.commandLine.text);
  window_.refresh();
}

void CommandLineEdit::keyReleaseEvent(QKeyEvent* e) {
  // A held key produces release events between its repeats; they are dropped so that the model
  // sees one release, when the key really goes up.
  if (e->isAutoRepeat()) return;
  if (int vk = virtualKey(*e)) window_.calls().keyUp(window_.session(), vk, modifierBits(e->modifiers()));
  window_.refresh();
}

// ---- small controls ------------------------------------------------------------------------------------

void ClickLabel::mousePressEvent(QMouseEvent* e) {
  if (onClick && mappedButton(e->button())) onClick(buttonOf(e->button()), modifierBits(e->modifiers()));
}

SpeedButton::SpeedButton(QWidget* parent) : QToolButton(parent) {
  setFocusPolicy(Qt::NoFocus);
  setAutoRaise(false);
  setIconSize(QSize(kToolSize - 4, kToolSize - 4));
  connect(this, &QToolButton::clicked, this, [this] {
    // The clicked signal carries no modifiers, so the keyboard's current state is asked.
    if (onClick) onClick(false, modifierBits(QGuiApplication::keyboardModifiers()));
  });
}

void SpeedButton::mouseReleaseEvent(QMouseEvent* e) {
  // The base class makes clicks of the left button only. A right click is therefore recognised
  // here, when the button is released inside an enabled control.
  if (e->button() == Qt::RightButton && rect().contains(e->position().toPoint()) && isEnabled()) {
    if (onClick) onClick(true, modifierBits(e->modifiers()));
    return;
  }
  QToolButton::mouseReleaseEvent(e);
}

// ---- the window ----------------------------------------------------------------------------------------

MainWindow::MainWindow(Session& s, ModelCalls& calls) : s_(s), calls_(&calls) {
  setWindowTitle(fromCp1250(s.shell.caption));
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  buildMenus();
  buildTopPanel();
  area_ = new DrawingArea(*this);
  buildSidePanels();
  buildDialogPanel();
  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(0);
  middle->addWidget(left_);
  middle->addWidget(area_, 1);
  middle->addWidget(right_);
  column->addWidget(top_panel_);
  column->addLayout(middle, 1);
  buildBottomAndStatus();
  column->addWidget(bottom_);
  setCentralWidget(central);
  resize(1024, 720);
  rebuildSlots();
  refresh();
}

MainWindow::~MainWindow() = default;

// Runs a model call and then refreshes, so that a handler cannot leave the window showing the
// state from before it.
void MainWindow::act(const std::function<void()>& f) {
  f();
  refresh();
}

// Creates 12 menus of 32 items and the popup, each item with a separator in front of it. Since
// they stay for the window's lifetime, the handlers can hold the item's number, counted from 1,
// and a script's changes need no new connections.
void MainWindow::buildMenus() {
  for (int m = 1; m <= 12; ++m) {
    QMenu* menu = menuBar()->addMenu(QString());
    menus_[m - 1] = menu;
    for (int k = 1; k <= 32; ++k) {
      breaks_[m - 1][k - 1] = menu->addSeparator();
      QAction* a = menu->addAction(QString());
      items_[m - 1][k - 1] = a;
      connect(a, &QAction::triggered, this, [this, m, k] { act([&] { calls_->clickMenuItem(s_, m, k); }); });
    }
  }
  popup_ = new QMenu(this);
  for (int k = 1; k <= 32; ++k) {
    popupBreaks_[k - 1] = popup_->addSeparator();
    QAction* a = popup_->addAction(QString());
    popupItems_[k - 1] = a;
    connect(a, &QAction::triggered, this, [this, k] {
      // Set before the model call, so that the check queued when the menu hid finds a choice and
      // does not report 0 as well.
      popupChosen_ = true;
      act([&] { calls_->choosePopupItem(s_, k); });
    });
  }
  // A choice hides the menu before it triggers its item: a dismissal is known only once the hide's event
  // has been handled.
  connect(popup_, &QMenu::aboutToHide, this, [this] {
    popupChosen_ = false;
    QMetaObject::invokeMethod(this, [this] {
      if (!popupChosen_) act([&] { calls_->choosePopupItem(s_, 0); });
    }, Qt::QueuedConnection);
  });
}

void MainWindow::buildTopPanel() {
  top_panel_ = new QWidget(this);
  top_panel_->setFixedHeight(kTopPanelHeight);
  auto* row = new QHBoxLayout(top_panel_);
  row->setContentsMargins(4, 2, 4, 2);
  row->setSpacing(4);
  // These names are also what clickTopLabel receives, so they are more than internal labels.
  static const char* const kNames[6] = {"scale", "colour", "width", "sline", "tline", "layer"};
  for (int i = 0; i < 6; ++i) {
    auto* l = new ClickLabel;
    std::string name = kNames[i];
    l->onClick = [this, name](MouseButton b, unsigned mods) {
      act([&] { calls_->clickTopLabel(s_, name, b, mods); });
    };
    top_[i] = l;
    row->addWidget(l);
    if (i == 1) {
      auto* swatch = new ClickLabel;
      // The swatch, like the samples below, takes over its label's handler: a click on it counts
      // as a click on the label.
      swatch->onClick = l->onClick;
      swatch_ = swatch;
      swatch_->setFixedSize(18, 16);
      swatch_->setFrameShape(QFrame::Box);
      swatch_->setAutoFillBackground(true);
      row->addWidget(swatch_);
    }
    // Labels 2, 3 and 4 get samples 0, 1 and 2.
    if (i >= 2 && i <= 4) {
      auto* sample = new ClickLabel;
      sample->onClick = l->onClick;
      sample->setFixedSize(40, 18);
      samples_[i - 2] = sample;
      row->addWidget(sample);
    }
  }
  row->addStretch(1);
}

void MainWindow::buildSidePanels() {
  left_ = new QWidget(this);
  left_->setFixedWidth(s_.shell.leftPanelWidth);
  right_ = new QWidget(this);
  right_->setFixedWidth(kRightPanelWidth);
  right_->setMinimumHeight(kDialogPanelTop);
  double dpr = devicePixelRatioF();
  for (int t = 1; t <= 80; ++t) {
    auto* b = new SpeedButton(right_);
    // Checkable so that the button can stay down; the handler below corrects the toggle that Qt
    // makes on each click.
    b->setCheckable(true);
    if (QString c = toolCaption(t); !c.isEmpty())
      b->setText(c);
    else
      b->setIcon(toolIcon(t, dpr));
    b->onClick = [this, t, b](bool right, unsigned mods) {
      act([&] { calls_->clickFixedTool(s_, t, right, mods); });
      // A click does not toggle the button by itself: down is what the tool's state says.
      b->setChecked(s_.slots.tools[static_cast<size_t>(t - 1)].down || toolDown_[static_cast<size_t>(t - 1)]);
    };
    tools_[t - 1] = b;
  }
  for (int i = 1; i <= 168; ++i) {
    auto* b = new SpeedButton(i <= kIconsRight ? right_ : left_);
    // Hidden until rebuildSlots() finds a visible slot for it.
    b->setVisible(false);
    b->onClick = [this, i](bool right, unsigned) {
      // Right clicks on icon buttons are ignored.
      if (!right) act([&] { calls_->clickIconButton(s_, i); });
    };
    icons_[i - 1] = b;
  }
}

void MainWindow::buildDialogPanel() {
  // The controls stand in the right panel itself, below the fixed tools, so that no container covers the
  // icon buttons a script places there.
  QWidget* panel = right_;
  for (int r = 1; r <= 16; ++r) {
    // The order in this array is the order of the kinds: showPanelControl() takes the widget at
    // kind - 1 and casts it to the class of that kind, so the two must agree.
    auto& row = controls_[r - 1];
    auto* bevel = new QFrame(panel);
    row[0] = bevel;
    auto* label = new ClickLabel;
    label->setParent(panel);
    label->onClick = [this, r](MouseButton, unsigned) { act([&] { calls_->clickPanelControl(s_, PanelControl::Label, r); }); };
    row[1] = label;
    auto* edit = new QLineEdit(panel);
    // A line edit has no click signal, so eventFilter() watches for the press.
    edit->installEventFilter(this);
    // textEdited reports only the user's typing, not setText, so text coming from the model is not
    // sent back to it.
    connect(edit, &QLineEdit::textEdited, this, [this, r](const QString& t) {
      act([&] { calls_->setPanelText(s_, PanelControl::Edit, r, toCp1250(t)); });
    });
    row[2] = edit;
    auto* button = new QPushButton(panel);
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QPushButton::clicked, this, [this, r] { act([&] { calls_->clickPanelControl(s_, PanelControl::Button, r); }); });
    row[3] = button;
    auto* check = new QCheckBox(panel);
    check->setFocusPolicy(Qt::NoFocus);
    connect(check, &QCheckBox::clicked, this, [this, r] { act([&] { calls_->clickPanelControl(s_, PanelControl::Check, r); }); });
    row[4] = check;
    auto* combo = new QComboBox(panel);
    // activated, too, reports only the user's choice, so refilling the list does not call the
    // model.
    connect(combo, &QComboBox::activated, this, [this, r](int index) {
      act([&] { calls_->choosePanelComboEntry(s_, r, index); });
    });
    row[5] = combo;
    for (QWidget* w : row) w->setVisible(false);
  }
}

void MainWindow::buildBottomAndStatus() {
  bottom_ = new QWidget(this);
  auto* row = new QHBoxLayout(bottom_);
  row->setContentsMargins(2, 1, 2, 1);
  row->setSpacing(0);
  prompt_ = new QLabel(bottom_);
  commandLine_ = new CommandLineEdit(*this);
  row->addWidget(prompt_);
  row->addWidget(commandLine_, 1);
  for (int i = 0; i < 4; ++i) {
    auto* l = new ClickLabel;
    l->setFrameShape(QFrame::StyledPanel);
    l->onClick = [this, i](MouseButton b, unsigned) { act([&] { calls_->clickStatusPanel(s_, i, b); }); };
    status_[i] = l;
    // The fourth panel stretches over what is left; the first three get their widths from
    // layoutStatusPanels().
    statusBar()->addWidget(l, i == 3 ? 1 : 0);
  }
  statusBar()->setSizeGripEnabled(false);
}

// Converts a measure given at 96 per inch to the screen's resolution, never shrinking it: 42
// becomes 63 at 144 per inch and stays 42 at 96 or below.
int MainWindow::dialogUnits(int v) const {
  int ppi = std::max(96, static_cast<int>(std::lround(screen() ? screen()->logicalDotsPerInch() : 96)));
  return static_cast<int>(std::lround(v * ppi / 96.0));
}

// At a window width of 640 the first and third panels are 400 and 175 wide, and a difference from
// 640 is split between them in about that proportion. At 1024, d is 384 and share 267, which gives
// 667 and 292 (307 when maximised). In a narrow window both shrink, but not below 0.
void MainWindow::layoutStatusPanels() {
  int w = width();
  int d = w - 640;
  int share = static_cast<int>(std::lround(d * 400.0 / 575.0));
  status_[0]->setFixedWidth(std::max(0, 400 + share));
  status_[1]->setFixedWidth(dialogUnits(42));
  status_[2]->setFixedWidth(std::max(0, d - share + 175 + (isMaximized() ? 15 : 0)));
}

void MainWindow::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  layoutStatusPanels();
}

void MainWindow::showPrompt(std::string_view text) {
  // The prompt stands with one blank before the command line, which starts at the edge when there is none.
  prompt_->setText(text.empty() ? QString() : fromCp1250(text) + QLatin1Char(' '));
  prompt_->setVisible(!text.empty());
}

void MainWindow::showCommandText(std::string_view text) {
  QString t = fromCp1250(text);
  // Setting the text moves the cursor to the end, so it is done only when the text differs;
  // otherwise each key would undo the user's cursor movement.
  if (commandLine_->text() != t) commandLine_->setText(t);
}

void MainWindow::showStatusText(std::string_view text) { setText(status_[0], fromCp1250(text)); }

// Copies all script-built slots into the widgets in one pass. It can run as often as needed, since
// it only sets properties, and it puts the interface's enabled state back on menus and icons.
void MainWindow::rebuildSlots() {
  const UiSlots& u = s_.slots;
  // Menus and items show once a script gave them a caption; a break starts a new group.
  for (int m = 0; m < 12; ++m) {
    const PullDownMenu& pm = u.menus[static_cast<size_t>(m)];
    menus_[m]->setTitle(fromCp1250(pm.caption));
    menus_[m]->menuAction()->setVisible(pm.visible && !pm.caption.empty());
    menus_[m]->menuAction()->setEnabled(interfaceEnabled_);
    for (int k = 0; k < 32; ++k) {
      const MenuItemSlot& it = pm.items[static_cast<size_t>(k)];
      QAction* a = items_[m][k];
      bool shown = it.visible && !it.caption.empty();
      a->setText(fromCp1250(it.caption));
      a->setVisible(shown);
      a->setEnabled(it.enabled);
      // Checkable goes first because an action that is not checkable ignores setChecked. An
      // unchecked item is not made checkable at all.
      a->setCheckable(it.checked);
      a->setChecked(it.checked);
      // A break before the first item would have nothing to separate, so k = 0 gets none.
      breaks_[m][k]->setVisible(shown && it.breakKind != 0 && k > 0);
    }
  }
  for (int k = 0; k < 32; ++k) {
    const MenuItemSlot& it = u.popup.items[static_cast<size_t>(k)];
    popupItems_[k]->setText(fromCp1250(it.caption));
    popupItems_[k]->setEnabled(it.enabled);
    popupItems_[k]->setCheckable(it.checked);
    popupItems_[k]->setChecked(it.checked);
    // The popup's separators and the number of items shown are decided in openPopup(), after this
    // pass.
    popupBreaks_[k]->setVisible(false);
  }
  for (int i = 0; i < 168; ++i) {
    const IconButtonSlot& ib = u.icons[static_cast<size_t>(i)];
    SpeedButton* b = icons_[i];
    // The side panels have no layout, so these coordinates hold as the script gave them.
    b->setGeometry(ib.left, ib.top, ib.width, ib.height);
    if (!ib.glyph.empty()) {
      b->setIcon(QIcon(QPixmap::fromImage(glyphImage(ib.glyph))));
      b->setIconSize(QSize(ib.glyph.width, ib.glyph.height));
      b->setText(QString());
      b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    } else {
      b->setIcon(QIcon());
      b->setText(fromCp1250(ib.caption));
      b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    b->setToolTip(fromCp1250Lines(ib.hint));
    b->setDown(false);
    b->setEnabled(interfaceEnabled_);
    b->setVisible(ib.visible);
  }
  for (int t = 0; t < 80; ++t) {
    const FixedToolSlot& ft = u.tools[static_cast<size_t>(t)];
    SpeedButton* b = tools_[t];
    // A tool no script has placed keeps its place in the rows of five.
    int left = ft.left, top = ft.top;
    // The position (0, 0) means "not placed": tool index 7 then goes to column 2 of row 1. A
    // script that asks for exactly (0, 0) gets this place as well.
    if (left == 0 && top == 0) {
      left = 2 + (t % kToolColumns) * kToolSize;
      top = (t / kToolColumns) * kToolSize;
    }
    b->setGeometry(left, top, kToolSize, kToolSize);
    // A tool is down when either the script's slot or a running command says so.
    b->setChecked(ft.down || toolDown_[static_cast<size_t>(t)]);
    b->setVisible(ft.visible);
  }
  for (int r = 1; r <= 16; ++r)
    for (int k = 1; k <= 6; ++k) showPanelControl(r, k);
}

// Shows one control from its slot; row runs from 1 to 16 and kind from 1 to 6. Places are scaled
// from 96 per inch and counted from below the fixed tools.
void MainWindow::showPanelControl(int row, int kind) {
  const DialogPanelSlots& p = s_.slots.panel;
  const PanelControlSlot& c = p.rows[static_cast<size_t>(row - 1)][static_cast<size_t>(kind - 1)];
  QWidget* w = controls_[row - 1][kind - 1];
  w->setGeometry(dialogUnits(c.left), kDialogPanelTop + dialogUnits(c.top), dialogUnits(c.width),
                 dialogUnits(c.height));
  w->setToolTip(fromCp1250Lines(c.hint));
  w->setEnabled(c.enabled);
  // The panel font: all but the bevel; buttons take its style and height, not its colour.
  if (kind != static_cast<int>(PanelKind::Bevel)) {
    QFont f = font();
    f.setBold(p.font.style & 1);
    f.setItalic(p.font.style & 2);
    f.setUnderline(p.font.style & 4);
    f.setStrikeOut(p.font.style & 8);
    // A height of 0 keeps the window's font size, and a negative one counts by its magnitude.
    if (p.font.height != 0) f.setPixelSize(std::abs(p.font.height));
    w->setFont(f);
    // Starting from the window's own palette each time keeps a colour set earlier from lingering
    // after the script goes back to the default.
    QPalette pal = QWidget::palette();
    QColor text = paletteColour(p.palette, p.font.colour);
    if (text.isValid() && kind != static_cast<int>(PanelKind::Button)) {
      pal.setColor(QPalette::WindowText, text);
      pal.setColor(QPalette::Text, text);
    }
    QColor back = paletteColour(p.palette, c.colour);
    if (back.isValid()) {
      pal.setColor(QPalette::Window, back);
      pal.setColor(QPalette::Base, back);
    }
    // An edit box paints its own background from the Base colour, so it needs no filling.
    w->setAutoFillBackground(back.isValid() && kind != static_cast<int>(PanelKind::Edit));
    w->setPalette(pal);
  }
  QString text = fromCp1250(c.text);
  switch (static_cast<PanelKind>(kind)) {
    case PanelKind::Bevel: {
      auto* f = static_cast<QFrame*>(w);
      f->setFrameStyle(QFrame::Box | (c.style == 1 ? QFrame::Raised : QFrame::Sunken));
      break;
    }
    case PanelKind::Label: static_cast<QLabel*>(w)->setText(text); break;
    case PanelKind::Edit: {
      auto* e = static_cast<QLineEdit*>(w);
      // Rewriting equal text would throw the cursor to the end while the user is typing in the
      // box.
      if (e->text() != text) e->setText(text);
      break;
    }
    case PanelKind::Button: {
      auto* b = static_cast<QPushButton*>(w);
      b->setText(text);
      b->setDefault(c.isDefault);
      break;
    }
    case PanelKind::Check: {
      auto* b = static_cast<QCheckBox*>(w);
      b->setText(text);
      b->setChecked(c.checked);
      break;
    }
    case PanelKind::Combo: {
      auto* b = static_cast<QComboBox*>(w);
      b->clear();
      for (const std::string& e : c.entries) b->addItem(fromCp1250(e));
      // A maximum length other than 0 marks a combo box that can be typed into. It has to be made
      // editable first, since without that there is no line edit to configure.
      b->setEditable(c.maxLength != 0);
      if (c.maxLength != 0) {
        b->lineEdit()->setMaxLength(c.maxLength);
        b->setEditText(text);
        // The box keeps its line edit from one rebuild to the next, so the old connection is
        // removed first; otherwise one typed character would call the model once for every earlier
        // rebuild.
        disconnect(b->lineEdit(), &QLineEdit::textEdited, this, nullptr);
        connect(b->lineEdit(), &QLineEdit::textEdited, this, [this, row](const QString& t) {
          act([&] { calls_->setPanelText(s_, PanelControl::Combo, row, toCp1250(t)); });
        });
      } else {
        // A selection outside the list shows as none.
        b->setCurrentIndex(c.selected >= 0 && c.selected < b->count() ? c.selected : -1);
      }
      break;
    }
  }
  w->setVisible(c.visible);
}

// Fills the popup and opens it without waiting. The answer comes later through choosePopupItem:
// the item's number from 1, or 0 when the menu is dismissed.
bool MainWindow::openPopup(int x, int y) {
  const PopupMenuSlots& p = s_.slots.popup;
  for (int k = 0; k < 32; ++k) popupItems_[k]->setVisible(k < p.shownCount);
  rebuildSlots();
  for (int k = 0; k < 32; ++k) {
    const MenuItemSlot& it = p.items[static_cast<size_t>(k)];
    popupItems_[k]->setVisible(k < p.shownCount);
    popupBreaks_[k]->setVisible(k < p.shownCount && k > 0 && it.breakKind != 0);
  }
  // The width is known only once captions and visibility are final. The alignment then moves the
  // menu left: with a width of 200, alignment 1 shifts it by 200 and alignment 2 by 100.
  QSize size = popup_->sizeHint();
  QPoint at(x, y);
  if (p.alignment == 1) at.rx() -= size.width();
  if (p.alignment == 2) at.rx() -= size.width() / 2;
  popupChosen_ = false;
  popup_->popup(at);
  return true;
}

// The state is kept in a member because rebuildSlots() applies it again to menus and icon buttons.
// Of the fixed tools only 56 to 64 are switched; the others stay usable while a program runs.
void MainWindow::setInterfaceEnabled(bool enabled) {
  if (interfaceEnabled_ == enabled) return;
  interfaceEnabled_ = enabled;
  for (QMenu* m : menus_) m->menuAction()->setEnabled(enabled);
  for (SpeedButton* b : icons_) b->setEnabled(enabled);
  for (int t = 56; t <= 64; ++t) tools_[t - 1]->setEnabled(enabled);
}

// Remembers the command's own down state apart from the slot's, so that releasing it here does not
// raise a button the script holds down. Numbers outside 1 to 80 are ignored.
void MainWindow::setSpeedButtonDown(int tool, bool down) {
  if (tool < 1 || tool > 80) return;
  toolDown_[static_cast<size_t>(tool - 1)] = down;
  tools_[tool - 1]->setChecked(down || s_.slots.tools[static_cast<size_t>(tool - 1)].down);
}

void MainWindow::setDrawingCursorVisible(bool visible) { area_->setCursor(visible ? Qt::CrossCursor : Qt::ArrowCursor); }

// Runs on every refresh, so it compares the wanted layout with the one last applied and touches
// the widgets only when they differ.
void MainWindow::syncLayout() {
  const ShellState& sh = s_.shell;
  Layout l{sh.topPanelVisible, sh.leftPanelVisible, sh.rightPanelVisible, sh.menusVisible,
           sh.statusBarVisible, sh.borderStyle != 0, sh.leftPanelWidth};
  if (l == layout_) return;
  if (l.border != layout_.border) {
    // Visibility has to be read before the flag changes, because afterwards the window counts as
    // hidden.
    bool visible = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, !l.border);
    if (visible) show();  // new flags hide the window
  }
  layout_ = l;
  top_panel_->setVisible(l.top);
  left_->setVisible(l.left);
  left_->setFixedWidth(std::max(0, l.leftWidth));
  right_->setVisible(l.right);
  menuBar()->setVisible(l.menus);
  statusBar()->setVisible(l.status);
}

void MainWindow::refreshTopPanel() {
  const SysVars& sv = s_.sv;
  int layer = sv.i(Int::CurrentLayer);
  // The number is limited for the lookup only; the label further down shows the layer as it is
  // set.
  uint32_t w = layerWord(sv, std::clamp(layer, 0, 255));
  int colour = sv.i(Int::CurrentColour), width = sv.i(Int::CurrentWidth);
  int sline = sv.i(Int::CurrentSline), tline = sv.i(Int::CurrentLineType);
  auto n = [](int v) { return QString::number(v); };
  // The plot scale is not known to the window yet: it shows as not set.
  setText(top_[0], QStringLiteral("1:?"));
  top_[0]->setStyleSheet(QStringLiteral("color: red"));
  setText(top_[1], fromCp1250(s_.message(11)) + n(colour) + " (" + n(layerColour(w)) + ") ");
  setText(top_[2], fromCp1250(s_.message(14)) + n(width) + " (" + n(layerWidth(w)) + ") ");
  setText(top_[3], fromCp1250(s_.message(17)) + n(sline) + " ");
  setText(top_[4], fromCp1250(s_.message(20)) + n(tline) + " (" + n(layerLineType(w)) + ") ");
  setText(top_[5], fromCp1250(s_.message(30)) + n(layer) + ", ");
  bool off = w & kLayerOff, locked = w & kLayerLocked;
  top_[5]->setAutoFillBackground(off || locked);
  QPalette pal = top_[5]->palette();
  // Off takes precedence over locked: an off layer is red and a locked one white. When both hold,
  // the text turns white on the red.
  pal.setColor(QPalette::Window, off ? QColor(Qt::red) : locked ? QColor(Qt::white) : palette().color(QPalette::Button));
  pal.setColor(QPalette::WindowText, off && locked ? QColor(Qt::white) : QColor(Qt::black));
  top_[5]->setPalette(pal);
  // Colour 0 takes the layer's: with colour 0 on a layer of colour 5 the swatch shows 5.
  int effective = colour != 0 ? colour : layerColour(w);
  QPalette sp = swatch_->palette();
  sp.setColor(QPalette::Window, QColor::fromRgb(rgbFromPlatform(static_cast<uint32_t>(sv.i(paletteCell(std::clamp(effective, 0, 255))))) | 0xFF000000u));
  swatch_->setPalette(sp);
  // The samples: BMP\WIDTHn.BMP, BMP\SLINEn.BMP, BMP\TLINEn.BMP; one that cannot be loaded stays empty.
  static const char* const kSamples[3] = {"BMP\\WIDTH", "BMP\\SLINE", "BMP\\TLINE"};
  // Width and line type 0 also fall back to the layer's value. The width sample stops at 14, so a
  // width of 20 shows picture 14.
  int numbers[3] = {std::min(width != 0 ? width : layerWidth(w), 14), sline, tline != 0 ? tline : layerLineType(w)};
  for (int i = 0; i < 3; ++i) {
    if (sampleLoaded_[static_cast<size_t>(i)] == numbers[i]) continue;
    // The number is noted before loading, so a picture that cannot be read is not looked for again
    // at each refresh, but only once the number changes.
    sampleLoaded_[static_cast<size_t>(i)] = numbers[i];
    std::string file = hostPath(resolvePath(s_.shell.home, "", std::string(kSamples[i]) + std::to_string(numbers[i]) + ".BMP"));
    samples_[static_cast<size_t>(i)]->setPixmap(QPixmap(QString::fromStdString(file)));
  }
}

void MainWindow::refresh() {
  // The drawing cursor comes back when a run ends, unless a program switched that off.
  if (wasRunning_ && !s_.run.running && drawingCursorAfterRun_) setDrawingCursorVisible(true);
  // Updated after the comparison above, which needs the state from the previous refresh to notice
  // the end of a run.
  wasRunning_ = s_.run.running;
  syncLayout();
  refreshTopPanel();
  setText(status_[1], s_.run.running ? QStringLiteral("VKP") : QString());
  // This only schedules a paint, so several refreshes in a row can end in a single one.
  area_->update();
}

void MainWindow::applyHints() {
  auto hint = [this](int line) { return fromCp1250Lines(s_.messages.hints[static_cast<size_t>(line - 176)]); };
  commandLine_->setToolTip(hint(176));
  prompt_->setToolTip(hint(177));
  // Scale label, then each attribute's label (the sample shares its hint); the layer's prefix.
  static const int kLabelLines[6] = {178, 179, 181, 183, 185, 187};
  for (int i = 0; i < 6; ++i) top_[static_cast<size_t>(i)]->setToolTip(hint(kLabelLines[i]));
  swatch_->setToolTip(hint(180));
  for (int i = 0; i < 3; ++i) samples_[static_cast<size_t>(i)]->setToolTip(hint(182 + 2 * i));
  for (int t = 1; t <= 80; ++t) tools_[static_cast<size_t>(t - 1)]->setToolTip(hint(187 + t));
  for (int i = 0; i < 3; ++i) status_[static_cast<size_t>(i)]->setToolTip(fromCp1250Lines(s_.message(129 + i)));
}

// Reports a press in one of the panel's edit boxes to the model. The event is passed on
// afterwards, so the box still gets its focus and cursor.
bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress) {
    for (int r = 1; r <= 16; ++r) {
      if (watched == controls_[static_cast<size_t>(r - 1)][2]) {
        act([&] { calls_->clickPanelControl(s_, PanelControl::Edit, r); });
        break;
      }
    }
  }
  return QMainWindow::eventFilter(watched, e);
}

void MainWindow::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // The window can be shown again, for instance after its border changes; hints and focus are set
  // up only the first time.
  if (!shown_) {
    shown_ = true;
    applyHints();  // the configuration has been read by now
    commandLine_->setFocus();
    layoutStatusPanels();
  }
}

void MainWindow::closeEvent(QCloseEvent* e) {
  // The window closes only when the close query says so; it can run HALT.VKP, whose end ends the
  // application, and a close meanwhile is not asked again.
  if (s_.shell.ended) {
    e->accept();
    return;
  }
  // Refused in advance, so the window stays open both on a repeated close and when the query says
  // no.
  e->ignore();
  if (closing_) return;
  // The query can run a program, and another close request may arrive before it returns; the flag
  // keeps that one from starting a second query.
  closing_ = true;
  bool close = closeQuery(s_);
  closing_ = false;
  if (close) {
    endApplication(s_, 0);
    e->accept();
  }
  refresh();
}

}  // namespace vk::qt
