/*
 * Remembers where a record stands as a copy of its name plus its position in its list, and finds
 * it again in any list by scanning for that name and taking the match closest to the remembered
 * position. An account's place nests its category's place, so the category is found first and its
 * accounts are then searched with the account's place. The name is the key: a record that was
 * renamed or removed is not found, while a record that merely moved still is.
 */
#include "database/record_place.h"

#include <iterator>
#include <list>
#include <string_view>

namespace quillet {
namespace {

template <class Record>
std::size_t IndexOf(const RecordList<Record>& records, const Record& record) {
  std::size_t index = 0;
  for (const Record& each : records) {
    if (&each == &record) return index;
    ++index;
  }
  // When the record is not in the list, the loop runs to the end and the result is the list's
  // length, one past the last index.
  return index;
}

// The record named `name` nearest to `index`; the earlier one of two at the same
// distance.
template <class Record>
const Record* Nearest(const RecordList<Record>& records, std::string_view name, std::size_t index) {
  const Record* best = nullptr;
  std::size_t bestDistance = 0;
  std::size_t at = 0;
  for (const Record& record : records) {
    if (std::string_view(record.name) == name) {
      // The distance is taken as a difference of unsigned values in whichever order keeps it
      // non-negative.
      const std::size_t distance = at > index ? at - index : index - at;
      // The strict comparison keeps the earlier match on a tie: with index 2 and matches at 1 and
      // 3, both lie at distance 1, so the one at 1 is kept.
      if (best == nullptr || distance < bestDistance) {
        best = &record;
        bestDistance = distance;
      }
    }
    ++at;
  }
  return best;
}

}  // namespace

CategoryPlace PlaceOf(const PswDatabase& db, const CategoryRecord& category) {
  return {SecureString(category.name.data(), category.name.size()), IndexOf(db.Categories(), category)};
}

AccountPlace PlaceOf(const PswDatabase& db, const CategoryRecord& category, const AccountRecord& account) {
  return {PlaceOf(db, category), SecureString(account.name.data(), account.name.size()),
          IndexOf(category.accounts, account)};
}

const CategoryRecord* Find(const PswDatabase& db, const CategoryPlace& place) {
  return Nearest(db.Categories(), place.name, place.index);
}

const AccountRecord* Find(const CategoryRecord& category, const AccountPlace& place) {
  return Nearest(category.accounts, place.name, place.index);
}

}  // namespace quillet
