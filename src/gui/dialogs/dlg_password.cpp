#include "dialogs/dlg_password.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "app/show_string.h"
#include "app/string_ids.h"
#include "app/ansi_text.h"
#include "database/password_database.h"
#include "dialogs/dialog_template.h"
#include "dialogs/tool_buttons.h"
#include "own_access.h"
#include "passwords/password_strength.h"
#include "protected_controls.h"
#include "ui_services.h"

namespace quillet {
namespace {

// A typed password as its key text, converted as every front end converts it. The
// UTF-8 copy made on the way is wiped.
std::optional<SecureString> KeyTextOf(const QString& typed) {
  QByteArray utf8 = typed.toUtf8();
  std::optional<SecureString> key =
      KeyTextFromUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  SecureWipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
  return key;
}

}  // namespace

CDlgPassword::CDlgPassword(const ResourceSet& resources, UiServices& ui, Form form, const QString& caption,
                           QWidget* parent)
    : QDialog(parent), res_(resources), ui_(ui), form_(form) {
  const DialogTemplate tpl(resources, kId);
  tpl.ApplyTo(this);
  setFixedSize(tpl.ClientSize());
  setWindowTitle(caption.isEmpty() ? resources.String(string_id::kEnterPassword) : caption);

  auto label = [&](int id, int y) {
    auto* l = tpl.Place(new QLabel(tpl.Text(id), this), id, 6, y + 2, 36, 10);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
  };
  auto edit = [&](int id, int y, int labelId) {
    auto* e = tpl.Place(new CEditPw(this), id, 44, y, 84, 13);
    e->SetMasked(true);
    e->setAccessibleName(tpl.Text(labelId));
    return e;
  };
  auto button = [&](int id, int y) {
    auto* b = tpl.Place(new QPushButton(tpl.Text(id), this), id, 134, y - 1, 42, 14);
    b->setAutoDefault(false);
    return b;
  };

  // The rows this form shows are stacked and centred on the field area: the old
  // password (form 2), the password, the verification (forms 1, 2). Beside them, row
  // by row: "构造密码" (forms 1, 2), "键盘", "隐藏".
  const bool withVerify = form != kPlain;
  const int rows = form == kChange ? 3 : withVerify ? 2 : 1;
  const int firstRow = 25 - 9 * (rows - 1);
  int y = firstRow;
  QLabel* oldLabel = label(kOldLabel, y);
  oldEdit_ = edit(kOldPassword, y, kOldLabel);
  if (form == kChange) y += 18;
  label(kPasswordLabel, y);
  passwordEdit_ = edit(kPassword, y, kPasswordLabel);
  y += 18;
  QLabel* verifyLabel = label(kVerifyLabel, y);
  verifyEdit_ = edit(kVerify, y, kVerifyLabel);
  const int verifyTop = y;
  oldEdit_->setValidator(new AnsiLengthValidator(kMaxBytes, oldEdit_));
  passwordEdit_->setValidator(new AnsiLengthValidator(kMaxBytes, passwordEdit_));

  y = firstRow;
  QPushButton* generate = button(kGenerate, y);
  if (withVerify) y += 18;
  QPushButton* keyboard = button(kKeyboard, y);
  y += 18;
  auto* hide = tpl.Place(new QCheckBox(tpl.Text(kHide), this), kHide, 134, y + 2, 42, 10);
  hide->setChecked(true);
  connect(hide, &QCheckBox::toggled, this, &CDlgPassword::OnToggleMask);

  auto* prompt = tpl.Place(new QLabel(tpl.Text(kPrompt), this), kPrompt, 6, 63, 170, 9);
  prompt->hide();
  incrementWarning_ = tpl.Place(new QLabel(tpl.Text(kIncrementWarning), this), kIncrementWarning, 6, 63, 170, 9);
  incrementWarning_->hide();
  // The strength line sits under the verification field, clear of the column of
  // buttons and the "隐藏" box beside it.
  strength_ = tpl.Place(new QLabel(this), kStrength, 6, verifyTop + 14, 126, 9);
  strength_->setVisible(withVerify);
  if (withVerify) {
    connect(passwordEdit_, &QLineEdit::textChanged, this, &CDlgPassword::UpdateStrength);
    UpdateStrength();
  }

  auto* ok = tpl.Place(new QPushButton(tpl.Text(1), this), 1, 70, 75, 50, 14);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &CDlgPassword::OnOk);
  auto* cancel = tpl.Place(new QPushButton(tpl.Text(2), this), 2, 126, 75, 50, 14);
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  for (QWidget* w :
       {static_cast<QWidget*>(verifyLabel), static_cast<QWidget*>(verifyEdit_), static_cast<QWidget*>(generate)}) {
    w->setVisible(withVerify);
  }
  oldLabel->setVisible(form == kChange);
  oldEdit_->setVisible(form == kChange);

