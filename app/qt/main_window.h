// The main window: the menu bar of 12 pull-down menus, the top panel of the attributes, the left and the
// right panels of speed buttons with the dialog panel, the drawing area, the prompt and the command line,
// and the status bar. Everything scripts build is shown from Session::slots; every action goes to the
// event logic through ModelCalls.
#pragma once
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QToolButton>
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "app/models/keys.h"
#include "app/models/slots.h"
#include "app/qt/model_calls.h"
#include "state/ui_slots.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QMenu;
class QPushButton;

namespace vk {
struct Session;
}

namespace vk::qt {

class MainWindow;

// The drawing area: shows the session's raster pixel for device pixel and feeds the pointer to the model.
class DrawingArea : public QWidget {
 public:
  explicit DrawingArea(MainWindow& window);
  // The raster in device pixels, for the area's own size.
  QSize rasterSize() const;
  bool painted() const { return painted_; }
  // The size the window lays the area out with at first (logical pixels); empty: the window's default.
  void setFirstSize(QSize size) { firstSize_ = size; }
  QSize sizeHint() const override { return firstSize_.isEmpty() ? QWidget::sizeHint() : firstSize_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  void movePointer(const QPointF& logical, Qt::KeyboardModifiers m);

  MainWindow& window_;
  bool painted_ = false;
  QSize firstSize_;
  int wheelRest_ = 0;  // eighths of a degree not yet a whole notch
};

// The command line: its keys go to the model, its text is the session's.
class CommandLineEdit : public QLineEdit {
 public:
  explicit CommandLineEdit(MainWindow& window);

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;

 private:
  MainWindow& window_;
};

// A label that reports clicks with the button and the modifiers (the top panel, the status bar, the
// dialog panel's labels).
class ClickLabel : public QLabel {
 public:
  std::function<void(MouseButton, unsigned)> onClick;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
};

// A speed button that also reports a right-click, as releasing the right button over it.
class SpeedButton : public QToolButton {
 public:
  std::function<void(bool rightButton, unsigned mods)> onClick;
  explicit SpeedButton(QWidget* parent);

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
};

class MainWindow : public QMainWindow {
 public:
  MainWindow(Session& s, ModelCalls& calls);
  ~MainWindow() override;

  Session& session() { return s_; }
  ModelCalls& calls() { return *calls_; }
  void setCalls(ModelCalls& calls) { calls_ = &calls; }

  void showPrompt(std::string_view text);
  void showCommandText(std::string_view text);
  void showStatusText(std::string_view text);
  // Shows Session::slots anew.
  void rebuildSlots();
  bool openPopup(int x, int y);
  void setInterfaceEnabled(bool enabled);
  void setSpeedButtonDown(int tool, bool down);
  void setDrawingCursorVisible(bool visible);
  void setDrawingCursorShownAfterRun(bool on) { drawingCursorAfterRun_ = on; }
  // After every action and while a program lets events through: the layout the form statement set, the
  // top panel, the run indicator and the drawing area.
  void refresh();
  // The hints of the fixed controls, from the configuration.
  void applyHints();

  // The parts, for the front end's tests.
  DrawingArea* drawingArea() const { return area_; }
  CommandLineEdit* commandLine() const { return commandLine_; }
  QMenu* menu(int m) const { return menus_[m - 1]; }
  QAction* menuItem(int m, int k) const { return items_[m - 1][k - 1]; }
  SpeedButton* iconButton(int b) const { return icons_[b - 1]; }
  SpeedButton* fixedTool(int t) const { return tools_[t - 1]; }
  QLabel* statusPanel(int i) const { return status_[i]; }
  QLabel* promptLabel() const { return prompt_; }
  QWidget* panelControl(int row, PanelKind kind) const { return controls_[row - 1][static_cast<int>(kind) - 1]; }
  QMenu* popupMenu() const { return popup_; }
  ClickLabel* topLabel(int i) const { return top_[i]; }

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void buildMenus();
  void buildTopPanel();
  void buildSidePanels();
  void buildDialogPanel();
  void buildBottomAndStatus();
  void showPanelControl(int row, int kind);
  void layoutStatusPanels();
  void refreshTopPanel();
  void syncLayout();
  int dialogUnits(int v) const;
  // Runs an action of the user and shows what it changed.
  void act(const std::function<void()>& f);

  Session& s_;
  ModelCalls* calls_;
  DrawingArea* area_ = nullptr;
  CommandLineEdit* commandLine_ = nullptr;
  QLabel* prompt_ = nullptr;
  QWidget *top_panel_ = nullptr, *left_ = nullptr, *right_ = nullptr, *bottom_ = nullptr;
  std::array<QMenu*, 12> menus_{};
  std::array<std::array<QAction*, 32>, 12> items_{};
  std::array<std::array<QAction*, 32>, 12> breaks_{};  // the separator before each item
  QMenu* popup_ = nullptr;
  std::array<QAction*, 32> popupItems_{};
  std::array<QAction*, 32> popupBreaks_{};
  bool popupChosen_ = false;
  std::array<SpeedButton*, 168> icons_{};
  std::array<SpeedButton*, 80> tools_{};
  std::array<bool, 80> toolDown_{};
  std::array<std::array<QWidget*, 6>, 16> controls_{};
  std::array<QLabel*, 4> status_{};
  std::array<ClickLabel*, 6> top_{};  // scale, colour, width, sline, tline, layer
  QFrame* swatch_ = nullptr;
  std::array<QLabel*, 3> samples_{};  // width, sline, tline
  std::array<int, 3> sampleLoaded_{-1, -1, -1};
  bool interfaceEnabled_ = true;
  bool closing_ = false;
  bool wasRunning_ = false;
  bool drawingCursorAfterRun_ = true;
  bool shown_ = false;
  // The layout last applied from the shell's state.
  struct Layout {
    bool top = true, left = true, right = true, menus = true, status = true, border = true;
    int leftWidth = 40;
    bool operator==(const Layout&) const = default;
  } layout_;
};

}  // namespace vk::qt
