// The lock between instances: a marker beside the drawing that other sessions honour on save and open,
// released when the drawing changes and at the end; stale markers of dead processes are taken over.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "app/shell.h"
#include "session/lock.h"
#include "session/drawing_files.h"
#include "support/files.h"
#include "tests/session/drawing_fixture.h"

namespace vk::test {
namespace {

class DrawingLock : public DrawingStoreFixture {
 protected:
  DrawingLock() : other_(makeShellSession(toolkit_, system_)) {
    other_->shell.home = s().shell.home;
    prepare(s());
    prepare(*other_);
  }
  static void prepare(Session& x) {
    x.messages.texts[kMsgFileLocked] = "Locked by another user";
    x.sv.setSw(Sw::NoLock, false);  // locks are honoured
  }
  Session& b() { return *other_; }

  static void addLine(Session& x, double length) {
    const EntityId id = allocateEntity(x.drawing, x.sv, makeEntity(PolylineFields{{0, 0, 3, 4, 1}, 0, 0, 2, {{0, 0}, {length, 0}}}));
    pushHead(x.drawing, id);
    x.sv.setSw(Sw::DrawingModified, true);
  }
  std::string marker(const std::string& name) { return lockMarkerPath(home_ / name); }
  int lockedBoxes() {
    int n = 0;
    for (const std::string& l : toolkit_.lines()) n += l == "[err] Locked by another user";
    return n;
  }
  // A marker of this host for a process that has ended.
  int64_t deadPid() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
  }

