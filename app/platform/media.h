// Sounds and the system's beeps. They play without waiting and do nothing, quietly, where no device
// exists, which is also all a toolkit without one does.
#pragma once
#include <string>

namespace vk::platform {

class Media {
 public:
  virtual ~Media() = default;

  virtual void playSound(const std::string& /*hostPath*/) {}
  virtual void stopSound() {}
  enum class Beep { Exclamation, Question };
  virtual void beep(Beep /*kind*/) {}
};

}  // namespace vk::platform
