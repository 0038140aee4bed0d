#pragma once
// The search bar: created hidden at start-up, shown in the top panel's place by
// "查找(&S)" (Ctrl+F), hidden again by its own button, by Esc in it, or when the
// database closes. A search runs over the lists in memory (PswDatabase::FindAccount);
// a hit selects the account and puts the focus on the control that shows the
// matching field.

#include <QString>

#include "app/string_ids.h"
#include "database/password_database.h"
#include "mainwnd/window_context.h"

namespace quillet {

class CDlgSearch;
class CommandRegistry;
class DatabaseDocument;
class DetailPanel;
class TreeController;
class WindowLayout;

class SearchCommands {
 public:
  // "查找完毕，未发现有该内容的帐户！": no account from the starting point on holds the text.
  static constexpr int kSearchFinished = string_id::kSearchFinished;

  // The bar is made on `client`, laid over `topPanel`.
  SearchCommands(const WindowContext& context, DatabaseDocument& document, TreeController& tree, DetailPanel& panel,
                 QWidget* client, QWidget* topPanel, WindowLayout& layout);

  void Register(CommandRegistry& commands);

  // Shows the bar in the top panel's place and puts the focus in its text.
  void OnShowSearchBar();
  // Gives the place back to the top panel; nothing when the bar is hidden.
  void HideSearchBar();
  bool SearchBarShown() const { return shown_; }
  CDlgSearch* SearchBar() const { return bar_; }
  // Finds the next account, from the selection in the mode's direction, whose fields
  // hold `text`, selects it and focuses the control of the matching field. Forwards
  // and backwards the search goes once around the lists, and the bar notes it; 10074
  // when no account holds the text.
  void FindAccount(const QString& text, SearchMode mode);
  // F3 and Shift+F3: the bar's text searched again forwards or backwards.
  void FindAgain(SearchMode mode);

 private:
  WindowContext context_;
  DatabaseDocument& document_;
  TreeController& tree_;
  DetailPanel& panel_;
  QWidget* topPanel_;
  WindowLayout& layout_;
  CDlgSearch* bar_ = nullptr;
  bool shown_ = false;
};

}  // namespace quillet
