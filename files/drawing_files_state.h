// What the drawing files keep between operations: the save time and the autosave switch, the locks this
// session holds, the duplicate-block warning, and the guards of the idle step.
#pragma once
#include <string>
#include <vector>

namespace vk {

struct DrawingFilesState {
  bool autosaveEnabled = false;  // switched on at the end of start-up
  bool autosaving = false;       // an autosave is in progress (events it lets run must not start another)
  double lastSaveTime = 0;       // local date-time in days

  // The identity written into lock markers: host, process and this session's own token, so that two
  // sessions of one process tell their locks apart.
  std::string lockToken;
  std::vector<std::string> heldLocks;  // host paths of the markers this session wrote

  // Where the user last found a referenced file that had gone: tried first for the next one.
  std::string missingFileDirectory;

  // Confirming the duplicate-block warning once switches it off until the program ends.
  bool warnDuplicateBlocks = true;

  bool idleScriptRunning = false;     // UCSWAIT.VKP runs from the idle step
  bool idleScriptSuppressed = false;  // a script waits for input
};

}  // namespace vk
