/*
 * Computes MD5 digests of a file or of typed text and compares them with a pasted or typed check
 * value. A file digest runs on the ToolJob worker through DigestFile, which writes into a digest
 * shared with the dialog through fileDigest_. The job's Finished signal brings the result back to
 * OnFileDigestFinished, which enables the controls again and either shows the digest or clears the
 * field. Text digests run at once on the UI thread. ShowDigest, the case box and each paste-free
 * edit path end in OnCompare, which keeps the status label in step with the digest and check
 * fields.
 */
#include "tools/dlg_md5.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>

#include "app/show_string.h"
#include "app/string_ids.h"
#include "app/ansi_text.h"
#include "app/file_paths.h"
#include "clipboard.h"
#include "dialogs/dialog_template.h"
#include "app/file_chooser.h"
#include "text/code_page.h"
#include "tools/tool_job.h"
#include "ui_services.h"

namespace quillet {
namespace {

// Digests `path` on the calling thread (the job's worker), showing start, progress
// and end on `job`: one progress report per 1 % of the file, at least 1 MiB.
int DigestFile(ToolJob& job, const std::string& path, tools::Md5Digest& digest) {
  using Kind = tools::CryptProgressTarget::Kind;
  // The kStart report follows the counter reset, so the caption's progress starts from a clean set
  // of counters for each file.
  job.ResetCounters();
  job.ShowCryptProgress(Kind::kStart, 0, 0);
  tools::CryptProgressTarget::Counters& c = job.counters;
  const tools::Md5FileResult result = tools::Md5OfFile(path, digest, [&](std::int64_t done, std::int64_t size) {
    // The first callback, while reportStep is still zero, records the file size as source and
    // total work and picks the step; later calls reuse these values.
    if (c.reportStep == 0) {
      c.sourceSize = size;
      c.totalWork = size;
      c.reportStep = tools::CryptReportStep(size);
    }
    // A zero size is never divided by. A report goes out once the bytes done since the last report
    // reach the step: with a 1 MiB step, a report at 1.5 MiB sets reportedBytes to 1.5 MiB, and
    // the next report waits until at least 2.5 MiB.
    if (size > 0 && done - c.reportedBytes >= c.reportStep) {
      c.reportedBytes = done;
      job.ShowCryptProgress(Kind::kProgress, static_cast<double>(done) / static_cast<double>(size), size);
    }
    // Each callback hands the current stop request back to Md5OfFile as its return value, so a
    // stop takes effect on the next piece read.
    return !job.StopRequested().load();
  });
  job.ShowCryptProgress(Kind::kEnd, 0, c.sourceSize);
  // The job's Finished signal carries an int, and OnFileDigestFinished casts it back to
  // Md5FileResult.
  return static_cast<int>(result);
}

}  // namespace

CDlgMd5::CDlgMd5(const ResourceSet& resources, UiServices& ui, FileChooser* chooser, QWidget* parent)
    : QDialog(parent), res_(resources), ui_(ui), chooser_(chooser), job_(new ToolJob(resources, this)) {
  // The edits refuse drops, so dropped files reach this dialog's dragEnterEvent and dropEvent.
  setAcceptDrops(true);
  const DialogTemplate tpl(resources, kId);
  tpl.ApplyTo(this);
  setFixedSize(tpl.ClientSize());

  // Places a label, an edit and a button on one row at height y. Only the edit and the button join
  // controls_, so the labels stay enabled during a digest.
  auto row = [&](const char* labelKey, int editId, int buttonId, int y) {
    auto* label = new QLabel(res_.ControlText(kId, QString::fromLatin1(labelKey)), this);
    tpl.Place(label, 0, 5, y + 2, 41, 10);
    label->setObjectName(QString::fromLatin1(labelKey));
    auto* edit = tpl.Place(new QLineEdit(this), editId, 48, y, 196, 14);
    edit->setAcceptDrops(false);  // dropped files are the dialog's business
    edit->setAccessibleName(label->text());
    auto* button = tpl.Place(new QPushButton(tpl.Text(buttonId), this), buttonId, 250, y, 60, 14);
    button->setAutoDefault(false);
    controls_ << edit << button;
    return std::pair(edit, button);
  };
  auto [path, browse] = row("static:1", kFilePath, kBrowse, 7);
  auto [text, pasteText] = row("static:2", kText, kPasteText, 25);
  auto [digest, copy] = row("static:3", kDigest, kCopyDigest, 43);
  auto [check, pasteCheck] = row("static:4", kCheckValue, kPasteCheckValue, 79);
  pathEdit_ = path;
  textEdit_ = text;
  digestEdit_ = digest;
  checkEdit_ = check;

  auto button = [&](int id, int x, int y, int w) {
    auto* b = tpl.Place(new QPushButton(tpl.Text(id), this), id, x, y, w, 14);
    b->setAutoDefault(false);
    return b;
  };
  QPushButton* fileDigest = button(kFileDigest, 48, 61, 96);
  QPushButton* textDigest = button(kTextDigest, 148, 61, 96);
  QPushButton* compare = button(kCompare, 250, 61, 60);
  QPushButton* close = button(kClose, 250, 97, 60);
  upperCase_ = tpl.Place(new QCheckBox(tpl.Text(kUpperCase), this), kUpperCase, 48, 99, 58, 10);
  upperCase_->setChecked(true);
  status_ = tpl.Place(new QLabel(tpl.Text(kStatus), this), kStatus, 108, 99, 136, 10);
  status_->setAlignment(Qt::AlignCenter);
  // The case box is among the controls a digest disables, so the case cannot change while a file
  // digest is pending.
  controls_ << fileDigest << textDigest << compare << upperCase_;

  connect(browse, &QPushButton::clicked, this, &CDlgMd5::OnBrowse);
  connect(pasteText, &QPushButton::clicked, this, [this] { OnPaste(textEdit_); });
  connect(pasteCheck, &QPushButton::clicked, this, [this] { OnPaste(checkEdit_); });
  connect(copy, &QPushButton::clicked, this, [this] { CopyToClipboard(digestEdit_->text()); });
  connect(fileDigest, &QPushButton::clicked, this, &CDlgMd5::OnFileDigest);
  connect(textDigest, &QPushButton::clicked, this, &CDlgMd5::OnTextDigest);
  connect(compare, &QPushButton::clicked, this, &CDlgMd5::OnCompare);
  connect(upperCase_, &QCheckBox::clicked, this, &CDlgMd5::OnCaseClicked);
  // The Close button goes through reject, so it stops a running digest just as Esc does.
  connect(close, &QPushButton::clicked, this, &CDlgMd5::reject);
  connect(job_, &ToolJob::CaptionChanged, this, &QWidget::setWindowTitle);
  connect(job_, &ToolJob::Finished, this, &CDlgMd5::OnFileDigestFinished);
}

CDlgMd5::~CDlgMd5() { delete job_; }

bool CDlgMd5::IsBusy() const { return job_->IsRunning(); }

void CDlgMd5::reject() {
  job_->Stop();
  QDialog::reject();
}

void CDlgMd5::OnBrowse() {
  if (chooser_ == nullptr) return;
  const QString path = chooser_->SelectFileWithFilter(true, true);
  if (!path.isEmpty()) pathEdit_->setText(path);
}

// The file is read in pieces on the worker, whatever its size.
void CDlgMd5::OnFileDigest() {
  if (IsBusy()) return;
  const QString path = pathEdit_->text();
  if (path.isEmpty()) {
    ShowString(ui_, this, res_, string_id::kEmptyFileName);
    return;
  }
  for (QWidget* control : controls_) control->setEnabled(false);
  setCursor(Qt::WaitCursor);
  // The job's lambda captures the shared digest by value. The worker's write target therefore
  // stays alive even after OnFileDigestFinished resets fileDigest_.
  auto digest = std::make_shared<tools::Md5Digest>();
  fileDigest_ = digest;
  job_->Start([file = ToFileSystem(path), digest](ToolJob& job) { return DigestFile(job, file, *digest); });
}

// A file that cannot be opened or read whole clears the digest field.
void CDlgMd5::OnFileDigestFinished(int result) {
  for (QWidget* control : controls_) control->setEnabled(true);
  unsetCursor();
  switch (static_cast<tools::Md5FileResult>(result)) {
    case tools::Md5FileResult::kOk:
      ShowDigest(*fileDigest_);
      break;
    case tools::Md5FileResult::kCannotOpen:
    case tools::Md5FileResult::kReadFailed:
      // The digest shown before is not this file's.
      digestEdit_->clear();
      // With the digest field now empty, OnCompare puts the template's status text back instead of
      // a verdict.
      OnCompare();
      ShowString(ui_, this, res_, string_id::kCannotOpenFile);
      break;
    case tools::Md5FileResult::kStopped:
      break;
  }
  fileDigest_.reset();
  emit FileDigestFinished();
}

// The bytes digested are the text in the code page, without a terminating zero.
void CDlgMd5::OnTextDigest() {
  // A text digest runs on the UI thread under the wait cursor, so it does not disable the controls
  // as a file digest does.
  WaitCursor wait(ui_);
  const SecureString ansi = ToAnsi(textEdit_->text());
  ShowDigest(tools::Md5Of(ansi));
}

void CDlgMd5::ShowDigest(const tools::Md5Digest& digest) {
  digestEdit_->setText(QString::fromLatin1(tools::Md5Hex(digest, upperCase_->isChecked())));
  OnCompare();
}

void CDlgMd5::OnCaseClicked() {
  // The field's current text is recased rather than recomputed, so a file digest and a text digest
  // both follow the box. For example, "ab12" becomes "AB12" when the box is checked.
  const SecureString shown = ToAnsi(digestEdit_->text());
  digestEdit_->setText(FromAnsi(upperCase_->isChecked() ? text::AnsiToUpper(shown) : text::AnsiToLower(shown)));
  OnCompare();
}

// Letter case and the spaces around the check value aside, the two must be equal
// byte for byte. Without a check value, or without a digest, there is no verdict.
void CDlgMd5::OnCompare() {
  if (checkEdit_->text().trimmed().isEmpty() || digestEdit_->text().isEmpty()) {
    // The status label returns to its template text, so any earlier verdict disappears.
    status_->setText(res_.ControlText(kId, kStatus));
    return;
  }
  const bool equal = tools::Md5Matches(ToAnsi(digestEdit_->text()), ToAnsi(checkEdit_->text()));
  status_->setText(res_.String(equal ? string_id::kDigestsEqual : string_id::kDigestsDiffer));
}

// The clipboard's text up to its first zero replaces the field's; without text on
// the clipboard nothing happens.
void CDlgMd5::OnPaste(QLineEdit* edit) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (data == nullptr || !data->hasText()) return;
  QString text = data->text();
  // Only the text before the first zero character is kept. For example, "abc\0def" pastes as
  // "abc".
  const qsizetype zero = text.indexOf(QChar(u'\0'));
  if (zero >= 0) text.truncate(zero);
  edit->setText(text);
}

void CDlgMd5::dragEnterEvent(QDragEnterEvent* event) {
  if (!IsBusy() && !FirstLocalFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

// The first file's path, whole; the digest waits for its button.
void CDlgMd5::dropEvent(QDropEvent* event) {
  const QString path = FirstLocalFile(event->mimeData());
  // Busy is checked again here because a job may have started between the drag entering and the
  // drop.
  if (path.isEmpty() || IsBusy()) return;
  event->acceptProposedAction();
  pathEdit_->setText(path);
}

}  // namespace quillet