  std::unique_ptr<Session> other_;
};

TEST_F(DrawingLock, AnotherSessionCannotSaveOverALockedDrawing) {
  addLine(s(), 10);
  saveDrawing(s(), "", "PLAN");
  ASSERT_EQ(s().sv.i(Int::IoResult), 0);
  EXPECT_TRUE(fileExists(marker("PLAN.VKD")));
  EXPECT_EQ(lockHolder(s(), home_ / "PLAN.VKD"), LockHolder::ThisSession);
  EXPECT_EQ(lockHolder(b(), home_ / "PLAN.VKD"), LockHolder::Other);
  const std::string saved = slurp(home_ / "PLAN.VKD");

  addLine(b(), 20);
  saveDrawing(b(), "", "plan");  // another spelling of the same file
  EXPECT_EQ(lockedBoxes(), 1);
  EXPECT_EQ(b().sv.i(Int::IoResult), kIoAccessDenied);
  EXPECT_TRUE(b().sv.on(Sw::DrawingModified));
  EXPECT_EQ(slurp(home_ / "PLAN.VKD"), saved);
  EXPECT_FALSE(fileExists(home_ / "PLAN.VKD~"));

  // The owner saves again over its own lock.
  addLine(s(), 30);
  saveDrawing(s(), "", "PLAN");
  EXPECT_EQ(s().sv.i(Int::IoResult), 0);
  EXPECT_EQ(lockedBoxes(), 1);

  // With the no-lock switch on, the marker is not looked at.
  b().sv.setSw(Sw::NoLock, true);
  saveDrawing(b(), "", "PLAN");
  EXPECT_EQ(b().sv.i(Int::IoResult), 0);
  EXPECT_EQ(lockedBoxes(), 1);
  EXPECT_EQ(lockHolder(b(), home_ / "PLAN.VKD"), LockHolder::Other);  // and none is written
}

TEST_F(DrawingLock, ALockedDrawingOpensWithoutTheLock) {
  addLine(s(), 10);
  saveDrawing(s(), "", "PLAN");
  const VkdReadResult r = loadDrawing(b(), "", "PLAN");
  EXPECT_EQ(r.status, kVkdOk);
  EXPECT_EQ(r.records, 1u);
  EXPECT_EQ(lockedBoxes(), 1);
  EXPECT_EQ(lockHolder(s(), home_ / "PLAN.VKD"), LockHolder::ThisSession);
  EXPECT_TRUE(b().drawingFiles.heldLocks.empty());
  // Its save is refused, as the file is still another's.
  addLine(b(), 5);
  saveDrawing(b(), "", b().drawing.fileName);
  EXPECT_EQ(lockedBoxes(), 2);
}

TEST_F(DrawingLock, OpeningLocksAndSwitchingDrawingsReleases) {
  addLine(s(), 10);
  s().sv.setSw(Sw::NoLock, true);
  saveDrawing(s(), "", "ONE");
  saveDrawing(s(), "", "TWO");
  EXPECT_FALSE(fileExists(marker("ONE.VKD")));

  // Opening with settings (new-drawing flag set) locks the file.
  ASSERT_EQ(loadDrawing(b(), "", "ONE").status, kVkdOk);
  EXPECT_EQ(lockHolder(s(), home_ / "ONE.VKD"), LockHolder::Other);
  // A load that reads no settings joins entities and leaves the locks alone.
  ASSERT_EQ(loadDrawing(b(), "", "TWO").status, kVkdOk);
  EXPECT_FALSE(fileExists(marker("TWO.VKD")));
  EXPECT_TRUE(fileExists(marker("ONE.VKD")));
  // Saving under another name releases the previous file and locks the new one.
  saveDrawing(b(), "", "THREE");
  EXPECT_FALSE(fileExists(marker("ONE.VKD")));
  EXPECT_TRUE(fileExists(marker("THREE.VKD")));
  // NONAME.VKD does not become the drawing's name, so the lock of the drawing stays.
  saveDrawing(b(), "", "NONAME");
  EXPECT_TRUE(fileExists(marker("THREE.VKD")));
  // Opening another drawing with settings releases it.
  b().sv.setSw(Sw::NewDrawing, true);
  ASSERT_EQ(loadDrawing(b(), "", "TWO").status, kVkdOk);
  EXPECT_FALSE(fileExists(marker("THREE.VKD")));
  EXPECT_TRUE(fileExists(marker("TWO.VKD")));
  // The shutdown clean-up releases every lock the session holds.
  shutdownCleanup(b());
  EXPECT_FALSE(fileExists(marker("TWO.VKD")));
  EXPECT_FALSE(fileExists(marker("NONAME.VKD")));
  EXPECT_TRUE(b().drawingFiles.heldLocks.empty());
  EXPECT_EQ(lockedBoxes(), 0);
}

TEST_F(DrawingLock, ReleasingLeavesAnotherOwnersMarker) {
  addLine(s(), 10);
  saveDrawing(s(), "", "PLAN");
  releaseDrawingLock(b(), home_ / "PLAN.VKD");
  releaseAllDrawingLocks(b());
  EXPECT_EQ(lockHolder(b(), home_ / "PLAN.VKD"), LockHolder::Other);
  releaseDrawingLock(s(), home_ / "PLAN.VKD");
  EXPECT_FALSE(fileExists(marker("PLAN.VKD")));
  EXPECT_TRUE(acquireDrawingLock(b(), home_ / "PLAN.VKD"));
}

struct MarkerCase {
  const char* name;
  enum Owner { DeadHere, LiveHere, OtherHost, Garbled, Empty } owner;
  LockHolder expected;
};

class DrawingLockMarkers : public DrawingLock, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(DrawingLockMarkers, StaleMarkersAreTakenOverOthersHonoured) {
  const MarkerCase& c = GetParam();
  const std::string host = system_.computerName();
  std::string text;
  switch (c.owner) {
    case MarkerCase::DeadHere:
      text = "Vektrina drawing lock\nhost " + host + "\npid " + std::to_string(deadPid()) + "\nsession 1\n";
      break;
    case MarkerCase::LiveHere:
      text = "Vektrina drawing lock\nhost " + host + "\npid " + std::to_string(getppid()) + "\nsession 1\n";
      break;
    case MarkerCase::OtherHost:
      text = "Vektrina drawing lock\nhost " + host + "-elsewhere\npid 1\nsession 1\n";
      break;
    case MarkerCase::Garbled:
      text = "something else entirely";
      break;
    case MarkerCase::Empty:
      break;
  }
  home_.write(".PLAN.VKD.lock", text);
  EXPECT_EQ(lockHolder(s(), home_ / "PLAN.VKD"), c.expected);
  addLine(s(), 10);
  saveDrawing(s(), "", "PLAN");
  const bool takenOver = c.expected == LockHolder::None;
  EXPECT_EQ(s().sv.i(Int::IoResult), takenOver ? kIoOk : kIoAccessDenied);
  EXPECT_EQ(fileExists(home_ / "PLAN.VKD"), takenOver);
  EXPECT_EQ(lockHolder(s(), home_ / "PLAN.VKD"), takenOver ? LockHolder::ThisSession : LockHolder::Other);
  if (!takenOver) {
    EXPECT_EQ(slurp(marker("PLAN.VKD")), text);
  }
}

INSTANTIATE_TEST_SUITE_P(Owners, DrawingLockMarkers,
                         ::testing::Values(MarkerCase{"DeadProcessHere", MarkerCase::DeadHere, LockHolder::None},
                                           MarkerCase{"LiveProcessHere", MarkerCase::LiveHere, LockHolder::Other},
                                           MarkerCase{"OtherHost", MarkerCase::OtherHost, LockHolder::Other},
                                           MarkerCase{"Garbled", MarkerCase::Garbled, LockHolder::Other},
                                           MarkerCase{"Empty", MarkerCase::Empty, LockHolder::Other}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vk::test
