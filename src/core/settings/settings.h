#pragma once
// The application's settings: the file "vexil.ini" in the user's configuration folder,
// read at every access and written at once. Create an object for each access and let it go.
// The three text settings are stored enciphered, as a count of cipher bytes followed
// by one integer key per byte (K = N, K0 ... K(N-1), each a signed 8-bit value).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "settings/ini_file.h"

namespace quillet {

class CSettings : public CIniFile {
 public:
  static constexpr const char* kFileName = "vexil.ini";
  static constexpr const char* kNormal = "Normal";
  static constexpr const char* kPwCreate = "PwCreate";
  // Cipher bytes beyond which a stored count is taken as damage: texts are paths and
  // numbers, far shorter.
  static constexpr int kMaxEncryptedBytes = 8192;
  // The longest text whose cipher bytes stay within that count (a text is padded to
  // a multiple of 16 bytes plus a count block): the most WriteEncrypted stores.
  static constexpr std::size_t kMaxEncryptedTextBytes = kMaxEncryptedBytes - 16;

  // The folder of the settings file, ending with "/": the folder named by the
  // environment variable QUILLET_SETTINGS_DIR when it is set (tests, portable use),
  // else "quillet/" in the user's configuration folder ($XDG_CONFIG_HOME, else
  // ~/.config). The first write makes the folder (0700) and the file (0600), so that
  // the paths it keeps are the user's alone. Without any home, the executable's folder.
  static std::string SettingsDirectory();

  CSettings();
  ~CSettings() override = default;

  // Enciphers `text` under the settings key text and writes it. A text that could not
  // be read back as it is (longer than kMaxEncryptedTextBytes, or holding a zero byte,
  // where the read text ends) is refused: false, and the stored value stays as it was.
  // Otherwise true, as for any settings write.
  bool WriteEncrypted(std::string_view section, std::string_view key, std::string_view text);
  // Deciphers a text setting; `fallback` when its count is absent or 0, an empty
  // text when the stored bytes do not decipher.
  std::string ReadEncrypted(std::string_view section, std::string_view key, std::string_view fallback) const;

  // Writes a count of 0 over a text setting and zeros over its cipher bytes: the text
  // reads as absent, and nothing of it stays in the file.
  void EraseEncrypted(std::string_view section, std::string_view key);

  // The last databases opened, newest first, at most kRecentFileCount, each kept
  // enciphered as "RecentFile1" … "RecentFile5" in section "Normal".
  static constexpr std::size_t kRecentFileCount = 5;
  std::vector<std::string> GetRecentFiles() const;
  // Stores `paths` (the first kRecentFileCount of them); the places after them are
  // erased.
  void SetRecentFiles(const std::vector<std::string>& paths);
  // A database that was opened: first in the list, named once.
  void AddRecentFile(std::string_view path);

  // The database that was open when the language was switched, for the new
  // instance to offer; enciphered like "PwFile", erased once taken.
  std::string TakeReopenFile();
  void SetReopenFile(std::string_view path) { WriteEncrypted(kNormal, "ReopenFile", path); }

