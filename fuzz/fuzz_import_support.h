#pragma once
// What the import fuzz targets share: merging what a reader took into an empty
// database (never saved), and checking that no record breaks the limits.

#include <cstdlib>

#include "database/password_database.h"
#include "exchange/import_session.h"

namespace quillet::fuzz {

inline void MergeAndCheck(const exchange::ParsedFile& file) {
  PswDatabase db;
  exchange::ImportSession session(db);
  session.MergeAll(file);
  const exchange::ImportReport& r = session.Report();
  if (r.added + r.identical + r.suffixed + r.NotTakenTotal() != file.entries.size() + file.incomplete + file.tooLong)
    std::abort();
  for (const CategoryRecord& c : db.Categories()) {
    if (CheckCategoryName(c.name)) std::abort();
    for (const AccountRecord& a : c.accounts) {
      if (CheckAccountTexts(a)) std::abort();
    }
  }
}

}  // namespace quillet::fuzz
