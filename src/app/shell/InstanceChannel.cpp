#include "app/shell/InstanceChannel.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QString>
#include <QTimer>

#include "platform/base/Process.h"

namespace vx {

namespace fs = std::filesystem;

namespace {

// How long a connection may take to send its message.
constexpr int receiveMilliseconds = 10'000;
// A listening program accepts at once, whatever it is doing.
constexpr int connectMilliseconds = 2'000;
// How long a start waits for another one starting at the same moment.
constexpr int turnMilliseconds = 10'000;

QString q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// The other end of a connection is a process of this user.
bool peerIsThisUser(const QLocalSocket& socket) {
    return Process::peerUserID(static_cast<int>(socket.socketDescriptor())) ==
           Process::currentUserID();
}

// Local socket addresses hold at most 107 bytes; a folder whose socket names
// would not fit is passed over.
constexpr std::size_t socketNameBytes = sizeof("vellumark-0123456789abcdef.socket") - 1;
constexpr std::size_t socketAddressBytes = 107;

bool holdsSocketNames(const fs::path& folder) {
    return folder.native().size() + 1 + socketNameBytes <= socketAddressBytes;
}

std::optional<fs::path> runtimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0' && holdsSocketNames(runtime))
        if (auto folder = Process::privateFolder(runtime))
            return folder;
    std::error_code error;
    const fs::path temporary = fs::temp_directory_path(error);
    if (error)
        return std::nullopt;
    fs::path folder = temporary / ("vellumark-" + std::to_string(Process::currentUserID()));
    if (!holdsSocketNames(folder))
        folder = fs::path("/tmp") / folder.filename();
    return Process::privateFolder(folder);
}

// Sends the files and waits for the answer; false when none came in time.
bool handOver(QLocalSocket& socket, const std::vector<fs::path>& files) {
    const std::string message = OpenRequest::encode(files);
    if (socket.write(message.data(), static_cast<qint64>(message.size())) !=
        static_cast<qint64>(message.size()))
        return false;
    const QDeadlineTimer deadline(InstanceChannel::answerTime.count());
    const auto left = [&deadline] { return static_cast<int>(deadline.remainingTime()); };
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(left()))
            return false;
    QByteArray answer;
    while (answer.size() < static_cast<qsizetype>(OpenRequest::answer.size())) {
        if (!socket.waitForReadyRead(left()))
            return false;
        answer += socket.readAll();
    }
    return answer.startsWith(QByteArray::fromRawData(
        OpenRequest::answer.data(), static_cast<qsizetype>(OpenRequest::answer.size())));
}

} // namespace

InstanceChannel::InstanceChannel(QObject* parent)
    : QObject(parent) {}

InstanceChannel::~InstanceChannel() = default;

void InstanceChannel::setOpenFiles(OpenFiles openFiles) {
    openFiles_ = std::move(openFiles);
    // Files handed over before anyone received them are opened now.
    auto waiting = std::exchange(waiting_, {});
    for (auto& files : waiting)
        openFiles_(std::move(files));
}

std::optional<fs::path> InstanceChannel::socketPath(const fs::path& libraryRoot) {
    const auto folder = runtimeFolder();
    if (!folder)
        return std::nullopt;
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(libraryRoot, error);
    if (error)
        resolved = libraryRoot.lexically_normal();
    if (!resolved.has_filename())
        resolved = resolved.parent_path(); // "library/" names "library"
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(resolved.string()),
                                                       QCryptographicHash::Sha256)
                                  .toHex()
                                  .left(16);
    return *folder / ("vellumark-" + digest.toStdString() + ".socket");
}

InstanceChannel::Start InstanceChannel::start(const fs::path& socketFile,
                                              const std::vector<fs::path>& files) {
    // Processes starting together take turns from here until one listens.
    QLockFile turn(q(socketFile) + QStringLiteral(".lock"));
    const bool ownTurn = turn.tryLock(turnMilliseconds);

    const auto connected = [&socketFile](QLocalSocket& socket) {
        socket.connectToServer(q(socketFile));
        return socket.waitForConnected(connectMilliseconds) && peerIsThisUser(socket);
    };
    QLocalSocket socket;
    if (connected(socket)) {
        if (ownTurn)
            turn.unlock();
        // One message per connection, each within the limits the receiver keeps.
        const auto parts = OpenRequest::batches(files);
        if (!handOver(socket, parts.front()))
            return Start::noAnswer;
        for (std::size_t i = 1; i < parts.size(); ++i) {
            QLocalSocket next;
            if (!connected(next) || !handOver(next, parts[i]))
                return Start::noAnswer;
        }
        return Start::handedOver;
    }
    if (socket.state() == QLocalSocket::ConnectedState)
        return Start::noAnswer; // a listener of another user
    // Another process starting at the same moment still holds the turn: its
    // socket must not be taken from it.
    if (!ownTurn)
        return Start::noAnswer;

    // Nobody answers: a socket file left by a program that ended is removed.
    QLocalServer::removeServer(q(socketFile));
    auto* server = new QLocalServer(this);
    if (!server->listen(q(socketFile))) {
        std::fprintf(stderr, "vellumark: files opened later will start another window (%s)\n",
                     server->errorString().toLocal8Bit().constData());
        delete server;
        return Start::running;
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, [this] { accept(); });
    return Start::running;
}

void InstanceChannel::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A connection that sends nothing usable in time is dropped.
        QTimer::singleShot(receiveMilliseconds, socket, [socket] { socket->abort(); });
        auto received = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket, received] { receive(*socket, *received); });
        if (socket->bytesAvailable() > 0)
            receive(*socket, *received);
    }
}

void InstanceChannel::receive(QLocalSocket& socket, QByteArray& received) {
    received += socket.readAll();
    OpenRequest::Decoded decoded = OpenRequest::decode(
        std::string_view(received.constData(), static_cast<std::size_t>(received.size())));
    switch (decoded.status) {
    case OpenRequest::Decoded::Status::incomplete:
        return;
    case OpenRequest::Decoded::Status::invalid:
        disconnect(&socket, &QLocalSocket::readyRead, this, nullptr);
        socket.abort();
        socket.deleteLater();
        return;
    case OpenRequest::Decoded::Status::complete:
        break;
    }
    disconnect(&socket, &QLocalSocket::readyRead, this, nullptr);
    socket.write(OpenRequest::answer.data(), static_cast<qint64>(OpenRequest::answer.size()));
    socket.flush();
    socket.disconnectFromServer();
    // The answer goes out first; the import runs from the event loop.
    QTimer::singleShot(0, this, [this, files = std::move(decoded.files)]() mutable {
        if (openFiles_)
            openFiles_(std::move(files));
        else
            waiting_.push_back(std::move(files));
    });
}

} // namespace vx
