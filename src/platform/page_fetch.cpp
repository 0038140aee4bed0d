/*
 * Searches for the network module with dlopen on the first request and keeps its factory in a
 * function-local static, so later calls create fetches without searching again.
 */
#include "page_fetch.h"

#include <dlfcn.h>

#include <string>

#include "settings/module_path.h"

namespace quillet {
namespace {

constexpr char kModuleFile[] = "libquillet_network.so";

// The module's exported function, looked for once per process.
CreatePageFetchFunction FindModule() {
  const std::string dir = CModulePath::GetDirectory();
  if (dir.empty()) return nullptr;
  for (const std::string& folder : {dir, dir + QUILLET_MODULE_DIR_FROM_BIN "/"}) {
    void* handle = dlopen((folder + kModuleFile).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) continue;
    // The handle stays open once the symbol is found, so the code of created fetches stays mapped.
    if (void* create = dlsym(handle, kCreatePageFetchName)) return reinterpret_cast<CreatePageFetchFunction>(create);
    dlclose(handle);
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<PageFetch> LoadPageFetch() {
  // The static runs FindModule once, and a failed search is remembered as well.
  static const CreatePageFetchFunction create = FindModule();
  return std::unique_ptr<PageFetch>(create != nullptr ? create() : nullptr);
}

}  // namespace quillet
