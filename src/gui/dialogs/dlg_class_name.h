#pragma once
// The category-name dialog (dialog 130, "类名"): one protected edit for the name of
// a category. It takes a caption and the initial name, refuses an empty name on
// "确定", and hands the name back.

#include <QDialog>

#include "database/records.h"
#include "resource_set.h"
#include "secure/wipe.h"

namespace quillet {

class CEditPw;
class UiServices;

class CDlgClassName : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kId = 130;

  enum ControlId : int {
    kName = 1029,
    kKeyboard = 1053,  // "键盘": shows the on-screen keyboard
    kPrompt = 1030,    // never shown
  };

  // An empty caption gives string 10015 "请输入新类的名称".
  CDlgClassName(const ResourceSet& resources, UiServices& ui, const QString& caption, const SecureString& name,
                QWidget* parent = nullptr, std::size_t limit = kMaxCategoryNameLength);

  // After "确定": the name as code-page bytes, never empty.
  const SecureString& Name() const { return name_; }

 private:
  void OnOk();

  const ResourceSet& res_;
  UiServices& ui_;
  std::size_t limit_;
  CEditPw* edit_ = nullptr;
  SecureString name_;
};

}  // namespace quillet
