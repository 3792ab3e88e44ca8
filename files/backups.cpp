#include "files/backups.h"

#include <cerrno>
#include <cstdio>

#include "support/files.h"

namespace vk {

namespace {

// Runs one step unless the injected fault makes it fail first.
template <class Op>
int32_t step(const SaveFault& fault, SaveStep which, Op op) {
  if (fault) {
    if (const int32_t r = fault(which); r != kIoOk) return r;
  }
  return op();
}

// The backups' move down one generation, which N itself takes part in only by a second name, so that it
// is never absent; undone when the save fails before the new drawing takes the name.
class Rotation {
 public:
  Rotation(const std::string& path, const SaveFault& fault)
      : names_{path, path + "~", path + "~~", path + "~~~"}, fault_(fault) {}

  int32_t run() {
    if (fileExists(names_[3])) {
      const int32_t r = step(fault_, SaveStep::DropOldest, [&] { return deleteFile(names_[3]); });
      if (r != kIoOk) return r;
    }
    for (int k : {2, 1}) {
      if (!fileExists(names_[k])) continue;
      const SaveStep which = k == 2 ? SaveStep::ShiftSecond : SaveStep::ShiftFirst;
      const int32_t r = step(fault_, which, [&] { return renameFile(names_[k], names_[k + 1]); });
      if (r != kIoOk) return r;
      shifted_[k] = true;
    }
    if (!fileExists(names_[0])) return kIoOk;
    const int32_t r = step(fault_, SaveStep::KeepCurrent, [&] { return linkOrCopyFile(names_[0], names_[1]); });
    linked_ = r == kIoOk;
    return r;
  }

  // Best effort: what cannot be put back stays a gap in the backups, never a loss of N.
  void undo() {
    if (linked_) deleteFile(names_[1]);
    for (int k : {1, 2})
      if (shifted_[k]) renameFile(names_[k + 1], names_[k]);
  }

  // The previous drawing, now known only as N~, keeps none of its attributes (a read-only or hidden
  // backup would stand in the way of the next rotation). A failure here costs the save nothing.
  void finish() {
    if (linked_) clearFileAttributes(names_[1]);
  }

 private:
  std::string names_[4];  // N, N~, N~~, N~~~
  const SaveFault& fault_;
  bool shifted_[3] = {};  // [k]: N + k "~" was moved one generation down
  bool linked_ = false;
};

}  // namespace

std::string saveTemporaryName(const std::string& path) { return path + ".~vk"; }

int32_t writeWithBackups(const std::string& path, const WriteContents& write, const SaveFault& fault) {
  const std::string temp = saveTemporaryName(path);
  ByteFile f;
  int32_t r = step(fault, SaveStep::RemoveLeftover, [&] { return removeLeftoverFile(temp); });
  if (r == kIoOk) r = step(fault, SaveStep::Create, [&] { return f.createHeld(temp); });
  // Only the file made here is removed on a failure: another instance may be writing its own.
  const bool created = f.isOpen();
  if (r == kIoOk) r = step(fault, SaveStep::Write, [&] { return write(f); });
  if (r == kIoOk) r = step(fault, SaveStep::Sync, [&] { return f.sync(); });
  Rotation rotation(path, fault);
  if (r == kIoOk) r = rotation.run();
  // POSIX rename replaces the target in one step. The file stays open, and so held, until it has the
  // name, so that no other instance takes it for a leftover meanwhile.
  if (r == kIoOk) {
    r = step(fault, SaveStep::Replace, [&] {
      return std::rename(temp.c_str(), path.c_str()) == 0 ? kIoOk : ioResultFromErrno(errno);
    });
  }
  if (r != kIoOk) {
    rotation.undo();
    f.close();
    if (created) deleteFile(temp);
    return r;
  }
  rotation.finish();
  r = step(fault, SaveStep::Close, [&] { return f.close(); });
  const int32_t synced = step(fault, SaveStep::SyncFolder, [&] { return syncFolderOf(path); });
  return r != kIoOk ? r : synced;
}

}  // namespace vk
