/*
 * Builds the Qt application, toolkit, services and session, runs the event loop, and hands back
 * the exit code. The toolkit is attached to the session before its window is taken, and a recorder
 * and an event playback are hooked in before anything is shown. The shell's start-up then follows,
 * with switches and sizes after it. Once the loop is over, the session is cleaned up if it has not
 * ended yet, the requested pictures are written while the window still exists, and the toolkit is
 * detached.
 */
#include "app/qt/run_window.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "app/platform/posix_system.h"
#include "app/qt/main_window.h"
#include "app/qt/qt_services.h"
#include "app/qt/qt_toolkit.h"
#include "app/qt/recorder.h"
#include "app/qt/window_playback.h"
#include "app/shell.h"
#include "formats/png.h"
#include "session/session.h"
#include "support/paths.h"

namespace vk::qt {

namespace {

// A variable that exists but is empty counts as not set.
bool set(const char* name) {
  const char* v = getenv(name);
  return v && *v;
}

void writeRasterPng(const std::string& path, const Session& s) {
  const RasterCanvas& r = s.render.screen;
  std::string data = encodePng(
      r.width(), r.height(), std::span<const uint32_t>(r.rgbPixels(), static_cast<size_t>(r.width()) * r.height()));
  std::ofstream f(path, std::ios::binary);
  // Writing to a file that could not be opened leaves the stream failed, so the one test below
  // reports that too.
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
  if (!f) fprintf(stderr, "vektrina: cannot write %s\n", path.c_str());
}

}  // namespace

bool displayAvailable() { return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM"); }

int runWindow(const WindowOptions& options) {
  // QApplication keeps referring to argc and argv for its whole life, hence the statics.
  static int argc = 1;
  static char name[] = "vektrina";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  // The window closes only through the close query; the end of the application ends the loop.
  app.setQuitOnLastWindowClosed(false);

  QtToolkit toolkit;
  QtServices system;
  system.listenForWindowMessages();
  Session session(toolkit, system);
  installShellHost(session);
  session.shell.home = options.home;
  session.shell.arguments = options.arguments;
  toolkit.attach(session);
  MainWindow& window = *toolkit.window();

  std::unique_ptr<Recorder> recorder;
  std::unique_ptr<RecordingCalls> recordingCalls;
  if (options.record) {
    recorder = std::make_unique<Recorder>(options.record);
    recorder->timersRunning = [&toolkit] { return toolkit.scriptTimerActive(); };
    recorder->homeHostPath = hostPath(options.home);
    recordingCalls = std::make_unique<RecordingCalls>(*recorder);
    window.setCalls(*recordingCalls);
    toolkit.setRecorder(recorder.get());
    recorder->watch(&window);
  }
  // Declared before the playback, because the playback's destructor still writes to the player.
  std::optional<EventPlayer> player;
  std::unique_ptr<WindowPlayback> playback;
  if (options.events) {
    player.emplace(*options.events, stdout);
    playback = std::make_unique<WindowPlayback>(*player, session, toolkit);
    playback->setRecorder(recorder.get());
    toolkit.setPlayback(playback.get());
  }

  mainWindowCreated(session);
  applySwitches(session, options.switches);
  // Comes after the switches, since /fOverlay sets the window's geometry there.
  if (options.width > 0 && options.height > 0) {
    window.drawingArea()->setFirstSize(QSize(options.width, options.height));
    window.resize(window.sizeHint());
  }
  std::unique_ptr<QSocketNotifier> closeSignals;
  if (options.closeSignalFd >= 0 && options.takeCloseSignal) {
    closeSignals = std::make_unique<QSocketNotifier>(options.closeSignalFd, QSocketNotifier::Read);
    QObject::connect(closeSignals.get(), &QSocketNotifier::activated, &window, [&] {
      closeSignals->setEnabled(false);  // the descriptor is closed by taking the signal
      if (options.takeCloseSignal()) window.close();
    });
  }
  if (options.timeoutSeconds > 0) {
    // Whole milliseconds: 1.5 seconds becomes 1500, fractions are cut off.
    QTimer::singleShot(static_cast<int>(options.timeoutSeconds * 1000), &window,
                       [&] { endApplication(session, 0); });
  }
  window.show();
  window.refresh();
  // A quit requested before exec() would not stop the loop it starts, so it is checked first.
  int code = toolkit.quitRequested() ? toolkit.exitCode() : app.exec();
  if (!session.shell.ended) shutdownCleanup(session);
  if (recorder) recorder->finish();
  // Both objects are destroyed before the toolkit, which must not keep pointers to them.
  toolkit.setPlayback(nullptr);
  toolkit.setRecorder(nullptr);
  if (!options.screenshot.empty()) {
    window.refresh();
    if (!window.grab().save(QString::fromStdString(options.screenshot), "PNG"))
      fprintf(stderr, "vektrina: cannot write %s\n", options.screenshot.c_str());
  }
  if (!options.png.empty()) writeRasterPng(options.png, session);
  // Its handler uses the window, so it goes before the detach.
  closeSignals.reset();
  toolkit.detach();
  fflush(stdout);
  return code;
}

}  // namespace vk::qt
