// Feeds arbitrary bytes to the second format's record decoder as a decrypted body.
// Whatever it takes must encode again to a body that decodes to the same records,
// browser trust, extra fields, one-time codes, kept fields of later versions and
// deletion marks included; the older versions among a record's kept fields are read
// (as a merge reads them) and joined again without reading outside them.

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
  for (const vault::DeletionMark& m : info.deletions) {
    out.append(m.id.begin(), m.id.end());
    out += "-" + std::to_string(m.deletedAt) + "," + std::to_string(m.versionChanged) + "|" + std::string(m.kept);
    for (const std::int64_t t : m.earlier) out += "," + std::to_string(t);
  }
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

// Reads the older versions among `kept` and joins them again: the join holds every
// byte that was no version, and no more versions than the bound.
void CheckOlder(const SecureString& kept, std::uint64_t tag) {
  SecureString others;
  const auto versions = vault::SplitOlder(kept, tag, &others);
  for (const vault::OlderVersion& v : versions) {
    AccountTexts texts;
    if (tag == vault::kOlderAccountField) vault::ReadOlderAccount(v, texts);
  }
  const SecureString joined = vault::JoinOlder(others, versions, vault::kOlderVersionsKept);
  if (joined.compare(0, others.size(), others) != 0) std::abort();
  if (vault::SplitOlder(joined, tag, nullptr).size() > vault::kOlderVersionsKept) std::abort();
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
  for (const CategoryRecord& c : lists) {
    CheckOlder(c.kept, vault::kOlderCategoryField);
    for (const AccountRecord& a : c.accounts) CheckOlder(a.kept, vault::kOlderAccountField);
  }
  psw_image::ImageBuffer body;
  if (vault::EncodeRecords(info, lists, body) != vault::kOk) std::abort();
  vault::DatabaseInfo info2;
  CategoryList lists2;
  if (vault::DecodeRecords(body.data(), body.length(), info2, lists2) != vault::kOk) std::abort();
  if (Describe(info, lists) != Describe(info2, lists2)) std::abort();
  return 0;
}
