#pragma once

// This process and the others beside it, as far as the program needs to know:
// whether a process that left files behind still runs, who the current user
// is, who is at the other end of a local socket, and a folder only the current
// user can enter.

#include <filesystem>
#include <optional>

namespace vx::Process {

long currentID();
// True while a process with this id exists, also one of another user (which
// this process may not signal). Ids are reused, so a true answer may name a
// newer process than the one asked about.
bool isRunning(long id);

unsigned currentUserID();
// The user of the process at the other end of a connected local socket; none
// when the system does not say.
std::optional<unsigned> peerUserID(int socketDescriptor);

// `folder` as a folder only the current user can enter: made with no access
// for others when missing (its parent must exist); an existing one must be a
// real folder (not a link), owned by the user, with no access for others.
// None when it is not and cannot be made so.
std::optional<std::filesystem::path> privateFolder(const std::filesystem::path& folder);

} // namespace vx::Process
