// Feeds arbitrary bytes to the second format's file reader: the header first, and
// for a header of the one salt and cost whose key is derived here once, the chunks
// (a derivation per input would leave the fuzzer no time for anything else). A
// header that parses must encode to the same bytes; nothing may read outside the
// input, and only an authentic file may open.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "database/vault_file.h"

namespace {

using namespace quillet;

constexpr const char* kKeyText = "fuzz";

vault::Salt FixedSalt() {
  vault::Salt salt{};
  for (std::size_t i = 0; i < salt.size(); ++i) salt[i] = static_cast<std::uint8_t>(i);
  return salt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static vault::DerivedKey* key = [] {
    auto* k = new vault::DerivedKey;
    if (k->Derive(kKeyText, vault::kKdfFloor, FixedSalt()) != vault::kFileOk) std::abort();
    return k;
  }();

  const std::optional<vault::Header> header = vault::ParseHeader(data, size);
  if (!header) return 0;
  const vault::HeaderBytes again = vault::EncodeHeader(*header);
  if (std::memcmp(again.data(), data, again.size()) != 0) std::abort();
  if (!(header->kdf == vault::kKdfFloor && header->salt == FixedSalt())) return 0;

  vault::DatabaseInfo info;
  CategoryList lists;
  const int result = vault::DecryptBytes(kKeyText, data, size, *key, info, lists);
  if (result != vault::kFileOk && result != vault::kNotAuthentic && result != vault::kFileBadData &&
      result != vault::kFileNoMemory)
    std::abort();
  if (result != vault::kFileOk && !lists.empty()) std::abort();
  return 0;
}
