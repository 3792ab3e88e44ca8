#include "session/autosave.h"

#include <cmath>
#include <cstdlib>

#include "session/session.h"
#include "session/drawing_files.h"
#include "support/datetime.h"

namespace vk {

namespace {

constexpr double kSecondsPerDay = 86400.0;
// "AutoSave" and the ellipsis, in Windows-1250.
constexpr std::string_view kAutosaveText = "AutoSave\x85";

bool autosaveDue(Session& s) {
  const DrawingFilesState& f = s.drawingFiles;
  if (!f.autosaveEnabled || f.autosaving || !s.sv.drawingModified()) return false;
  const int64_t period = std::llabs(static_cast<int64_t>(s.sv.i(Int::AutosavePeriod)));
  if (period == 0) return false;
  // Whole milliseconds, as the clock gives them: a day count near 45000 holds a time only to about a
  // microsecond, which must not make a period that has passed look a little short.
  const double elapsedMs = std::round(std::fabs(currentDateTime(s) - f.lastSaveTime) * kSecondsPerDay * 1000.0);
  return elapsedMs >= static_cast<double>(period) * 1000.0;
}

}  // namespace

double currentDateTime(Session& s) {
  return dateTimeFromUnixMs(s.system.unixTimeMs(), s.system.utcOffsetSeconds());
}

void noteSaveTime(Session& s) { s.drawingFiles.lastSaveTime = currentDateTime(s); }

bool autosaveIfDue(Session& s) {
  if (!autosaveDue(s)) return false;
  s.drawingFiles.autosaving = true;
  s.toolkit.setStatusText(kAutosaveText);
  s.toolkit.processEvents();
  // The current name, as a save by the user would take it: backups rotate the same way.
  const std::string name = s.drawing.fileName;
  saveDrawing(s, "", name);
  s.toolkit.setStatusText("");
  s.drawingFiles.autosaving = false;
  return true;
}

}  // namespace vk
