// The window front end's system services offscreen: the clipboard, font files, and window messages
// with instances of the headless kind over the shared socket frames.
#include <gtest/gtest.h>
#include <poll.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <atomic>
#include <filesystem>
#include <thread>

#include "app/qt/qt_services.h"
#include "tests/session_fixture.h"

namespace vk::qt {
namespace {

using platform::WindowMessage;

using QtServicesSession = test::BasicSessionTest<test::RecordingToolkit, QtServices>;

TEST_F(QtServicesSession, ClipboardTextAndFormatsReachTheDesktopClipboard) {
  // Windows-1250 in the script: 0x9E z with caron, 0x9D t with caron.
  run({"os clipbrd set \"\x9Elu\" \"\x9D\"", "A$ = \"x\""});
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("žluť"));
  QGuiApplication::clipboard()->setText(QString::fromUtf8("Šum"));
  run({"os clipbrd get 5$"});
  EXPECT_EQ(str(5), "\x8Aum");

  s().program.set(600, "one;");
  s().program.set(601, "two");
  run({"os clipbrd set form \"VK_LINES\" 600 601"});
  const QMimeData* m = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->data(QtServices::formatMimeType("VK_LINES")), QByteArray("one;two"));
  run({"os clipbrd get form \"VK_LINES\" 7$", "os clipbrd get form \"OTHER\" 8$"});
  EXPECT_EQ(str(7), "one;two");
  EXPECT_EQ(str(8), "");

  run({"os clipbrd null", "os clipbrd get 5$"});
  EXPECT_EQ(str(5), "");
  EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
}

TEST(QtServicesFonts, AFontFileIsAddedAndRemovedAgain) {
  const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!std::filesystem::exists(font)) GTEST_SKIP() << "no font file to add";
  test::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string notFont = dir.write("plain.ttf", "not a font");
  QtServices sys("");
  EXPECT_EQ(sys.addFont(notFont), 0);
  EXPECT_EQ(sys.removeFont(notFont), 0);
  EXPECT_GE(sys.addFont(font), 1);
  EXPECT_GE(sys.addFont(font), 1);
  EXPECT_GE(sys.removeFont(font), 1);
  EXPECT_GE(sys.removeFont(font), 1);  // added twice, removed twice
  EXPECT_EQ(sys.removeFont(font), 0);
}

// A headless instance: it answers on a thread of its own.
class HeadlessPeer {
 public:
  HeadlessPeer() : system_("") {
    system_.listenForWindowMessages();
    system_.setWindowMessageHandler([this](const WindowMessage& m) {
      last_ = m;
      ++count_;
      return m.wparam + m.lparam;
    });
    thread_ = std::thread([this] {
      while (running_) {
        pollfd p{system_.windowMessageFd(), POLLIN, 0};
        ::poll(&p, 1, 10);
        system_.serveWindowMessages();
      }
    });
  }
  ~HeadlessPeer() {
    running_ = false;
    thread_.join();
  }
  platform::PosixSystem& system() { return system_; }
  int count() const { return count_; }
  WindowMessage last() const { return last_; }

 private:
  platform::PosixSystem system_;
  std::atomic<bool> running_{true};
  std::atomic<int> count_{0};
  WindowMessage last_;
  std::thread thread_;
};

// Lets the Qt side's events run until the condition holds or a second has passed.
template <class F>
bool spinUntil(F done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

TEST(QtServicesMessages, TheWindowAndAHeadlessInstanceExchangeMessages) {
  QtServices window("");
  ASSERT_TRUE(window.listenForWindowMessages());
  std::vector<WindowMessage> got;
  window.setWindowMessageHandler([&](const WindowMessage& m) {
    got.push_back(m);
    return m.message + 1;
  });
  HeadlessPeer peer;
  const uint32_t peerHandle = peer.system().windowHandle();
  ASSERT_NE(peerHandle, 0u);
  ASSERT_NE(peerHandle, window.windowHandle());

  // Window to headless: the answer comes back.
  uint32_t answer = 0;
  EXPECT_TRUE(window.sendWindowMessage(peerHandle, {window.windowHandle(), 50000, 20, 22}, answer));
  EXPECT_EQ(answer, 42u);
  EXPECT_TRUE(window.postWindowMessage(peerHandle, {window.windowHandle(), 50001, 1, 1}));
  for (int i = 0; i < 100 && peer.count() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(peer.last(), (WindowMessage{window.windowHandle(), 50001, 1, 1}));

  // Headless to window: the sender waits while the window's event loop answers.
  std::atomic<bool> sent{false};
  uint32_t fromWindow = 0;
  std::thread sender([&] {
    peer.system().sendWindowMessage(window.windowHandle(), {peerHandle, 50002, 0, 0}, fromWindow);
    sent = true;
  });
  EXPECT_TRUE(spinUntil([&] { return sent.load(); }));
  sender.join();
  EXPECT_EQ(fromWindow, 50003u);
  EXPECT_TRUE(peer.system().postWindowMessage(window.windowHandle(), {peerHandle, 50004, 5, 6}));
  EXPECT_TRUE(spinUntil([&] { return got.size() == 2; }));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], (WindowMessage{peerHandle, 50002, 0, 0}));
  EXPECT_EQ(got[1], (WindowMessage{peerHandle, 50004, 5, 6}));

  // Its own window answers at once (sent) or from the event loop (posted); unknown handles fail.
  EXPECT_TRUE(window.sendWindowMessage(window.windowHandle(), {0, 7, 0, 0}, answer));
  EXPECT_EQ(answer, 8u);
  EXPECT_TRUE(window.postWindowMessage(window.windowHandle(), {0, 9, 0, 0}));
  EXPECT_EQ(got.size(), 3u);
  EXPECT_TRUE(spinUntil([&] { return got.size() == 4; }));
  EXPECT_FALSE(window.sendWindowMessage(1, {0, 7, 0, 0}, answer));
  EXPECT_EQ(answer, 0u);
  EXPECT_FALSE(window.postWindowMessage(0, {0, 7, 0, 0}));
}

}  // namespace
}  // namespace vk::qt
