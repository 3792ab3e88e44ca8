// The lock between instances on a drawing file. A drawing a session saved or opened is marked by a small
// file beside it, ".NAME.lock" (NAME the drawing's file name in capitals, so that every spelling a script
// may use finds the same marker). The marker names its owner:
//
//   Vektrina drawing lock
//   host <computer name>
//   pid <process id>
//   session <token of the session>
//   user <user name>
//
// It is created complete and atomically (written under a private name, then linked to its place, which
// fails when a marker exists), so another instance never reads half a marker. A marker whose host is
// this computer and whose process no longer runs is stale and may be taken over; any other marker of
// another owner, and one that cannot be read as a marker, locks the drawing.
#pragma once
#include <string>
#include <string_view>

namespace vk {

struct Session;

enum class LockHolder { None, ThisSession, Other };

// The marker file of a drawing file (host paths).
std::string lockMarkerPath(const std::string& drawingHostPath);
// Who holds the drawing file's lock; a stale marker counts as none.
LockHolder lockHolder(Session& s, const std::string& drawingHostPath);
// Writes this session's marker (taking over a stale one); true when this session holds the lock then.
bool acquireDrawingLock(Session& s, const std::string& drawingHostPath);
// Removes the marker when it is this session's own; another owner's marker stays.
void releaseDrawingLock(Session& s, const std::string& drawingHostPath);
// Every lock this session holds (the shutdown clean-up).
void releaseAllDrawingLocks(Session& s);

// Saving: true when the save may go on (the no-lock switch is on, or nobody else holds the file);
// otherwise shows message 120 and leaves "access denied" as the I/O result.
bool saveLockAllows(Session& s, const std::string& drawingHostPath);
// The current drawing becomes the file `resolvedName`: unless that is NONAME.VKD, the lock held on the
// previous drawing's file (when it is another file) is released.
void switchDrawingLock(Session& s, std::string_view resolvedName);
// After a whole-drawing save: releases the previous drawing's lock on a switch and, unless the no-lock
// switch is on, locks the saved file.
void lockSavedDrawing(Session& s, std::string_view resolvedName, const std::string& drawingHostPath);

// Opening with settings: the lock is planned when the no-lock switch is off; a file another owner holds
// shows message 120 and is opened without a lock. Returns whether to lock after the load.
bool planOpenLock(Session& s, const std::string& drawingHostPath, bool readsSettings);
// After the load: the planned lock, when the file became the current drawing.
void finishOpenLock(Session& s, const std::string& drawingHostPath, bool planned, bool becameCurrent);

}  // namespace vk
