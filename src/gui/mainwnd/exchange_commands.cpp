#include "mainwnd/exchange_commands.h"

#include <QFileInfo>

#include "app/string_ids.h"
#include "app/file_chooser.h"
#include "app/file_paths.h"
#include "app/write_failure_texts.h"
#include "app/message_format.h"
#include "exchange/dlg_import_report.h"
#include "exchange/dlg_input.h"
#include "exchange/dlg_output.h"
#include "exchange/exchange_messages.h"
#include "exchange/import_file.h"
#include "exchange/import_session.h"
#include "mainwnd/command_registry.h"
#include "mainwnd/commands.h"
#include "mainwnd/database_document.h"
#include "mainwnd/tree_controller.h"

namespace quillet {

ExchangeCommands::ExchangeCommands(const WindowContext& context, DatabaseDocument& document, TreeController& tree,
                                   FileChooser& chooser)
    : context_(context), document_(document), tree_(tree), chooser_(chooser) {}

void ExchangeCommands::Register(CommandRegistry& commands) {
  const auto open = [this] { return document_.IsOpen(); };
  commands.Add(
      command::kExport, [this] { OnExport(); }, open);
  commands.Add(
      command::kImport, [this] { OnImport(); }, open);
}

namespace {

// "浏览" in the exchange dialogs: the file dialog in the remembered folder (its save
// form for an export), proposing the format's default name, which the window's own
// default name does not become.
ExchangeDialog::FileChooser BrowseWith(FileChooser& chooser, bool save) {
  return [&chooser, save](const QString& fileName) {
    return chooser.SelectFileWithFilter(true, true, fileName, FileChooser::Filter::kAllFiles, save);
  };
}

}  // namespace

void ExchangeCommands::OnExport() {
  CDlgOutput dialog(context_.res, BrowseWith(chooser_, true), &context_.window);
  exchange::ExportContent content;
  // The scope and an existing file are settled before the dialog closes: a refused
  // scope, or a file the user keeps, leaves the dialog open and nothing written.
  dialog.SetAcceptCheck([&] {
    const auto refuse = [&](int id) {
      ShowString(context_.ui, &dialog, context_.res, id);
      return false;
    };
    switch (dialog.ChosenScope()) {
      case CDlgOutput::kScopeAll:
        content = exchange::WholeDatabase(document_.Database());
        break;
      case CDlgOutput::kScopeCategory: {
        const TreeController::Chosen<CategoryRecord> chosen = tree_.SelectedCategory();
        if (!chosen) return refuse(chosen.refusal);
        content = exchange::OneCategory(*chosen.record);
        break;
      }
      case CDlgOutput::kScopeAccount: {
        const TreeController::Chosen<AccountRecord> chosen = tree_.SelectedAccount();
        if (!chosen) return refuse(chosen.refusal);
        content = exchange::OneAccount(*chosen.category, *chosen.record);
        break;
      }
    }
    // Tab-separated text has no quoting: texts it would not bring back are named, and
    // Cancel leaves the dialog open to choose XML.
    if (dialog.ChosenFormat() == ExchangeDialog::kTabFormat) {
      const std::vector<exchange::TabSeparatedLoss> losses = exchange::TabSeparatedLosses(content);
      if (!losses.empty() &&
          !context_.ui.AskOkCancel(&dialog, exchange_text::kTabSeparatedLosses,
                                   TabSeparatedLossText(context_.res, losses), UiServices::DefaultButton::kCancel)) {
        return false;
      }
    }
    return !QFileInfo(dialog.Path()).isFile() ||
           context_.ui.AskOkCancel(&dialog, exchange_text::kReplaceFile,
                                   context_.res.String(exchange_text::kReplaceFile));
  });
  if (dialog.exec() != QDialog::Accepted) return;
  WaitCursor wait(context_.ui);

  static_assert(static_cast<int>(exchange::ExportFormat::kXml) == ExchangeDialog::kXmlFormat &&
                static_cast<int>(exchange::ExportFormat::kKeePassXml) == ExchangeDialog::kKeePassXmlFormat &&
                static_cast<int>(exchange::ExportFormat::kCsv) == ExchangeDialog::kCsvFormat);
  const auto format = static_cast<exchange::ExportFormat>(dialog.ChosenFormat());
  if (!exchange::WriteExportFile(ToFileSystem(dialog.Path()), content, format)) {
    context_.Tell(string_id::kCannotOpenNamedFile, ExportFailureText(context_.res, dialog.Path()));
    return;
  }
  context_.Tell(exchange_text::kExported, ExportResultText(context_.res, exchange::Summarize(content), dialog.Path()));
}

void ExchangeCommands::OnImport() {
  CDlgInput dialog(context_.res, BrowseWith(chooser_, false), &context_.window);
  if (dialog.exec() != QDialog::Accepted) return;
  WaitCursor wait(context_.ui);

  static constexpr exchange::ImportFormat kFormats[ExchangeDialog::kFormatCount] = {
      exchange::ImportFormat::kTabSeparated, exchange::ImportFormat::kXml, exchange::ImportFormat::kKeePassXml,
      exchange::ImportFormat::kCsv};
  const bool xml =
      dialog.ChosenFormat() == ExchangeDialog::kXmlFormat || dialog.ChosenFormat() == ExchangeDialog::kKeePassXmlFormat;
  exchange::ParsedFile file;
  // Tables and KeePass files file accounts by their folders, or under the file's name.
  const std::string path = ToFileSystem(dialog.Path());
  const exchange::ReadStatus status = exchange::ReadImportFile(
      path, kFormats[dialog.ChosenFormat()],
      exchange::FolderRule{exchange::CategoryNamedAfter(path), true, document_.Database().Limits()}, file);
  int failure = 0;
  switch (status) {
    case exchange::ReadStatus::kOk:
      break;
    case exchange::ReadStatus::kCannotOpen:
      failure = xml ? string_id::kCannotLoadNamedFile : string_id::kCannotOpenNamedFile;
      break;
    case exchange::ReadStatus::kCannotLoad:
      failure = string_id::kCannotLoadNamedFile;
      break;
    case exchange::ReadStatus::kNotExchangeFile:
      failure = exchange_text::kNotAnExchangeFile;
      break;
    case exchange::ReadStatus::kEncryptedValues:
      failure = exchange_text::kEncryptedValues;
      break;
  }
  if (failure != 0) {
    QString text = FormatMessage(context_.res.String(failure), {dialog.Path()});
    if (status != exchange::ReadStatus::kCannotOpen) {
      text += FormatMessage(context_.res.String(exchange_text::kReadAs),
                            {ExchangeDialog::FormatName(context_.res, CDlgInput::kId, dialog.ChosenFormat())});
    }
    context_.Tell(failure, text);
    return;
  }

  // A save that meets another program's version of the file takes the import back:
  // the file is read again and the import made on that version.
  int saveMessage = database_message::kChangedOnDisk;
  exchange::ImportReport report;
  ListSizes before;
  for (int attempt = 0; saveMessage == database_message::kChangedOnDisk && attempt < UnsavedChanges::kTries;
       ++attempt) {
    if (attempt > 0 && !document_.ReadAgain()) return;
    before = SizesOf(document_.Database());
    exchange::ImportSession session(document_.Database());
    session.MergeAll(file);
    saveMessage = session.Commit();
    report = session.Report();
  }
  if (saveMessage != database_message::kNone) {
    // Everything was taken back: the lists and the tree are as before.
    context_.Tell(exchange_text::kImportTakenBack, ImportTakenBackText(context_.res, saveMessage));
    return;
  }
  // The import's save wrote whatever earlier change was still unsaved, too.
  document_.Saved();
  if (report.AddedTotal() != 0) {
    document_.Steps().Record(edit_steps::Appended(before, document_.Database()));
    tree_.Fill(document_.Database().Categories());
    if (report.lastAdded != nullptr) tree_.Select(tree_.ItemOf(*report.lastAdded));
  }
  const int summaryId = report.suffixedCategories.empty() ? exchange_text::kImported : string_id::kSuffixedAccounts;
  if (report.AllKept()) {
    context_.Tell(summaryId, ImportResultText(context_.res, report));
    return;
  }
  // Not every entry came in as the file holds it: each one is named.
  CDlgImportReport reportDialog(
      context_.res, report, ImportResultText(context_.res, report),
      [this] {
        return chooser_.SelectFileWithFilter(true, true, QStringLiteral("Import report.txt"),
                                             FileChooser::Filter::kAllFiles, true);
      },
      [this](QWidget* parent, int id, const QString& text) { context_.ui.MessageBox(parent, id, text); },
      &context_.window);
  reportDialog.exec();
}

}  // namespace quillet
