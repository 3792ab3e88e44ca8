/*
 * Carries out clipboard, font and window-message requests through Qt, turning text into and out of
 * UTF-8 at the boundary. The clipboard calls need a GUI application, and the font calls keep a
 * list of what was added so that it can be taken back. For messages, listenForWindowMessages()
 * opens a local socket named after this process's handle; accept() checks the peer's user and
 * serve() reads one frame per connection and passes it to answer(). Sending waits for the reply,
 * posting does not. handle_ stays 0 until listening has succeeded, and both use it to recognise a
 * message to this very window.
 */
#include "app/qt/qt_services.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMimeData>
#include <QTimer>
#include <algorithm>

#include "app/platform/local_messages.h"
#include "support/text.h"

namespace vk::qt {

namespace {

namespace frame = platform::message_frame;

// The limit applies to each wait separately, so connecting and then writing can together take
// longer than this.
constexpr int kConnectMs = 1000;

// The desktop's clipboard, when there is a desktop application to have one.
QClipboard* clipboard() {
  // The cast also yields null when there is no application object, so callers report false instead
  // of reaching for a clipboard.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

QString unicode(std::string_view cp1250) { return QString::fromStdString(toUtf8(cp1250)); }

// Hands the frame to the window's socket; false when no instance of this user listens there.
bool connectAndWrite(QLocalSocket& socket, uint32_t window, frame::Kind kind, const platform::WindowMessage& m) {
  const std::string path = platform::messageSocketPath(window);
  if (path.empty()) return false;
  socket.connectToServer(QString::fromStdString(path));
  // The peer is checked before a byte is written, so the message is not handed to another user's
  // process.
  if (!socket.waitForConnected(kConnectMs) || !platform::peerIsSameUser(static_cast<int>(socket.socketDescriptor())))
    return false;
  const frame::Frame f = frame::encode(kind, m);
  if (socket.write(reinterpret_cast<const char*>(f.data()), f.size()) != static_cast<qint64>(f.size())) return false;
  // write() may only buffer. The callers' sockets are locals, so the frame has to be flushed
  // before returning to them.
  while (socket.bytesToWrite() > 0)
    if (!socket.waitForBytesWritten(kConnectMs)) return false;
  return true;
}

}  // namespace

QtServices::QtServices(std::string registryPath) : PosixSystem(std::move(registryPath)) {}

QtServices::~QtServices() {
  // Only additions not yet taken back by removeFont() are still listed here.
  for (const AddedFont& f : fonts_) QFontDatabase::removeApplicationFont(f.id);
  if (server_) server_->close();
}

// ---- Clipboard ----

QString QtServices::formatMimeType(std::string_view format) {
  const QString name = unicode(format);
  // "text/plain" passes unchanged, while a name without a slash gets the private prefix.
  return name.contains(QLatin1Char('/')) ? name : QStringLiteral("application/x-vektrina-") + name;
}

bool QtServices::clipboardText(std::string& text) {
  text.clear();
  QClipboard* c = clipboard();
  if (!c) return false;
  // True means the clipboard was reached; the text is empty when it holds none.
  text = fromUtf8(c->text().toStdString());
  return true;
}

bool QtServices::setClipboardText(std::string_view text) {
  QClipboard* c = clipboard();
  if (!c) return false;
  c->setText(unicode(text));
  return true;
}

bool QtServices::clipboardData(std::string_view format, std::string& data) {
  data.clear();
  QClipboard* c = clipboard();
  const QMimeData* m = c ? c->mimeData() : nullptr;
  if (!m || !m->hasFormat(formatMimeType(format))) return false;
  data = m->data(formatMimeType(format)).toStdString();
  return true;
}

bool QtServices::setClipboardData(std::string_view format, std::string_view data) {
  QClipboard* c = clipboard();
  if (!c) return false;
  auto* m = new QMimeData;
  // The explicit size keeps zero bytes inside the data. The new object replaces the whole
  // clipboard content, including other formats.
  m->setData(formatMimeType(format), QByteArray(data.data(), static_cast<qsizetype>(data.size())));
  c->setMimeData(m);  // the clipboard takes it
  return true;
}

bool QtServices::clearClipboard() {
  QClipboard* c = clipboard();
  if (!c) return false;
  c->clear();
  return true;
}

// ---- Fonts ----

int32_t QtServices::addFont(const std::string& hostPath) {
  const int id = QFontDatabase::addApplicationFont(QString::fromStdString(hostPath));
  if (id < 0) return 0;
  fonts_.push_back({hostPath, id});
  // At least 1, because 0 tells the caller that the font was not added.
  return std::max<int32_t>(1, static_cast<int32_t>(QFontDatabase::applicationFontFamilies(id).size()));
}

// The file's latest addition goes; one added twice stays until it is removed twice.
int32_t QtServices::removeFont(const std::string& hostPath) {
  auto it = std::find_if(fonts_.rbegin(), fonts_.rend(), [&](const AddedFont& f) { return f.path == hostPath; });
  if (it == fonts_.rend()) return 0;
  // Counted before the removal, while the id still has its families.
  const int32_t n = std::max<int32_t>(1, static_cast<int32_t>(QFontDatabase::applicationFontFamilies(it->id).size()));
  QFontDatabase::removeApplicationFont(it->id);
  // Turns the reverse iterator into a forward one to the same element: for paths a, b, a, the
  // match is index 2, it.base() is the end and next(it).base() is index 2.
  fonts_.erase(std::next(it).base());
  return n;
}

// ---- Window messages ----

bool QtServices::listenForWindowMessages() {
  // A repeated call reports the state of the first attempt and does not listen again.
  if (server_) return server_->isListening();
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  const uint32_t handle = platform::nextWindowHandle();
  const std::string path = platform::messageSocketPath(handle);
  if (path.empty()) return false;
  // A socket under this process's own handle is left from an earlier process of the same number.
  QLocalServer::removeServer(QString::fromStdString(path));
  if (!server_->listen(QString::fromStdString(path))) return false;
  // Set only once the socket listens, since a nonzero handle_ makes sending and posting treat that
  // window as local.
  handle_ = handle;
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* c = server_->nextPendingConnection()) accept(c);
  });
  return true;
}

