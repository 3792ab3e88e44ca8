// The automatic save at idle and the last save time it measures from.
#pragma once

namespace vk {

struct Session;

// The local date-time now, in days.
double currentDateTime(Session& s);
// The drawing counts as saved now: the next autosave waits a full period.
void noteSaveTime(Session& s);

// Saves the drawing under its current name when the autosave switch is on, the drawing is modified, the
// period (system variable 431, its absolute value in seconds; 0 never) has passed since the last save,
// and no autosave is already in progress. The status line shows "AutoSave…" meanwhile. True when a
// save was attempted; a failed one leaves the drawing modified, so the next idle step tries again.
bool autosaveIfDue(Session& s);

}  // namespace vk