  // Section "Normal".
  int GetHisRecord() const { return GetInt(kNormal, "HisRecord", 0); }
  void SetHisRecord(int v) { WriteInt(kNormal, "HisRecord", v); }
  int GetSetTop() const { return GetInt(kNormal, "SetTop", 0); }
  void SetSetTop(int v) { WriteInt(kNormal, "SetTop", v); }
  int GetShowWarn() const { return GetInt(kNormal, "ShowWarn", 0); }
  void SetShowWarn(int v) { WriteInt(kNormal, "ShowWarn", v); }
  // Seconds from copying a secret to taking it off the clipboard; 0 leaves it there.
  int GetClipboardSeconds() const { return GetInt(kNormal, "ClipboardSeconds", 10); }
  void SetClipboardSeconds(int v) { WriteInt(kNormal, "ClipboardSeconds", v); }
  // Minutes without input after which the open database locks; 0 never.
  int GetIdleLockMinutes() const { return GetInt(kNormal, "IdleLockMinutes", 0); }
  void SetIdleLockMinutes(int v) { WriteInt(kNormal, "IdleLockMinutes", v); }
  // 1: the open database locks when the desktop session locks.
  int GetLockWithDesktop() const { return GetInt(kNormal, "LockWithDesktop", 1); }
  void SetLockWithDesktop(int v) { WriteInt(kNormal, "LockWithDesktop", v); }
  void SetMz(int increment) { WriteEncrypted(kNormal, "Mz", std::to_string(increment)); }
  void SetMzShow(int v) { WriteInt(kNormal, "MzShow", v); }
  int GetStartVexil() const { return GetInt(kNormal, "StartVexil", 0); }
  void SetStartVexil(int v) { WriteInt(kNormal, "StartVexil", v); }
  int GetOpenPwFile() const { return GetInt(kNormal, "OpenPwFile", 0); }
  void SetOpenPwFile(int v) { WriteInt(kNormal, "OpenPwFile", v); }
  std::string GetPwFile() const { return ReadEncrypted(kNormal, "PwFile", ""); }
  void SetPwFile(std::string_view path) { WriteEncrypted(kNormal, "PwFile", path); }
  // The folder the file dialogs last took a file from, kept from one run to the next.
  std::string GetLastFolder() const { return ReadEncrypted(kNormal, "LastFolder", ""); }
  void SetLastFolder(std::string_view path) { WriteEncrypted(kNormal, "LastFolder", path); }
  int GetUseDll() const { return GetInt(kNormal, "UseDll", 0); }
  void SetUseDll(int v) { WriteInt(kNormal, "UseDll", v); }
  std::string GetDllFile() const { return ReadEncrypted(kNormal, "DllFile", ""); }
  void SetDllFile(std::string_view path) { WriteEncrypted(kNormal, "DllFile", path); }
  // The vendor's web site, a plain text the user may write by hand; empty when unset.
  std::string GetVendorHost() const;
  int GetLanguageId() const { return GetInt(kNormal, "LanguageId", -1); }
  void SetLanguageId(int v) { WriteInt(kNormal, "LanguageId", v); }

  // Section "PwCreate".
  int GetHide() const { return GetInt(kPwCreate, "Hide", 0); }
  void SetHide(int v) { WriteInt(kPwCreate, "Hide", v); }
  int GetNum() const { return GetInt(kPwCreate, "Num", 1); }
  void SetNum(int v) { WriteInt(kPwCreate, "Num", v); }
  int GetLowercase() const { return GetInt(kPwCreate, "Lowercase", 1); }
  void SetLowercase(int v) { WriteInt(kPwCreate, "Lowercase", v); }
  int GetUppercase() const { return GetInt(kPwCreate, "Uppercase", 1); }
  void SetUppercase(int v) { WriteInt(kPwCreate, "Uppercase", v); }
  int GetOther() const { return GetInt(kPwCreate, "Other", 0); }
  void SetOther(int v) { WriteInt(kPwCreate, "Other", v); }
  int GetLength() const { return GetInt(kPwCreate, "Length", 16); }
  void SetLength(int v) { WriteInt(kPwCreate, "Length", v); }
  // "每类至少一个": each ticked class at least once (1, the default) or not (0).
  int GetEachClass() const { return GetInt(kPwCreate, "EachClass", 1); }
  void SetEachClass(int v) { WriteInt(kPwCreate, "EachClass", v); }

 private:
  using IntValues = std::vector<std::pair<std::string, int>>;
  // Appends the values that store `text` enciphered as `key`; false (nothing appended)
  // for a text WriteEncrypted refuses.
  bool EncryptedValues(std::string_view key, std::string_view text, IntValues& values) const;
  // Appends the values that erase the text setting `key` of `section` in `doc`;
  // nothing when it is erased already.
  static void ErasedValues(const IniDocument& doc, std::string_view key, IntValues& values, std::string_view section);

  std::string_view keyText_;
};

// Deciphers the text setting `key` of `section` in a parsed settings document, as
// CSettings::ReadEncrypted does for the file. Exposed for the fuzz target.
std::string ReadEncryptedFrom(const IniDocument& doc, std::string_view section, std::string_view key,
                              std::string_view fallback, std::string_view keyText);

}  // namespace quillet
