#include "mainwnd/search_commands.h"

#include <QLineEdit>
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
}

void SearchCommands::Register(CommandRegistry& commands) {
  commands.Add(command::kFind, [this] { OnShowSearchBar(); });
}

void SearchCommands::OnShowSearchBar() {
  if (shown_) return;
  topPanel_->hide();
  layout_.PlaceCover();
  bar_->show();
  bar_->raise();
  bar_->SearchText()->setFocus();
  shown_ = true;
}

void SearchCommands::HideSearchBar() {
  if (!shown_) return;
  bar_->hide();
  topPanel_->show();
  shown_ = false;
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
  const std::optional<SearchHit> hit =
      needle ? document_.Database().FindAccount(*needle, mode, category, account) : std::optional<SearchHit>();
  if (!hit) {
    context_.Tell(kSearchFinished);
    return;
  }

  QWidget* target = panel_.FieldControl(hit->field);
  (target != nullptr ? target : tree_.Widget())->setFocus();
  // The tree opens the account's category to show it; the category that was open
  // closes, since only one is open at a time. A hit on the selected account leaves
  // the panel as it is.
  auto* item = static_cast<QTreeWidgetItem*>(hit->account->treeItem);
  if (item == tree_.Selection()) {
    tree_.Widget()->scrollToItem(item);
  } else {
    tree_.Select(item);
  }
}

}  // namespace quillet
