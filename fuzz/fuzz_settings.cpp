// Feeds arbitrary bytes to the settings reader as the content of the settings file,
// then reads every kind of value from it, the enciphered texts included.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "build_constants.h"
#include "settings/ini_document.h"
#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillet;
  const IniDocument doc = IniDocument::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const char* key : {"LanguageId", "SetTop", "Length"}) {
    if (const auto value = doc.Find("Normal", key)) (void)IniDocument::ParseInt(*value);
  }
  for (const char* key : {"PwFile", "DllFile", "Mz"}) {
    (void)ReadEncryptedFrom(doc, "Normal", key, "", build_constants::kSettingsKeyText);
  }
  IniDocument copy = doc;
  copy.Set("Normal", "SetTop", "1");
  (void)IniDocument::Parse(copy.Serialize());
  return 0;
}
