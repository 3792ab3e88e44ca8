// Window messages between two sessions of one process over the local sockets.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "app/platform/local_messages.h"
#include "app/shell.h"
#include "tests/session_fixture.h"

namespace vk::test {
namespace {

using platform::WindowMessage;

// The other instance: it answers each message with a number made from it, after a pause, so that an
// answer shows that the sender waited for it.
class Peer {
 public:
  Peer() : system_("") {
    system_.listenForWindowMessages();
    system_.setWindowMessageHandler([this](const WindowMessage& m) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::lock_guard<std::mutex> lock(mutex_);
      received_.push_back(m);
      return m.message + m.wparam * m.lparam;
    });
  }
  ~Peer() { stop(); }

  uint32_t handle() { return system_.windowHandle(); }
  void start() {
    running_ = true;
    thread_ = std::thread([this] {
      while (running_) {
        pollfd p{system_.windowMessageFd(), POLLIN, 0};
        ::poll(&p, 1, 10);
        system_.serveWindowMessages();
      }
    });
  }
  void stop() {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }
  void serveOnce() { system_.serveWindowMessages(); }
  std::vector<WindowMessage> received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }

 private:
  platform::PosixSystem system_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::mutex mutex_;
  std::vector<WindowMessage> received_;
};

class WindowMessages : public SessionTest {
 protected:
  WindowMessages() { system_.listenForWindowMessages(); }
  void SetUp() override {
    ASSERT_NE(peer_.handle(), 0u) << "no private socket folder";
    ASSERT_NE(system_.windowHandle(), 0u);
  }
  std::string h() { return std::to_string(peer_.handle()); }

  Peer peer_;
};

TEST_F(WindowMessages, HandlesAreDistinctAndTheOwnHandleIsTheFunctionsWithoutArguments) {
  run({"A = handle", "B = handle \"TMainForm\"", "C = handle \"\" \"Vektrina\""});
  EXPECT_EQ(var('A'), system_.windowHandle());
  EXPECT_NE(var('A'), peer_.handle());
  EXPECT_EQ(var('B'), 0);  // no window of another program is found
  EXPECT_EQ(var('C'), 0);
}

TEST_F(WindowMessages, SendWaitsForTheReceiversAnswer) {
  peer_.start();
  run({"M = regwmsg \"VK_PING\"", "A = sendmsg " + h() + " M 7 9", "B = sendmsg " + h() + " M 7"});
  peer_.stop();
  const uint32_t m = system_.registerWindowMessage("VK_PING");
  EXPECT_EQ(var('A'), m + 63);
  EXPECT_EQ(var('B'), 0);  // not four arguments: nothing is sent
  EXPECT_EQ(peer_.received(), (std::vector<WindowMessage>{{system_.windowHandle(), m, 7, 9}}));
}

TEST_F(WindowMessages, PostDoesNotWaitAndArrivesWhenTheReceiverServes) {
  const auto t0 = std::chrono::steady_clock::now();
  run({"postmsg " + h() + " 49999 1 -1"});
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));  // the receiver is not serving
  EXPECT_TRUE(peer_.received().empty());
  peer_.serveOnce();
  EXPECT_EQ(peer_.received(), (std::vector<WindowMessage>{{system_.windowHandle(), 49999, 1, 0xFFFFFFFF}}));
}

TEST_F(WindowMessages, UnknownWindowsFailAndNothingArrives) {
  peer_.start();
  // 1 is a process but no instance of this program; 0 and the top handle are nothing at all.
  run({"A = sendmsg 1 49152 1 2", "B = sendmsg 0 49152 1 2", "C = sendmsg 4294967295 49152 1 2",
       "postmsg 1 49152 1 2", "postmsg 0 49152 1 2", "D = 1"});
  peer_.stop();
  EXPECT_EQ(var('A'), 0);
  EXPECT_EQ(var('B'), 0);
  EXPECT_EQ(var('C'), 0);
  EXPECT_EQ(var('D'), 1);
  EXPECT_TRUE(peer_.received().empty());
}

