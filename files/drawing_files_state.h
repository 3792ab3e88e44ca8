// What the drawing files keep between operations: the save time and the autosave switch, the locks this
// session holds, the duplicate-block warning, the guards of the idle step, and a fault a test injects
// into a save.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vk {

// The steps of a save over a drawing file N, in their order (files/backups.h).
enum class SaveStep : uint8_t {
  RemoveLeftover,  // a temporary file N.~vk that an earlier save left behind
  Create,          // N.~vk
  Write,
  Sync,         // N.~vk to the disk
  DropOldest,   // N~~~ deleted
  ShiftSecond,  // N~~ renamed to N~~~
  ShiftFirst,   // N~ renamed to N~~
  KeepCurrent,  // N~ made a second name of N
  Replace,      // N.~vk renamed over N
  Close,
  SyncFolder,  // the renames to the disk
};
// Asked before each step of a save; a result other than 0 makes the step fail with it, as a fault of the
// file system would. Empty, except in tests.
using SaveFault = std::function<int32_t(SaveStep)>;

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

  SaveFault saveFault;

  bool idleScriptRunning = false;     // UCSWAIT.VKP runs from the idle step
  bool idleScriptSuppressed = false;  // a script waits for input
};

}  // namespace vk
