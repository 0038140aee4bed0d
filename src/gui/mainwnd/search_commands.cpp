#include "mainwnd/search_commands.h"

#include <QApplication>
#include <QLineEdit>
#include <QShortcut>
#include <QTreeWidget>

#include "dialogs/dlg_search.h"
#include "mainwnd/command_registry.h"
#include "mainwnd/commands.h"
#include "mainwnd/database_document.h"
#include "mainwnd/detail_panel.h"
#include "mainwnd/tree_controller.h"
#include "mainwnd/tree_items.h"
#include "mainwnd/window_layout.h"
#include "text/code_page.h"

namespace quillet {

SearchCommands::SearchCommands(const WindowContext& context, DatabaseDocument& document, TreeController& tree,
                               DetailPanel& panel, QWidget* client, QWidget* topPanel, WindowLayout& layout)
    : context_(context), document_(document), tree_(tree), panel_(panel), topPanel_(topPanel), layout_(layout) {
  bar_ = new CDlgSearch(
      context_.res, context_.ui, [this](const QString& text, SearchMode mode) { FindAccount(text, mode); },
      [this] { HideSearchBar(); }, client);
  layout_.SetTopPanelCover(bar_);
  bar_->hide();
  // Esc in the bar hides it; elsewhere it keeps ending the application.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), bar_, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
  QObject::connect(escape, &QShortcut::activated, bar_, [this] { HideSearchBar(); });
}

void SearchCommands::Register(CommandRegistry& commands) {
  const auto open = [this] { return document_.IsOpen(); };
  commands.Add(
      command::kFind, [this] { OnShowSearchBar(); }, open);
  commands.Add(
      command::kFindNext, [this] { FindAgain(SearchMode::kNext); }, open);
  commands.Add(
      command::kFindPrevious, [this] { FindAgain(SearchMode::kPrevious); }, open);
}

// Shown already, the bar takes the focus again, its text selected for a new search.
void SearchCommands::OnShowSearchBar() {
  if (!shown_) {
    topPanel_->hide();
    layout_.PlaceCover();
    bar_->show();
    bar_->raise();
    shown_ = true;
  }
  bar_->SearchText()->setFocus();
  bar_->SearchText()->selectAll();
}

// The focus, when it was in the bar, goes to the tree.
void SearchCommands::HideSearchBar() {
  if (!shown_) return;
  const bool hadFocus = bar_->isAncestorOf(QApplication::focusWidget());
  bar_->hide();
  topPanel_->show();
  shown_ = false;
  if (hadFocus) tree_.Widget()->setFocus();
}

// Without a search text there is nothing to repeat: the bar comes up for one.
void SearchCommands::FindAgain(SearchMode mode) {
  const QString text = bar_->SearchText()->text();
  if (!shown_ || text.isEmpty()) return OnShowSearchBar();
  FindAccount(text, mode);
}

void SearchCommands::FindAccount(const QString& text, SearchMode mode) {
  const QByteArray utf8 = text.toUtf8();
  const std::optional<std::string> needle =
      text::Utf8ToAnsi(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));

  const CategoryRecord* category = nullptr;
  const AccountRecord* account = nullptr;
  if (QTreeWidgetItem* selection = tree_.Selection()) {
    category = CategoryRecordOf(CategoryItemOf(selection));
    if (IsAccountItem(selection)) account = AccountOf(selection);
  }
  bar_->ShowNote({});
  std::optional<SearchHit> hit =
      needle ? document_.Database().FindAccount(*needle, mode, category, account) : std::optional<SearchHit>();
  // "上一个" and "下一个" (F3, Shift+F3) go once around: from the other end of the
  // lists up to the selection, which itself is looked at last. The bar says so.
  bool wrapped = false;
  if (!hit && needle && mode != SearchMode::kFromStart && category != nullptr) {
    hit = document_.Database().FindAccount(*needle, mode);
    wrapped = hit.has_value();
  }
  if (!hit) {
    context_.Tell(kSearchFinished);
    return;
  }

  QWidget* target = panel_.FieldControl(hit->field);
  (target != nullptr ? target : tree_.Widget())->setFocus();
  // The tree opens the account's category to show it; the category that was open
  // closes, since only one is open at a time. A hit on the selected account leaves
  // the panel as it is.
  QTreeWidgetItem* item = tree_.ItemOf(*hit->account);
  if (item == tree_.Selection()) {
    tree_.Widget()->scrollToItem(item);
  } else {
    tree_.Select(item);
  }
  if (wrapped) {
    bar_->ShowNote(context_.res.String(mode == SearchMode::kNext ? string_id::kSearchWrappedToStart
                                                                 : string_id::kSearchWrappedToEnd));
  }
}

}  // namespace quillet
