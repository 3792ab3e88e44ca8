// Window messages between instances of this program on one machine, over local stream sockets.
//
// Each instance listens on a socket named by its window handle in the user's runtime folder
// ($XDG_RUNTIME_DIR/vektrina, else /tmp/vektrina-UID; mode 0700, owned by the user). A message is one
// frame of six 32-bit little-endian words:
//
//   OFFSET SIZE DESCRIPTION
//        0    4 magic 0x4D574B56 ("VKWM")
//        4    4 kind: 1 sent (the sender waits for the answer), 2 posted
//        8    4 the sender's window handle
//       12    4 message number
//       16    4 first parameter
//       20    4 second parameter
//
// and a sent message is answered by two words: the magic and the answer. A frame carries numbers only;
// the receiver accepts connections from processes of its own user alone.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "app/platform/system.h"

namespace vk::platform {

// The folder of the sockets, made when missing; empty when no private folder can be had.
std::string messageFolder();

class LocalMessageEndpoint {
 public:
  // Listens under the handle: the process id for the first listening endpoint of a process, a number
  // above every process id for each further one (tests run several sessions in one process). Without
  // listen it only sends and posts, and its handle is 0.
  explicit LocalMessageEndpoint(bool listen = true);
  ~LocalMessageEndpoint();
  LocalMessageEndpoint(const LocalMessageEndpoint&) = delete;
  LocalMessageEndpoint& operator=(const LocalMessageEndpoint&) = delete;

  bool listening() const { return fd_ >= 0; }
  uint32_t handle() const { return handle_; }
  // The listening socket, for an event loop to wait on; -1 when not listening.
  int fd() const { return fd_; }

  // The answer of this window to each message it receives; without one every message is answered 0.
  void setHandler(WindowMessageHandler handler) { handler_ = std::move(handler); }

  // False (answer 0) when no instance has the handle or it did not answer within the time limit.
  bool send(uint32_t window, const WindowMessage& m, uint32_t& answer);
  bool post(uint32_t window, const WindowMessage& m);
  // Answers what arrived: the messages this window posted to itself and those of other instances.
  void serve();

  // How long a sender waits for the answer.
  static constexpr int kAnswerTimeoutMs = 5000;

 private:
  uint32_t answer(const WindowMessage& m) { return handler_ ? handler_(m) : 0; }
  void serveConnection(int connection);

  int fd_ = -1;
  uint32_t handle_ = 0;
  std::string path_;
  WindowMessageHandler handler_;
  std::deque<WindowMessage> ownPosts_;
};

}  // namespace vk::platform
