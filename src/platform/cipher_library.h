#pragma once
// An external cipher library: a shared object that exports the eight cipher
// operations by their plain names. It is loaded and checked for all eight exports;
// the program never calls them (its own engine does all encryption).

#include <array>
#include <string>
#include <vector>

namespace quillet {

class CipherLibrary {
 public:
  // The exports, in the order they are resolved and reported.
  static constexpr std::array<const char*, 8> kExportNames = {"EncryptFtoF", "EncryptMtoF", "EncryptFtoM",
                                                              "EncryptMtoM", "DecryptFtoF", "DecryptMtoF",
                                                              "DecryptFtoM", "DecryptMtoM"};

  enum class Status { kLoaded, kNotLoadable, kMissingExports };
  struct LoadResult {
    Status status = Status::kNotLoadable;
    std::vector<std::string> missing;  // kMissingExports: the names not found, in order
  };

  CipherLibrary() = default;
  ~CipherLibrary() { Free(); }
  CipherLibrary(const CipherLibrary&) = delete;
  CipherLibrary& operator=(const CipherLibrary&) = delete;

  // Frees what is loaded, then loads the library at `path` (a name without "/" is
  // looked up in the system's library path) and resolves the eight exports. The
  // library stays loaded only when all of them are there. An empty path loads
  // nothing.
  LoadResult Load(const std::string& path);
  void Free() noexcept;

  bool IsLoaded() const noexcept { return handle_ != nullptr; }
  // The address of export `index` (of kExportNames) while loaded, else null.
  void* Function(std::size_t index) const noexcept { return index < functions_.size() ? functions_[index] : nullptr; }

 private:
  void* handle_ = nullptr;
  std::array<void*, kExportNames.size()> functions_{};
};

}  // namespace quillet
