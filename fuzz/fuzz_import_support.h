#pragma once
// What the import fuzz targets share: merging what a reader took into an empty
// database (never saved), checking that no record breaks the limits, and that every
// entry not taken has its line in the report, which is written out whole.

#include <cstdlib>

#include "database/password_database.h"
#include "exchange/import_file.h"
#include "exchange/import_session.h"

namespace quillet::fuzz {

inline void MergeAndCheck(const exchange::ParsedFile& file) {
  PswDatabase db;
  exchange::ImportSession session(db);
  session.MergeAll(file);
  const exchange::ImportReport& r = session.Report();
  if (r.added + r.identical + r.suffixed + r.NotTakenTotal() != file.entries.size() + file.incomplete + file.tooLong)
    std::abort();
  // Every entry not taken (and every one renamed) has a note of its own.
  if (r.notes.size() < r.NotTakenTotal() + r.suffixed) std::abort();
  if (exchange::DescribeImportNotes(r).empty() != r.notes.empty()) std::abort();
  for (const CategoryRecord& c : db.Categories()) {
    if (CheckCategoryName(c.name)) std::abort();
    for (const AccountRecord& a : c.accounts) {
      if (CheckAccountTexts(a)) std::abort();
    }
  }
}

}  // namespace quillet::fuzz
