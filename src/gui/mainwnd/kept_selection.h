#pragma once
// The tree's selection by name and place, kept while the lists are made anew (read
// again from the file, or changed by an undo), when no record pointer survives, and
// selected again in the tree built from the new lists.

#include <optional>

#include "database/record_place.h"

namespace quillet {

class TreeController;

class KeptSelection {
 public:
  KeptSelection() = default;
  // What `tree` selects, as places in `db`.
  KeptSelection(const TreeController& tree, const PswDatabase& db);

  // Selects the kept account, else its category (or the kept category), in `tree` as
  // it now shows `db`; nothing when they are gone.
  void SelectAgain(TreeController& tree, const PswDatabase& db) const;

 private:
  std::optional<AccountPlace> account_;
  std::optional<CategoryPlace> category_;
};

}  // namespace quillet
