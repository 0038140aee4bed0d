/*
 * Binds an INI document to a path, reading the whole file afresh on every call. Each write reads
 * the file again, applies its changes with IniDocument::Set, serializes the result and replaces
 * the file atomically. A file that exists but cannot be read is kept apart from an absent one, so
 * a write never starts from an empty document over it.
 */
#include "settings/ini_file.h"

#include <cerrno>

#include "fs/atomic_file.h"
#include "fs/folders.h"
#include "fs/read_file.h"
#include "settings/module_path.h"

namespace quillet {

CIniFile::CIniFile() { SetDefaultFileName(); }

void CIniFile::SetFileName(const std::string& path) { path_ = path; }

void CIniFile::SetDefaultFileName() { SetFileName(CModulePath::GetDirectory() + "Ini.ini"); }

std::optional<IniDocument> CIniFile::ReadDocument() const {
  const fs::FileText file = fs::ReadFileText(path_);
  if (file.error == 0) return IniDocument::Parse(file.text);
  // An absent file reads as an empty one; one that exists but cannot be read must
  // not be taken for empty, or the next write would wipe it.
  if (file.error == ENOENT || file.error == ENOTDIR) return IniDocument::Parse({});
  return std::nullopt;
}

// An unreadable file reads as empty here, unlike in WriteInts, so getters return their fallbacks.
IniDocument CIniFile::Snapshot() const { return ReadDocument().value_or(IniDocument::Parse({})); }

int CIniFile::GetInt(std::string_view section, std::string_view key, int fallback) const {
  const IniDocument doc = Snapshot();
  const auto value = doc.Find(section, key);
  // A key that is present but holds no digits gives 0, not the fallback: "abc" reads as 0.
  return value ? IniDocument::ParseInt(*value) : fallback;
}

bool CIniFile::WriteInt(std::string_view section, std::string_view key, int value) {
  return WriteInts(section, {{std::string(key), value}});
}

bool CIniFile::WriteInts(std::string_view section, const std::vector<std::pair<std::string, int>>& values) {
  std::optional<IniDocument> read = ReadDocument();
  // Refusing the write leaves an unreadable file untouched.
  if (!read) return false;
  IniDocument& doc = *read;
  for (const auto& [key, value] : values) doc.Set(section, key, std::to_string(value));
  const std::string text = doc.Serialize();
  // Folders are made only for a private file; if that fails, false is returned with nothing
  // written.
  if (private_ && !fs::CreateFolders(fs::FolderOf(path_), 0700)) return false;
  return fs::WriteFileAtomically(path_, text.data(), text.size(),
                                 private_ ? fs::kPrivateFileMode : fs::kDefaultFileMode);
}

}  // namespace quillet
