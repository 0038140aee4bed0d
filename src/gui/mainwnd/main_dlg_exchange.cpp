// Export (32803) and import (32801): the two dialogs, the scope rules, and the
// messages; the formats and the merge are the core's.

#include <QFileInfo>
#include <QTreeWidget>

#include "app/write_failure_texts.h"
#include "app/file_paths.h"
#include "app/message_format.h"
#include "exchange/dlg_input.h"
#include "exchange/dlg_output.h"
#include "exchange/exchange_messages.h"
#include "exchange/import_file.h"
#include "exchange/import_session.h"
#include "mainwnd/commands.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/tree_items.h"
#include "ui_services.h"

namespace quillet {
void CMainDlg::RegisterExchangeCommands() {
  commands_[command::kExport] = [this] { OnExport(); };
  commands_[command::kImport] = [this] { OnImport(); };
}

// "浏览" in the exchange dialogs: the file dialog in the remembered folder (its save
// form for an export), proposing the format's default name, which the window's own
// default name does not become.
static ExchangeDialog::FileChooser ChooserFor(CMainDlg& window, bool save) {
  return [&window, save](const QString& fileName) {
    return window.SelectFileWithFilter(true, true, fileName, CMainDlg::kAllFilesFilter, save);
  };
}

void CMainDlg::OnExport() {
  CDlgOutput dialog(res_, ChooserFor(*this, true), this);
  exchange::ExportContent content;
  // The scope and an existing file are settled before the dialog closes: a refused
  // scope, or a file the user keeps, leaves the dialog open and nothing written.
  dialog.SetAcceptCheck([&] {
    const auto fail = [&](int id) {
      ui_.MessageBox(&dialog, id, res_.String(id));
      return false;
    };
    switch (dialog.ChosenScope()) {
      case CDlgOutput::kScopeAll:
        content = exchange::WholeDatabase(db_);
        break;
      case CDlgOutput::kScopeCategory: {
        if (selection_ == nullptr) return fail(10020);
        const CategoryRecord* category = CategoryRecordOf(CategoryItemOf(selection_));
        if (category == nullptr) return fail(10021);
        content = exchange::OneCategory(*category);
        break;
      }
      case CDlgOutput::kScopeAccount: {
        if (selection_ == nullptr || !IsAccountItem(selection_)) return fail(10023);
        const CategoryRecord* category = CategoryRecordOf(selection_->parent());
        const AccountRecord* account = AccountOf(selection_);
        if (category == nullptr || account == nullptr) return fail(10021);
        content = exchange::OneAccount(*category, *account);
        break;
      }
    }
    return !QFileInfo(dialog.Path()).isFile() ||
           ui_.AskOkCancel(&dialog, exchange_text::kReplaceFile, res_.String(exchange_text::kReplaceFile));
  });
  if (dialog.exec() != QDialog::Accepted) return;
  WaitCursor wait(ui_);

  const auto format =
      dialog.ChosenFormat() == ExchangeDialog::kXmlFormat ? exchange::ExportFormat::kXml : exchange::ExportFormat::kTabSeparated;
  if (!exchange::WriteExportFile(ToFileSystem(dialog.Path()), content, format)) {
    ui_.MessageBox(this, 10046, ExportFailureText(res_, dialog.Path()));
    return;
  }
  ui_.MessageBox(this, exchange_text::kExported, ExportResultText(res_, exchange::Summarize(content), dialog.Path(), format));
}

void CMainDlg::OnImport() {
  CDlgInput dialog(res_, ChooserFor(*this, false), this);
  if (dialog.exec() != QDialog::Accepted) return;
  WaitCursor wait(ui_);

  const bool xml = dialog.ChosenFormat() == ExchangeDialog::kXmlFormat;
  exchange::ParsedFile file;
  // A KeePass file (read through XML) files accounts by their groups, or under the file's name.
  const std::string path = ToFileSystem(dialog.Path());
  const exchange::ReadStatus status =
      exchange::ReadImportFile(path, xml ? exchange::ImportFormat::kXml : exchange::ImportFormat::kTabSeparated,
                               exchange::FolderRule{exchange::CategoryNamedAfter(path)}, file);
  int failure = 0;
  switch (status) {
    case exchange::ReadStatus::kOk:
      break;
    case exchange::ReadStatus::kCannotOpen:
      failure = xml ? 10047 : 10046;
      break;
    case exchange::ReadStatus::kCannotLoad:
      failure = 10047;
      break;
    case exchange::ReadStatus::kNotExchangeFile:
      failure = exchange_text::kNotAnExchangeFile;
      break;
    case exchange::ReadStatus::kEncryptedValues:
      failure = exchange_text::kEncryptedValues;
      break;
  }
  if (failure != 0) {
    QString text = FormatMessage(res_.String(failure), {dialog.Path()});
    if (status != exchange::ReadStatus::kCannotOpen)
      text += FormatMessage(res_.String(exchange_text::kReadAs),
                            {ExchangeDialog::FormatName(res_, CDlgInput::kId, dialog.ChosenFormat())});
    ui_.MessageBox(this, failure, text);
    return;
  }

  exchange::ImportSession session(db_);
  session.MergeAll(file);
  const int saveMessage = session.Commit();
  if (saveMessage != database_message::kNone) {
    // Everything was taken back: the lists and the tree are as before.
    ui_.MessageBox(this, exchange_text::kImportTakenBack, ImportTakenBackText(res_, saveMessage));
    return;
  }
  const exchange::ImportReport& report = session.Report();
  if (report.AddedTotal() != 0) {
    FillTree();
    if (report.lastAdded != nullptr) SelectTreeItem(static_cast<QTreeWidgetItem*>(report.lastAdded->treeItem));
  }
  ui_.MessageBox(this, report.suffixedCategories.empty() ? exchange_text::kImported : 10049, ImportResultText(res_, report));
}

void CMainDlg::SelectTreeItem(QTreeWidgetItem* item) {
  if (item == nullptr) return;
  if (item->parent() != nullptr) ExpandItem(item->parent());
  tree_->setCurrentItem(item);
  tree_->scrollToItem(item);
}

}  // namespace quillet
