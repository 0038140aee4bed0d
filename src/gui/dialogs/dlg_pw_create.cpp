/*
 * Builds and runs the password generator: the constructor copies the saved options into int
 * fields, lays out the controls from dialog template 133, ticks the boxes from the fields and only
 * then connects them, so each toggle flips its field in step with the box. Generate, copy, close
 * and use read the fields and the length edit; SaveOptions copies the boxes back into the fields
 * and writes the settings only when the length is a whole integer in range. The arrow buttons and
 * the Up and Down keys in the length edit both step the length through OnDeltaPos.
 */
#include "dialogs/dlg_pw_create.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>

#include "app/show_string.h"
#include "app/string_ids.h"
#include "clipboard.h"
#include "dialogs/dialog_template.h"
#include "passwords/password_generator.h"
#include "protected_controls.h"
#include "random/system_random.h"
#include "settings/settings.h"
#include "text/integer_text.h"
#include "ui_services.h"

namespace quillet {

CDlgPwCreate::CDlgPwCreate(const ResourceSet& resources, UiServices& ui, QWidget* parent,
                           const QList<CEditPw*>& useTargets)
    : QDialog(parent), res_(resources), ui_(ui), useTargets_(useTargets) {
  {
    // The settings object lives only in this block, reading the options before any control exists.
    const CSettings settings;
    hide_ = settings.GetHide();
    digits_ = settings.GetNum();
    lowercase_ = settings.GetLowercase();
    uppercase_ = settings.GetUppercase();
    other_ = settings.GetOther();
    length_ = settings.GetLength();
    eachClass_ = settings.GetEachClass();
  }

  const DialogTemplate tpl(resources, kId);
  tpl.ApplyTo(this);
  // "使用" takes a row of its own under the others.
  constexpr int kUseRow = 18;
  // With fields to fill, the client area grows by one row of 18 dialog units, converted for the
  // dialog's font, to hold "使用".
  setFixedSize(tpl.ClientSize() + QSize(0, useTargets_.isEmpty() ? 0 : DialogUnits::ForFont(font()).Y(kUseRow)));

  auto label = [&](const QString& key, int y) {
    auto* l = tpl.Place(new QLabel(res_.ControlText(kId, key), this), 0, 7, y, 34, 10);
    l->setObjectName(QString());
    return l;
  };
  // Screen readers call each edit by its label. The length is no secret: unlike the
  // password, other programs may read it.
  passwordEdit_ = tpl.Place(new CEditPw(this), kPassword, 43, 7, 162, 13);
  passwordEdit_->setAccessibleName(label(QStringLiteral("static:1"), 9)->text());

  lengthEdit_ = tpl.Place(new QLineEdit(this), kLength, 43, 25, 24, 13);
  lengthEdit_->setAccessibleName(label(QStringLiteral("static:2"), 27)->text());
  lengthEdit_->setAlignment(Qt::AlignCenter);
  lengthEdit_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), lengthEdit_));
  lengthEdit_->installEventFilter(this);  // the arrow keys step the length

  auto* upDown = tpl.Place(new QWidget(this), kUpDown, 67, 25, 10, 13);
  auto arrow = [&](const char* name, Qt::ArrowType type, int change) {
    auto* button = new QToolButton(upDown);
    button->setObjectName(QLatin1String(name));
    button->setArrowType(type);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    // Up passes -1 and down +1, the signs an up-down control reports; StepLength turns -1 into a
    // longer length.
    connect(button, &QToolButton::clicked, this, [this, change] { OnDeltaPos(change); });
    return button;
  };
  // The box is split in two; with an odd height the down arrow gets the extra pixel, e.g. 21
  // pixels give 10 up and 11 down.
  const int half = upDown->height() / 2;
  arrow("up", Qt::UpArrow, -1)->setGeometry(0, 0, upDown->width(), half);
  arrow("down", Qt::DownArrow, +1)->setGeometry(0, half, upDown->width(), upDown->height() - half);

  auto box = [&](int id, int x, int y, int w) { return tpl.Place(new QCheckBox(tpl.Text(id), this), id, x, y, w, 10); };
  hideBox_ = box(kHide, 86, 27, 44);
  eachClassBox_ = box(kEachClass, 132, 27, 73);
  ShrinkFontToFit(eachClassBox_);
  digitsBox_ = box(kDigits, 7, 44, 46);
  lowercaseBox_ = box(kLowercase, 55, 44, 50);
  uppercaseBox_ = box(kUppercase, 107, 44, 50);
  otherBox_ = box(kOther, 159, 44, 46);

  auto button = [&](int id, int x, int w) {
    auto* b = tpl.Place(new QPushButton(tpl.Text(id), this), id, x, 61, w, 14);
    b->setAutoDefault(false);
    return b;
  };
  connect(button(kGenerate, 7, 46), &QPushButton::clicked, this, &CDlgPwCreate::OnGenerate);
  connect(button(kCopy, 55, 46), &QPushButton::clicked, this, &CDlgPwCreate::OnCopy);
  connect(button(kClose, 103, 46), &QPushButton::clicked, this, [this] { OnClose(false); });
  QPushButton* copyAndClose = button(kCopyAndClose, 151, 54);
  connect(copyAndClose, &QPushButton::clicked, this, [this] { OnClose(true); });
  QPushButton* use = nullptr;
  if (!useTargets_.isEmpty()) {
    use = tpl.Place(new QPushButton(tpl.Text(kUse), this), kUse, 151, 61 + kUseRow, 54, 14);
    connect(use, &QPushButton::clicked, this, &CDlgPwCreate::OnUse);
  }
  // Enter presses "使用" when it exists, otherwise "复制及关闭".
  QPushButton* byDefault = use != nullptr ? use : copyAndClose;
  byDefault->setDefault(true);

  // The fields to the controls.
  hideBox_->setChecked(hide_ != 0);
  digitsBox_->setChecked(digits_ != 0);
  lowercaseBox_->setChecked(lowercase_ != 0);
  uppercaseBox_->setChecked(uppercase_ != 0);
  otherBox_->setChecked(other_ != 0);
  eachClassBox_->setChecked(eachClass_ != 0);
  ShowLength(length_);
  passwordEdit_->SetMasked(hide_ != 0);

  connect(hideBox_, &QCheckBox::toggled, this, &CDlgPwCreate::OnToggleHide);
  // The boxes were ticked from the fields before these connections, so flipping the field on each
  // toggle keeps it equal to the box.
  connect(digitsBox_, &QCheckBox::toggled, this, [this] { digits_ = !digits_; });
  connect(lowercaseBox_, &QCheckBox::toggled, this, [this] { lowercase_ = !lowercase_; });
  connect(uppercaseBox_, &QCheckBox::toggled, this, [this] { uppercase_ = !uppercase_; });
  connect(otherBox_, &QCheckBox::toggled, this, [this] { other_ = !other_; });
  connect(eachClassBox_, &QCheckBox::toggled, this, [this] { eachClass_ = !eachClass_; });

  // A first password when a class is ticked; otherwise the edit stays empty, quietly.
  if (digits_ || lowercase_ || uppercase_ || other_) {
    // A saved length outside the generator's range is clamped and shown before the first password
    // is made from it.
    const int clamped = passwords::ClampLength(length_);
    if (clamped != length_) {
      length_ = clamped;
      ShowLength(length_);
    }
    OnGenerate();
  }
  byDefault->setFocus();
}

