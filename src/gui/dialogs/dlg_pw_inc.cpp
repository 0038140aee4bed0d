/*
 * Builds the password increment dialog from its resource template and returns the confirmed fields
 * through Result. The constructor fills every control from the incoming Fields. The hide box
 * switches the edit's masking while the dialog is open. OK parses the edit's text, then copies the
 * number and both boxes into fields_ before accepting. fields_ changes only on a successful OK, so
 * after a cancel Result still returns the fields the dialog opened with.
 */
#include "dialogs/dlg_pw_inc.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "app/show_string.h"
#include "app/string_ids.h"
#include "dialogs/dialog_template.h"
#include "dialogs/tool_buttons.h"
#include "protected_controls.h"
#include "text/integer_text.h"
#include "ui_services.h"

namespace quillet {

CDlgPwInc::CDlgPwInc(const ResourceSet& resources, UiServices& ui, const Fields& fields, QWidget* parent)
    : QDialog(parent), res_(resources), ui_(ui), fields_(fields) {
  // The template applies its settings to the dialog and supplies the client size, which is then
  // fixed; each Place call below puts a control at its id's rectangle.
  const DialogTemplate tpl(resources, kId);
  tpl.ApplyTo(this);
  setFixedSize(tpl.ClientSize());

  incrementEdit_ = tpl.Place(new CEditPw(this), kIncrement, 7, 7, 120, 13);
  incrementEdit_->setAlignment(Qt::AlignCenter);
  // Masking starts as the hide flag says, matching the hide box set below; OnToggleHide flips from
  // this shared starting state.
  incrementEdit_->SetMasked(fields.hide);
  // Shown in decimal, e.g. -5 as "-5", which OK parses back unchanged.
  incrementEdit_->SetText(QString::number(fields.increment));

  auto* keyboard = tpl.Place(new QPushButton(tpl.Text(kKeyboard), this), kKeyboard, 133, 6, 60, 14);
  keyboard->setAutoDefault(false);

  saveBox_ = tpl.Place(new QCheckBox(tpl.Text(kSave), this), kSave, 7, 26, 80, 10);
  saveBox_->setChecked(fields.save);
  hideBox_ = tpl.Place(new QCheckBox(tpl.Text(kHide), this), kHide, 92, 26, 60, 10);
  hideBox_->setChecked(fields.hide);
  connect(hideBox_, &QCheckBox::toggled, this, &CDlgPwInc::OnToggleHide);

  auto* warning = tpl.Place(new QLabel(tpl.Text(kWarning), this), kWarning, 7, 40, 186, 20);
  warning->setWordWrap(true);
  warning->setVisible(fields.databaseOpen);

  auto* ok = tpl.Place(new QPushButton(tpl.Text(1), this), 1, 87, 64, 50, 14);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &CDlgPwInc::OnOk);
  auto* cancel = tpl.Place(new QPushButton(tpl.Text(2), this), 2, 143, 64, 50, 14);
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  WireKeyboard(this, keyboard, {incrementEdit_});
  incrementEdit_->setFocus();
  incrementEdit_->selectAll();
}

// The text is read before the mask changes and written back after, so the digits survive the
// switch; the new state comes from the edit's own mask rather than from the box.
void CDlgPwInc::OnToggleHide() {
  const QString text = incrementEdit_->Text();
  incrementEdit_->SetMasked(!incrementEdit_->IsMasked());
  incrementEdit_->SetText(text);
}

// Text that is no integer in the range of 32 bits is refused with the framework's
// message, and the dialog stays open.
void CDlgPwInc::OnOk() {
  // An empty optional means the text is not a whole integer, and the dialog stays open.
  const std::optional<int> increment = text::WholeInteger(incrementEdit_->Text().toStdString());
  if (!increment) {
    ShowString(ui_, this, res_, string_id::kEnterInteger);
    incrementEdit_->setFocus();
    incrementEdit_->selectAll();
    return;
  }
  // Only a valid number reaches fields_, so a refused OK leaves Result as the dialog opened.
  fields_.increment = *increment;
  fields_.save = saveBox_->isChecked();
  fields_.hide = hideBox_->isChecked();
  accept();
}

}  // namespace quillet
