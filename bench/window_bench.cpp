// vk-bench-window: the drawing-area events in the program's own window over a drawing of many lines,
// from the Qt event to the drawing area painted again (the widget's paint, which puts the raster on the
// screen), in one run:
//   - a wheel notch (in and out alternately, from zoom extents);
//   - a pointer move while a move command waits for its second point (rubber band shown), with object snap
//     on in the end-point mode, at zoom extents, 100 x in and 10000 x in.
//   vk-bench-window [--quick] [--check]
// Runs on the display it is given (DISPLAY, e.g. under xvfb-run) or, without one, on Qt's offscreen
// platform. The drawing area is 1920 x 1080. Prints the median and the worst of each against its target
// (wheel 50 ms, pointer move 16 ms); --check exits 1 when a median misses it or the window never painted.
#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "app/platform/posix_system.h"
#include "app/qt/main_window.h"
#include "app/qt/qt_toolkit.h"
#include "app/shell.h"
#include "bench/bench_options.h"
#include "bench/event_bench_common.h"
#include "drawing/create.h"
#include "render/view.h"
#include "session/request.h"
#include "session/session.h"

namespace {

constexpr int kWidth = vk::bench::kEventAreaWidth, kHeight = vk::bench::kEventAreaHeight;
using vk::bench::createLines;
using vk::bench::kMoveTarget;
using vk::bench::kWheelTarget;
using vk::bench::seconds;
using vk::bench::Stats;
using vk::bench::stats;

// Lets the window settle: queued events and the paints they asked for.
void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

bool printRow(const char* what, const Stats& s, double target, double unit, const char* unitName) {
  const bool met = s.median <= target;
  printf("%-40s %10.3f %10.3f %8.0f %-3s %s\n", what, s.median * unit, s.worst * unit, target * unit, unitName,
         met ? "met" : "MISSED");
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  const auto [quick, check] = vk::bench::parseOptions(argc, argv);
  const char* display = getenv("DISPLAY");
  const bool onDisplay = (display && *display) || getenv("WAYLAND_DISPLAY");
  if (!onDisplay && !getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int qtArgc = 1;
  char name[] = "vk-bench-window";
  char* qtArgv[] = {name, nullptr};
  QApplication app(qtArgc, qtArgv);
  app.setQuitOnLastWindowClosed(false);

  const long n = 1000000;
  bool failed = false;
  {
    vk::qt::QtToolkit toolkit;
    vk::platform::PosixSystem system{"/nonexistent"};
    vk::Session s(toolkit, system);
    vk::installShellHost(s);
    s.shell.home = "/nonexistent/";
    toolkit.attach(s);
    vk::qt::MainWindow& window = *toolkit.window();
    vk::qt::DrawingArea& area = *window.drawingArea();
    area.setFirstSize(QSize(kWidth, kHeight));
    window.resize(window.sizeHint());
    window.show();
    window.refresh();
    settle();
    const long made = createLines(s, n);
    vk::zoomExtents(s.renderer(), false);
    window.refresh();
    settle();
    const QSize raster(s.render.screen.width(), s.render.screen.height());

    // Each event goes to the area as Qt would deliver it; the paint that follows is asked for at once.
    const QPointF centre(area.width() / 2.0, area.height() / 2.0);
    std::vector<double> in, out;
    for (int i = 0; i < (quick ? 5 : 15); ++i) {
      for (int delta : {-120, 120}) {
        QWheelEvent e(centre, area.mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        const auto t0 = std::chrono::steady_clock::now();
        QApplication::sendEvent(&area, &e);
        area.repaint();
        (delta < 0 ? in : out).push_back(seconds(t0));
      }
    }

    struct Zoom {
      const char* name;
      double factor;
    };
    const Zoom zooms[] = {{"extents", 1}, {"100 x in", 0.01}, {"10000 x in", 0.0001}};
    Stats moves[3];
    for (int z = 0; z < 3; ++z) {
      vk::zoomExtents(s.renderer(), false);
      if (zooms[z].factor != 1) vk::zoomByFactor(s.renderer(), zooms[z].factor, false);
      const vk::DerivedView& view = s.render.context.view;
      const int level = vk::startRequest(s, vk::kRequestMove, 2, {.speedButton = vk::kButtonMove}, {"from", "to"});
      vk::deliverPoint(s, {vk::screenToWorldX(view, kWidth / 2.0), vk::screenToWorldY(view, kHeight / 2.0)});
      s.selection.snapMode = 3;
      window.refresh();
      settle();
      std::vector<double> t;
      const int count = quick ? 100 : 400;
      for (int i = 0; i < count; ++i) {
        const double f = (i + 0.5) / count;
        const QPointF p(f * (area.width() - 1), (0.25 + 0.5 * std::fabs(std::sin(f * 6.28))) * (area.height() - 1));
        QMouseEvent e(QEvent::MouseMove, p, area.mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        const auto t0 = std::chrono::steady_clock::now();
        QApplication::sendEvent(&area, &e);
        area.repaint();
        t.push_back(seconds(t0));
      }
      moves[z] = stats(t);
      s.selection.snapMode = 0;
      vk::cancelRequestsTo(s, level - 1);
    }

    printf("the window on %s, drawing area %d x %d (raster %d x %d), %ld lines; event to the area painted\n",
           onDisplay ? "the display" : "Qt's offscreen platform", area.width(), area.height(), raster.width(),
           raster.height(), made);
    printf("%-40s %10s %10s %12s\n", "", "median", "worst", "target");
    failed = !printRow("wheel notch in", stats(in), kWheelTarget, 1e3, "ms") || failed;
    failed = !printRow("wheel notch out", stats(out), kWheelTarget, 1e3, "ms") || failed;
    for (int z = 0; z < 3; ++z) {
      const std::string what = std::string("pointer move, ") + zooms[z].name + ", end point snap";
      failed = !printRow(what.c_str(), moves[z], kMoveTarget, 1e3, "ms") || failed;
    }
    if (!area.painted() || made != n) {
      fprintf(stderr, "vk-bench-window: the window did not paint or the drawing was not made\n");
      failed = true;
    }
    toolkit.detach();
  }
  return check && failed ? 1 : 0;
}