  setTabOrder(oldEdit_, passwordEdit_);
  setTabOrder(passwordEdit_, verifyEdit_);
  setTabOrder(verifyEdit_, hide);
  setTabOrder(hide, generate);
  setTabOrder(generate, keyboard);
  setTabOrder(keyboard, ok);
  setTabOrder(ok, cancel);
  WireGenerator(generate, {passwordEdit_, verifyEdit_});
  QList<QWidget*> fields;
  for (CEditPw* edit : VisibleEdits()) fields.append(edit);
  WireKeyboard(this, keyboard, fields);
  VisibleEdits().front()->setFocus();
}

void CDlgPassword::SetIncrementWarning(bool on) { incrementWarning_->setVisible(on); }

QList<CEditPw*> CDlgPassword::VisibleEdits() const {
  switch (form_) {
    case kChange:
      return {oldEdit_, passwordEdit_, verifyEdit_};
    case kNewPassword:
      return {passwordEdit_, verifyEdit_};
    default:
      return {passwordEdit_};
  }
}

// The box has ticked or unticked itself; each edit of the form flips between masked
// and clear, and its text is written back so that it redraws.
void CDlgPassword::OnToggleMask() {
  for (CEditPw* edit : VisibleEdits()) {
    const QString text = edit->Text();
    edit->SetMasked(!edit->IsMasked());
    edit->SetText(text);
  }
}

// The estimate reads the protected edit, so it runs with the own-access flag raised;
// nothing of the password is kept or shown but the word and the bits.
passwords::StrengthEstimate CDlgPassword::Strength() const {
  OwnAccessScope own;
  QByteArray utf8 = passwordEdit_->text().toUtf8();
  const passwords::StrengthEstimate estimate =
      passwords::EstimateStrength(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  SecureWipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
  return estimate;
}

void CDlgPassword::UpdateStrength() {
  const passwords::StrengthEstimate estimate = Strength();
  strength_->setText(res_.String(string_id::kStrengthLine)
                         .arg(res_.String(string_id::kFirstStrengthWord + static_cast<int>(estimate.level)))
                         .arg(static_cast<int>(estimate.bits + 0.5)));
}

// The checks in their order; a refusal names the problem and puts the focus in the
// field to mend. The old password is checked before the new one is looked at.
void CDlgPassword::OnOk() {
  const QString typedOld = form_ == kChange ? oldEdit_->Text() : QString();
  const QString typed = passwordEdit_->Text();
  const QString verification = form_ != kPlain ? verifyEdit_->Text() : QString();

  std::optional<SecureString> oldKey;
  if (form_ == kChange) {
    oldKey = KeyTextOf(typedOld);
    if (!oldKey || *oldKey != expectedOld_) {
      ShowString(ui_, this, res_, string_id::kWrongOldPassword);
      oldEdit_->setFocus();
      return;
    }
  }
  std::optional<SecureString> key = KeyTextOf(typed);
  if (typed.isEmpty() || !key) {
    ShowString(ui_, this, res_, string_id::kEnterPassword);
    passwordEdit_->setFocus();
    return;
  }
  if (form_ != kPlain && verification != typed) {
    ShowString(ui_, this, res_, string_id::kVerificationDiffers);
    verifyEdit_->setFocus();
    return;
  }
  if (askAboutWeak_ && form_ != kPlain && Strength().level == passwords::StrengthLevel::kWeak &&
      !ui_.AskOkCancel(this, string_id::kWeakPasswordQuestion,
                       res_.String(string_id::kWeakPasswordWarning) + QStringLiteral("\n\n") +
                           res_.String(string_id::kWeakPasswordQuestion),
                       UiServices::DefaultButton::kCancel)) {
    passwordEdit_->setFocus();
    return;
  }
  password_ = std::move(*key);
  if (oldKey) oldPassword_ = std::move(*oldKey);
  accept();
}

}  // namespace quillet
