// Autosave at idle measured from the last save time, on a clock the test sets; the idle step of ending a
// request (UCSWAIT.VKP once, the ready message); the duplicate-block warning that stays off once confirmed.
#include <gtest/gtest.h>

#include <memory>

#include "app/shell.h"
#include "drawing/blocks.h"
#include "session/autosave.h"
#include "session/lock.h"
#include "session/drawing_files.h"
#include "support/files.h"
#include "tests/session/request_fixture.h"

namespace vk::test {
namespace {

constexpr int64_t kStartMs = 1'700'000'000'000;

class ClockSystem : public platform::PosixSystem {
 public:
  using PosixSystem::PosixSystem;
  int64_t nowMs = kStartMs;
  int64_t unixTimeMs() override { return nowMs; }
  int32_t utcOffsetSeconds() override { return 0; }
};

class StatusToolkit : public ScriptedInputToolkit {
 public:
  std::vector<std::string> statuses;
  void setStatusText(std::string_view t) override {
    ScriptedInputToolkit::setStatusText(t);
    statuses.emplace_back(t);
  }
};

class IdleFixture : public BasicSessionTest<StatusToolkit, ClockSystem> {
 protected:
  IdleFixture() {
    toolkit_.session = session_.get();
    s().messages.texts[8] = "Ready";
    s().messages.texts[kMsgFileLocked] = "Locked";
    s().messages.texts[kMsgDuplicateBlock] = "Duplicate block ";
    noteSaveTime(s());
    s().drawingFiles.autosaveEnabled = true;
  }
  void give(std::vector<RecordedInput> in) { toolkit_.inputs.assign(in.begin(), in.end()); }
  void later(double seconds) { system_.nowMs += static_cast<int64_t>(seconds * 1000); }
  // A change to the drawing, as a command makes it.
  void change(double x = 1) {
    const auto r = makeEntity(PolylineFields{{0, 0, 1, 1, 1}, 0, 0, 2, {{0, 0}, {x, 1}}});
    pushHead(s().drawing, allocateEntity(s().drawing, s().sv, r));
    s().sv.setSw(Sw::DrawingModified, true);
  }
  std::string file(const std::string& name) { return slurp(home_ / name); }
};

struct PeriodCase {
  const char* name;
  int period;
  double elapsed;
  bool saves;
};

class AutosavePeriod : public IdleFixture, public ::testing::WithParamInterface<PeriodCase> {};

TEST_P(AutosavePeriod, SavesOnceThePeriodHasPassed) {
  const PeriodCase& c = GetParam();
  s().sv.setI(Int::AutosavePeriod, c.period);
  change();
  later(c.elapsed);
  enterIdle(s());
  // The drawing has no name yet: it goes to NONAME.VKD in the home directory.
  EXPECT_EQ(fileExists(home_ / "NONAME.VKD"), c.saves);
  EXPECT_EQ(s().sv.on(Sw::DrawingModified), !c.saves);
}

INSTANTIATE_TEST_SUITE_P(Periods, AutosavePeriod,
                         ::testing::Values(PeriodCase{"ZeroNever", 0, 1e7, false},
                                           PeriodCase{"JustBefore", 60, 59.999, false},
                                           PeriodCase{"Reached", 60, 60, true},
                                           PeriodCase{"NegativeJustBefore", -60, 59.999, false},
                                           PeriodCase{"NegativeIsSixtySeconds", -60, 60, true},
                                           PeriodCase{"ClockSetBack", 60, -61, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IdleFixture, OnlyAModifiedDrawingWithTheSwitchOnIsAutosaved) {
  s().sv.setI(Int::AutosavePeriod, 10);
  later(100);
  enterIdle(s());
  EXPECT_FALSE(fileExists(home_ / "NONAME.VKD"));
  change();
  s().drawingFiles.autosaveEnabled = false;
  enterIdle(s());
  EXPECT_FALSE(fileExists(home_ / "NONAME.VKD"));
  s().drawingFiles.autosaveEnabled = true;
  enterIdle(s());
  EXPECT_TRUE(fileExists(home_ / "NONAME.VKD"));
}

TEST_F(IdleFixture, AutosaveShowsItselfRotatesBackupsAndWaitsAFullPeriod) {
  s().sv.setI(Int::AutosavePeriod, 30);
  change(1);
  saveDrawing(s(), "", "plan");
  std::vector<std::string> versions{file("plan.VKD")};
  std::vector<std::string> statusDuringSave;
  toolkit_.onProcessEvents = [&] { statusDuringSave.push_back(toolkit_.status); };
  for (int k = 2; k <= 5; ++k) {
    change(k);
    later(29);
    enterIdle(s());
    EXPECT_TRUE(file("plan.VKD") == versions.back()) << "too early, round " << k;
    later(1);
    enterIdle(s());
    EXPECT_FALSE(s().sv.on(Sw::DrawingModified));
    versions.push_back(file("plan.VKD"));
    EXPECT_TRUE(versions.back() != versions[versions.size() - 2]);
  }
  EXPECT_EQ(statusDuringSave, std::vector<std::string>(4, "AutoSave\x85"));
  EXPECT_EQ(toolkit_.status, "");
  // Five versions: the oldest is gone.
  EXPECT_TRUE(file("plan.VKD~") == versions[3]);
  EXPECT_TRUE(file("plan.VKD~~") == versions[2]);
  EXPECT_TRUE(file("plan.VKD~~~") == versions[1]);
}

TEST_F(IdleFixture, AFailedAutosaveLeavesTheDrawingModifiedAndTriesAgain) {
  s().sv.setI(Int::AutosavePeriod, 30);
  change();
  saveDrawing(s(), "", "plan");
  change(2);
  std::filesystem::create_directory(home_ / "plan.VKD.~vk");  // the save cannot write
  later(30);
  enterIdle(s());
  EXPECT_TRUE(s().sv.on(Sw::DrawingModified));
  std::filesystem::remove(home_ / "plan.VKD.~vk");
  enterIdle(s());  // the last save time did not move: due at once
  EXPECT_FALSE(s().sv.on(Sw::DrawingModified));
  EXPECT_TRUE(fileExists(home_ / "plan.VKD~"));
}

TEST_F(IdleFixture, ADrawingLockedByAnotherSessionIsNotAutosaved) {
  auto other = makeShellSession(toolkit_, system_);
  other->shell.home = s().shell.home;
  other->sv.setSw(Sw::NoLock, false);
  saveDrawing(*other, "", "plan");
  ASSERT_EQ(lockHolder(s(), home_ / "plan.VKD"), LockHolder::Other);
  s().sv.setSw(Sw::NoLock, false);
  s().drawing.fileName = other->drawing.fileName;
  s().sv.setI(Int::AutosavePeriod, 5);
  change();
  later(5);
  enterIdle(s());
  EXPECT_TRUE(s().sv.on(Sw::DrawingModified));
  EXPECT_EQ(toolkit_.lines(), std::vector<std::string>{"[err] Locked"});
}

TEST_F(IdleFixture, TheLastSaveTimeMovesWithWholeSavesAndOpeningIntoAnEmptyDrawing) {
  DrawingFilesState& f = s().drawingFiles;
  const double start = f.lastSaveTime;
  change();
  s().drawing.blocks.push_back({"B", {0, 0}, kNoEntity, false});
  later(10);
  saveDrawing(s(), "B", "block");
  EXPECT_EQ(f.lastSaveTime, start);
  std::filesystem::create_directory(home_ / "fails.VKD.~vk");
  saveDrawing(s(), "", "fails");
  EXPECT_EQ(f.lastSaveTime, start);
  saveDrawing(s(), "", "plan");
  const double saved = f.lastSaveTime;
  EXPECT_NEAR((saved - start) * 86400, 10, 1e-3);

  // Joining a file into a drawing with entities is no save.
  s().sv.setSw(Sw::DrawingModified, true);
  later(10);
  loadDrawing(s(), "", "plan");
  EXPECT_EQ(f.lastSaveTime, saved);
  // Opening it into an empty drawing is.
  auto fresh = makeShellSession(toolkit_, system_);
  fresh->shell.home = s().shell.home;
  const double before = fresh->drawingFiles.lastSaveTime;
  later(10);
  ASSERT_EQ(loadDrawing(*fresh, "", "plan").status, kVkdOk);
  EXPECT_NEAR((fresh->drawingFiles.lastSaveTime - before) * 86400, 10, 1e-3);
}

TEST_F(IdleFixture, StartUpRecordsTheTimeAndThenSwitchesAutosaveOn) {
  s().drawingFiles.autosaveEnabled = false;
  later(100);
  mainWindowCreated(s());
  s().messages.texts[8] = "Ready";
  onPaint(s());
  EXPECT_EQ(s().drawingFiles.lastSaveTime, currentDateTime(s()));
  EXPECT_FALSE(s().drawingFiles.autosaveEnabled);
  onScriptTimer(s());  // no VK.VKP: straight to idle
  EXPECT_TRUE(s().drawingFiles.autosaveEnabled);
}

// ---- the idle step ----

TEST_F(IdleFixture, AutosaveWaitsForTheEndOfTheProgramNotTheEndOfItsRequest) {
  s().sv.setI(Int::AutosavePeriod, 1);
  s().sv.setSw(Sw::RepeatMode, false);
  run({"line 0 0 10 5", "sel 1"});
  later(5);
  give({pointInput(0, 0), pointInput(1, 0)});
  run({"move", "E = exist \"NONAME.VKD\""});
  EXPECT_EQ(var('E'), 0);
  EXPECT_TRUE(fileExists(home_ / "NONAME.VKD"));
  EXPECT_FALSE(s().sv.on(Sw::DrawingModified));
}

TEST_F(IdleFixture, ARequestEndingAtIdleRunsTheIdleProgramOnce) {
  home_.write("UCSWAIT.VKP", "W = W + 1\r\n");
  startRequest(s(), kRequestPoint, 1, {}, {"first"});
  startRequest(s(), kRequestPoint, 1, {}, {"second"});
  endRequest(s());
  EXPECT_EQ(var('W'), 0);  // a request is still pending below
  endRequest(s());
  EXPECT_EQ(var('W'), 1);
  EXPECT_EQ(toolkit_.status, "Ready");
  EXPECT_FALSE(s().run.running);
  // The idle program is its own continuation: the next run ends with one run of it, as before.
  run({"A = 1"});
  EXPECT_EQ(var('W'), 2);
}

TEST_F(IdleFixture, TheIdleProgramDoesNotStartItselfOrInsideAProgram) {
  // The idle program's own request ends inside its run: it does not start again.
  home_.write("UCSWAIT.VKP", "W = W + 1\r\nsel ? 0 \"pick\"\r\n");
  startRequest(s(), kRequestPoint, 1, {}, {"point"});
  endRequest(s());
  EXPECT_EQ(var('W'), 1);
  EXPECT_FALSE(s().drawingFiles.idleScriptRunning);
  // A program's request ends while it runs: only the program's end runs the idle program.
  s().sv.setSw(Sw::RepeatMode, false);
  give({pointInput(0, 0), pointInput(1, 0)});
  run({"move", "V = W"});
  EXPECT_EQ(var('V'), 1);
  EXPECT_EQ(var('W'), 2);
  EXPECT_FALSE(s().drawingFiles.idleScriptSuppressed);
}

// ---- the duplicate-block warning ----

TEST_F(IdleFixture, ConfirmingTheDuplicateWarningSwitchesItOffForGood) {
  s().drawing.blocks.push_back({"B", {0, 0}, kNoEntity, false});
  s().sv.setSw(Sw::NewDrawing, false);
  const std::string image = drawingImage(s(), "");
  toolkit_.answers = {1};  // not confirmed: asked again next time
  readDrawingImage(s(), image, "", false, "");
  readDrawingImage(s(), image, "", false, "");
  toolkit_.answers = {2};  // confirmed: the last time it is asked
  readDrawingImage(s(), image, "", false, "");
  readDrawingImage(s(), image, "", false, "");
  EXPECT_EQ(toolkit_.lines(), std::vector<std::string>(3, "[question] Duplicate block B"));
  EXPECT_EQ(s().drawing.blocks.size(), 1u);
}

}  // namespace
}  // namespace vk::test
