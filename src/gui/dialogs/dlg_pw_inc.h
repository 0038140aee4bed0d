#pragma once
// The password increment dialog (dialog 139, "更改密码增量（正负整数）"): a signed
// integer in a protected edit, whether to keep it in the settings, and whether to
// mask it. The warning line tells that OK re-keys the open database at once.

#include <QDialog>

#include <cstdint>

#include "resource_set.h"

class QCheckBox;
class QLabel;

namespace quillet {

class CEditPw;
class UiServices;

class CDlgPwInc : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kId = 139;

  enum ControlId : int {
    kIncrement = 1093,
    kSave = 1094,
    kHide = 1095,
    kWarning = 1096,
    kKeyboard = 1053,
  };

  // The fields as the dialog opens with them.
  struct Fields {
    std::int32_t increment = 0;
    bool save = false;
    bool hide = true;
    bool databaseOpen = false;
  };

  CDlgPwInc(const ResourceSet& resources, UiServices& ui, const Fields& fields, QWidget* parent = nullptr);

  // After OK: what the user confirmed.
  const Fields& Result() const { return fields_; }

 private:
  void OnToggleHide();
  void OnOk();

  const ResourceSet& res_;
  UiServices& ui_;
  Fields fields_;

  CEditPw* incrementEdit_ = nullptr;
  QCheckBox* saveBox_ = nullptr;
  QCheckBox* hideBox_ = nullptr;
};

}  // namespace quillet
