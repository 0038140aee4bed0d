/*
 * Loads a shared object with dlopen and resolves each name of kExportNames with dlsym. The handle
 * and addresses are kept only when every name resolves; otherwise the library is closed again and
 * the missing names are returned in order.
 */
#include "cipher_library.h"

#include <dlfcn.h>

namespace quillet {

CipherLibrary::LoadResult CipherLibrary::Load(const std::string& path) {
  // Freed first, so a failed load leaves nothing loaded.
  Free();
  LoadResult result;
  // dlopen of an empty name would hand back the program itself.
  if (path.empty()) return result;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return result;

  std::array<void*, kExportNames.size()> functions{};
  for (std::size_t i = 0; i < kExportNames.size(); ++i) {
    functions[i] = dlsym(handle, kExportNames[i]);
    if (functions[i] == nullptr) result.missing.emplace_back(kExportNames[i]);
  }
  if (!result.missing.empty()) {
    dlclose(handle);
    result.status = Status::kMissingExports;
    return result;
  }
  handle_ = handle;
  functions_ = functions;
  result.status = Status::kLoaded;
  return result;
}

void CipherLibrary::Free() noexcept {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
  functions_.fill(nullptr);
}

}  // namespace quillet
