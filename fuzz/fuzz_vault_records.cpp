// Feeds arbitrary bytes to the second format's record decoder as a decrypted body.
// Whatever it takes must encode again to a body that decodes to the same records,
// extra fields, one-time codes and kept fields of later versions included.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "database/vault_records.h"

namespace {

using namespace quillet;

std::string Describe(const vault::DatabaseInfo& info, const CategoryList& lists) {
  std::string out(info.id.begin(), info.id.end());
  out += std::to_string(info.created) + "|" + std::string(info.keptFields) + "|" + std::string(info.kept);
  const auto stamp = [&out](const RecordStamp& s) {
    out.append(s.id.begin(), s.id.end());
    out += std::to_string(s.created) + "," + std::to_string(s.changed);
  };
  for (const CategoryRecord& c : lists) {
    out += "\n<";
    stamp(c.stamp);
    out += std::string(c.name) + "|" + std::string(c.kept);
    for (const AccountRecord& a : c.accounts) {
      out += "\n(";
      stamp(a.stamp);
      for (const SecureString* t : {&a.name, &a.account, &a.password, &a.url, &a.remark, &a.oneTimeCode, &a.kept})
        out += "|" + std::string(*t);
      for (const ExtraField& f : a.fields)
        out += "[" + std::to_string(f.name.size()) + std::string(f.name) + std::string(f.value) +
               (f.isProtected ? "*" : "") + "]";
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vault::DatabaseInfo info;
  CategoryList lists;
  const int result = vault::DecodeRecords(data, size, info, lists);
  if (result != vault::kOk) {
    if (result != vault::kBadData || !lists.empty()) std::abort();
    return 0;
  }
  psw_image::ImageBuffer body;
  if (vault::EncodeRecords(info, lists, body) != vault::kOk) std::abort();
  vault::DatabaseInfo info2;
  CategoryList lists2;
  if (vault::DecodeRecords(body.data(), body.length(), info2, lists2) != vault::kOk) std::abort();
  if (Describe(info, lists) != Describe(info2, lists2)) std::abort();
  return 0;
}
