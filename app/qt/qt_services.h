// The system services of the window front end: the clipboard of the desktop, font files added for the
// application, and window messages over Qt's local sockets (the same frames and socket places as the
// headless program's, local_messages.h, so that instances of either kind reach each other). The rest is
// the POSIX system's.
#pragma once
#include <QObject>
#include <QPointer>
#include <string>
#include <vector>

#include "app/platform/posix_system.h"

class QLocalServer;
class QLocalSocket;

namespace vk::qt {

class QtServices : public QObject, public platform::PosixSystem {
 public:
  explicit QtServices(std::string registryPath = platform::defaultRegistryPath());
  ~QtServices() override;

  bool clipboardText(std::string& text) override;
  bool setClipboardText(std::string_view text) override;
  bool clipboardData(std::string_view format, std::string& data) override;
  bool setClipboardData(std::string_view format, std::string_view data) override;
  bool clearClipboard() override;

  // The number of font families of the file that the application gained or lost; 0 when the file is no
  // font or was not added.
  int32_t addFont(const std::string& hostPath) override;
  int32_t removeFont(const std::string& hostPath) override;

  // Messages arrive through the Qt event loop; nothing is left to serve or wait on.
  bool listenForWindowMessages() override;
  uint32_t windowHandle() override { return handle_; }
  bool sendWindowMessage(uint32_t window, const platform::WindowMessage& m, uint32_t& answer) override;
  bool postWindowMessage(uint32_t window, const platform::WindowMessage& m) override;
  void setWindowMessageHandler(platform::WindowMessageHandler handler) override { handler_ = std::move(handler); }
  void serveWindowMessages() override {}
  int windowMessageFd() override { return -1; }

  // The MIME type a registered clipboard format name stands for.
  static QString formatMimeType(std::string_view format);

 private:
  uint32_t answer(const platform::WindowMessage& m) { return handler_ ? handler_(m) : 0; }
  void accept(QLocalSocket* connection);
  void serve(QLocalSocket* connection);

  QLocalServer* server_ = nullptr;
  uint32_t handle_ = 0;
  platform::WindowMessageHandler handler_;
  struct AddedFont {
    std::string path;
    int id;
  };
  std::vector<AddedFont> fonts_;
};

}  // namespace vk::qt
