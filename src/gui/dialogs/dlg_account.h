#pragma once
// The account dialog (dialog 131, "帐户资料"): the five texts of an account in
// protected edits, each with its hide box. The dialog knows nothing of the database:
// it takes a caption, the five hide flags and the five initial texts, checks on
// "确定" that no text is over its limit and that the name is not empty, and then
// hands the texts and flags back.

#include <QDialog>

#include <array>

#include "database/records.h"
#include "resource_set.h"

class QCheckBox;

namespace quillet {

class CEditPw;
class UiServices;

// How the five fields show: masked or in clear. The main window remembers them for
// the run, starting with the values below.
struct AccountHideFlags {
  bool name = false;
  bool account = true;
  bool password = true;
  bool url = true;
  bool remark = true;

  bool operator==(const AccountHideFlags&) const = default;
};

class CDlgAccount : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kId = 131;

  enum ControlId : int {
    kName = 1034,
    kNameHide = 1039,
    kAccount = 1043,
    kAccountHide = 1040,
    kPassword = 1044,
    kPasswordHide = 1041,
    kUrl = 1046,
    kUrlHide = 1047,
    kRemarkButton = 1073,
    kRemark = 1045,
    kRemarkHide = 1042,
    kGenerate = 1052,  // "构造密码": opens the password generator
    kKeyboard = 1053,  // "键盘": shows the on-screen keyboard
  };

  // An empty caption keeps the template's ("帐户资料").
  CDlgAccount(const ResourceSet& resources, UiServices& ui, const QString& caption, const AccountHideFlags& hide,
              const AccountTexts& initial, QWidget* parent = nullptr, const RecordLimits& limits = kFormat1Limits);

  // After "确定": the five texts as code-page bytes, and the state of the boxes.
  const AccountTexts& Texts() const { return texts_; }
  const AccountHideFlags& HideFlags() const { return hide_; }

 private:
  // One field: its edit, its box, its limit in bytes.
  struct Field {
    CEditPw* edit = nullptr;
    QCheckBox* hide = nullptr;
    std::size_t limit = 0;
  };
  enum FieldIndex { kNameField, kAccountField, kPasswordField, kUrlField, kRemarkField };

  void ApplyMasking();
  void OnRemark();
  void OnOk();

  const ResourceSet& res_;
  UiServices& ui_;
  std::array<Field, 5> fields_;
  AccountTexts texts_;
  AccountHideFlags hide_;
  std::size_t remarkLimit_ = kMaxRemarkLength;
};

}  // namespace quillet
