// The system variables: 1499 numbered settings in three banks with one numbering.
//   0 .. 68     switches, one byte each, read as a signed number
//   69 .. 766   32-bit signed integers
//   767 .. 1498 doubles
// Every cell starts at its built-in value; runs never reset the store.
#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "state/sysvar_names.h"
#include "support/datetime.h"

namespace vk {

class SysVars {
 public:
  static constexpr int kCount = 1499;
  static constexpr int kFirstInt = number(Int::First);
  static constexpr int kFirstReal = number(Real::First);

  SysVars();  // the built-in initial values

  static bool valid(int n) { return n >= 0 && n < kCount; }

  // The platform's button-face system colour: bit 31 marks a system-colour index, not an RGB value.
  static constexpr int32_t kButtonFace = static_cast<int32_t>(0x8000000Fu);
  // Built-in palette entry k (0 .. 255) as stored in 92 + k; 0 for k outside that range.
  static int32_t defaultPaletteColour(int k);

  // The value of n as a double; 0 for an invalid number. Reading 81..88 refreshes them from the clock.
  double get(int n);
  // A script's write: applies the read-only ranges, the range checks, clamping and side effects.
  // Returns true if the value was stored.
  bool set(int n, double v);

  // The system's own access by name, without the script's checks or side effects.
  int8_t sw(Sw n) const { return sw_[number(n)]; }
  bool on(Sw n) const { return sw_[number(n)] != 0; }
  int32_t i(Int n) const { return int_[number(n) - kFirstInt]; }
  double r(Real n) const { return real_[number(n) - kFirstReal]; }
  void setSw(Sw n, bool v) { sw_[number(n)] = v ? 1 : 0; }
  void setI(Int n, int32_t v) { int_[number(n) - kFirstInt] = v; }
  void setR(Real n, double v) { real_[number(n) - kFirstReal] = v; }

  // The same by a number known only at run time (the script's access, the write rules, the settings
  // blocks of a drawing file); n must lie in the bank.
  int8_t swAt(int n) const { return sw_[n]; }
  bool onAt(int n) const { return sw_[n] != 0; }
  int32_t intAt(int n) const { return int_[n - kFirstInt]; }
  double realAt(int n) const { return real_[n - kFirstReal]; }
  void setSwAt(int n, bool v) { sw_[n] = v ? 1 : 0; }
  void setIntAt(int n, int32_t v) { int_[n - kFirstInt] = v; }
  void setRealAt(int n, double v) { real_[n - kFirstReal] = v; }

  // The drawing's unsaved-changes state lives in switch 4 alone, so that scripts read it exactly;
  // every edit, load and save sets it here.
  void setDrawingModified(bool v) { setSw(Sw::DrawingModified, v); }
  bool drawingModified() const { return on(Sw::DrawingModified); }

  // Incremented whenever 443 or 760 changes, the two settings the number reader depends on.
  uint32_t numberReaderEpoch() const { return numberEpoch_; }

  // Called after a script's write was stored, with the number written, so that the owning subsystem
  // can apply its side effect (stop a sound, restart a timer, refresh a panel, recompute the view).
  std::function<void(int)> onChanged;
  // The clock read for 81..88; the default reads the host clock.
  std::function<DateParts()> clock;

 private:
  std::array<int8_t, kFirstInt> sw_{};
  std::array<int32_t, kFirstReal - kFirstInt> int_{};
  std::array<double, kCount - kFirstReal> real_{};
  uint32_t numberEpoch_ = 0;
};

}  // namespace vk
