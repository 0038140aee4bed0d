#pragma once
// Where a record stands in the lists, by name and position rather than by address:
// what a change needs to find its records again in lists read afresh from the file
// (another program may have written it meanwhile), where the old records are gone.

#include <cstddef>

#include "database/password_database.h"

namespace quillet {

struct CategoryPlace {
  SecureString name;
  std::size_t index = 0;  // in the category list
};

struct AccountPlace {
  CategoryPlace category;
  SecureString name;
  std::size_t index = 0;  // in its category's accounts
};

CategoryPlace PlaceOf(const PswDatabase& db, const CategoryRecord& category);
AccountPlace PlaceOf(const PswDatabase& db, const CategoryRecord& category, const AccountRecord& account);

// The record of that name; of several, the one nearest to the place's position.
// Null when no record has the name any more.
const CategoryRecord* Find(const PswDatabase& db, const CategoryPlace& place);
const AccountRecord* Find(const CategoryRecord& category, const AccountPlace& place);

}  // namespace quillet
