/*
 * Builds the account dialog from its template and checks what was typed before handing it back.
 * The constructor places five rows, each a protected edit with its hide box and an accessible
 * name. When the limits hold extra fields, it also places the one-time code row and the
 * extra-fields editor. It then wires the generator, keyboard, masking and buttons. ApplyMasking
 * runs on every box toggle and once at the end of construction. OnOk writes nothing into texts_ or
 * hide_ until every length check, the empty-name check and CheckExtras have passed, so a refused
 * press leaves the results as they were.
 */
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
#include "dialogs/extra_fields_editor.h"
#include "otp/totp.h"
#include "dialogs/text_checks.h"
#include "protected_controls.h"
#include "ui_services.h"
#include "dialogs/tool_buttons.h"

namespace quillet {

CDlgAccount::CDlgAccount(const ResourceSet& resources, UiServices& ui, const QString& caption,
                         const AccountHideFlags& hide, const AccountTexts& initial, QWidget* parent,
                         const RecordLimits& limits)
    : QDialog(parent), res_(resources), ui_(ui), texts_(initial), hide_(hide), limits_(limits) {
  const DialogTemplate tpl(resources, kId);
  tpl.ApplyTo(this);
  // The second format's rows go between the remark and the buttons.
  const bool extras = limits.fieldCount > 0;
  // With extras the dialog grows by 88 dialog units: with a base height of 16 pixels that is about
  // 88 × 16 / 8 = 176 pixels, and the button row below moves down by the same 88 units.
  const int extraHeight = extras ? kExtrasHeight : 0;
  setFixedSize(tpl.ClientSize() + QSize(0, tpl.Units().Y(extraHeight)));

  // The labels have no ID; they are named by their key in the template.
  auto label = [&](int number, int y) {
    // Labels are found by text key rather than control ID, so Place gets ID 0 and the key then
    // replaces the name Place gave; the label's text is returned to serve as its row edit's
    // accessible name.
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
    // fields_ is indexed by FieldIndex, so OnOk and ApplyMasking see the rows in the same slots;
    // the limit is kept here as well because OnOk rechecks each text against it.
    Field& f = fields_[index];
    f.edit = tpl.Place(new CEditPw(this), editId, 39, y, 141, 13);
    f.edit->setAccessibleName(name);
    f.edit->SetByteLimit(limit);
    f.edit->SetText(FromAnsi(text));
    // With the caret at 0, the edit opens showing the start of a long text.
    f.edit->setCursorPosition(0);
    f.hide = tpl.Place(new QCheckBox(tpl.Text(boxId), this), boxId, 185, y, 27, 14);
    f.hide->setChecked(hidden);
    f.limit = limit;
  };

  // Each label is created as an argument before row runs; the remark row has no label, so the
  // remark button's text names its edit.
  row(kNameField, kName, kNameHide, 6, limits.name, initial.name, hide.name, label(1, 6));
  row(kAccountField, kAccount, kAccountHide, 23, limits.account, initial.account, hide.account, label(2, 23));
  row(kPasswordField, kPassword, kPasswordHide, 40, limits.password, initial.password, hide.password, label(3, 40));
  row(kUrlField, kUrl, kUrlHide, 57, limits.url, initial.url, hide.url, label(4, 57));
  // The remark button stands where the other rows have their label, one unit above the remark edit
  // at y 74.
  QPushButton* remarkButton = tpl.PlaceButton(this, kRemarkButton, 5, 73, 29, 14);
  row(kRemarkField, kRemark, kRemarkHide, 74, limits.remark, initial.remark, hide.remark, tpl.Text(kRemarkButton));

  if (extras) {
    // The one-time code row repeats row() by hand because it is not one of the five fields_:
    // OnOk's loops skip it and CheckExtras checks it.
    otpEdit_ = tpl.Place(new CEditPw(this), kOtp, 39, 91, 141, 13);
    otpEdit_->setAccessibleName(label(5, 91));
    otpEdit_->SetByteLimit(limits.oneTimeCode);
    otpEdit_->SetText(FromAnsi(initial.oneTimeCode));
    otpEdit_->setCursorPosition(0);
    otpHide_ = tpl.Place(new QCheckBox(tpl.Text(kOtpHide), this), kOtpHide, 185, 91, 27, 14);
    otpHide_->setChecked(hide.otp);
    // This box needs its own connection; the loop after the buttons covers only the five fields_
    // boxes.
    connect(otpHide_, &QCheckBox::toggled, this, &CDlgAccount::ApplyMasking);
    auto* fieldsLabel =
        tpl.Place(new QLabel(resources.ControlText(kId, QStringLiteral("static:6")), this), 0, 5, 108, 150, 10);
    fieldsLabel->setObjectName(QStringLiteral("static:6"));
    fieldsEditor_ =
        tpl.Place(new ExtraFieldsEditor(resources, FieldTexts(initial.fields), limits, this), 0, 5, 119, 209, 64);
    fieldsEditor_->setObjectName(QStringLiteral("extraFields"));
  }

  // The buttons sit at y 98 as in the template, or at 186 when the 88 extra units are added.
  const int buttonsY = 98 + extraHeight;
  auto button = [&](int id, int x) { return tpl.PlaceButton(this, id, x, buttonsY, 37, 14); };
  // The password generator and the on-screen keyboard open from these two.
  QPushButton* generate = button(kGenerate, 21);
  QPushButton* keyboard = button(kKeyboard, 67);
  QPushButton* ok = button(1, 113);
  // Only OK is made the default, so Enter presses OK and no other button.
  ok->setDefault(true);
  QPushButton* cancel = button(2, 159);

  for (const Field& f : fields_) connect(f.hide, &QCheckBox::toggled, this, &CDlgAccount::ApplyMasking);
  connect(remarkButton, &QPushButton::clicked, this, &CDlgAccount::OnRemark);
  // The generator writes only into the password edit.
  WireGenerator(generate, {fields_[kPasswordField].edit});
  QList<QWidget*> keyboardFields = {fields_[kNameField].edit, fields_[kAccountField].edit, fields_[kPasswordField].edit,
                                    fields_[kUrlField].edit, fields_[kRemarkField].edit};
  // The keyboard serves every edit that exists now; rows the editor adds later are hooked below
  // through EditsAdded, using the event filter WireKeyboard returned.
  if (otpEdit_ != nullptr) keyboardFields << otpEdit_;
  for (int row = 0; fieldsEditor_ != nullptr && row < fieldsEditor_->RowCount(); ++row)
    keyboardFields << fieldsEditor_->NameEdit(row) << fieldsEditor_->ValueEdit(row);
  QObject* keyboardFocus = WireKeyboard(this, keyboard, keyboardFields);
  if (fieldsEditor_ != nullptr) {
    connect(fieldsEditor_, &ExtraFieldsEditor::EditsAdded, this, [keyboardFocus](QWidget* name, QWidget* value) {
      name->installEventFilter(keyboardFocus);
      value->installEventFilter(keyboardFocus);
    });
  }
  connect(ok, &QPushButton::clicked, this, &CDlgAccount::OnOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  // Tab order: each edit, then its box; the remark button before the remark.
  QWidget* previous = nullptr;
  // chain links each widget after the one before it; its first call only records the start.
  auto chain = [&](QWidget* next) {
    if (previous != nullptr) setTabOrder(previous, next);
    previous = next;
  };
  // The loop follows FieldIndex order, so the URL row comes before the remark button and remark;
  // the extras follow the remark, and the buttons come last.
  for (int i = kNameField; i <= kRemarkField; ++i) {
    if (i == kRemarkField) chain(remarkButton);
    chain(fields_[i].edit);
    chain(fields_[i].hide);
  }
  if (otpEdit_ != nullptr) {
    chain(otpEdit_);
    chain(otpHide_);
    chain(fieldsEditor_);
  }
  for (QWidget* w : {generate, keyboard, ok, cancel}) chain(w);

  // The boxes were checked before their toggled signals were connected, so the masking must be
  // applied once here by hand.
  ApplyMasking();
  // An empty caption keeps the title ApplyTo took from the template.
  if (!caption.isEmpty()) setWindowTitle(caption);
  fields_[kNameField].edit->setFocus();
}

// Each edit shows its text masked or in clear as its box says; the text is written
// back so that it redraws. The order is the name, account, password, remark, URL.
void CDlgAccount::ApplyMasking() {
  for (FieldIndex i : {kNameField, kAccountField, kPasswordField, kRemarkField, kUrlField}) {
    CEditPw* edit = fields_[i].edit;
    const QString text = edit->Text();
    // Text and caret are read before SetMasked and restored after it, so toggling a box keeps what
    // was typed and where the caret stood.
    const int cursor = edit->cursorPosition();
    edit->SetMasked(fields_[i].hide->isChecked());
    edit->SetText(text);
    edit->setCursorPosition(cursor);
  }
  if (otpEdit_ != nullptr) {
    const QString text = otpEdit_->Text();
    otpEdit_->SetMasked(otpHide_->isChecked());
    otpEdit_->SetText(text);
  }
}

void CDlgAccount::OnRemark() {
  CEditPw* edit = fields_[kRemarkField].edit;
  // The remark editor gets the current text and the remark limit; on cancel the edit keeps its
  // text, and an accepted text is still checked by OnOk.
  CDlgRemark editor(res_, ui_, edit->Text(), CDlgRemark::kEdit, this, limits_.remark);
  if (editor.exec() != QDialog::Accepted) return;
  edit->SetText(editor.Text());
}

void CDlgAccount::OnOk() {
  std::array<QString, 5> typed;
  // typed is indexed like fields_; the limits are checked in FieldIndex order before the
  // empty-name check, so the first over-long field gets the focus even when the name is also
  // empty.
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
  std::optional<AccountExtras> extras;
  // Extras are checked only in the second format, and texts_ takes them only after they pass; a
  // refusal returns with texts_ untouched.
  if (otpEdit_ != nullptr) {
    extras = CheckExtras(typed[kNameField]);
    if (!extras) return;
    texts_.fields = std::move(extras->fields);
    texts_.oneTimeCode = std::move(extras->oneTimeCode);
  }
  texts_.name = ToAnsi(typed[kNameField]);
  texts_.account = ToAnsi(typed[kAccountField]);
  texts_.password = ToAnsi(typed[kPasswordField]);
  texts_.url = ToAnsi(typed[kUrlField]);
  texts_.remark = ToAnsi(typed[kRemarkField]);
  // The flags are given in member order (name, account, password, url, remark, otp); in the first
  // format otp keeps the flag that came in.
  hide_ = {fields_[kNameField].hide->isChecked(),     fields_[kAccountField].hide->isChecked(),
           fields_[kPasswordField].hide->isChecked(), fields_[kUrlField].hide->isChecked(),
           fields_[kRemarkField].hide->isChecked(),   otpHide_ != nullptr ? otpHide_->isChecked() : hide_.otp};
  accept();
}

// The fields' names are needed, and once each: an export to other keepers stores
// fields by name; names and values fit their limits. The code's setting is an
// otpauth URI or a bare base32 secret, which becomes a URI labelled with the
// account's name; what the core cannot make codes from is refused with its reason.
std::optional<CDlgAccount::AccountExtras> CDlgAccount::CheckExtras(const QString& accountName) {
  // Rows are checked in order, and the first problem stops the check: a blank name, then a name
  // seen in an earlier row, then the name's and the value's byte lengths.
  const std::vector<ExtraFieldText> fields = fieldsEditor_->Fields();
  QStringList seen;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const ExtraFieldText& field = fields[i];
    const int row = static_cast<int>(i);
    const QString name = WithoutZeros(field.name);
    int refusal = 0;
    if (name.trimmed().isEmpty())
      refusal = string_id::kExtraFieldNameEmpty;
    else if (seen.contains(name))
      refusal = string_id::kExtraFieldNameTwice;
    if (refusal != 0) {
      ui_.MessageBox(
          this, refusal,
          res_.String(refusal).arg(refusal == string_id::kExtraFieldNameEmpty ? QString::number(row + 1) : name));
      fieldsEditor_->NameEdit(row)->setFocus();
      return std::nullopt;
    }
    seen << name;
    for (auto [edit, limit] : {std::pair{fieldsEditor_->NameEdit(row), limits_.fieldName},
                               std::pair{fieldsEditor_->ValueEdit(row), limits_.fieldValue}}) {
      if (CodePageLength(WithoutZeros(edit->Text())) > limit) {
        ui_.MessageBox(this, kTooManyCharactersString, TooManyCharactersMessage(res_, limit));
        edit->setFocus();
        return std::nullopt;
      }
    }
  }

  // Conversion happens only after every row has passed, in the editor's row order, keeping each
  // row's protected flag.
  AccountExtras extras;
  for (const ExtraFieldText& field : fields)
    extras.fields.push_back({ToAnsi(WithoutZeros(field.name)), ToAnsi(WithoutZeros(field.value)), field.isProtected});
  const SecureString entered = ToAnsi(WithoutZeros(otpEdit_->Text()).trimmed());
  // A blank setting is no error: the extras go back with an empty oneTimeCode, which OnOk stores
  // in place of any code the account had.
  if (entered.empty()) return extras;
  // The URI is labelled with the account name as typed in this dialog, not the name the account
  // came in with.
  otp::TotpSetup setup = otp::MakeTotpUri(entered, ToAnsi(accountName));
  if (setup.refusal != otp::TotpRefusal::kNone) {
    ui_.MessageBox(this, string_id::kOtpRefused,
                   res_.String(string_id::kOtpRefused).arg(res_.String(otp::TotpRefusalMessage(setup.refusal))));
    otpEdit_->setFocus();
    return std::nullopt;
  }
  extras.oneTimeCode = std::move(setup.uri);
  return extras;
}

}  // namespace quillet
