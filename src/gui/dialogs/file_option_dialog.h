#pragma once
// What the start-up options and the cipher-library dialogs share: a check box that
// switches a file option on, a protected path edit with a "浏览" button beside it,
// both enabled only while the box is ticked, and files dropped on the dialog, the
// first of which replaces the path. The path edit is read and written only through
// its own transfers.

#include <QDialog>

#include "resource_set.h"

class QCheckBox;
class QPushButton;

namespace quillet {

class CEditPw;
class DialogTemplate;
class FileChooser;

class FileOptionDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kBrowse = 1063;

  QString Path() const;
  void SetPath(const QString& path);
  bool OptionTicked() const;

 protected:
  // "浏览" asks `chooser`; the dialog stacks on `parent`.
  FileOptionDialog(const ResourceSet& resources, FileChooser& chooser, int dialogId, QWidget* parent);

  // Places the box, the edit and "浏览" (dialog units), then wires them.
  void PlaceFileOption(const DialogTemplate& tpl, int boxId, int boxY, int editId, int editY);
  // Places "确定" and "取消" at the bottom right; "确定" runs OnOk.
  void PlaceButtons(const DialogTemplate& tpl, int y);
  void SetOptionTicked(bool ticked);

  // "浏览": the file the user chose, or empty.
  virtual QString BrowseForFile() = 0;
  virtual void OnOk() = 0;

  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

  const ResourceSet& res_;
  FileChooser& chooser_;

 private:
  void EnableFileControls();

  QCheckBox* box_ = nullptr;
  CEditPw* edit_ = nullptr;
  QPushButton* browse_ = nullptr;
};

}  // namespace quillet
