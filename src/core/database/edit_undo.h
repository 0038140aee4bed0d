#pragma once
// Taking back the changes a program made to its open database during this opening,
// and making them again: "撤销" and "重做". Each change is kept as two changes by
// name and position (database/repeatable_changes.h), the one that takes it back and
// the one that makes it again, so that either is written to the file at once like
// any other change and goes through the same rules when another program wrote the
// file meanwhile: a record that is gone from the file refuses the step (nullopt),
// and nothing is changed.
//
// The steps hold copies of account texts, passwords among them, in wiped strings;
// they belong to one opening of one database and are dropped when it closes or
// locks.

#include <cstddef>
#include <deque>
#include <vector>

#include "database/file_change.h"
#include "database/record_place.h"

namespace quillet {

struct EditStep {
  DatabaseChange undo;  // takes the change back
  DatabaseChange redo;  // makes it again
};

class EditUndo {
 public:
  // The oldest steps are forgotten beyond this many.
  static constexpr std::size_t kMaxSteps = 100;

  // A change was made: it can be taken back, and what was taken back before cannot be
  // made again any more.
  void Record(EditStep step);
  bool CanUndo() const noexcept { return !undo_.empty(); }
  bool CanRedo() const noexcept { return !redo_.empty(); }
  // The newest step to take back (or make again), taken off its stack. Once its change
  // went through, the caller hands it to Undone (or Redone); a refused step is dropped.
  EditStep TakeUndo();
  EditStep TakeRedo();
  void Undone(EditStep step);
  void Redone(EditStep step);
  // The database closed, locked or another one opened: the steps belong to nothing.
  void Clear() noexcept;

 private:
  std::deque<EditStep> undo_;
  std::deque<EditStep> redo_;
};

// The sizes of the lists before a change that only appends records (adding, pasting,
// importing): the categories' account counts, in list order.
struct ListSizes {
  std::vector<std::size_t> accounts;
};
ListSizes SizesOf(const PswDatabase& db);

namespace edit_steps {

// Every step takes the places its records had before the change.

// Records appended since `before`: accounts at the ends of categories that were
// there, and new categories at the end of the list. Taking it back removes them all
// in one save; it is refused when any of them is gone.
EditStep Appended(const ListSizes& before, const PswDatabase& after);
EditStep RenamedCategory(const CategoryPlace& before, const SecureString& newName);
EditStep EditedAccount(const AccountPlace& before, const AccountTexts& oldTexts, const AccountTexts& newTexts);
// Taking a deletion back puts the records back at their place (at the end when the
// list has become shorter meanwhile).
EditStep DeletedAccount(const AccountPlace& before, const AccountRecord& account);
EditStep DeletedCategory(const CategoryPlace& before, const CategoryRecord& category);
EditStep MovedAccount(const AccountPlace& before, MoveDirection direction);
EditStep MovedCategory(const CategoryPlace& before, MoveDirection direction);

}  // namespace edit_steps
}  // namespace quillet
