#pragma once
// The start-up options (command 32820) and the external cipher library: loaded at
// start-up when the settings ask for one, chosen with command 32843 (which has no
// menu item), freed with the window. The library is only checked for its exports;
// the database is always written by the built-in engine.

#include "app/string_ids.h"
#include "cipher_library.h"
#include "mainwnd/window_context.h"

namespace quillet {

class CommandRegistry;
class DatabaseDocument;
class FileChooser;

class OptionCommands {
 public:
  // "无法正常导入动态链接库：%s！" and "无法找到动态链接库函数：%s！".
  static constexpr int kLibraryNotLoadable = string_id::kLibraryNotLoadable;
  static constexpr int kLibraryExportsMissing = string_id::kLibraryExportsMissing;

  OptionCommands(const WindowContext& context, DatabaseDocument& document, FileChooser& chooser);
  ~OptionCommands() { cipherLibrary_.Free(); }

  void Register(CommandRegistry& commands);

  void OnSetStartOptions();
  // Applies the settings "UseDll" and "DllFile": frees the loaded library, then,
  // when a library is to be used, loads it and checks its eight exports. True when
  // none is to be used or it loaded with all of them; false after its message.
  bool LoadCipherLibrary();
  void OnSetCipherLibrary();
  const CipherLibrary& CipherLib() const { return cipherLibrary_; }

 private:
  WindowContext context_;
  DatabaseDocument& document_;
  FileChooser& chooser_;
  CipherLibrary cipherLibrary_;
};

}  // namespace quillet