int CDlgPwCreate::LengthInEdit() const { return text::LeadingInteger(lengthEdit_->text().toStdString()); }

void CDlgPwCreate::ShowLength(int length) { lengthEdit_->setText(QString::number(length)); }

void CDlgPwCreate::OnGenerate() {
  const passwords::CharacterClasses classes{digits_ != 0, lowercase_ != 0, uppercase_ != 0, other_ != 0};
  if (!classes.Any()) {
    ShowString(ui_, this, res_, string_id::kNoCharacterClass);
    return;
  }
  // The edit's leading digits decide the length; an empty edit reads 0, which goes through
  // ClampLength, and the edit is rewritten only when clamping changed the value.
  const int typed = LengthInEdit();
  const int length = passwords::ClampLength(typed);
  if (length != typed) ShowLength(length);
  const SecureString password = passwords::MakePassword(
      classes, length, [] { return system_random::Next(); }, eachClass_ != 0);
  // The generator's bytes are taken as Latin-1, one character per byte.
  passwordEdit_->SetText(QString::fromLatin1(password.data(), static_cast<qsizetype>(password.size())));
}

void CDlgPwCreate::OnDeltaPos(int reportedChange) { ShowLength(passwords::StepLength(LengthInEdit(), reportedChange)); }

// The arrow keys in the length edit work as the arrows beside it.
bool CDlgPwCreate::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lengthEdit_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      OnDeltaPos(key == Qt::Key_Up ? -1 : +1);
      // Returning true consumes the key, so the edit's own cursor handling never sees Up or Down.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void CDlgPwCreate::OnToggleHide() {
  // The text is read before the mask changes and written back afterwards so the edit redraws in
  // the new mode; hide_ follows the box as the class fields do.
  const QString password = passwordEdit_->Text();
  passwordEdit_->SetMasked(!passwordEdit_->IsMasked());
  passwordEdit_->SetText(password);
  hide_ = !hide_;
}