// Each answers the other's message while it waits for its own answer, as windows sending to each other
// at the same moment must.
TEST_F(WindowMessages, TwoWindowsSendingToEachOtherAtOnceBothGetTheirAnswers) {
  system_.setWindowMessageHandler([](const WindowMessage& m) { return m.wparam + 1; });
  platform::PosixSystem other("");
  ASSERT_TRUE(other.listenForWindowMessages());
  other.setWindowMessageHandler([](const WindowMessage& m) { return m.wparam + 2; });
  std::atomic<bool> otherWaiting{false}, answered{false};
  uint32_t otherGot = 0;
  std::thread t([&] {
    otherWaiting = true;
    other.sendWindowMessage(system_.windowHandle(), {other.windowHandle(), 50000, 10, 0}, otherGot);
    // Its answer may come before it has taken the other message; a window goes on serving at its next
    // round of events, as this loop does.
    while (!answered) {
      other.serveWindowMessages();
      std::this_thread::yield();
    }
  });
  while (!otherWaiting) std::this_thread::yield();
  const auto t0 = std::chrono::steady_clock::now();
  uint32_t got = 0;
  EXPECT_TRUE(system_.sendWindowMessage(other.windowHandle(), {system_.windowHandle(), 50000, 20, 0}, got));
  answered = true;
  t.join();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  EXPECT_EQ(got, 22u);
  EXPECT_EQ(otherGot, 11u);
  system_.setWindowMessageHandler({});
}

// A window answers its own messages at once (sent) or at its next round of events (posted).
TEST_F(WindowMessages, MessagesToTheOwnWindow) {
  std::vector<WindowMessage> got;
  system_.setWindowMessageHandler([&](const WindowMessage& m) {
    got.push_back(m);
    return 5u;
  });
  run({"H = handle", "A = sendmsg H 50000 1 2", "postmsg H 50001 3 4"});
  EXPECT_EQ(var('A'), 5);
  ASSERT_EQ(got.size(), 1u);
  system_.serveWindowMessages();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].message, 50001u);
  system_.setWindowMessageHandler({});
}

TEST_F(WindowMessages, ExitNotificationIsSentAtTheShutdownCleanUp) {
  peer_.start();
  run({"msg sendmsg " + h() + " 50123 11 22"});
  EXPECT_TRUE(peer_.received().empty());
  shutdownCleanup(s());
  peer_.stop();
  EXPECT_EQ(peer_.received(), (std::vector<WindowMessage>{{system_.windowHandle(), 50123, 11, 22}}));
}

// The frames on the socket, as another build of the program would write them; anything else is dropped
// without an answer, and the window goes on answering.
class RawClient {
 public:
  explicit RawClient(uint32_t window) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = platform::messageFolder() + "/" + std::to_string(window);
    std::memcpy(addr.sun_path, path.data(), path.size());
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawClient() { ::close(fd_); }
  bool connected() const { return connected_; }
  void write(const std::vector<uint8_t>& bytes) { ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  void shutdownWrite() { ::shutdown(fd_, SHUT_WR); }
  std::vector<uint8_t> readAll() {
    std::vector<uint8_t> out;
    uint8_t buf[64];
    for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;) out.insert(out.end(), buf, buf + n);
    return out;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

std::vector<uint8_t> frame(uint32_t magic, uint32_t kind, uint32_t sender, uint32_t m, uint32_t w, uint32_t l) {
  std::vector<uint8_t> out;
  for (uint32_t v : {magic, kind, sender, m, w, l})
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return out;
}

TEST_F(WindowMessages, WireFormatAndRefusedFrames) {
  peer_.start();
  constexpr uint32_t kMagic = 0x4D574B56;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> answer;
  };
  const Case cases[] = {
      {"sent", frame(kMagic, 1, 77, 100, 2, 3), {0x56, 0x4B, 0x57, 0x4D, 106, 0, 0, 0}},
      {"posted", frame(kMagic, 2, 77, 101, 0, 0), {}},
      {"wrong magic", frame(0x12345678, 1, 77, 102, 0, 0), {}},
      {"unknown kind", frame(kMagic, 3, 77, 103, 0, 0), {}},
      {"short frame", {0x56, 0x4B, 0x57, 0x4D, 1, 0}, {}},
  };
  for (const Case& c : cases) {
    RawClient client(peer_.handle());
    ASSERT_TRUE(client.connected()) << c.name;
    client.write(c.bytes);
    client.shutdownWrite();
    EXPECT_EQ(client.readAll(), c.answer) << c.name;
  }
  // Posted messages get no answer, so wait for the receiver to have taken it before stopping.
  for (int i = 0; i < 200 && peer_.received().size() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  peer_.stop();
  EXPECT_EQ(peer_.received(), (std::vector<WindowMessage>{{77, 100, 2, 3}, {77, 101, 0, 0}}));
}

}  // namespace
}  // namespace vk::test
