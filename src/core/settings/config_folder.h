#pragma once
// Where a user's own configuration lives on a Linux desktop.

#include <string>

namespace quillet {

// The user's configuration folder, ending with "/": $XDG_CONFIG_HOME when it names an
// absolute path (a relative one is ignored, as the desktop conventions say), else
// ".config/" in the home folder. The home folder is $HOME, else the account's home in
// the system's user database. Empty when there is no home at all.
std::string UserConfigHome();

}  // namespace quillet
