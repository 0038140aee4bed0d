#include "dialogs/dlg_account.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "app/show_string.h"
#include "app/string_ids.h"
#include "app/ansi_text.h"
#include "code_page_limit.h"
#include "dialogs/dialog_template.h"
#include "dialogs/dlg_remark.h"
#include "dialogs/text_checks.h"
#include "protected_controls.h"
#include "ui_services.h"
#include "dialogs/tool_buttons.h"

namespace quillet {

CDlgAccount::CDlgAccount(const ResourceSet& resources, UiServices& ui, const QString& caption,
                         const AccountHideFlags& hide, const AccountTexts& initial, QWidget* parent,
                         const RecordLimits& limits)
    : QDialog(parent), res_(resources), ui_(ui), texts_(initial), hide_(hide), remarkLimit_(limits.remark) {
  const DialogTemplate tpl(resources, kId);
  tpl.ApplyTo(this);
  setFixedSize(tpl.ClientSize());

  // The labels have no ID; they are named by their key in the template.
  auto label = [&](int number, int y) {
    const QString key = QStringLiteral("static:%1").arg(number);
    // The whole room left of the edit, for the longer words of other languages.
    auto* l = tpl.Place(new QLabel(resources.ControlText(kId, key), this), 0, 1, y, 36, 14);
    l->setObjectName(key);
    l->setAlignment(Qt::AlignCenter);
    ShrinkFontToFit(l);
    return l->text();
  };
  auto row = [&](FieldIndex index, int editId, int boxId, int y, std::size_t limit, const SecureString& text,
                 bool hidden, const QString& name) {
    Field& f = fields_[index];
    f.edit = tpl.Place(new CEditPw(this), editId, 39, y, 141, 13);
    f.edit->setAccessibleName(name);
    f.edit->SetByteLimit(limit);
    f.edit->SetText(FromAnsi(text));
    f.edit->setCursorPosition(0);
    f.hide = tpl.Place(new QCheckBox(tpl.Text(boxId), this), boxId, 185, y, 27, 14);
    f.hide->setChecked(hidden);
    f.limit = limit;
  };

  row(kNameField, kName, kNameHide, 6, limits.name, initial.name, hide.name, label(1, 6));
  row(kAccountField, kAccount, kAccountHide, 23, limits.account, initial.account, hide.account, label(2, 23));
  row(kPasswordField, kPassword, kPasswordHide, 40, limits.password, initial.password, hide.password, label(3, 40));
  row(kUrlField, kUrl, kUrlHide, 57, limits.url, initial.url, hide.url, label(4, 57));
  QPushButton* remarkButton = tpl.PlaceButton(this, kRemarkButton, 5, 73, 29, 14);
  row(kRemarkField, kRemark, kRemarkHide, 74, limits.remark, initial.remark, hide.remark, tpl.Text(kRemarkButton));

  auto button = [&](int id, int x) { return tpl.PlaceButton(this, id, x, 98, 37, 14); };
  // The password generator and the on-screen keyboard open from these two.
  QPushButton* generate = button(kGenerate, 21);
  QPushButton* keyboard = button(kKeyboard, 67);
  QPushButton* ok = button(1, 113);
  ok->setDefault(true);
  QPushButton* cancel = button(2, 159);

  for (const Field& f : fields_) connect(f.hide, &QCheckBox::toggled, this, &CDlgAccount::ApplyMasking);
  connect(remarkButton, &QPushButton::clicked, this, &CDlgAccount::OnRemark);
  WireGenerator(generate, {fields_[kPasswordField].edit});
  WireKeyboard(this, keyboard,
               {fields_[kNameField].edit, fields_[kAccountField].edit, fields_[kPasswordField].edit,
                fields_[kUrlField].edit, fields_[kRemarkField].edit});
  connect(ok, &QPushButton::clicked, this, &CDlgAccount::OnOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // Tab order: each edit, then its box; the remark button before the remark.
  QWidget* previous = nullptr;
  auto chain = [&](QWidget* next) {
    if (previous != nullptr) setTabOrder(previous, next);
    previous = next;
  };
  for (int i = kNameField; i <= kRemarkField; ++i) {
    if (i == kRemarkField) chain(remarkButton);
    chain(fields_[i].edit);
    chain(fields_[i].hide);
  }
  for (QWidget* w : {generate, keyboard, ok, cancel}) chain(w);

  ApplyMasking();
  if (!caption.isEmpty()) setWindowTitle(caption);
  fields_[kNameField].edit->setFocus();
}

// Each edit shows its text masked or in clear as its box says; the text is written
// back so that it redraws. The order is the name, account, password, remark, URL.
void CDlgAccount::ApplyMasking() {
  for (FieldIndex i : {kNameField, kAccountField, kPasswordField, kRemarkField, kUrlField}) {
    CEditPw* edit = fields_[i].edit;
    const QString text = edit->Text();
    const int cursor = edit->cursorPosition();
    edit->SetMasked(fields_[i].hide->isChecked());
    edit->SetText(text);
    edit->setCursorPosition(cursor);
  }
}

void CDlgAccount::OnRemark() {
  CEditPw* edit = fields_[kRemarkField].edit;
  CDlgRemark editor(res_, ui_, edit->Text(), CDlgRemark::kEdit, this, remarkLimit_);
  if (editor.exec() != QDialog::Accepted) return;
  edit->SetText(editor.Text());
}

void CDlgAccount::OnOk() {
  std::array<QString, 5> typed;
  for (std::size_t i = 0; i < fields_.size(); ++i) typed[i] = WithoutZeros(fields_[i].edit->Text());
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (CodePageLength(typed[i]) > fields_[i].limit) {
      ui_.MessageBox(this, kTooManyCharactersString, TooManyCharactersMessage(res_, fields_[i].limit));
      fields_[i].edit->setFocus();
      return;
    }
  }
  if (typed[kNameField].isEmpty()) {
    ShowString(ui_, this, res_, string_id::kEmptyAccountName);
    fields_[kNameField].edit->setFocus();
    return;
  }
  texts_.name = ToAnsi(typed[kNameField]);
  texts_.account = ToAnsi(typed[kAccountField]);
  texts_.password = ToAnsi(typed[kPasswordField]);
  texts_.url = ToAnsi(typed[kUrlField]);
  texts_.remark = ToAnsi(typed[kRemarkField]);
  hide_ = {fields_[kNameField].hide->isChecked(), fields_[kAccountField].hide->isChecked(),
           fields_[kPasswordField].hide->isChecked(), fields_[kUrlField].hide->isChecked(),
           fields_[kRemarkField].hide->isChecked()};
  accept();
}

}  // namespace quillet