void QtServices::accept(QLocalSocket* c) {
  // Connected before the peer check, so that a refused connection is deleted too.
  connect(c, &QLocalSocket::disconnected, c, &QObject::deleteLater);
  if (!platform::peerIsSameUser(static_cast<int>(c->socketDescriptor()))) {
    c->abort();
    return;
  }
  // Bytes may have arrived before this connection was made and would raise no new signal, hence
  // also the direct serve() call at the end.
  connect(c, &QLocalSocket::readyRead, this, [this, c] { serve(c); });
  // A frame that does not come whole in time is dropped.
  QTimer::singleShot(1000, c, [c] { c->abort(); });
  serve(c);
}

void QtServices::serve(QLocalSocket* c) {
  // An incomplete frame stays buffered until a later readyRead. The mark is set before answer()
  // runs, so further bytes cannot have the connection served twice.
  if (c->property("served").toBool() || c->bytesAvailable() < static_cast<qint64>(frame::kSize)) return;
  c->setProperty("served", true);
  const QByteArray bytes = c->read(frame::kSize);
  const auto decoded = frame::decode(reinterpret_cast<const uint8_t*>(bytes.constData()));
  if (!decoded) {
    c->abort();
    return;
  }
  const uint32_t result = answer(decoded->first);
  if (decoded->second) {
    const frame::Answer a = frame::encodeAnswer(result);
    c->write(reinterpret_cast<const char*>(a.data()), a.size());
  }
  c->disconnectFromServer();  // after what is left to write
}

bool QtServices::sendWindowMessage(uint32_t window, const platform::WindowMessage& m, uint32_t& result) {
  result = 0;
  // Answered directly: waiting on its own socket would block the event loop that has to accept the
  // connection.
  if (handle_ != 0 && window == handle_) {
    result = answer(m);
    return true;
  }
  QLocalSocket socket;
  if (!connectAndWrite(socket, window, frame::kSent, m)) return false;
  QElapsedTimer clock;
  clock.start();
  while (socket.bytesAvailable() < static_cast<qint64>(frame::kAnswerSize)) {
    // One time budget covers the whole answer, even if it comes in pieces: after 300 ms, the next
    // wait gets the timeout less 300.
    const qint64 left = platform::LocalMessageEndpoint::kAnswerTimeoutMs - clock.elapsed();
    if (left <= 0 || !socket.waitForReadyRead(static_cast<int>(left))) return false;
  }
  const QByteArray bytes = socket.read(frame::kAnswerSize);
  const std::optional<uint32_t> a = frame::decodeAnswer(reinterpret_cast<const uint8_t*>(bytes.constData()));
  result = a.value_or(0);
  return a.has_value();
}

// A message posted to this window waits for the event loop like any other.
bool QtServices::postWindowMessage(uint32_t window, const platform::WindowMessage& m) {
  if (handle_ != 0 && window == handle_) {
    // The message is captured by value because the caller's may be gone when the timer fires; with
    // this as context, destruction cancels the call.
    QTimer::singleShot(0, this, [this, m] { answer(m); });
    return true;
  }
  QLocalSocket socket;
  if (!connectAndWrite(socket, window, frame::kPosted, m)) return false;
  socket.disconnectFromServer();
  // True means the frame was written, not that the receiver has acted on it.
  return true;
}

}  // namespace vk::qt
