#pragma once
// Helpers shared by the exchange tests.

#include <string>

#include "database_test_support.h"
#include "exchange/import_entries.h"

namespace quillet::test {

// "category|name|account|password|url|remark" per entry, then "+n" incomplete.
inline std::string Entries(const exchange::ParsedFile& file) {
  std::string out;
  for (const exchange::ImportEntry& e : file.entries) {
    out += Str(e.category);
    for (const SecureString* t : {&e.texts.name, &e.texts.account, &e.texts.password, &e.texts.url, &e.texts.remark}) {
      out += "|" + Str(*t);
    }
    out += "\n";
  }
  if (file.incomplete != 0) out += "+" + std::to_string(file.incomplete);
  return out;
}

}  // namespace quillet::test
