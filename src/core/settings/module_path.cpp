/*
 * Finds the running executable through the /proc/self/exe link, and derives its folder and base
 * name by cutting that path at its last slash and, for the name, at its last dot.
 */
#include "settings/module_path.h"

#include <unistd.h>

#include <vector>

namespace quillet {

std::string CModulePath::GetFilePath() {
  std::vector<char> buffer(256);
  while (true) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    // readlink adds no terminating zero and cuts a long path silently, so a full buffer may hold a
    // truncated path; the buffer doubles (256, 512, ...) until the path fits with room to spare.
    if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

std::string CModulePath::GetDirectory() {
  const std::string path = GetFilePath();
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string CModulePath::GetBaseName() {
  const std::string path = GetFilePath();
  const auto slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

}  // namespace quillet
