#include "settings/ini_file.h"

#include <cerrno>
#include <fstream>
#include <iterator>

#include "fs/atomic_file.h"
#include "fs/folders.h"
#include "settings/module_path.h"

namespace quillet {

CIniFile::CIniFile() { SetDefaultFileName(); }

void CIniFile::SetFileName(const std::string& path) { path_ = path; }

void CIniFile::SetDefaultFileName() { SetFileName(CModulePath::GetDirectory() + "Ini.ini"); }

std::optional<IniDocument> CIniFile::ReadDocument() const {
  errno = 0;
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    // An absent file reads as an empty one; one that exists but cannot be read must
    // not be taken for empty, or the next write would wipe it.
    if (errno == ENOENT || errno == ENOTDIR) return IniDocument::Parse({});
    return std::nullopt;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return IniDocument::Parse(text);
}

IniDocument CIniFile::Snapshot() const { return ReadDocument().value_or(IniDocument::Parse({})); }

int CIniFile::GetInt(std::string_view section, std::string_view key, int fallback) const {
  const IniDocument doc = Snapshot();
  const auto value = doc.Find(section, key);
  return value ? IniDocument::ParseInt(*value) : fallback;
}

bool CIniFile::WriteInt(std::string_view section, std::string_view key, int value) {
  return WriteInts(section, {{std::string(key), value}});
}

bool CIniFile::WriteInts(std::string_view section, const std::vector<std::pair<std::string, int>>& values) {
  std::optional<IniDocument> read = ReadDocument();
  if (!read) return false;
  IniDocument& doc = *read;
  for (const auto& [key, value] : values) doc.Set(section, key, std::to_string(value));
  const std::string text = doc.Serialize();
  if (private_ && !fs::CreateFolders(fs::FolderOf(path_), 0700)) return false;
  return fs::WriteFileAtomically(path_, text.data(), text.size(),
                                 private_ ? fs::kPrivateFileMode : fs::kDefaultFileMode);
}

}  // namespace quillet
