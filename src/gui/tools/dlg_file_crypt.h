#pragma once
// The file encryption tool (dialog 132, "加密/解密文件"): encrypts plain file A into
// cipher file B and decrypts B back into A, with a password typed for the
// occasion. It has nothing to do with the open database. One instance at most,
// modeless; the main window creates it and forgets it when it is closed.
//
// The job runs on a worker thread (ToolJob): meanwhile the window's buttons and
// edits are disabled under the wait cursor, its caption shows the start, the
// progress and the end, and the main window stays usable. Closing the window, or
// Esc, while a job runs asks whether to stop it; the job is held while the
// question is shown, so a stopped job leaves the target as it was.

#include <QDialog>

#include <memory>
#include <optional>
#include <string>

#include "app/string_ids.h"
#include "resource_set.h"
#include "secure/wipe.h"

class QPushButton;

namespace quillet {

class CEditPw;
class FileChooser;
class ToolJob;
class UiServices;

class CDlgFileCrypt : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kId = 132;

  enum ControlId : int {
    kPlainPath = 1000,
    kPlainBrowse = 1001,
    kEncrypt = 1002,
    kCipherPath = 1003,
    kCipherBrowse = 1004,
    kDecrypt = 1005,
    kCopyToCipher = 1006,  // ">>B"
    kCopyToPlain = 1007,   // ">>A"
    kNormalFile = 1055,    // hidden, never read
    kHugeFile = 1056,      // hidden, never read
  };

  // Strings of the questions this window asks.
  static constexpr int kReplaceTargetString = string_id::kReplaceTargetQuestion;    // the target exists: replace it?
  static constexpr int kStopJobString = string_id::kStopJobQuestion;                // a job runs: stop it?
  static constexpr int kStopJobAndQuitString = string_id::kStopJobAndQuitQuestion;  // the same as the program ends

  // "浏览" asks `chooser`; without one it does nothing.
  CDlgFileCrypt(const ResourceSet& resources, UiServices& ui, FileChooser* chooser = nullptr,
                QWidget* parent = nullptr);
  ~CDlgFileCrypt() override;

  // The paths of A and B, read and set through the protected edits' own transfers.
  QString PlainPath() const;
  QString CipherPath() const;
  void SetPlainPath(const QString& path);
  void SetCipherPath(const QString& path);

  // Encrypts A into B (or decrypts B into A) on the worker with a password already
  // given, as the buttons do once the password dialog has been answered. False
  // while a job runs.
  bool StartOperation(bool encrypt, const SecureString& password);
  bool IsBusy() const;
  // Whether the tool may go away now: true when no job runs, or when the user
  // agrees to stop the running one (which is then stopping); false to keep it.
  // With `quitting`, the question says that the program ends too.
  bool MayEnd(bool quitting = false);

  // Files dropped at `position` (client coordinates): two or more fill A and B with
  // the first two; one goes into the edit on its side of the line halfway between
  // the two edits, and an empty other edit gets the name proposed for it (see
  // ProposeCipherPath, ProposePlainPath).
  void OnDropFiles(const QStringList& paths, const QPoint& position);

 signals:
  // A job has ended and its result message, if any, has been shown.
  void OperationFinished(int code);

 public slots:
  // Esc: hides the window (a running job is stopped first, if the user agrees).
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void OnBrowse(CEditPw* edit);
  // ">>B": B becomes A with ".enc" added. ">>A": A becomes B without its ".enc", or
  // with ".dec" added. Nothing happens while the source edit is empty.
  void ProposeCipherPath();
  void ProposePlainPath();
  void OnCrypt(bool encrypt);
  // The question whether to stop the running job, with the job held meanwhile;
  // OK stops it, Cancel lets it go on. True to stop. A job that ended before it
  // could be held shows its result once the question is answered.
  bool AskToStop(bool quitting = false);
  void OnJobFinished(int code);
  void ShowResult(int code);
  void SetBusy(bool busy);

  const ResourceSet& res_;
  UiServices& ui_;
  FileChooser* chooser_;
  ToolJob* job_ = nullptr;
  bool asking_ = false;                // the stop question is shown
  std::optional<int> deferredResult_;  // a result that came in meanwhile
  bool closeWhenDone_ = false;         // closed while stopping: close once the job has ended
  QString caption_;                    // the window's own caption, shown again after a failure
  // Set by a job whose target's folder took no new file: that folder.
  std::shared_ptr<std::string> refusedFolder_ = std::make_shared<std::string>();

  CEditPw* plainEdit_ = nullptr;
  CEditPw* cipherEdit_ = nullptr;
  QList<QWidget*> controls_;  // what a job disables
};

}  // namespace quillet
