// What the system's logic needs of the operating system beyond files (support/files.h): clock,
// process priority, names, memory, the registry, programs and window messages.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vk::platform {

struct MemoryStatus {
  double load = 0;  // percent of physical memory in use
  double totalPhysical = 0, availPhysical = 0;
  double totalPageFile = 0, availPageFile = 0;
  double totalVirtual = 0, availVirtual = 0;
};

// Registry roots as the predefined key numbers scripts use.
enum RegistryRoot : uint32_t {
  kClassesRoot = 2147483648u,
  kCurrentUser = 2147483649u,
  kLocalMachine = 2147483650u,
  kUsers = 2147483651u,
  kPerformanceData = 2147483652u,
  kCurrentConfig = 2147483653u,
  kDynData = 2147483654u,
};

struct RegistryValue {
  int32_t type = -1;  // -1 missing or too large, 0 other, 1 text, 2 integer, 3 bytes
  std::string data;   // Windows-1250 text, decimal integer or raw bytes
};

// A window message as the receiver sees it: who sent it (0 when unknown), its number and parameters.
struct WindowMessage {
  uint32_t sender = 0, message = 0, wparam = 0, lparam = 0;
  friend bool operator==(const WindowMessage&, const WindowMessage&) = default;
};
// A window's answer to a message it receives.
using WindowMessageHandler = std::function<uint32_t(const WindowMessage&)>;

class SystemServices {
 public:
  virtual ~SystemServices() = default;

  virtual int64_t millisecondsSinceStart() = 0;
  virtual int64_t unixTimeMs() = 0;
  virtual int32_t utcOffsetSeconds() = 0;

  // 1 idle, 2 normal, 3 high, 4 real time, 0 other.
  virtual int priorityClass() = 0;
  virtual void setPriorityClass(int p) = 0;

  virtual std::string userName() = 0;      // Windows-1250
  // This process, and whether a process of this host still runs. Without the means to tell, every
  // process counts as running, so nothing that another instance may own is ever taken over.
  virtual int64_t processId() { return 0; }
  virtual bool processAlive(int64_t /*pid*/) { return true; }
  virtual std::string computerName() = 0;  // Windows-1250
  virtual MemoryStatus memoryStatus() = 0;
  // Free bytes (those an unprivileged program may use) and total bytes of the file system of drive d:
  // 0 the current directory's, 1 (A) to 26 (Z) the drive's. False, with both 0, for any other number or
  // when the file system cannot be read.
  virtual bool diskSpace(int /*drive*/, double& freeBytes, double& totalBytes) {
    freeBytes = totalBytes = 0;
    return false;
  }

  virtual RegistryValue readRegistry(uint32_t root, std::string_view key, std::string_view value) = 0;

  // Starts the program of a command line (its first word; the others are its arguments, and no shell
  // reads them) without waiting; returns a start code above 31 on success.
  virtual int32_t startProgram(std::string_view commandLine) = 0;

  virtual uint32_t registerWindowMessage(std::string_view name) = 0;

  // Window messages between instances of this program. The handle is what other instances address this
  // one's main window by (0: it cannot be addressed). Sending waits for the answer; both give false (and
  // the answer 0) when no window of that handle can be reached. Received messages are answered by the
  // handler (0 without one) inside serveWindowMessages, which the event loop calls; messageFd is what it
  // waits on for them (-1: none).
  virtual uint32_t windowHandle() { return 0; }
  virtual bool sendWindowMessage(uint32_t /*window*/, const WindowMessage& /*m*/, uint32_t& answer) {
    answer = 0;
    return false;
  }
  virtual bool postWindowMessage(uint32_t /*window*/, const WindowMessage& /*m*/) { return false; }
  virtual void setWindowMessageHandler(WindowMessageHandler /*handler*/) {}
  virtual void serveWindowMessages() {}
  virtual int windowMessageFd() { return -1; }

  // The clipboard's text (Windows-1250) and data under a registered format name. Without a clipboard
  // reading gives nothing and false, and writing changes nothing and gives false.
  virtual bool clipboardText(std::string& text) {
    text.clear();
    return false;
  }
  virtual bool setClipboardText(std::string_view /*text*/) { return false; }
  virtual bool clipboardData(std::string_view /*format*/, std::string& data) {
    data.clear();
    return false;
  }
  virtual bool setClipboardData(std::string_view /*format*/, std::string_view /*data*/) { return false; }
  virtual bool clearClipboard() { return false; }

  // Adds or removes a font file for the running system; returns the number of fonts.
  virtual int32_t addFont(const std::string& hostPath) = 0;
  virtual int32_t removeFont(const std::string& hostPath) = 0;
};

}  // namespace vk::platform
