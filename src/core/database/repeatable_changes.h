#pragma once
// The editing operations of an open database as changes that can be made again on
// the lists read afresh from the file, after another program wrote it: each finds
// its records by place (database/record_place.h) and refuses (nullopt) when one of
// them is no longer there; otherwise it gives the message of its save. A change
// that finds nothing to do (a move at the end of the list) still saves, so that a
// 0 always means that the file holds the lists as they are.
//
// A change holds copies of the texts it writes (wiped when it goes) and nothing that
// points into the lists.

#include "database/file_change.h"
#include "database/record_place.h"

namespace quillet::repeatable {

DatabaseChange AddCategory(SecureString name);
DatabaseChange AddAccount(CategoryPlace category, AccountTexts texts);
DatabaseChange RenameCategory(CategoryPlace category, SecureString name);
DatabaseChange EditAccount(AccountPlace account, AccountTexts texts);
DatabaseChange DeleteCategory(CategoryPlace category);
DatabaseChange DeleteAccount(AccountPlace account);
DatabaseChange MoveAccount(AccountPlace account, MoveDirection direction);
DatabaseChange MoveCategory(CategoryPlace category, MoveDirection direction);
DatabaseChange PasteAccount(AccountPlace source, CategoryPlace target);
DatabaseChange PasteCategory(CategoryPlace source);
DatabaseChange ChangePassword(SecureString keyText);

}  // namespace quillet::repeatable
