#include "app/shell/InstanceChannel.h"

#include <charconv>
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

namespace OpenRequest {

namespace {

using Status = Decoded::Status;

// A decimal number on a line of its own, taken off the front of `rest`.
struct NumberLine {
    Status status = Status::incomplete;
    std::size_t value = 0;
};

constexpr std::size_t maximumDigits = 10;

NumberLine takeNumberLine(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    const std::string_view digits = rest.substr(0, end);
    if (digits.size() > maximumDigits ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
        return {Status::invalid, 0};
    if (end == std::string_view::npos)
        return {Status::incomplete, 0};
    // One spelling per number: no empty line, no leading zero.
    if (digits.empty() || (digits.size() > 1 && digits.front() == '0'))
        return {Status::invalid, 0};
    std::size_t value = 0;
    if (std::from_chars(digits.data(), digits.data() + digits.size(), value).ec != std::errc())
        return {Status::invalid, 0};
    rest.remove_prefix(end + 1);
    return {Status::complete, value};
}

Decoded invalid() {
    return {Status::invalid, {}};
}

} // namespace

bool sendable(const fs::path& file) {
    const std::string& text = file.native();
    return file.is_absolute() && text.size() <= maximumPathBytes &&
           text.find('\0') == std::string::npos;
}

std::vector<std::vector<fs::path>> batches(const std::vector<fs::path>& files) {
    // The length line before each path, and the first two lines of a message.
    constexpr std::size_t linesPerFile = maximumDigits + 1;
    std::vector<std::vector<fs::path>> result(1);
    std::size_t bytes = firstLine.size() + maximumDigits + 1;
    for (const fs::path& file : files) {
        if (!sendable(file))
            continue;
        const std::size_t size = file.native().size() + linesPerFile;
        if (result.back().size() == maximumFiles || bytes + size > maximumBytes) {
            result.emplace_back();
            bytes = firstLine.size() + maximumDigits + 1;
        }
        result.back().push_back(file);
        bytes += size;
    }
    return result;
}

std::string encode(const std::vector<fs::path>& files) {
    std::string message(firstLine);
    message += std::to_string(files.size()) + "\n";
    for (const fs::path& file : files) {
        const std::string& text = file.native();
        message += std::to_string(text.size()) + "\n";
        message += text;
    }
    return message;
}

Decoded decode(std::string_view bytes) {
    if (bytes.size() > maximumBytes)
        return invalid();
    const std::size_t head = std::min(bytes.size(), firstLine.size());
    if (bytes.substr(0, head) != firstLine.substr(0, head))
        return invalid();
    if (bytes.size() < firstLine.size())
        return {};
    std::string_view rest = bytes.substr(firstLine.size());
    const NumberLine count = takeNumberLine(rest);
    if (count.status != Status::complete)
        return {count.status, {}};
    if (count.value > maximumFiles)
        return invalid();
    Decoded decoded;
    for (std::size_t i = 0; i < count.value; ++i) {
        const NumberLine length = takeNumberLine(rest);
        if (length.status != Status::complete)
            return {length.status, {}};
        if (length.value == 0 || length.value > maximumPathBytes)
            return invalid();
        if (rest.size() < length.value)
            return {};
        const std::string_view path = rest.substr(0, length.value);
        if (path.front() != '/' || path.find('\0') != std::string_view::npos)
            return invalid();
        decoded.files.emplace_back(std::string(path));
        rest.remove_prefix(length.value);
    }
    if (!rest.empty())
        return invalid();
    decoded.status = Status::complete;
    return decoded;
}

} // namespace OpenRequest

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
