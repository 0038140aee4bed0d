#include "settings/settings.h"

#include <cstdlib>

#include "build_constants.h"
#include "cipher/cipher_engine.h"
#include "settings/config_folder.h"
#include "settings/module_path.h"

namespace quillet {
namespace {

std::string ByteKey(std::string_view key, std::size_t index) { return std::string(key) + std::to_string(index); }

std::string RecentFileKey(std::size_t index) { return "RecentFile" + std::to_string(index + 1); }

}  // namespace

std::string CSettings::SettingsDirectory() {
  const char* dir = std::getenv("QUILLET_SETTINGS_DIR");
  if (dir != nullptr && *dir != '\0') {
    std::string folder(dir);
    if (folder.back() != '/') folder += '/';
    return folder;
  }
  const std::string config = UserConfigHome();
  return config.empty() ? CModulePath::GetDirectory() : config + "quillet/";
}

CSettings::CSettings() : keyText_(build_constants::kSettingsKeyText) {
  SetFileName(SettingsDirectory() + kFileName);
  MakePrivate();
}

bool CSettings::WriteEncrypted(std::string_view section, std::string_view key, std::string_view text) {
  if (text.size() > kMaxEncryptedTextBytes || text.find('\0') != std::string_view::npos) return false;
  SecureBytes plain(text.begin(), text.end());
  SecureBytes cipher;
  std::size_t size = 0;
  if (CCipherEngine::EncryptMtoM(keyText_, plain.data(), plain.size(), plain.size(), cipher, size) !=
      CCipherEngine::kOk) {
    return true;  // nothing is kept, as with any failed settings write
  }
  std::vector<std::pair<std::string, int>> values;
  values.reserve(size + 1);
  values.emplace_back(std::string(key), static_cast<int>(size));
  for (std::size_t i = 0; i < size; ++i) values.emplace_back(ByteKey(key, i), static_cast<std::int8_t>(cipher[i]));
  WriteInts(section, values);
  return true;
}

void CSettings::EraseEncrypted(std::string_view section, std::string_view key) {
  const IniDocument doc = Snapshot();
  const auto countText = doc.Find(section, key);
  const int count = countText ? IniDocument::ParseInt(*countText) : 0;
  if (countText && count == 0) return;
  std::vector<std::pair<std::string, int>> values;
  values.emplace_back(std::string(key), 0);
  for (int i = 0; i < count && i <= kMaxEncryptedBytes; ++i)
    values.emplace_back(ByteKey(key, static_cast<std::size_t>(i)), 0);
  WriteInts(section, values);
}

std::vector<std::string> CSettings::GetRecentFiles() const {
  const IniDocument doc = Snapshot();
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < kRecentFileCount; ++i) {
    std::string path = ReadEncryptedFrom(doc, kNormal, RecentFileKey(i), "", keyText_);
    if (!path.empty()) paths.push_back(std::move(path));
  }
  return paths;
}

void CSettings::SetRecentFiles(const std::vector<std::string>& paths) {
  for (std::size_t i = 0; i < kRecentFileCount; ++i) {
    if (i < paths.size() && WriteEncrypted(kNormal, RecentFileKey(i), paths[i])) continue;
    EraseEncrypted(kNormal, RecentFileKey(i));
  }
}

void CSettings::AddRecentFile(std::string_view path) {
  std::vector<std::string> paths = GetRecentFiles();
  std::erase(paths, path);
  paths.insert(paths.begin(), std::string(path));
  if (paths.size() > kRecentFileCount) paths.resize(kRecentFileCount);
  SetRecentFiles(paths);
}

std::string CSettings::TakeReopenFile() {
  std::string path = ReadEncrypted(kNormal, "ReopenFile", "");
  if (!path.empty()) EraseEncrypted(kNormal, "ReopenFile");
  return path;
}

std::string CSettings::GetVendorHost() const {
  const IniDocument doc = Snapshot();
  const auto value = doc.Find(kNormal, "VendorHost");
  return value ? std::string(*value) : std::string();
}

std::string CSettings::ReadEncrypted(std::string_view section, std::string_view key, std::string_view fallback) const {
  return ReadEncryptedFrom(Snapshot(), section, key, fallback, keyText_);
}

std::string ReadEncryptedFrom(const IniDocument& doc, std::string_view section, std::string_view key,
                              std::string_view fallback, std::string_view keyText) {
  const auto countText = doc.Find(section, key);
  const int count = countText ? IniDocument::ParseInt(*countText) : 0;
  if (count == 0) return std::string(fallback);
  if (count < 0 || count > CSettings::kMaxEncryptedBytes) return {};

  const auto n = static_cast<std::size_t>(count);
  SecureBytes cipher(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const auto byte = doc.Find(section, ByteKey(key, i));
    cipher[i] = static_cast<std::uint8_t>(byte ? IniDocument::ParseInt(*byte) : 0);
  }
  SecureBytes plain;
  std::size_t length = 0;
  if (CCipherEngine::DecryptMtoM(keyText, cipher.data(), n, plain, length) != CCipherEngine::kOk || length >= n) {
    return {};
  }
  const std::string_view text(reinterpret_cast<const char*>(plain.data()), length);
  return std::string(text.substr(0, text.find('\0')));
}

}  // namespace quillet
