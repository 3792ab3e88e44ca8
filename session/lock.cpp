/*
 * Keeps two instances from working on one drawing by means of a marker file beside it, which names
 * the host, process and session that hold it. Every decision goes through classify, which reads
 * the marker afresh and sorts it as absent, own, stale or foreign. Opening plans the lock before
 * the read and takes it afterwards; saving asks first and locks once the file is written.
 * Switching drawings works out the old marker from the session's current file name, so it must run
 * before that name changes. The session lists the markers it holds so that they can be released
 * together.
 */
#include "session/lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <random>

#include "session/session.h"
#include "session/drawing_files.h"
#include "support/files.h"
#include "support/paths.h"

namespace vk {

namespace {

constexpr std::string_view kMarkerTitle = "Vektrina drawing lock";
constexpr size_t kMarkerLimit = 4096;

struct Marker {
  std::string host, session;
  int64_t pid = 0;
};

// Made on first use and then kept, so that a session recognises its own markers. The 64 bits print
// as 16 hex digits, and the buffer has one more place for the terminator.
const std::string& token(Session& s) {
  std::string& t = s.drawingFiles.lockToken;
  if (t.empty()) {
    std::random_device rd;
    const uint64_t v = (uint64_t{rd()} << 32) ^ rd();
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    t = buf;
  }
  return t;
}

Marker ownMarker(Session& s) { return {s.system.computerName(), token(s), s.system.processId()}; }

std::string markerText(Session& s) {
  const Marker m = ownMarker(s);
  return std::string(kMarkerTitle) + "\nhost " + m.host + "\npid " + std::to_string(m.pid) + "\nsession " +
         m.session + "\nuser " + s.system.userName() + "\n";
}

// False for anything that is not a complete marker.
bool parseMarker(std::string_view text, Marker& m) {
  bool title = false, host = false, pid = false, session = false;
  while (!text.empty()) {
    // A last line without a newline is still read: substr takes the rest and the text becomes
    // empty, which ends the loop.
    const size_t eol = text.find('\n');
    const std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    if (!title) {
      if (line != kMarkerTitle) return false;
      title = true;
      continue;
    }
    // Splits at the first space only, so a value may contain spaces. Keys not tested below, such
    // as user, are passed over.
    const size_t sp = line.find(' ');
    const std::string_view key = line.substr(0, sp);
    const std::string_view value = sp == std::string_view::npos ? std::string_view() : line.substr(sp + 1);
    if (key == "host") {
      m.host = std::string(value);
      host = true;
    } else if (key == "session") {
      m.session = std::string(value);
      session = true;
    } else if (key == "pid") {
      // Eighteen digits fit in int64_t, so stoll cannot overflow or throw on what passes here.
      if (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
      m.pid = std::stoll(std::string(value));
      pid = true;
    }
  }
  return title && host && pid && session;
}

enum class MarkerState { Absent, Own, Stale, Foreign };

// Doubt counts as foreign: a marker that exists but cannot be read or parsed is respected. Where
// given, `bytes` receives the text that was judged, so that removeStaleMarker can tell whether the
// marker has changed since.
MarkerState classify(Session& s, const std::string& marker, std::string* bytes = nullptr) {
  std::string text;
  if (!readWholeFile(marker, text, kMarkerLimit)) return fileExists(marker) ? MarkerState::Foreign : MarkerState::Absent;
  if (bytes) *bytes = text;
  Marker m;
  if (!parseMarker(text, m)) return MarkerState::Foreign;
  const Marker own = ownMarker(s);
  if (m.host != own.host) return MarkerState::Foreign;
  // The same process with another token is another session, so its marker is foreign.
  if (m.pid == own.pid) return m.session == own.session ? MarkerState::Own : MarkerState::Foreign;
  // A process can be looked up only on this host, which is why the host is compared first.
  return s.system.processAlive(m.pid) ? MarkerState::Foreign : MarkerState::Stale;
}

// Places the complete marker text under `marker` unless a file of that name exists.
bool createMarker(Session& s, const std::string& marker) {
  const std::string text = markerText(s);
  // The token in the name keeps sessions from writing to each other's temporary file.
  const std::string temp = marker + "." + token(s) + ".new";
  ByteFile f;
  int32_t r = f.create(temp);
  if (r == kIoOk) r = f.write(text);
  const int32_t closed = f.close();
  if (r != kIoOk || closed != kIoOk) {
    deleteFile(temp);
    return false;
  }
  // link fails if the name exists, so it tests and places in one step, and the marker appears with
  // its text complete.
  bool placed = ::link(temp.c_str(), marker.c_str()) == 0;
  if (!placed && errno != EEXIST) {
    // A file system without hard links: exclusive creation, then the text (a reader meanwhile sees an
    // incomplete marker, which it honours as foreign).
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      // A short write counts as failure.
      placed = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      // close stands first so that the descriptor is closed even after a failed write.
      placed = ::close(fd) == 0 && placed;
      if (!placed) ::unlink(marker.c_str());
    }
  }
  // After a successful link this drops only the second name; the marker keeps the file.
  deleteFile(temp);
  return placed;
}

// Moves a stale marker out of the way. The marker is first renamed to a private name, so that of two
// instances taking it over only one gets it; a marker that changed meanwhile goes back.
bool removeStaleMarker(Session& s, const std::string& marker, const std::string& staleBytes) {
  const std::string grabbed = marker + "." + token(s) + ".old";
  // ENOENT means the marker has already gone, so the way is free.
  if (std::rename(marker.c_str(), grabbed.c_str()) != 0) return errno == ENOENT;
  std::string now;
  if (readWholeFile(grabbed, now, kMarkerLimit) && now == staleBytes) {
    deleteFile(grabbed);
    return true;
  }
  // link rather than rename, because rename would replace a marker placed since.
  if (::link(grabbed.c_str(), marker.c_str()) != 0) {
    // Someone placed a new marker in the meantime; theirs stands.
  }
  deleteFile(grabbed);
  return false;
}

void noteHeld(Session& s, const std::string& marker) {
  std::vector<std::string>& held = s.drawingFiles.heldLocks;
  // Saving the same drawing again must not list its marker twice.
  if (std::find(held.begin(), held.end(), marker) == held.end()) held.push_back(marker);
}

void forgetHeld(Session& s, const std::string& marker) {
  std::vector<std::string>& held = s.drawingFiles.heldLocks;
  held.erase(std::remove(held.begin(), held.end(), marker), held.end());
}

void releaseMarker(Session& s, const std::string& marker) {
  // The file is deleted only while it is still this session's, but the list entry goes in either
  // case.
  if (classify(s, marker) == MarkerState::Own) deleteFile(marker);
  forgetHeld(s, marker);
}

std::string currentDrawingPath(Session& s) { return hostPath(resolvePath(s.shell.home, ".VKD", s.drawing.fileName)); }

}  // namespace

std::string lockMarkerPath(const std::string& drawingHostPath) {
  const size_t slash = drawingHostPath.find_last_of('/');
  const std::string dir = slash == std::string::npos ? std::string() : drawingHostPath.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? drawingHostPath : drawingHostPath.substr(slash + 1);
  // Names that differ only in the case of ASCII letters share one marker: "/work/plan.vkd" gives
  // "/work/.PLAN.VKD.lock". The directory keeps its case.
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return dir + "." + name + ".lock";
}

LockHolder lockHolder(Session& s, const std::string& drawingHostPath) {
  switch (classify(s, lockMarkerPath(drawingHostPath))) {
    case MarkerState::Own:
      return LockHolder::ThisSession;
    case MarkerState::Foreign:
      return LockHolder::Other;
    // Absent and stale both mean that nobody holds the drawing; a stale marker is left for
    // acquireDrawingLock to remove.
    default:
      return LockHolder::None;
  }
}

// True when the marker is this session's at the end, whether it was already or has just been
// placed. Taking a lock already held is therefore harmless.
bool acquireDrawingLock(Session& s, const std::string& drawingHostPath) {
  const std::string marker = lockMarkerPath(drawingHostPath);
  std::string bytes;
  const MarkerState state = classify(s, marker, &bytes);
  if (state == MarkerState::Foreign) return false;
  if (state == MarkerState::Stale && !removeStaleMarker(s, marker, bytes)) return false;
  if (state != MarkerState::Own && !createMarker(s, marker)) {
    // Another instance may have been quicker; its marker stands.
    if (classify(s, marker) != MarkerState::Own) return false;
  }
  noteHeld(s, marker);
  return true;
}

void releaseDrawingLock(Session& s, const std::string& drawingHostPath) {
  releaseMarker(s, lockMarkerPath(drawingHostPath));
}

void releaseAllDrawingLocks(Session& s) {
  // A copy, because releaseMarker erases from the list that would otherwise be walked.
  const std::vector<std::string> held = s.drawingFiles.heldLocks;
  for (const std::string& marker : held) releaseMarker(s, marker);
}

bool saveLockAllows(Session& s, const std::string& drawingHostPath) {
  // With NoLock on, the marker is not even read.
  if (s.sv.on(Sw::NoLock) || lockHolder(s, drawingHostPath) != LockHolder::Other) return true;
  s.prompter->error(kMsgFileLocked);
  s.setIoResult(kIoAccessDenied);
  return false;
}

void switchDrawingLock(Session& s, std::string_view resolvedName) {
  // A NONAME drawing does not displace the current one, so its lock stays.
  if (isNonameDrawing(resolvedName) || s.drawingFiles.heldLocks.empty()) return;
  const std::string previous = lockMarkerPath(currentDrawingPath(s));
  // Markers are compared rather than names, so reopening the same drawing under other letter case
  // keeps its lock.
  if (previous != lockMarkerPath(hostPath(std::string(resolvedName)))) releaseMarker(s, previous);
}

// Called after the file is written, so the result of taking the lock is not used: a failure leaves
// the drawing saved but unlocked.
void lockSavedDrawing(Session& s, std::string_view resolvedName, const std::string& drawingHostPath) {
  switchDrawingLock(s, resolvedName);
  if (!s.sv.on(Sw::NoLock)) acquireDrawingLock(s, drawingHostPath);
}

// Takes nothing yet; true tells finishOpenLock to try after the read. When another instance holds
// the drawing, the message is shown and loadDrawing reads on without a lock.
bool planOpenLock(Session& s, const std::string& drawingHostPath, bool readsSettings) {
  if (!readsSettings || s.sv.on(Sw::NoLock)) return false;
  if (lockHolder(s, drawingHostPath) != LockHolder::Other) return true;
  s.prompter->error(kMsgFileLocked);
  return false;
}

void finishOpenLock(Session& s, const std::string& drawingHostPath, bool planned, bool becameCurrent) {
  // Locks only if the file's settings were read and it became the current drawing. The marker is
  // classified again here, since another instance may have taken it during the read.
  if (planned && becameCurrent) acquireDrawingLock(s, drawingHostPath);
}

}  // namespace vk
