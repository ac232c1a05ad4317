#pragma once

// One running program per user and library. The first process started on a
// library listens on a local socket in a folder only its user can enter; a
// later process started on the same library connects, passes the files it was
// given, waits for the answer and ends, and the running one imports the files
// and comes to the front. Without the channel a second window would hold a
// second library model over the same folder: each would miss the other's
// imports and overwrite the other's folder tree.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "app/handover/OpenRequest.h"

class QByteArray;
class QLocalServer;
class QLocalSocket;

namespace vx {

class InstanceChannel : public QObject {
public:
    enum class Start {
        running,    // this process runs the library (listening when it could)
        handedOver, // the running process took the files: this one ends
        noAnswer,   // a process holds the library but did not answer in time
    };
    using OpenFiles = std::function<void(std::vector<std::filesystem::path>)>;

    static constexpr std::chrono::milliseconds answerTime{15'000};

    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    // The socket of the library at `libraryRoot` for this user: in
    // $XDG_RUNTIME_DIR when that is a folder only the user can enter, else in
    // such a folder "vellumark-UID" of the temporary folder; named after the
    // library's resolved path. None when no private folder can be had.
    static std::optional<std::filesystem::path>
    socketPath(const std::filesystem::path& libraryRoot);

    // Hands `files` (absolute paths) to the process listening at `socket`, or,
    // when none is, listens there itself. Two processes starting at once take
    // turns, so only one of them listens; a start that waited its turn in vain
    // and finds nobody listening does not answer.
    Start start(const std::filesystem::path& socket,
                const std::vector<std::filesystem::path>& files);
    // Receives the files of every later process from now on (an empty list
    // from a process started without files).
    // Files handed over before this is set wait for it.
    void setOpenFiles(OpenFiles openFiles);

private:
    void accept();
    void receive(QLocalSocket& socket, QByteArray& received);

    QLocalServer* server_ = nullptr;
    OpenFiles openFiles_;
    std::vector<std::vector<std::filesystem::path>> waiting_;
};

} // namespace vx
