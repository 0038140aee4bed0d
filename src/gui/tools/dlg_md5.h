#pragma once
// The MD5 tool (dialog 142, "获取和校验MD5值"): the digest of a file or of a typed
// string as 32 hexadecimal digits in upper or lower case, and its comparison with
// a digest the user pastes or types. Modal; it has no link to the database.
//
// A file is digested on a worker thread (ToolJob) with the caption showing the
// progress as the file tool shows it; meanwhile the other controls are disabled,
// and closing the dialog stops the digest.

#include <QDialog>

#include <memory>

#include "resource_set.h"
#include "tools/md5.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace quillet {

class FileChooser;
class ToolJob;
class UiServices;

class CDlgMd5 : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kId = 142;

  enum ControlId : int {
    kFilePath = 1106,
    kBrowse = 1063,
    kText = 1107,
    kPasteText = 1051,
    kDigest = 1108,
    kCopyDigest = 1048,
    kFileDigest = 1064,
    kCompare = 1050,
    kCheckValue = 1109,
    kPasteCheckValue = 1049,
    kTextDigest = 1065,
    kClose = 2,
    kUpperCase = 1018,
    kStatus = 1110,
  };

  // "浏览" asks `chooser`; without one it does nothing.
  CDlgMd5(const ResourceSet& resources, UiServices& ui, FileChooser* chooser = nullptr, QWidget* parent = nullptr);
  ~CDlgMd5() override;

  bool IsBusy() const;

 signals:
  // A file digest has ended (shown, refused with its message, or stopped).
  void FileDigestFinished();

 public slots:
  // Close, Esc, the close box: a running digest is stopped.
  void reject() override;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void OnBrowse();
  void OnFileDigest();
  void OnFileDigestFinished(int result);
  void OnTextDigest();
  // The digest in the case the box selects, into 1108, then the comparison.
  void ShowDigest(const tools::Md5Digest& digest);
  void OnCaseClicked();
  void OnCompare();
  void OnPaste(QLineEdit* edit);

  const ResourceSet& res_;
  UiServices& ui_;
  FileChooser* chooser_;
  ToolJob* job_ = nullptr;
  std::shared_ptr<tools::Md5Digest> fileDigest_;  // written by the worker of the running digest

  QLineEdit* pathEdit_ = nullptr;
  QLineEdit* textEdit_ = nullptr;
  QLineEdit* digestEdit_ = nullptr;
  QLineEdit* checkEdit_ = nullptr;
  QCheckBox* upperCase_ = nullptr;
  QLabel* status_ = nullptr;
  QList<QWidget*> controls_;  // what a running digest disables
};

}  // namespace quillet
