#pragma once
// The password entry dialog (dialog 129, "输入密码"): the user types the password of
// a database to open, a new password with its verification, or the old password, a
// new one and its verification. The dialog only collects and checks what was typed;
// what the password is for is the caller's business.
//
// The edits are protected edits: other programs can neither read nor set them, and
// the dialog reads them only through their own transfers. On OK the typed passwords
// are handed out as key texts: their bytes in the code page, converted exactly as
// quillet-cli converts a password read from the terminal, so that a database keeps
// opening whichever front end made it.
//
// Where a new password is chosen (forms 1 and 2), a line under the verification
// field estimates its strength as it is typed.

#include <QDialog>

#include "database/password_database.h"
#include "passwords/password_strength.h"
#include "resource_set.h"
#include "secure/wipe.h"

class QLabel;

namespace quillet {

class CEditPw;
class UiServices;

class CDlgPassword : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kId = 129;

  enum ControlId : int {
    kOldLabel = 1033,
    kOldPassword = 1032,
    kPasswordLabel = 1029,
    kPassword = 1027,
    kVerifyLabel = 1031,
    kVerify = 1030,
    kHide = 1028,
    kGenerate = 1052,
    kKeyboard = 1053,
    kPrompt = 1026,  // never shown
    kIncrementWarning = 1096,
    kStrength = 1097,  // under the verification field in forms 1 and 2
  };

  enum Form : int {
    kPlain = 0,        // one password field
    kNewPassword = 1,  // password and verification
    kChange = 2,       // old password, new password, verification
  };

  // The most code-page bytes the password and old-password fields take: all of the
  // key text the key is made from (a Chinese character counts two).
  static constexpr std::size_t kMaxBytes = kMaxKeyTextBytes;

  // `caption` is the title, the prompt for the user; an empty one gives string 10000
  // "请输入密码".
  CDlgPassword(const ResourceSet& resources, UiServices& ui, Form form = kPlain, const QString& caption = {},
               QWidget* parent = nullptr);

  // Form kChange: the key text the old-password field must match.
  void SetExpectedOldPassword(const SecureString& keyText) { expectedOld_ = keyText; }
  // Shows the line 1096 about the password increment in use.
  void SetIncrementWarning(bool on);
  // For a database's password: OK with a password rated weak asks whether to use it
  // anyway, Cancel being the default, which goes back to the password field.
  void AskAboutWeakPassword() { askAboutWeak_ = true; }

  // After OK: the typed password, and in form kChange the typed old password, as key
  // texts. Empty otherwise.
  const SecureString& Password() const { return password_; }
  const SecureString& OldPassword() const { return oldPassword_; }

 private:
  void OnToggleMask();
  void OnOk();
  // Shows the estimated strength of the new password as it is typed.
  void UpdateStrength();
  // The estimate for the password field, read with the own-access flag raised.
  passwords::StrengthEstimate Strength() const;
  // The edits this form shows, old password first.
  QList<CEditPw*> VisibleEdits() const;

  const ResourceSet& res_;
  UiServices& ui_;
  Form form_;
  SecureString expectedOld_;
  SecureString password_;
  SecureString oldPassword_;
  bool askAboutWeak_ = false;

  CEditPw* oldEdit_ = nullptr;
  CEditPw* passwordEdit_ = nullptr;
  CEditPw* verifyEdit_ = nullptr;
  QLabel* incrementWarning_ = nullptr;
  QLabel* strength_ = nullptr;
};

}  // namespace quillet
