#pragma once
// The account dialog (dialog 131, "帐户资料"): the five texts of an account in
// protected edits, each with its hide box. The dialog knows nothing of the database:
// it takes a caption, the five hide flags and the five initial texts, checks on
// "确定" that no text is over its limit and that the name is not empty, and then
// hands the texts and flags back. For a second-format database it also shows the
// one-time code's setting and the table of extra fields below the remark, and checks
// them on "确定" as well: nothing is handed back half. What the dialog does not show
// stays in the texts it hands back as it came in.

#include <QDialog>

#include <array>
#include <optional>

#include "database/records.h"
#include "dialogs/extra_fields_editor.h"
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
  bool otp = true;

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
    // Second format only: the one-time code and the extra fields.
    kOtp = 62851,
    kOtpHide = 62852,
    kAddField = 62853,
    kRemoveField = 62854,   // each row's button
    kProtectField = 62855,  // each row's box
  };

  // An empty caption keeps the template's ("帐户资料"). Limits that hold extra fields
  // (the second format's) show the one-time code and the fields.
  CDlgAccount(const ResourceSet& resources, UiServices& ui, const QString& caption, const AccountHideFlags& hide,
              const AccountTexts& initial, QWidget* parent = nullptr, const RecordLimits& limits = kFormat1Limits);

  // After "确定": the texts as code-page bytes (the one-time code as the URI to
  // store, empty for none), and the state of the boxes.
  const AccountTexts& Texts() const { return texts_; }
  const AccountHideFlags& HideFlags() const { return hide_; }
  ExtraFieldsEditor* FieldsEditor() const { return fieldsEditor_; }

 private:
  // One field: its edit, its box, its limit in bytes.
  struct Field {
    CEditPw* edit = nullptr;
    QCheckBox* hide = nullptr;
    std::size_t limit = 0;
  };
  // How much taller, in dialog units, the one-time code and the fields make the dialog.
  static constexpr int kExtrasHeight = 88;
  enum FieldIndex { kNameField, kAccountField, kPasswordField, kUrlField, kRemarkField };

  void ApplyMasking();
  void OnRemark();
  void OnOk();
  // Checks the one-time code and the extra fields; nullopt after telling the person
  // what is wrong, with the focus on it.
  struct AccountExtras {
    ExtraFieldList fields;
    SecureString oneTimeCode;
  };
  std::optional<AccountExtras> CheckExtras(const QString& accountName);

  const ResourceSet& res_;
  UiServices& ui_;
  std::array<Field, 5> fields_;
  AccountTexts texts_;
  AccountHideFlags hide_;
  RecordLimits limits_;
  CEditPw* otpEdit_ = nullptr;
  QCheckBox* otpHide_ = nullptr;
  ExtraFieldsEditor* fieldsEditor_ = nullptr;
};

}  // namespace quillet
