/*
 * Keeps enciphered, newline-separated entry lists in the settings under a caller's key:
 * IsRemembered looks for an exact whole-line match, and Remember puts the entry first and drops
 * the oldest lines until the text fits.
 */
#include "mainwnd/remembered_files.h"

#include "settings/settings.h"

namespace quillet {

bool IsRemembered(const char* key, const std::string& entry) {
  const std::string list = CSettings().ReadEncrypted(CSettings::kNormal, key, "");
  std::size_t start = 0;
  while (start < list.size()) {
    const std::size_t end = std::min(list.find('\n', start), list.size());
    if (list.compare(start, end - start, entry) == 0) return true;
    start = end + 1;
  }
  return false;
}

void Remember(const char* key, const std::string& entry) {
  CSettings settings;
  std::string list = settings.ReadEncrypted(CSettings::kNormal, key, "");
  std::string added = entry + (list.empty() ? "" : "\n") + list;
  while (added.size() > CSettings::kMaxEncryptedTextBytes) {
    const std::size_t last = added.find_last_of('\n');
    // An entry too long on its own leaves the stored list unwritten.
    if (last == std::string::npos) return;
    added.resize(last);
  }
  settings.WriteEncrypted(CSettings::kNormal, key, added);
}

}  // namespace quillet
