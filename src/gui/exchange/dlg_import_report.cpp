/*
 * Turns each note of an import report into one localized line and shows the lines in a dialog
 * under a caller's summary. ImportNoteText builds a line from an optional file line number, the
 * category and title (with placeholders when empty) and a reason string chosen by the note's kind,
 * with arguments that depend on that kind. The dialog's save button asks the injected chooser for
 * a path. It writes the list text through an atomic writer with owner-only permissions and reports
 * the outcome through the injected tell callback.
 */
#include "exchange/dlg_import_report.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ansi_text.h"
#include "app/file_paths.h"
#include "app/message_format.h"
#include "dialogs/report_view.h"
#include "exchange/exchange_messages.h"
#include "fs/atomic_file.h"

namespace quillet {
namespace {

constexpr int kCaption = 62410;     // "导入报告"
constexpr int kSaveButton = 62411;  // "保存(&S)…"
constexpr int kLine = 62412;        // "第 %d 行：" before a note of a tab-separated file
constexpr int kNames = 62413;       // "%s / %s："
constexpr int kNoCategory = 62414;  // in place of an empty category
constexpr int kNoTitle = 62415;     // in place of an empty title
constexpr int kSaved = 62416;       // "%s" saved, owner only
constexpr int kSaveFailed = 62417;  // "%s" not written
constexpr int kIncomplete = 62418;  // an incomplete entry whose fields were not counted
// The reason string is kFirstNote plus the NoteKind's value, so NoteKind's order must match the
// string table: a kind with value 3 reads string 62423.
constexpr int kFirstNote = 62420;   // 62420 ... 62433: a reason per NoteKind

QString Number(std::size_t n) { return QString::number(static_cast<qulonglong>(n)); }

}  // namespace

QString ImportNoteText(const ResourceSet& res, const exchange::ImportNote& note) {
  QString text;
  // Only notes from a tab-separated file carry a nonzero line; the others start directly with the
  // names.
  if (note.line != 0) text += FormatMessage(res.String(kLine), {Number(note.line)});
  text += FormatMessage(res.String(kNames), {note.group.empty() ? res.String(kNoCategory) : OneLineFromAnsi(note.group),
                                             note.title.empty() ? res.String(kNoTitle) : OneLineFromAnsi(note.title)});
  const QString reason = res.String(kFirstNote + static_cast<int>(note.kind));
  switch (note.kind) {
    case exchange::NoteKind::kTooLong:
      return text + FormatMessage(reason, {FieldNameText(res, note.field), Number(note.length), Number(note.limit)});
    case exchange::NoteKind::kZeroByte:
    case exchange::NoteKind::kInvalidText:
      return text + FormatMessage(reason, {FieldNameText(res, note.field)});
    case exchange::NoteKind::kSuffixTooLong:
      return text + FormatMessage(reason, {Number(note.limit)});
    case exchange::NoteKind::kIncomplete:
      // An incomplete entry with a zero limit has no field count to show, so it gets the fixed
      // text instead of the counted reason.
      if (note.limit == 0) return text + res.String(kIncomplete);
      [[fallthrough]];
    case exchange::NoteKind::kExtraFields:
    case exchange::NoteKind::kHistory:
      return text + FormatMessage(reason, {Number(note.length), Number(note.limit)});
    case exchange::NoteKind::kRenamed:
    case exchange::NoteKind::kMoved:
    case exchange::NoteKind::kNamed:
      return text + FormatMessage(reason, {OneLineFromAnsi(note.detail)});
    // Kinds that take no arguments use their reason string as it is.
    default:
      return text + reason;
  }
}

CDlgImportReport::CDlgImportReport(const ResourceSet& res, const exchange::ImportReport& report, const QString& summary,
                                   SaveChooser chooser, Tell tell, QWidget* parent)
    : QDialog(parent), res_(res), chooser_(std::move(chooser)), tell_(std::move(tell)) {
  setWindowTitle(res.String(kCaption));
  auto* layout = new QVBoxLayout(this);
  QStringList lines;
  for (const exchange::ImportNote& note : report.notes) lines << ImportNoteText(res, note);
  list_ = AddReportView(*layout, summary, lines, kList, res.String(kCaption)).list;
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* save = buttons->addButton(res.String(kSaveButton), QDialogButtonBox::ActionRole);
  save->setObjectName(QString::number(kSave));
  QPushButton* ok = buttons->addButton(res.String(61810), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("1"));
  ok->setDefault(true);
  layout->addWidget(buttons);
  connect(save, &QPushButton::clicked, this, &CDlgImportReport::OnSave);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  resize(760, 400);
}

QString CDlgImportReport::ListText() const { return list_->toPlainText(); }

void CDlgImportReport::OnSave() {
  const QString path = chooser_();
  if (path.isEmpty()) return;
  // A trailing newline ends the last line, and the file is written as UTF-8.
  const QByteArray bytes = (ListText() + QLatin1Char('\n')).toUtf8();
  fs::AtomicFileWriter writer;
  // It names the file's entries: owner only, whatever a file it replaces allowed.
  bool saved = writer.Open(ToFileSystem(path), fs::kPrivateFileMode);
  if (saved) {
    writer.SetFinalMode(fs::kPrivateFileMode);
    // Commit is reached only when Write succeeds; a failure in either makes saved false.
    saved = writer.Write(bytes.constData(), static_cast<std::size_t>(bytes.size())) && writer.Commit();
  }
  // The string ID goes along with the text, so the callback can tell success (kSaved) from failure
  // (kSaveFailed).
  tell_(this, saved ? kSaved : kSaveFailed, FormatMessage(res_.String(saved ? kSaved : kSaveFailed), {path}));
}

}  // namespace quillet
