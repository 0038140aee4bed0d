/*
 * Keeps the settings in a private INI file, storing each text setting enciphered as a byte count
 * followed by one signed byte per key. Writers gather every key to change into one list, so a text
 * setting or the whole recent-file list costs a single rewrite of the file. Erasing writes zeros
 * over the old byte keys as well as over the count.
 */
#include "settings/settings.h"

#include <cstdlib>

#include "build_constants.h"
#include "cipher/cipher_engine.h"
#include "settings/config_folder.h"
#include "settings/module_path.h"

namespace quillet {
namespace {

// For key "PwFile" and index 3 the byte key is "PwFile3".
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
  // Set before any write, so the first write makes the folder 0700 and the file 0600.
  MakePrivate();
}

bool CSettings::EncryptedValues(std::string_view key, std::string_view text, IntValues& values) const {
  // ReadEncryptedFrom stops at the first zero byte, and a longer text would need more than
  // kMaxEncryptedBytes cipher bytes.
  if (text.size() > kMaxEncryptedTextBytes || text.find('\0') != std::string_view::npos) return false;
  SecureBytes plain(text.begin(), text.end());
  SecureBytes cipher;
  std::size_t size = 0;
  if (CCipherEngine::EncryptMtoM(keyText_, plain.data(), plain.size(), plain.size(), cipher, size) !=
      CCipherEngine::kOk) {
    return true;  // nothing is kept, as with any failed settings write
  }
  values.reserve(values.size() + size + 1);
  values.emplace_back(std::string(key), static_cast<int>(size));
  // Bytes are kept as signed 8-bit values: 0xF0 is written as -16, and ReadEncryptedFrom casts it
  // back to 0xF0.
  for (std::size_t i = 0; i < size; ++i) values.emplace_back(ByteKey(key, i), static_cast<std::int8_t>(cipher[i]));
  return true;
}

void CSettings::ErasedValues(const IniDocument& doc, std::string_view key, IntValues& values,
                             std::string_view section) {
  const auto countText = doc.Find(section, key);
  const int count = countText ? IniDocument::ParseInt(*countText) : 0;
  // A count already stored as 0 means the text is erased; an absent count still gets a 0 written.
  if (countText && count == 0) return;
  values.emplace_back(std::string(key), 0);
  // Zeros cover each byte key the stored count names, with a cap near kMaxEncryptedBytes, so a
  // damaged count cannot grow the list without end.
  for (int i = 0; i < count && i <= kMaxEncryptedBytes; ++i)
    values.emplace_back(ByteKey(key, static_cast<std::size_t>(i)), 0);
}

bool CSettings::WriteEncrypted(std::string_view section, std::string_view key, std::string_view text) {
  IntValues values;
  if (!EncryptedValues(key, text, values)) return false;
  if (!values.empty()) WriteInts(section, values);
  return true;
}

void CSettings::EraseEncrypted(std::string_view section, std::string_view key) {
  IntValues values;
  ErasedValues(Snapshot(), key, values, section);
  if (!values.empty()) WriteInts(section, values);
}

std::vector<std::string> CSettings::GetRecentFiles() const {
  const IniDocument doc = Snapshot();
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < kRecentFileCount; ++i) {
    // Empty or undecipherable places are skipped, so the result closes up gaps.
    std::string path = ReadEncryptedFrom(doc, kNormal, RecentFileKey(i), "", keyText_);
    if (!path.empty()) paths.push_back(std::move(path));
  }
  return paths;
}

// One write for the whole list (each write replaces the file and syncs it).
void CSettings::SetRecentFiles(const std::vector<std::string>& paths) {
  const IniDocument doc = Snapshot();
  IntValues values;
  for (std::size_t i = 0; i < kRecentFileCount; ++i) {
    // A stored path fills its place; a place past the list, or one whose path is refused, is
    // erased instead.
    if (i < paths.size() && EncryptedValues(RecentFileKey(i), paths[i], values)) continue;
    ErasedValues(doc, RecentFileKey(i), values, kNormal);
  }
  if (!values.empty()) WriteInts(kNormal, values);
}

void CSettings::AddRecentFile(std::string_view path) {
  const std::vector<std::string> before = GetRecentFiles();
  std::vector<std::string> paths = before;
  // Dropping any equal path first keeps each path once: list A,B,C with path B becomes B,A,C.
  std::erase(paths, path);
  paths.insert(paths.begin(), std::string(path));
  if (paths.size() > kRecentFileCount) paths.resize(kRecentFileCount);
  if (paths != before) SetRecentFiles(paths);
}

std::string CSettings::TakeReopenFile() {
  std::string path = ReadEncrypted(kNormal, "ReopenFile", "");
  // Erased only when a value was found, so an absent one costs no write.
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
  // Count 0 covers an absent key, an erased one, and a count without digits.
  if (count == 0) return std::string(fallback);
  // Damage gives an empty text, not the fallback.
  if (count < 0 || count > CSettings::kMaxEncryptedBytes) return {};

  const auto n = static_cast<std::size_t>(count);
  SecureBytes cipher(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const auto byte = doc.Find(section, ByteKey(key, i));
    // A missing byte key reads as 0; the decipher step then decides.
    cipher[i] = static_cast<std::uint8_t>(byte ? IniDocument::ParseInt(*byte) : 0);
  }
  SecureBytes plain;
  std::size_t length = 0;
  // A plaintext as long as the cipher or longer also counts as failure.
  if (CCipherEngine::DecryptMtoM(keyText, cipher.data(), n, plain, length) != CCipherEngine::kOk || length >= n) {
    return {};
  }
  const std::string_view text(reinterpret_cast<const char*>(plain.data()), length);
  return std::string(text.substr(0, text.find('\0')));
}

}  // namespace quillet
