// The search bar: created hidden at start-up, shown in the top panel's place by
// "查找(&S)", hidden again by its own button or when the database closes. A search
// runs over the lists in memory (PswDatabase::FindAccount); a hit selects the
// account and puts the focus on the control that shows the matching field.

#include <QLineEdit>
#include <QTreeWidget>

#include "dialogs/dlg_search.h"
#include "html_view.h"
#include "mainwnd/commands.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/tree_items.h"
#include "protected_controls.h"
#include "text/code_page.h"
#include "ui_services.h"

namespace quillet {
void CMainDlg::RegisterSearchCommands() { commands_[command::kFind] = [this] { OnShowSearchBar(); }; }

void CMainDlg::CreateSearchBar() {
  searchBar_ = new CDlgSearch(res_, ui_, *this, client_);
  PlaceSearchBar();
  searchBar_->hide();
}

void CMainDlg::PlaceSearchBar() {
  if (searchBar_ != nullptr) searchBar_->setGeometry(topPanel_->geometry());
}

void CMainDlg::OnShowSearchBar() {
  if (searchBarShown_) return;
  topPanel_->hide();
  PlaceSearchBar();
  searchBar_->show();
  searchBar_->raise();
  searchBar_->SearchText()->setFocus();
  searchBarShown_ = true;
}

void CMainDlg::HideSearchBar() {
  if (!searchBarShown_) return;
  searchBar_->hide();
  topPanel_->show();
  searchBarShown_ = false;
}

void CMainDlg::FindAccount(const QString& text, SearchMode mode) {
  const QByteArray utf8 = text.toUtf8();
  const std::optional<std::string> needle =
      text::Utf8ToAnsi(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));

  const CategoryRecord* category = nullptr;
  const AccountRecord* account = nullptr;
  if (selection_ != nullptr) {
    category = CategoryRecordOf(CategoryItemOf(selection_));
    if (IsAccountItem(selection_)) account = AccountOf(selection_);
  }
  const std::optional<SearchHit> hit =
      needle ? db_.FindAccount(*needle, mode, category, account) : std::optional<SearchHit>();
  if (!hit) {
    ui_.MessageBox(this, kSearchFinished, res_.String(kSearchFinished));
    return;
  }

  QWidget* target = tree_;
  switch (hit->field) {
    case RecordField::kAccount:
      target = accountEdit_;
      break;
    case RecordField::kPassword:
      target = passwordEdit_;
      break;
    case RecordField::kUrl:
      target = urlEdit_;
      break;
    case RecordField::kRemark:
      target = remarkEdit_;
      break;
    default:
      break;
  }
  target->setFocus();

  // The tree opens the account's category to show it; the category that was open
  // closes, since only one is open at a time.
  auto* item = static_cast<QTreeWidgetItem*>(hit->account->treeItem);
  if (selection_ != nullptr && CategoryItemOf(selection_) != item->parent()) {
    QTreeWidgetItem* previous = CategoryItemOf(selection_);
    SetItemImages(previous, ResourceSet::kClosedBook, ResourceSet::kOpenBook);
    CollapseItem(previous);
  }
  ExpandItem(item->parent());
  tree_->setCurrentItem(item);
  tree_->scrollToItem(item);
}

}  // namespace quillet
