#pragma once
// The running executable's own location.

#include <string>

namespace quillet {

class CModulePath {
 public:
  // Full path of the running executable; empty when the system gives none.
  static std::string GetFilePath();
  // That path cut after its last "/", so it ends with "/"; empty without a path.
  static std::string GetDirectory();
  // The file name between the last "/" and the last dot, without extension.
  static std::string GetBaseName();
};

}  // namespace quillet
