#pragma once
// The lists the benchmarks work on: accounts with texts of typical lengths, fifty to
// a category.

#include <list>
#include <string>

#include "database/records.h"

namespace quillet::bench {

inline constexpr int kAccountsPerCategory = 50;
// The key text the benchmarks' files are written under.
inline constexpr const char* kKey = "benchmark key text";

// Accounts with texts of typical lengths.
inline CategoryList MakeLists(int accounts) {
  CategoryList categories;
  for (int i = 0; i < accounts; ++i) {
    if (i % kAccountsPerCategory == 0) {
      CategoryRecord& c = categories.emplace_back();
      c.sequence = static_cast<std::int32_t>(categories.size());
      c.name.assign("category " + std::to_string(categories.size()));
    }
    CategoryRecord& c = categories.back();
    AccountRecord& a = c.accounts.emplace_back();
    const std::string n = std::to_string(i);
    a.sequence = static_cast<std::int32_t>(c.accounts.size());
    a.name.assign("account " + n);
    a.account.assign("user" + n + "@example.org");
    a.password.assign("Pw-" + n + "-x7Q!k2");
    a.url.assign("https://www.example-" + n + ".org/login");
    a.remark.assign("created for the benchmark, remark of account number " + n);
  }
  return categories;
}

}  // namespace quillet::bench
