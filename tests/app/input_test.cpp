// The routing of the main window's events over a session: the wheel, keys and key scripts, the built-in
// and navigation keys, clicks in the drawing area, the pointer's snaps and the fixed tools.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "app/models/input.h"
#include "render/view.h"
#include "session/request.h"
#include "tests/session_fixture.h"

namespace vk::test {
namespace {

constexpr unsigned kCtrlWheelCoarse = 1u << 25, kWheelReversed = 1u << 29;

class InputTest : public SessionTest {
 protected:
  InputTest() { resizeDrawingArea(s().renderer(), 800, 600); }

  void writeScript(const std::string& name, const std::string& text) {
    std::ofstream(home_.path() + "/" + name) << text << "\nstop\n";
  }
  double scale() { return currentView(s().sv).scale; }
  // Key down, its character, key up, as a user types the key.
  void press(int vk, unsigned mods, char ch) {
    keyDown(s(), vk, mods);
    if (ch) keyPress(s(), ch);
    keyUp(s(), vk, mods);
  }
  void moveTo(Point2 world) {
    const DerivedView& v = s().render.context.view;
    pointerMove(s(), worldToScreenX(v, world.x), worldToScreenY(v, world.y), 0);
  }
};

struct WheelCase {
  int notches;
  unsigned config;
  unsigned mods;
  double factor;
};

TEST_F(InputTest, TheWheelZoomsByTheMouseConfiguration) {
  const double fine = std::pow(2.0, 0.125);
  const WheelCase cases[] = {
      {1, 0, 0, 2},                               // away from the user: out
      {-1, 0, 0, 0.5},                            // towards the user: in
      {-1, kWheelReversed, 0, 2},                 // reversed
      {1, 0, kCtrl, fine},                        // Ctrl: fine
      {1, kCtrlWheelCoarse, 0, fine},             // inverted Ctrl: the plain wheel is fine
      {1, kCtrlWheelCoarse, kCtrl, 2},            // ... and Ctrl coarse
      {-1, kCtrlWheelCoarse | kWheelReversed, 0, fine},
      {3, 0, 0, 8},                               // one zoom per notch
      {0, 0, 0, 1},
  };
  for (const WheelCase& c : cases) {
    s().sv.setI(Int::MouseConfiguration, static_cast<int32_t>(c.config));
    const double before = scale();
    wheel(s(), c.notches, c.mods);
    EXPECT_NEAR(scale() / before, c.factor, 1e-12) << c.notches << " " << c.config << " " << c.mods;
  }
}

TEST_F(InputTest, TheWheelZoomsAboutTheCentre) {
  s().sv.setI(Int::MouseConfiguration, 0);
  const DerivedView& v = s().render.context.view;
  const double cx = screenToWorldX(v, 400), cy = screenToWorldY(v, 300);
  wheel(s(), 1, 0);
  EXPECT_NEAR(screenToWorldX(s().render.context.view, 400), cx, 2 * scale());
  EXPECT_NEAR(screenToWorldY(s().render.context.view, 300), cy, 2 * scale());
}

struct KeyScriptCase {
  int vk;
  unsigned mods;
  const char* file;  // present in the home
  bool runs;
  const char* typed;  // the command line afterwards
};

TEST_F(InputTest, KeyScriptsAreNamedByPrefixAndKey) {
  const KeyScriptCase cases[] = {
      {'S', kCtrl, "CS.VKP", true, ""},
      {'S', kCtrl, nullptr, false, "s"},          // no script: the character is typed
      {'1', kAlt | kCtrl | kShift, "ACS1.VKP", true, ""},
      {'S', kShift, "SS.VKP", false, "S"},        // Shift alone names no script for a letter
      {key::kF1 + 4, 0, "F5.VKP", true, ""},
      {key::kF1 + 4, kShift, "SF5.VKP", true, ""},
      {key::kF1 + 11, kAlt, "AF12.VKP", true, ""},
  };
  for (const KeyScriptCase& c : cases) {
    SCOPED_TRACE(c.file ? c.file : "none");
    s().vars.letters[0] = 0;
    s().commandLine.text.clear();
    if (c.file) writeScript(c.file, "A = 7");
    const char ch = c.vk >= 'A' && c.vk <= 'Z' ? static_cast<char>((c.mods & kShift) ? c.vk : c.vk + 32)
                                               : (c.vk >= '0' && c.vk <= '9' ? static_cast<char>(c.vk) : 0);
    const bool consumed = keyDown(s(), c.vk, c.mods);
    if (ch) keyPress(s(), ch);
    keyUp(s(), c.vk, c.mods);
    EXPECT_EQ(consumed, c.runs);
    EXPECT_EQ(var('A'), c.runs ? 7 : 0);
    EXPECT_EQ(s().commandLine.text, c.typed);
    if (c.file) std::remove((home_.path() + "/" + c.file).c_str());
  }
}

TEST_F(InputTest, KeysThatSkipTheScriptsWhenIdleAndPlain) {
  writeScript("CS.VKP", "A = 7");
  s().sv.setSw(Sw::CommandLineKeysPlain, true);
  press('S', kCtrl, 's');
  EXPECT_EQ(var('A'), 0);
  EXPECT_EQ(s().commandLine.text, "s");
}

TEST_F(InputTest, BuiltInKeysActOnlyWithoutModifiers) {
  SysVars& sv = s().sv;
  const int f5 = key::kF1 + 4, f7 = key::kF1 + 6, f8 = key::kF1 + 7, f9 = key::kF1 + 8;
  // F5 cycles the unit while the coordinates field shows, and runs F5.VKP as well.
  writeScript("F5.VKP", "A = 5");
  sv.setSw(Sw::CoordinatesField, true);
  sv.setI(Int::AngleUnit, 2);
  EXPECT_TRUE(keyDown(s(), f5, 0));
  EXPECT_EQ(sv.i(Int::AngleUnit), 0);
  EXPECT_EQ(var('A'), 5);
  sv.setSw(Sw::CoordinatesField, false);
  keyDown(s(), f5, 0);
  EXPECT_EQ(sv.i(Int::AngleUnit), 0);

  keyDown(s(), f7, 0);
  EXPECT_TRUE(sv.on(Sw::GridVisible));
  keyDown(s(), f7, kCtrl);
  EXPECT_TRUE(sv.on(Sw::GridVisible));

  // none -> ortho -> angle snap -> none
  keyDown(s(), f8, 0);
  EXPECT_TRUE(sv.on(Sw::Ortho));
  keyDown(s(), f8, 0);
  EXPECT_FALSE(sv.on(Sw::Ortho));
  EXPECT_TRUE(sv.on(Sw::AngleSnap));
  keyDown(s(), f8, 0);
  EXPECT_FALSE(sv.on(Sw::Ortho) || sv.on(Sw::AngleSnap));

  keyDown(s(), f9, 0);
  EXPECT_TRUE(sv.on(Sw::StepSnap));

  // The codes are settings: another key can take a role.
  sv.setI(Int::KeyCodesFirst + 3, 'G');
  keyDown(s(), 'G', 0);
  EXPECT_FALSE(sv.on(Sw::GridVisible));
}

TEST_F(InputTest, NavigationKeysMoveTheViewOnlyWithAnEmptyCommandLine) {
  const double s0 = scale();
  EXPECT_FALSE(keyDown(s(), key::kPageUp, 0));  // the edit box sees them too
  EXPECT_DOUBLE_EQ(scale(), 2 * s0);
  keyDown(s(), key::kPageDown, kAlt);
  EXPECT_DOUBLE_EQ(scale(), 0.2 * s0);
  keyDown(s(), key::kHome, 0);  // the previous view
  EXPECT_DOUBLE_EQ(scale(), 2 * s0);

  const double x0 = currentView(s().sv).originX;
  keyDown(s(), key::kRight, 0);
  EXPECT_NEAR(currentView(s().sv).originX - x0, s().render.context.view.w1 * scale() * 0.25, 1e-9);

  s().commandLine.text = "10";
  const ViewRecord before = currentView(s().sv);
  keyDown(s(), key::kPageUp, 0);
  keyDown(s(), key::kLeft, 0);
  EXPECT_TRUE(sameView(currentView(s().sv), before));
}

TEST_F(InputTest, CharactersEditTheCommandLine) {
  press('A', 0, 'a');
  press('B', kShift, 'B');
  keyPress(s(), 1);  // a control character is dropped ...
  EXPECT_EQ(s().commandLine.text, "aB");
  press(key::kBackspace, 0, 8);
  EXPECT_EQ(s().commandLine.text, "a");
  press(key::kNumpadDecimal, 0, ',');  // the numpad's decimal key types a full stop
  EXPECT_EQ(s().commandLine.text, "a.");
  EXPECT_EQ(toolkit_.commandText, "a.");
  s().sv.setSw(Sw::BeepBeforeMessages, true);  // ... unless they are let through
  keyPress(s(), 1);
  EXPECT_EQ(s().commandLine.text, std::string("a.\x01"));
}

TEST_F(InputTest, SnapKeysSetTheModeWhileAPointIsAwaited) {
  press('V', 0, 'v');  // idle: an ordinary letter
  EXPECT_EQ(s().selection.snapMode, 0);
  EXPECT_EQ(s().commandLine.text, "v");
  s().commandLine.text.clear();

  startRequest(s(), kRequestPoint, 2, {}, 1, 1);
  press('V', 0, 'v');
  EXPECT_EQ(s().selection.snapMode, 1);
  EXPECT_EQ(s().commandLine.text, "");
  EXPECT_TRUE(s().slots.tools[41].down);
  press('G', 0, 'g');
  EXPECT_EQ(s().selection.snapMode, 12);
  press(key::kSpace, 0, ' ');
  EXPECT_EQ(s().selection.snapMode, 0);

  // A text reference being typed keeps its letters.
  s().commandLine.text = "$";
  press('V', 0, 'v');
  EXPECT_EQ(s().selection.snapMode, 0);
  EXPECT_EQ(s().commandLine.text, "$v");
  cancelRequestsTo(s(), 0);
}

TEST_F(InputTest, AClickAtIdleRunsMkey1OnlyWhenItExists) {
  buttonDown(s(), MouseButton::Left, 0);
  buttonUp(s(), MouseButton::Left, 0);
  EXPECT_EQ(s().drawing.head, kNoEntity);
  EXPECT_TRUE(toolkit_.boxes.empty());
  EXPECT_FALSE(s().run.running);

  writeScript("MKEY1.VKP", "A = 1");
  buttonDown(s(), MouseButton::Left, 0);
  EXPECT_EQ(var('A'), 1);
}

TEST_F(InputTest, AClickAnswersThePendingRequestWithThePointerPoint) {
  writeScript("MKEY1.VKP", "A = 1");
  startRequest(s(), kRequestPoint, 2, {}, 1, 1);
  moveTo({30, 40});
  const Point2 p = s().input.world;
  buttonDown(s(), MouseButton::Left, 0);
  const RequestRecord* r = pendingRequest(s());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->received, 1);
  EXPECT_DOUBLE_EQ(r->inputs[0].point.x, p.x);
  EXPECT_DOUBLE_EQ(r->inputs[0].point.y, p.y);
  EXPECT_EQ(var('A'), 0);
  s().sv.setSw(Sw::RightClickEnter, false);
  buttonDown(s(), MouseButton::Right, 0);  // the right button ends the input
  EXPECT_TRUE(pendingRequest(s())->complete);
  cancelRequestsTo(s(), 0);
}

TEST_F(InputTest, OrthoAndAngleSnapWorkFromThePreviousPoint) {
  startRequest(s(), kRequestPoint, 3, {}, 1, 1);
  deliverPoint(s(), {100, 100});
  s().sv.setSw(Sw::Ortho, true);
  moveTo({150, 110});
  EXPECT_NEAR(s().input.world.y, 100, 1e-9);
  moveTo({105, 160});
  EXPECT_NEAR(s().input.world.x, 100, 1e-9);

  s().sv.setSw(Sw::Ortho, false);
  s().sv.setSw(Sw::AngleSnap, true);  // 15 degree steps
  moveTo({200, 126});                 // about 14.6 degrees
  const Point2 w = s().input.world;
  EXPECT_NEAR(std::atan2(w.y - 100, w.x - 100), std::numbers::pi / 12, 1e-9);
  cancelRequestsTo(s(), 0);
}

TEST_F(InputTest, StepSnapKeepsToTheLatticeAndRefusesAStepWiderThanTheArea) {
  s().sv.setSw(Sw::StepSnap, true);
  moveTo({23, 47});
  EXPECT_DOUBLE_EQ(s().input.world.x, 20);
  EXPECT_DOUBLE_EQ(s().input.world.y, 50);

  s().input.stepX = 10000;
  moveTo({23, 47});
  EXPECT_FALSE(s().sv.on(Sw::StepSnap));
  EXPECT_EQ(toolkit_.boxes.size(), 1u);
}

TEST_F(InputTest, StoredViewButtons) {
  clickFixedTool(s(), 3, false, 0);  // an empty slot: a message, no change
  EXPECT_EQ(toolkit_.boxes.size(), 1u);
  clickFixedTool(s(), 3, true, kCtrl);  // stores the current view
  EXPECT_TRUE(sameView(storedView(s().sv, 3), currentView(s().sv)));
  zoomByFactor(s().renderer(), 2, false);
  clickFixedTool(s(), 3, false, 0);
  EXPECT_TRUE(sameView(storedView(s().sv, 3), currentView(s().sv)));
  EXPECT_TRUE(s().slots.tools[2].down);
  clickFixedTool(s(), 3, true, kCtrl);  // on the current view: empties the slot
  EXPECT_LT(storedView(s().sv, 3).scale, 0);
  EXPECT_FALSE(s().slots.tools[2].down);
}

TEST_F(InputTest, SnapToolsFormAGroupAndOrthoExcludesAngleSnap) {
  clickFixedTool(s(), 44, false, 0);
  EXPECT_EQ(s().selection.snapMode, 3);
  clickFixedTool(s(), 45, false, 0);
  EXPECT_EQ(s().selection.snapMode, 4);
  EXPECT_FALSE(s().slots.tools[43].down);
  clickFixedTool(s(), 45, false, 0);  // releasing the down button: off
  EXPECT_EQ(s().selection.snapMode, 0);

  clickFixedTool(s(), 28, false, 0);
  clickFixedTool(s(), 29, false, 0);
  EXPECT_FALSE(s().sv.on(Sw::Ortho));
  EXPECT_TRUE(s().sv.on(Sw::AngleSnap));
  clickFixedTool(s(), 28, false, 0);
  EXPECT_TRUE(s().sv.on(Sw::Ortho));
  EXPECT_FALSE(s().sv.on(Sw::AngleSnap));
}

TEST_F(InputTest, AttributePresets) {
  SysVars& sv = s().sv;
  clickFixedTool(s(), 31, false, 0);  // empty
  EXPECT_EQ(toolkit_.boxes.size(), 1u);
  sv.setI(Int::CurrentLayer, 4);
  sv.setI(Int::CurrentColour, 5);
  clickFixedTool(s(), 31, true, kCtrl);
  sv.setI(Int::CurrentLayer, 0);
  sv.setI(Int::CurrentColour, 1);
  clickFixedTool(s(), 31, false, 0);
  EXPECT_EQ(sv.i(Int::CurrentLayer), 4);
  EXPECT_EQ(sv.i(Int::CurrentColour), 5);
  clickFixedTool(s(), 31, true, kCtrl);  // equal to the current attributes: emptied
  EXPECT_LT(sv.i(presetCell(0, 0)), 0);
}

}  // namespace
}  // namespace vk::test
