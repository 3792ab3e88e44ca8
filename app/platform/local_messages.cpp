#include "app/platform/local_messages.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace vk::platform {

namespace {

using namespace message_frame;
// Process ids stay below 2^22; further endpoints of one process count on above that.
constexpr uint32_t kPidLimit = 1u << 22;
// How long the receiver waits for the rest of a frame from a connection that has begun.
constexpr int kFrameTimeoutMs = 1000;
constexpr int kConnectionsPerServe = 64;

std::atomic<uint32_t> endpointsOfProcess{0};

// A folder that only this user can enter: made with mode 0700 when missing, refused when it is a link,
// belongs to someone else or lets others in.
bool privateFolder(const std::string& path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
  return (st.st_mode & 077) == 0 || chmod(path.c_str(), 0700) == 0;
}

bool socketAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.data(), path.size());
  return true;
}

void putWord(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t getWord(const uint8_t* p) {
  return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// Moves all of the bytes, waiting at most timeoutMs in all; false on an error, the end or the limit.
bool transfer(int fd, uint8_t* data, size_t size, bool writing, int timeoutMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = writing ? ::send(fd, data + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT)
                              : ::recv(fd, data + done, size - done, MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, static_cast<short>(writing ? POLLOUT : POLLIN), 0};
    ::poll(&p, 1, static_cast<int>(left.count()));
  }
  return true;
}

std::string envText(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

bool peerIsSameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == geteuid();
}

namespace message_frame {

Frame encode(Kind kind, const WindowMessage& m) {
  Frame f;
  const uint32_t words[] = {kMagic, kind, m.sender, m.message, m.wparam, m.lparam};
  for (size_t i = 0; i < 6; ++i) putWord(f.data() + 4 * i, words[i]);
  return f;
}

std::optional<std::pair<WindowMessage, bool>> decode(const uint8_t* f) {
  const uint32_t kind = getWord(f + 4);
  if (getWord(f) != kMagic || (kind != kSent && kind != kPosted)) return std::nullopt;
  return std::pair{WindowMessage{getWord(f + 8), getWord(f + 12), getWord(f + 16), getWord(f + 20)}, kind == kSent};
}

Answer encodeAnswer(uint32_t answer) {
  Answer a;
  putWord(a.data(), kMagic);
  putWord(a.data() + 4, answer);
  return a;
}

std::optional<uint32_t> decodeAnswer(const uint8_t* a) {
  if (getWord(a) != kMagic) return std::nullopt;
  return getWord(a + 4);
}

}  // namespace message_frame

uint32_t nextWindowHandle() { return static_cast<uint32_t>(getpid()) + endpointsOfProcess.fetch_add(1) * kPidLimit; }

std::string messageSocketPath(uint32_t window) {
  const std::string folder = messageFolder();
  sockaddr_un addr;
  if (window == 0 || folder.empty()) return {};
  std::string path = folder + "/" + std::to_string(window);
  return socketAddress(path, addr) ? path : std::string();
}

std::string messageFolder() {
  std::string base = envText("XDG_RUNTIME_DIR");
  if (!base.empty() && base[0] == '/' && privateFolder(base)) {
    if (const std::string folder = base + "/vektrina"; privateFolder(folder)) return folder;
  }
  const std::string folder = "/tmp/vektrina-" + std::to_string(geteuid());
  return privateFolder(folder) ? folder : std::string();
}

LocalMessageEndpoint::LocalMessageEndpoint(bool listen) {
  if (!listen) return;
  handle_ = nextWindowHandle();
  sockaddr_un addr;
  if ((path_ = messageSocketPath(handle_)).empty() || !socketAddress(path_, addr) ||
      (fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) < 0) {
    handle_ = 0;
    path_.clear();
    return;
  }
  // A socket under this process's own handle is left from an earlier process of the same number.
  ::unlink(path_.c_str());
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 16) != 0) {
    ::close(fd_);
    fd_ = -1;
    path_.clear();
    handle_ = 0;
  }
}

LocalMessageEndpoint::~LocalMessageEndpoint() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(path_.c_str());
}

namespace {

// Connects to the window's socket and hands over the frame; -1 when no instance of this user listens there.
int deliver(uint32_t window, Kind kind, const WindowMessage& m) {
  sockaddr_un addr;
  if (!socketAddress(messageSocketPath(window), addr) || addr.sun_path[0] == 0) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  Frame frame = encode(kind, m);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || !peerIsSameUser(fd) ||
      !transfer(fd, frame.data(), frame.size(), true, kFrameTimeoutMs)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool LocalMessageEndpoint::send(uint32_t window, const WindowMessage& m, uint32_t& result) {
  result = 0;
  if (listening() && window == handle_) {
    result = answer(m);
    return true;
  }
  const int fd = deliver(window, kSent, m);
  if (fd < 0) return false;
  Answer reply;
  const bool got = awaitAnswer(fd, reply);
  ::close(fd);
  const std::optional<uint32_t> a = got ? decodeAnswer(reply.data()) : std::nullopt;
  result = a.value_or(0);
  return a.has_value();
}

// While it waits, this window answers what other windows send it, so that two windows sending to each
// other at once do not wait on each other.
bool LocalMessageEndpoint::awaitAnswer(int fd, Answer& reply) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
  size_t done = 0;
  while (done < reply.size()) {
    const ssize_t n = ::recv(fd, reply.data() + done, reply.size() - done, MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p[2] = {{fd, POLLIN, 0}, {fd_, POLLIN, 0}};
    ::poll(p, fd_ >= 0 ? 2 : 1, static_cast<int>(left.count()));
    if (fd_ >= 0 && (p[1].revents & POLLIN)) serveConnections();
  }
  return true;
}

bool LocalMessageEndpoint::post(uint32_t window, const WindowMessage& m) {
  if (listening() && window == handle_) {
    ownPosts_.push_back(m);
    return true;
  }
  const int fd = deliver(window, kPosted, m);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

void LocalMessageEndpoint::serveConnection(int connection) {
  Frame frame;
  if (!peerIsSameUser(connection) || !transfer(connection, frame.data(), frame.size(), false, kFrameTimeoutMs)) return;
  const auto decoded = decode(frame.data());
  if (!decoded) return;
  const uint32_t result = answer(decoded->first);
  if (!decoded->second) return;
  Answer reply = encodeAnswer(result);
  transfer(connection, reply.data(), reply.size(), true, kFrameTimeoutMs);
}

void LocalMessageEndpoint::serve() {
  // A handler that posts to this window again is served on the next call, so this loop ends.
  std::deque<WindowMessage> posts;
  posts.swap(ownPosts_);
  for (; !posts.empty(); posts.pop_front()) answer(posts.front());
  serveConnections();
}

void LocalMessageEndpoint::serveConnections() {
  if (fd_ < 0) return;
  // A bounded number at a time, so that a flood of connections cannot hold the window's loop.
  for (int i = 0; i < kConnectionsPerServe; ++i) {
    const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (connection < 0) return;
    serveConnection(connection);
    ::close(connection);
  }
}

}  // namespace vk::platform
