#include "tools/dlg_file_crypt.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>

#include "app/show_string.h"
#include "app/string_ids.h"
#include "app/file_paths.h"
#include "app/message_format.h"
#include "app/write_failure_texts.h"
#include "dialogs/dialog_template.h"
#include "dialogs/dlg_password.h"
#include "fs/atomic_file.h"
#include "app/file_chooser.h"
#include "protected_controls.h"
#include "tools/crypt_paths.h"
#include "tools/file_crypt.h"
#include "tools/tool_job.h"
#include "ui_services.h"

namespace quillet {
namespace {

QString FromFileSystem(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// The message of a job refused before it starts, naming the path concerned; 0 for none.
int ProblemStringId(tools::CryptPathProblem problem) {
  switch (problem) {
    case tools::CryptPathProblem::kNone:
      return 0;
    case tools::CryptPathProblem::kEmptyPath:
      return string_id::kCryptNoPaths;
    case tools::CryptPathProblem::kMissingSource:
      return string_id::kCryptMissingSource;
    case tools::CryptPathProblem::kSourceNotFile:
      return string_id::kCryptSourceNotFile;
    case tools::CryptPathProblem::kEmptySource:
      return string_id::kCryptEmptySource;
    case tools::CryptPathProblem::kMissingFolder:
      return string_id::kCryptMissingFolder;
    case tools::CryptPathProblem::kTargetIsFolder:
      return string_id::kCryptTargetIsFolder;
    case tools::CryptPathProblem::kTargetIsSource:
      return string_id::kCryptTargetIsSource;
  }
  return 0;
}

bool AboutSource(tools::CryptPathProblem problem) {
  return problem == tools::CryptPathProblem::kMissingSource || problem == tools::CryptPathProblem::kSourceNotFile ||
         problem == tools::CryptPathProblem::kEmptySource;
}

}  // namespace

CDlgFileCrypt::CDlgFileCrypt(const ResourceSet& resources, UiServices& ui, FileChooser* chooser, QWidget* parent)
    : QDialog(parent), res_(resources), ui_(ui), chooser_(chooser), job_(new ToolJob(resources, this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  setAcceptDrops(true);
  const DialogTemplate tpl(resources, kId);
  tpl.ApplyTo(this);
  setFixedSize(tpl.ClientSize());
  caption_ = windowTitle();

  auto label = [&](const char* key, int y) {
    auto* l = new QLabel(res_.ControlText(kId, QString::fromLatin1(key)), this);
    tpl.Place(l, 0, 5, y + 2, 32, 10);
    l->setObjectName(QString::fromLatin1(key));
    return l;
  };
  auto edit = [&](int id, int y, QLabel* named) {
    auto* e = tpl.Place(new CEditPw(this), id, 39, y, 156, 14);
    e->setAcceptDrops(false);  // dropped files are the window's business
    e->setAccessibleName(named->text());
    return e;
  };
  auto button = [&](int id, int x, int y, int w) {
    auto* b = tpl.Place(new QPushButton(tpl.Text(id), this), id, x, y, w, 14);
    b->setAutoDefault(false);
    return b;
  };

  plainEdit_ = edit(kPlainPath, 12, label("static:1", 12));
  QPushButton* plainBrowse = button(kPlainBrowse, 198, 12, 34);
  QPushButton* toCipher = button(kCopyToCipher, 234, 12, 22);
  QPushButton* encrypt = button(kEncrypt, 258, 12, 48);
  cipherEdit_ = edit(kCipherPath, 36, label("static:2", 36));
  QPushButton* cipherBrowse = button(kCipherBrowse, 198, 36, 34);
  QPushButton* toPlain = button(kCopyToPlain, 234, 36, 22);
  QPushButton* decrypt = button(kDecrypt, 258, 36, 48);

  // A choice between normal and huge files that the tool once offered: every file
  // now goes through the same chunked job, so both stay hidden and nothing reads them.
  auto* normal = tpl.Place(new QRadioButton(tpl.Text(kNormalFile), this), kNormalFile, 39, 58, 124, 10);
  auto* huge = tpl.Place(new QRadioButton(tpl.Text(kHugeFile), this), kHugeFile, 165, 58, 140, 10);
  normal->setChecked(true);
  normal->hide();
  huge->hide();

  controls_ = {plainEdit_, plainBrowse, toCipher, encrypt, cipherEdit_, cipherBrowse, toPlain, decrypt};

  connect(plainBrowse, &QPushButton::clicked, this, [this] { OnBrowse(plainEdit_); });
  connect(cipherBrowse, &QPushButton::clicked, this, [this] { OnBrowse(cipherEdit_); });
  connect(toCipher, &QPushButton::clicked, this, [this] { ProposeCipherPath(); });
  connect(toPlain, &QPushButton::clicked, this, [this] { ProposePlainPath(); });
  connect(encrypt, &QPushButton::clicked, this, [this] { OnCrypt(true); });
  connect(decrypt, &QPushButton::clicked, this, [this] { OnCrypt(false); });
  connect(job_, &ToolJob::CaptionChanged, this, &QWidget::setWindowTitle);
  connect(job_, &ToolJob::Finished, this, &CDlgFileCrypt::OnJobFinished);
}

// A job still running (the main window is going away) is stopped and waited for:
// its target stays as it was.
CDlgFileCrypt::~CDlgFileCrypt() { delete job_; }

QString CDlgFileCrypt::PlainPath() const { return plainEdit_->Text(); }
QString CDlgFileCrypt::CipherPath() const { return cipherEdit_->Text(); }
void CDlgFileCrypt::SetPlainPath(const QString& path) { plainEdit_->SetText(path); }
void CDlgFileCrypt::SetCipherPath(const QString& path) { cipherEdit_->SetText(path); }

bool CDlgFileCrypt::IsBusy() const { return job_->IsRunning(); }

// ---- Buttons ------------------------------------------------------------------------

void CDlgFileCrypt::OnBrowse(CEditPw* edit) {
  if (chooser_ == nullptr) return;
  const QString path = chooser_->SelectFile(true, true, false);
  if (!path.isEmpty()) edit->SetText(path);
}

// Paths that cannot make a job are refused with their cause, before anything else.
// An existing target is replaced only when the user agrees; then the password, typed
// twice to encrypt (a typo would make a file nobody can open), once to decrypt.
// Cancelling either leaves everything as it is, without a message.
void CDlgFileCrypt::OnCrypt(bool encrypt) {
  if (IsBusy()) return;
  const QString source = encrypt ? PlainPath() : CipherPath();
  const QString target = encrypt ? CipherPath() : PlainPath();
  const tools::CryptPathProblem problem = tools::CheckCryptPaths(ToFileSystem(source), ToFileSystem(target));
  if (const int message = ProblemStringId(problem); message != 0) {
    ui_.MessageBox(this, message, FormatMessage(res_.String(message), {AboutSource(problem) ? source : target}));
    return;
  }
  if (QFileInfo(target).isFile() && !ui_.AskOkCancel(this, kReplaceTargetString, res_.String(kReplaceTargetString)))
    return;
  CDlgPassword dialog(res_, ui_, encrypt ? CDlgPassword::kNewPassword : CDlgPassword::kPlain,
                      res_.String(encrypt ? string_id::kEnterEncryptionPassword : string_id::kEnterDecryptionPassword),
                      this);
  if (dialog.exec() != QDialog::Accepted) return;
  StartOperation(encrypt, dialog.Password());
}

bool CDlgFileCrypt::StartOperation(bool encrypt, const SecureString& password) {
  if (IsBusy()) return false;
  const std::string plain = ToFileSystem(PlainPath());
  const std::string cipher = ToFileSystem(CipherPath());
  SetBusy(true);
  refusedFolder_->clear();
  job_->Start([encrypt, password, source = encrypt ? plain : cipher, target = encrypt ? cipher : plain,
               refused = refusedFolder_](ToolJob& job) {
    tools::FileCryptOptions options;
    options.stop = &job.StopRequested();
    const int code = tools::RunCryptOperation(job, encrypt, std::string_view(password.data(), password.size()), source,
                                              target, options);
    // The writer's report lives on this thread; the window reads the folder after Finished.
    if (code == tools::kCryptFileFailed && fs::LastWriteReport().outcome == fs::WriteOutcome::kFolderRefused)
      *refused = fs::LastWriteReport().folder;
    return code;
  });
  return true;
}

void CDlgFileCrypt::SetBusy(bool busy) {
  for (QWidget* control : controls_) control->setEnabled(!busy);
  // The wait cursor over this window only: the main window stays in use.
  if (busy)
    setCursor(Qt::WaitCursor);
  else
    unsetCursor();
}

void CDlgFileCrypt::OnJobFinished(int code) {
  SetBusy(false);
  // Only a job that made its target ends with the end text in the caption.
  if (code != tools::kCryptOk) setWindowTitle(caption_);
  if (asking_) {
    deferredResult_ = code;
    return;
  }
  ShowResult(code);
}

// A stopped job was the user's wish: no message.
void CDlgFileCrypt::ShowResult(int code) {
  if (code == tools::kCryptFileFailed && !refusedFolder_->empty()) {
    // The folder takes no new file: nothing was written, and another folder will do.
    ui_.MessageBox(this, kFolderRefusedText,
                   FormatMessage(res_.String(kFolderRefusedText), {FromFileSystem(*refusedFolder_)}));
  } else if (code != tools::kCryptStopped) {
    const int message = tools::CryptResultStringId(code);
    ShowString(ui_, this, res_, message);
  }
  emit OperationFinished(code);
  if (closeWhenDone_) {
    closeWhenDone_ = false;
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
  }
}

// ---- Closing ------------------------------------------------------------------------

bool CDlgFileCrypt::AskToStop(bool quitting) {
  asking_ = true;
  job_->Hold();
  const int question = quitting ? kStopJobAndQuitString : kStopJobString;
  const bool stop = ui_.AskOkCancel(this, question, res_.String(question));
  if (stop) job_->Stop();
  job_->Release();
  asking_ = false;
  if (deferredResult_) {
    const int code = *deferredResult_;
    deferredResult_.reset();
    ShowResult(code);
  }
  return stop;
}

void CDlgFileCrypt::closeEvent(QCloseEvent* event) {
  if (!IsBusy()) {
    event->accept();
    return;
  }
  event->ignore();
  if (!AskToStop()) return;
  // The window goes once the job has ended; a job that ended while the question
  // was shown has nothing left to stop.
  if (IsBusy()) {
    closeWhenDone_ = true;
  } else {
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
  }
}

bool CDlgFileCrypt::MayEnd(bool quitting) { return !IsBusy() || AskToStop(quitting); }

void CDlgFileCrypt::reject() {
  if (MayEnd()) QDialog::reject();
}

// ---- Dropped files ------------------------------------------------------------------

void CDlgFileCrypt::dragEnterEvent(QDragEnterEvent* event) {
  if (!IsBusy() && !LocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CDlgFileCrypt::dropEvent(QDropEvent* event) {
  const QStringList files = LocalFiles(event->mimeData());
  if (files.isEmpty() || IsBusy()) return;
  event->acceptProposedAction();
  OnDropFiles(files, event->position().toPoint());
}

// Paths are taken whole, however long they are.
void CDlgFileCrypt::OnDropFiles(const QStringList& paths, const QPoint& position) {
  if (paths.size() >= 2) {
    SetPlainPath(paths[0]);
    SetCipherPath(paths[1]);
    return;
  }
  if (paths.isEmpty()) return;
  const QString& path = paths.front();
  const int halfway = (plainEdit_->geometry().bottom() + 1 + cipherEdit_->geometry().top()) / 2;
  if (position.y() < halfway) {
    SetPlainPath(path);
    if (CipherPath().isEmpty()) ProposeCipherPath();
  } else {
    SetCipherPath(path);
    if (PlainPath().isEmpty()) ProposePlainPath();
  }
}

// A target beside the source, never the source itself.
void CDlgFileCrypt::ProposeCipherPath() {
  if (!PlainPath().isEmpty()) SetCipherPath(FromFileSystem(tools::ProposedCipherPath(ToFileSystem(PlainPath()))));
}

void CDlgFileCrypt::ProposePlainPath() {
  if (!CipherPath().isEmpty()) SetPlainPath(FromFileSystem(tools::ProposedPlainPath(ToFileSystem(CipherPath()))));
}

}  // namespace quillet
