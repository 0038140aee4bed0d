/*
 * Works out the user's configuration folder: an absolute XDG_CONFIG_HOME wins, else the home
 * folder plus ".config/", where the home comes from HOME or else from the user database.
 */
#include "settings/config_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace quillet {
namespace {

// Both callers pass only non-empty paths starting with '/', so back() always has a character to
// read.
std::string WithSlash(std::string folder) {
  if (folder.back() != '/') folder += '/';
  return folder;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home == '/') return home;
  std::vector<char> buffer(4096);
  passwd entry{};
  passwd* found = nullptr;
  // If 4096 bytes are too small, getpwuid_r fails, and that ends in an empty result rather than a
  // retry.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr && *found->pw_dir == '/') {
    return found->pw_dir;
  }
  return {};
}

}  // namespace

std::string UserConfigHome() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && *config == '/') return WithSlash(config);
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : WithSlash(home) + ".config/";
}

}  // namespace quillet
