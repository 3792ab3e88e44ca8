// A session for the drawing benchmarks: no window, message boxes counted and echoed to standard error,
// no home directory, and a drawing area where world coordinates are pixels (scale 1, origin 0, y up).
#pragma once
#include <cstdio>

#include "app/platform/null_toolkit.h"
#include "app/platform/posix_system.h"
#include "session/session.h"
#include "app/shell.h"
#include "render/view.h"
#include "support/text.h"

namespace vk::bench {

class QuietToolkit : public platform::NullToolkit {
 public:
  int boxes = 0;
  int showMessageBox(const platform::MessageBox& b) override {
    ++boxes;
    fprintf(stderr, "box: %s\n", toUtf8(b.text).c_str());
    return 1;
  }
};

struct BenchSession {
  BenchSession(int width, int height) : s(tk, sys) {
    installShellHost(s);
    s.shell.home = "/nonexistent/";
    setCurrentView(s.sv, ViewRecord{});
    resizeDrawingArea(s.renderer(), width, height);
  }
  QuietToolkit tk;
  platform::PosixSystem sys{"/nonexistent"};
  Session s;
};

}  // namespace vk::bench
