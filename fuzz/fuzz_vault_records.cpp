// Feeds arbitrary bytes to the second format's record decoder as a decrypted body.
// Whatever it takes must encode again to a body that decodes to the same records,
// browser trust and kept fields of later versions included.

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
  for (const vault::BrowserConnectionItem& c : info.trust.connections) {
    out +=
        "\n{" + c.name + "|" + std::string(c.key.begin(), c.key.end()) + "|" + std::to_string(c.created) + "|" + c.kept;
  }
  for (const vault::SiteAnswerItem& s : info.trust.sites) out += "\n[" + s.site + (s.allow ? "|1|" : "|2|") + s.kept;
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
      for (const SecureString* t : {&a.name, &a.account, &a.password, &a.url, &a.remark, &a.kept})
        out += "|" + std::string(*t);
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
