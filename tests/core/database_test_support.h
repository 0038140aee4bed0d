#pragma once
// Helpers shared by the database tests.

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "database/password_database.h"
#include "test_support.h"

namespace quillet::test {

inline AccountTexts Texts(const std::string& name, const std::string& account = "", const std::string& password = "",
                          const std::string& url = "", const std::string& remark = "") {
  AccountTexts t;
  t.name.assign(name);
  t.account.assign(account);
  t.password.assign(password);
  t.url.assign(url);
  t.remark.assign(remark);
  return t;
}

inline std::string Str(const SecureString& s) { return std::string(s.begin(), s.end()); }

// The lists with their sequence numbers: "A#1[a#1,b#2] B#2[]".
inline std::string Outline(const PswDatabase& db) {
  std::string out;
  for (const CategoryRecord& c : db.Categories()) {
    if (!out.empty()) out += ' ';
    out.append(c.name).append("#").append(std::to_string(c.sequence)).append("[");
    bool first = true;
    for (const AccountRecord& a : c.accounts) {
      if (!first) out += ',';
      first = false;
      out.append(a.name).append("#").append(std::to_string(a.sequence));
    }
    out += "]";
  }
  return out;
}

// Every text of the lists, in order: "<C> (name|account|password|url|remark)", a
// line per category, extra fields and the one-time code after the remark. With `sequences`, each record's sequence
// number before it.
inline std::string Contents(const CategoryList& categories, bool sequences = false) {
  const auto number = [&](std::int32_t sequence) { return sequences ? std::to_string(sequence) : std::string(); };
  std::string out;
  for (const CategoryRecord& c : categories) {
    out.append(number(c.sequence)).append("<").append(c.name).append(">");
    for (const AccountRecord& a : c.accounts) {
      out.append(" ").append(number(a.sequence)).append("(").append(a.name);
      for (const SecureString* field : {&a.account, &a.password, &a.url, &a.remark}) out.append("|").append(*field);
      // The second format's additions, where an account has them: "|name=value" ("*=" protected), "|otp=URI".
      for (const ExtraField& f : a.fields)
        out.append("|").append(f.name).append(f.isProtected ? "*=" : "=").append(f.value);
      if (!a.oneTimeCode.empty()) out.append("|otp=").append(a.oneTimeCode);
      out.append(")");
    }
    out += "\n";
  }
  return out;
}

inline std::string Contents(const PswDatabase& db) { return Contents(db.Categories()); }

// A second model opened on the same file.
inline std::unique_ptr<PswDatabase> Reopen(const std::string& path, const std::string& key) {
  auto db = std::make_unique<PswDatabase>();
  EXPECT_EQ(db->Open(path, SecureString(key)), database_message::kNone);
  return db;
}

}  // namespace quillet::test
