#pragma once
// The remark editor (dialog 136): an account's remark, up to 768 code-page bytes over
// several lines, in a protected multi-line edit.
//   edit mode  (the account dialog's "备注"): the user edits the remark, pastes into
//              it, and "确定" hands it back;
//   view mode  (the main window's "备注"): the remark shows read-only on the button
//              colour, with a button that masks it as one "*" per byte and unmasks
//              it, and a copy button; nothing is handed back.
// Both modes offer the "RICHEDIT" context menu of editing commands. Texts come in and
// go out with their line breaks as carriage return and line feed, as the records
// hold them.

#include <QDialog>

#include "database/records.h"
#include "resource_set.h"

class QPushButton;

namespace quillet {

class CREditPw;
class UiServices;

class CDlgRemark : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kId = 136;

  enum ControlId : int {
    kText = 1113,
    kCopy = 1048,
    kPasteOrMask = 1073,  // "粘贴" in edit mode, "隐藏"/"显示" in view mode
    kKeyboard = 1053,     // "键盘": shows the on-screen keyboard (edit mode)
  };

  enum Mode { kEdit, kView };

  // Commands of the "RICHEDIT" context menu.
  enum Command : int {
    kUndo = 32837,
    kRedo = 32825,
    kCopyCommand = 32828,
    kCut = 32830,
    kPaste = 32832,
    kDelete = 32834,
    kSelectAll = 32836,
  };

  // The index of "RICHEDIT" among the context popups of menu 135.
  static constexpr int kContextPopup = 3;

  // `limit`: the longest remark in bytes, the open database's.
  CDlgRemark(const ResourceSet& resources, UiServices& ui, const QString& text, Mode mode, QWidget* parent = nullptr,
             std::size_t limit = kMaxRemarkLength);

  // After "确定" in edit mode: the remark.
  const QString& Text() const { return text_; }

  // True while the view shows the remark masked.
  bool IsMasked() const;
  // Runs a command of the context menu; commands whose condition does not hold do
  // nothing.
  void OnCommand(int command);
  // Whether the context menu offers the command now.
  bool IsCommandEnabled(int command) const;

 private:
  void OnToggleMask();
  void OnCopy();
  void OnOk();
  void OnContextMenu(const QPoint& position);

  const ResourceSet& res_;
  UiServices& ui_;
  Mode mode_;
  QString text_;
  std::size_t limit_;
  CREditPw* edit_ = nullptr;
  QPushButton* pasteOrMask_ = nullptr;
};

}  // namespace quillet
