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
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "app/platform/system.h"

namespace vk::platform {

// The folder of the sockets, made when missing; empty when no private folder can be had.
std::string messageFolder();
// The socket of a window handle in that folder; empty when there is none.
std::string messageSocketPath(uint32_t window);
// The handle of the next window of this process that listens.
uint32_t nextWindowHandle();

// The frames, shared by every transport of the protocol.
namespace message_frame {
constexpr uint32_t kMagic = 0x4D574B56;
enum Kind : uint32_t { kSent = 1, kPosted = 2 };
constexpr size_t kSize = 24, kAnswerSize = 8;
using Frame = std::array<uint8_t, kSize>;
using Answer = std::array<uint8_t, kAnswerSize>;
Frame encode(Kind kind, const WindowMessage& m);
// The message and whether it was sent; none for a frame that is not one.
std::optional<std::pair<WindowMessage, bool>> decode(const uint8_t* frame);
Answer encodeAnswer(uint32_t answer);
std::optional<uint32_t> decodeAnswer(const uint8_t* answer);
}  // namespace message_frame

// Whether the other end of a connected local socket runs as this user.
bool peerIsSameUser(int fd);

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
  void serveConnections();
  bool awaitAnswer(int fd, message_frame::Answer& reply);

  int fd_ = -1;
  uint32_t handle_ = 0;
  std::string path_;
  WindowMessageHandler handler_;
  std::deque<WindowMessage> ownPosts_;
};

}  // namespace vk::platform
