/*
 * Builds the layout that the export and import dialogs share, and runs it. Derived constructors
 * add their own groups, then call BuildCommon for the format buttons, the path edit, browse, OK
 * and Cancel. Browsing and dropping both end in TakeFile, which writes the path before calling the
 * derived OnFileTaken hook. OK stores the path and format, lets the derived dialog take its
 * values, and accepts only if the optional accept check passes.
 */
#include "exchange/exchange_dialog.h"

#include <QButtonGroup>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>

#include "app/file_paths.h"
#include "dialogs/dialog_template.h"

namespace quillet {

ExchangeDialog::ExchangeDialog(const ResourceSet& resources, int dialogId, FileChooser chooser, QWidget* parent)
    : QDialog(parent), res_(resources), chooser_(std::move(chooser)) {
  const DialogTemplate tpl(resources, dialogId);
  tpl.ApplyTo(this);
  setFixedSize(tpl.ClientSize());
  setAcceptDrops(true);
}

void ExchangeDialog::AddGroup(const DialogTemplate& tpl, const QString& key, int y, int height) {
  // The dialog ID is read back from the object name, which must hold it as a number for the
  // caption lookup to find the dialog's control texts.
  tpl.Place(new QGroupBox(res_.ControlText(objectName().toInt(), key), this), -1, 7, y, 161, height);
}

namespace {

// The format buttons: control, column and row in the format group.
struct FormatButton {
  ExchangeDialog::ControlId id;
  int x;
  int row;
};
// The index into this table is the Format value, so the entries follow Format's order; x 16 is the
// left column and x 100 the right one.
constexpr FormatButton kFormatButtons[ExchangeDialog::kFormatCount] = {{ExchangeDialog::kTabSeparated, 16, 0},
                                                                       {ExchangeDialog::kXml, 100, 0},
                                                                       {ExchangeDialog::kKeePassXml, 16, 1},
                                                                       {ExchangeDialog::kCsv, 100, 1}};

}  // namespace

QString ExchangeDialog::DefaultFileName(Format format) {
  switch (format) {
    case kXmlFormat:
    case kKeePassXmlFormat:
      return QStringLiteral("Output.xml");
    case kCsvFormat:
      return QStringLiteral("Output.csv");
    case kTabFormat:
      break;
  }
  return QStringLiteral("Output.txt");
}

// An installed program's folder is not the user's to write; exported secrets belong
// with the user's own documents.
QString ExchangeDialog::DefaultFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::homePath();
  // The trailing slash lets callers append a file name directly, as BuildCommon does with
  // DefaultFileName.
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

void ExchangeDialog::BuildCommon(const DialogTemplate& tpl, int formatY, const QString& formatKey,
                                 const QString& fileKey) {
  const int dialogId = objectName().toInt();
  AddGroup(tpl, formatKey, formatY, 37);
  formats_ = new QButtonGroup(this);
  for (int format = 0; format < kFormatCount; ++format) {
    const FormatButton& b = kFormatButtons[format];
    // Rows sit 11 units apart below the group's caption: with formatY 56, row 0 is at 67 and row 1
    // at 78. Left-column buttons are 80 wide, right ones 60.
    auto* button = tpl.Place(new QRadioButton(tpl.Text(b.id), this), b.id, b.x, formatY + 11 + 11 * b.row,
                             b.x == 16 ? 80 : 60, 10);
    // The button group ID is the Format index, so checkedId converts straight back to a Format.
    formats_->addButton(button, format);
    // Only a user's click renames a default path; SelectFormat's setChecked emits no clicked
    // signal.
    connect(button, &QRadioButton::clicked, this, [this, format] { OnFormatClicked(static_cast<Format>(format)); });
  }

  const int fileY = formatY + 40;
  AddGroup(tpl, fileKey, fileY, 44);
  // The path is no secret: screen readers read it under the group's title.
  pathEdit_ = tpl.Place(new QLineEdit(this), kPath, 14, fileY + 11, 147, 13);
  pathEdit_->setAccessibleName(res_.ControlText(dialogId, fileKey));
  auto* browse = tpl.Place(new QPushButton(tpl.Text(kBrowse), this), kBrowse, 111, fileY + 26, 50, 14);
  browse->setAutoDefault(false);
  connect(browse, &QPushButton::clicked, this, &ExchangeDialog::OnBrowse);

  auto* ok = tpl.Place(new QPushButton(tpl.Text(1), this), 1, 62, fileY + 49, 50, 14);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &ExchangeDialog::OnOk);
  auto* cancel = tpl.Place(new QPushButton(tpl.Text(2), this), 2, 118, fileY + 49, 50, 14);
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  SelectFormat(kTabFormat);
  SetPath(DefaultFolder() + DefaultFileName(kTabFormat));
}

void ExchangeDialog::SetPath(const QString& path) { pathEdit_->setText(path); }

QString ExchangeDialog::CurrentPath() const { return pathEdit_->text(); }

QString ExchangeDialog::FormatName(const ResourceSet& resources, int dialogId, Format format) {
  return resources.ControlText(dialogId, QString::number(kFormatButtons[format].id));
}

void ExchangeDialog::SelectFormat(Format format) { formats_->button(format)->setChecked(true); }

ExchangeDialog::Format ExchangeDialog::CheckedFormat() const { return static_cast<Format>(formats_->checkedId()); }

// A path the user typed, browsed or dropped stays; only a default name follows the format.
void ExchangeDialog::OnFormatClicked(Format format) {
  const QString path = CurrentPath();
  // Without a slash, lastIndexOf gives -1, so the whole path is the name and nothing is prefixed.
  // Example: ".../Output.txt" with XML clicked becomes ".../Output.xml", while "mine.txt" stays as
  // it is.
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const QString name = path.mid(slash + 1);
  for (int other = 0; other < kFormatCount; ++other) {
    if (name == DefaultFileName(static_cast<Format>(other))) {
      SetPath(path.left(slash + 1) + DefaultFileName(format));
      return;
    }
  }
}

void ExchangeDialog::TakeFile(const QString& path) {
  // An empty path means the chooser was cancelled or nothing usable was dropped; the edit keeps
  // its text.
  if (path.isEmpty()) return;
  SetPath(path);
  OnFileTaken(path);
}

void ExchangeDialog::OnBrowse() { TakeFile(chooser_(DefaultFileName(CheckedFormat()))); }

void ExchangeDialog::OnDropFile(const QString& path) { TakeFile(path); }

void ExchangeDialog::dragEnterEvent(QDragEnterEvent* event) {
  // Drags are accepted only when they carry a local file, so other drags never reach dropEvent.
  if (!FirstLocalFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void ExchangeDialog::dropEvent(QDropEvent* event) {
  const QString path = FirstLocalFile(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  OnDropFile(path);
}

void ExchangeDialog::OnOk() {
  path_ = CurrentPath();
  format_ = CheckedFormat();
  TakeValues();
  // Values are taken before the check so that the check can read Path and ChosenFormat; when it
  // fails, the dialog stays open with those values already stored.
  if (acceptCheck_ && !acceptCheck_()) return;
  accept();
}

}  // namespace quillet
