/*
 * Asks the system directly about processes, users and folders, keeping no state and reporting
 * failure through the return value.
 */
#include "platform/base/Process.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace vx::Process {

long currentID() {
    return static_cast<long>(::getpid());
}

bool isRunning(long id) {
    // kill treats zero and negative ids as process groups, and the cast back rejects ids that
    // pid_t cannot hold.
    if (id <= 0 || static_cast<long>(static_cast<pid_t>(id)) != id)
        return false;
    // Signal 0 delivers nothing and only checks; EPERM means the process exists.
    return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

unsigned currentUserID() {
    return static_cast<unsigned>(::getuid());
}

std::optional<unsigned> peerUserID(int socketDescriptor) {
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (socketDescriptor < 0 ||
        ::getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials)
        return std::nullopt;
    return static_cast<unsigned>(credentials.uid);
}

std::optional<std::filesystem::path> privateFolder(const std::filesystem::path& folder) {
    if (folder.empty() || !folder.is_absolute())
        return std::nullopt;
    // An existing entry is accepted here and judged below. lstat does not follow a link, and a
    // folder with mode 0750 gives none.
    if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST)
        return std::nullopt;
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::getuid() || (status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return std::nullopt;
    return folder;
}

} // namespace vx::Process
