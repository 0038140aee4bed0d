#pragma once
// Where the browser host finds the window: a local socket in the user's runtime
// folder, in a folder of its own that only the user may enter. Both ends check the
// other's user id on every connection.

#include <string>

namespace quillet::browser {

// "$XDG_RUNTIME_DIR/quillet"; empty when the variable names no absolute folder.
std::string HostSocketFolder();
// The socket in it; empty without a folder.
std::string HostSocketPath();
// Makes the folder (0700) when missing and checks that it is a real folder of this
// user that nobody else may enter (its mode tightened to 0700 when looser). False,
// with the reason in `why`, when it is not safe to use.
bool PrepareHostSocketFolder(std::string& why);
// Whether the process at the other end of the connected local socket `fd` runs as
// this user (SO_PEERCRED).
bool PeerIsThisUser(int fd);

}  // namespace quillet::browser
