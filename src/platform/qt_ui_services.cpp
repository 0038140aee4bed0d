#include "qt_ui_services.h"

#include <unistd.h>

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

#include <functional>

namespace quillet {
namespace {

// True when `path` names a folder, or a file (existing or not) in a folder that exists.
bool InExistingFolder(const QString& path) {
  const QFileInfo chosen(path);
  return chosen.isDir() || QFileInfo(chosen.absolutePath()).isDir();
}

// The file dialog, refusing a path whose folder does not exist: a new file may be
// named, but only in a folder that is there. The dialog stays open after a refusal.
class ExistingFolderFileDialog final : public QFileDialog {
 public:
  ExistingFolderFileDialog(QWidget* parent, const FileRequest& request, std::function<void(const QString&)> refuse)
      : QFileDialog(parent, request.title, request.folder), refuse_(std::move(refuse)) {}

 protected:
  void accept() override {
    const QStringList files = selectedFiles();
    if (!files.isEmpty() && !InExistingFolder(files.front())) {
      refuse_(QFileInfo(files.front()).absolutePath());
      return;
    }
    QFileDialog::accept();
  }

 private:
  std::function<void(const QString&)> refuse_;
};

}  // namespace

QtUiServices::QtUiServices(QString caption, QString okText, QString cancelText)
    : caption_(std::move(caption)), okText_(std::move(okText)), cancelText_(std::move(cancelText)) {}

bool QtUiServices::Show(QWidget* parent, const QString& text, bool withCancel, bool information, bool cancelDefault) {
  QMessageBox box(information ? QMessageBox::Information : QMessageBox::Warning, caption_, text, QMessageBox::NoButton,
                  parent);
  QPushButton* ok = box.addButton(okText_, QMessageBox::AcceptRole);
  QPushButton* cancel = withCancel ? box.addButton(cancelText_, QMessageBox::RejectRole) : nullptr;
  box.setDefaultButton(cancelDefault && cancel != nullptr ? cancel : ok);
  box.exec();
  return box.clickedButton() == ok;
}

void QtUiServices::MessageBox(QWidget* parent, int stringId, const QString& text) {
  Show(parent, text, false, IsInformation(stringId));
}

// The messages that report a success or a finished job; every other one warns.
bool QtUiServices::IsInformation(int stringId) {
  switch (stringId) {
    case 10049:  // an import that added accounts under new names
    case 10068:  // the file tool's "成功"
    case 61820:  // an export's counts
    case 61822:  // an import's counts
      return true;
    default:
      return false;
  }
}

bool QtUiServices::AskOkCancel(QWidget* parent, int, const QString& text, DefaultButton defaultButton) {
  return Show(parent, text, true, false, defaultButton == DefaultButton::kCancel);
}

int QtUiServices::AskChoice(QWidget* parent, int, const QString& text, const QStringList& buttons, int escape) {
  QMessageBox box(QMessageBox::Question, caption_, text, QMessageBox::NoButton, parent);
  QList<QPushButton*> pushed;
  for (const QString& name : buttons) pushed.append(box.addButton(name, QMessageBox::ActionRole));
  if (pushed.isEmpty()) return escape;
  box.setDefaultButton(pushed.front());
  if (escape >= 0 && escape < pushed.size()) box.setEscapeButton(pushed[escape]);
  box.exec();
  const int chosen = static_cast<int>(pushed.indexOf(static_cast<QPushButton*>(box.clickedButton())));
  return chosen < 0 ? escape : chosen;
}

QString QtUiServices::SelectFile(QWidget* parent, const FileRequest& request) {
  ExistingFolderFileDialog dialog(parent, request, [this, &dialog](const QString& folder) {
    // The file dialog's own text, in the language of the framework's translations.
    Show(&dialog,
         QFileDialog::tr("%1\nDirectory not found.\nPlease verify the correct directory name was given.").arg(folder),
         false);
  });
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(ToQtNameFilters(request.filter));
  if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList files = dialog.selectedFiles();
  // A desktop's own dialog may not ask the question above; its answer is checked too.
  if (files.isEmpty() || !InExistingFolder(files.front())) return {};
  return files.front();
}

void QtUiServices::OpenUrlOrFile(const QString& target) {
  if (target.isEmpty()) return;
  QDesktopServices::openUrl(QUrl::fromUserInput(target, QString(), QUrl::AssumeLocalFile));
}

void QtUiServices::BeginWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void QtUiServices::EndWaitCursor() { QApplication::restoreOverrideCursor(); }

void QtUiServices::StartProgram(const QString& path) { QProcess::startDetached(path, {}); }

void QtUiServices::EndProcess(int code) { ::_exit(code); }

QStringList ToQtNameFilters(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList result;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i].trimmed();
    if (name.isEmpty()) continue;
    // The patterns shown in the name are replaced by the ones Qt matches with.
    const qsizetype paren = name.indexOf(QLatin1Char('('));
    if (paren > 0) name = name.left(paren).trimmed();
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns) {
      p = p.trimmed();
      if (p == QLatin1String("*.*")) p = QStringLiteral("*");
    }
    result << QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')));
  }
  if (result.isEmpty()) result << QStringLiteral("(*)");
  return result;
}

}  // namespace quillet