void CDlgPwCreate::OnCopy() { CopyToClipboard(passwordEdit_->Text(), ClipboardText::kSecret); }

void CDlgPwCreate::OnClose(bool copyFirst) {
  // The copy happens first, so an invalid length keeps the dialog open with the password already
  // on the clipboard.
  if (copyFirst) OnCopy();
  if (SaveOptions()) accept();
}

// The fields the generator was opened from take the password shown (a new one when
// none shows), and the generator closes as "关闭" closes it.
void CDlgPwCreate::OnUse() {
  // An empty edit gets a password first; when no class is ticked OnGenerate only shows its
  // message, the edit stays empty and nothing is filled or saved.
  if (passwordEdit_->Text().isEmpty()) OnGenerate();
  const QString password = passwordEdit_->Text();
  if (password.isEmpty() || !SaveOptions()) return;
  // Every target, the password field and its verification, gets the same text.
  for (CEditPw* target : useTargets_) target->SetText(password);
  accept();
}

bool CDlgPwCreate::SaveOptions() {
  // The fields take the boxes' state before the length is checked, so they are updated even when
  // saving is refused.
  hide_ = hideBox_->isChecked() ? 1 : 0;
  digits_ = digitsBox_->isChecked() ? 1 : 0;
  lowercase_ = lowercaseBox_->isChecked() ? 1 : 0;
  uppercase_ = uppercaseBox_->isChecked() ? 1 : 0;
  other_ = otherBox_->isChecked() ? 1 : 0;
  eachClass_ = eachClassBox_->isChecked() ? 1 : 0;
  // The whole text must be an integer here, not just its leading digits as LengthInEdit reads
  // them.
  const std::optional<int> length = text::WholeInteger(lengthEdit_->text().toStdString());
  if (!length) {
    ShowString(ui_, this, res_, string_id::kEnterInteger);
    lengthEdit_->setFocus();
    return false;
  }
  if (*length < passwords::kMinLength || *length > passwords::kMaxLength) {
    ui_.MessageBox(this, string_id::kEnterIntegerInRange,
                   res_.String(string_id::kEnterIntegerInRange).arg(passwords::kMinLength).arg(passwords::kMaxLength));
    lengthEdit_->setFocus();
    lengthEdit_->selectAll();
    return false;
  }
  length_ = *length;
  // Settings are written only after both checks pass; a refusal leaves the stored options
  // untouched.
  CSettings settings;
  settings.SetHide(hide_);
  settings.SetNum(digits_);
  settings.SetLowercase(lowercase_);
  settings.SetUppercase(uppercase_);
  settings.SetOther(other_);
  settings.SetLength(length_);
  settings.SetEachClass(eachClass_);
  return true;
}

}  // namespace quillet
