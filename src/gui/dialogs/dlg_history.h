#pragma once
// The edit-history dialog (dialog 143, "编辑历史"): the copies of deleted and changed
// accounts, newest first, as text in a protected read-only edit, with copying,
// clearing and the recording switch. The dialog shows the history as it was when it
// opened; clearing goes through the caller.

#include <QDialog>

#include <functional>

#include "resource_set.h"

class QCheckBox;

namespace quillet {

class CREditPw;
class UiServices;

class CDlgHistory : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kId = 143;

  enum ControlId : int {
    kText = 1116,
    kRecord = 1018,
    kCopy = 1048,
    kClear = 1115,
  };

  // `text`: the history's lines joined by CR LF; `clearHistory` empties the history
  // once the user has confirmed.
  CDlgHistory(const ResourceSet& resources, UiServices& ui, const QString& text, bool recording,
              std::function<void()> clearHistory, QWidget* parent = nullptr);

  // The recording switch: taken from the box when the dialog ends with "关闭" or its
  // close box; the cancel key leaves the value it opened with.
  bool Recording() const { return recording_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void OnCopy();
  void OnClear();
  void OnClose();

  const ResourceSet& res_;
  UiServices& ui_;
  bool recording_;
  std::function<void()> clearHistory_;
  CREditPw* edit_ = nullptr;
  QCheckBox* recordBox_ = nullptr;
};

}  // namespace quillet
