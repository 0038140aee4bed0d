#pragma once
// An INI file of integer keys, read at every access and written through at once.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/ini_document.h"

namespace quillet {

class CIniFile {
 public:
  CIniFile();
  virtual void SetFileName(const std::string& path);
  // The application's directory followed by "Ini.ini".
  virtual void SetDefaultFileName();
  virtual ~CIniFile() = default;

  const std::string& GetFileName() const { return path_; }

  // The key's integer value (optional minus sign and decimal digits), or `fallback`
  // when the file, the section or the key is absent.
  int GetInt(std::string_view section, std::string_view key, int fallback) const;
  // Writes the value as decimal text, creating the file and the section when needed.
  // The file is replaced as a whole, atomically; false when it cannot be written.
  bool WriteInt(std::string_view section, std::string_view key, int value);
  // Several keys of one section in one rewrite of the file.
  bool WriteInts(std::string_view section, const std::vector<std::pair<std::string, int>>& values);

  // The file as it is now (empty when absent), for several reads from one snapshot.
  IniDocument Snapshot() const;

 protected:
  // For a file of one person's own: a write makes the missing folders above the file
  // for the owner alone (0700) and a new file readable by the owner alone (0600).
  void MakePrivate() { private_ = true; }

 private:
  // The file's document; an absent file is empty, an unreadable one nullopt.
  std::optional<IniDocument> ReadDocument() const;

  std::string path_;
  bool private_ = false;
};

}  // namespace quillet
