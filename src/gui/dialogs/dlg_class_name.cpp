/*
 * Builds the category-name dialog from its template: a protected edit, a hidden prompt label, and
 * keyboard, OK and cancel buttons. OnOk takes the typed text through WithoutZeros and refuses it
 * when it is empty or over the byte limit. Only a text that passes both checks is stored in name_
 * before the dialog is accepted.
 */
#include "dialogs/dlg_class_name.h"

#include <QLabel>
#include <QPushButton>

#include "app/show_string.h"
#include "app/string_ids.h"
#include "app/ansi_text.h"
#include "code_page_limit.h"
#include "database/records.h"
#include "dialogs/dialog_template.h"
#include "dialogs/text_checks.h"
#include "protected_controls.h"
#include "ui_services.h"
#include "dialogs/tool_buttons.h"

namespace quillet {

CDlgClassName::CDlgClassName(const ResourceSet& resources, UiServices& ui, const QString& caption,
                             const SecureString& name, QWidget* parent, std::size_t limit)
    : QDialog(parent), res_(resources), ui_(ui), limit_(limit) {
  const DialogTemplate tpl(resources, kId);
  tpl.ApplyTo(this);
  setFixedSize(tpl.ClientSize());

  edit_ = tpl.Place(new CEditPw(this), kName, 16, 15, 141, 13);
  edit_->SetByteLimit(limit_);
  edit_->setAccessibleName(tpl.Text(kPrompt));
  // The prompt is placed but hidden; its text still serves as the edit's accessible name.
  auto* prompt = tpl.Place(new QLabel(tpl.Text(kPrompt), this), kPrompt, 16, 2, 141, 10);
  prompt->setAlignment(Qt::AlignCenter);
  prompt->hide();

  auto button = [&](int id, int x) { return tpl.PlaceButton(this, id, x, 44, 44, 14); };
  // The on-screen keyboard opens from this one.
  QPushButton* keyboard = button(kKeyboard, 17);
  QPushButton* ok = button(1, 65);
  ok->setDefault(true);
  QPushButton* cancel = button(2, 113);
  connect(ok, &QPushButton::clicked, this, &CDlgClassName::OnOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  WireKeyboard(this, keyboard, {edit_});
  setTabOrder(edit_, keyboard);
  setTabOrder(keyboard, ok);
  setTabOrder(ok, cancel);

  // An empty caption falls back to the kNewCategoryName string, not to the template caption.
  setWindowTitle(caption.isEmpty() ? resources.String(string_id::kNewCategoryName) : caption);
  edit_->SetText(FromAnsi(name));
  edit_->setFocus();
}

void CDlgClassName::OnOk() {
  const QString typed = WithoutZeros(edit_->Text());
  // Here the empty check comes before the length check, the other way round from the account
  // dialog.
  if (typed.isEmpty()) {
    ShowString(ui_, this, res_, string_id::kEmptyCategoryName);
    edit_->setFocus();
    return;
  }
  if (CodePageLength(typed) > limit_) {
    ui_.MessageBox(this, kTooManyCharactersString, TooManyCharactersMessage(res_, limit_));
    edit_->setFocus();
    return;
  }
  name_ = ToAnsi(typed);
  accept();
}

}  // namespace quillet
