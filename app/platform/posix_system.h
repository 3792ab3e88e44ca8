// The system services on Linux. Used behind the window and headless alike.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/platform/system.h"

namespace vk::platform {

class LocalMessageEndpoint;

// The registry is a settings file in the text form of registry exports:
//   [HKEY_CURRENT_USER\Software\Example]
//   "Name"="text"            string value
//   "Count"=dword:0000002a   integer value (hexadecimal)
//   "Data"=hex:01,02,ff      binary value
//   "Path"=hex(2):41,00      expandable string (UTF-16LE bytes, as exports write them)
// Key paths are compared without regard to letter case; the file is UTF-8. Its place is the
// environment variable VEKTRINA_REGISTRY, else $XDG_CONFIG_HOME/vektrina/registry.reg, else
// ~/.config/vektrina/registry.reg. A missing file is an empty registry.
std::string defaultRegistryPath();

// A command line as the words of a program's arguments: blanks separate words, double quotes group
// blanks into a word and are removed, and two double quotes inside quotes stand for one.
std::vector<std::string> splitCommandLine(std::string_view commandLine);

class PosixSystem : public SystemServices {
 public:
  explicit PosixSystem(std::string registryPath = defaultRegistryPath());
  ~PosixSystem() override;

  int64_t millisecondsSinceStart() override;
  int64_t unixTimeMs() override;
  int32_t utcOffsetSeconds() override;
  int priorityClass() override;
  void setPriorityClass(int p) override;
  std::string userName() override;
  int64_t processId() override;
  bool processAlive(int64_t pid) override;
  std::string computerName() override;
  MemoryStatus memoryStatus() override;
  // Every drive letter names the host root (as in script paths); drive 0 is the current directory.
  bool diskSpace(int drive, double& freeBytes, double& totalBytes) override;
  RegistryValue readRegistry(uint32_t root, std::string_view key, std::string_view value) override;
  int32_t startProgram(std::string_view commandLine) override;
  uint32_t registerWindowMessage(std::string_view name) override;
  int32_t addFont(const std::string& hostPath) override;
  int32_t removeFont(const std::string& hostPath) override;

  // Window messages reach this object's window once it listens (local_messages.h); until then it sends
  // and posts only. False when no private socket folder can be had.
  virtual bool listenForWindowMessages();
  uint32_t windowHandle() override;
  bool sendWindowMessage(uint32_t window, const WindowMessage& m, uint32_t& answer) override;
  bool postWindowMessage(uint32_t window, const WindowMessage& m) override;
  void setWindowMessageHandler(WindowMessageHandler handler) override;
  void serveWindowMessages() override;
  int windowMessageFd() override;

 private:
  std::unique_ptr<LocalMessageEndpoint> messages_;
  WindowMessageHandler messageHandler_;
  std::string registryPath_;
  std::vector<std::string> addedFonts_;
};

}  // namespace vk::platform
