/*
 * Builds a code row and a scrolling list of extra-field rows, and fills or empties them for each
 * account. ShowAccount keeps the account's TOTP parameters, shows the code row only when there are
 * some, and runs a one-second timer that redraws the code through Refresh. Each extra field
 * becomes a name label, a protected value edit and a copy button. Clear stops the timer before
 * dropping the parameters.
 */
#include "mainwnd/detail_extras.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/ansi_text.h"
#include "app/extra_field_text.h"
#include "app/string_ids.h"
#include "clipboard.h"
#include "dialogs/dialog_template.h"
#include "mainwnd/command_registry.h"
#include "mainwnd/commands.h"
#include "mainwnd/main_dlg.h"
#include "otp/account_code.h"
#include "protected_controls.h"

namespace quillet {

DetailExtras::DetailExtras(const WindowContext& context, const DialogTemplate& tpl, QWidget* parent, int x, int y,
                           int height)
    : QWidget(parent), context_(context), clock_([] { return QDateTime::currentSecsSinceEpoch(); }) {
  setObjectName(QStringLiteral("detailExtras"));
  // The rows are laid out in the panel's own dialog units, from its left edge.
  const DialogUnits& units = tpl.Units();
  setGeometry(units.ToPixels(x, y, 171, height));
  // Names each control by its control number so that it can be found by that number, and places it
  // relative to this widget, not to the parent.
  auto place = [&](QWidget* w, int id, int cx, int cy, int cw, int ch) {
    w->setObjectName(QString::number(id));
    w->setGeometry(units.ToPixels(cx, cy, cw, ch));
    return w;
  };
  codeLabel_ = new QLabel(tpl.Text(CMainDlg::kOtpLabel), this);
  place(codeLabel_, CMainDlg::kOtpLabel, 0, 0, 21, 11);
  codeLabel_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  ShrinkFontToFit(codeLabel_);
  codeEdit_ = new CEditPw(this);
  place(codeEdit_, CMainDlg::kOtpEdit, 25, 0, 50, 12);
  codeEdit_->setReadOnly(true);
  codeEdit_->setAccessibleName(codeLabel_->text());
  secondsLabel_ = new QLabel(this);
  place(secondsLabel_, CMainDlg::kOtpSeconds, 78, 0, 40, 12);
  codeCopy_ = new QPushButton(tpl.Text(CMainDlg::kOtpCopy), this);
  place(codeCopy_, CMainDlg::kOtpCopy, 122, 0, 20, 13);
  codeCopy_->setAutoDefault(false);
  codeCopy_->setAccessibleName(context_.res.String(string_id::kCopyOtpName));
  connect(codeCopy_, &QPushButton::clicked, this, &DetailExtras::CopyCode);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("extraFieldList"));
  // The list starts 16 units down, below the 13-unit code row, and takes the rest of the height.
  scroll->setGeometry(units.ToPixels(0, 16, 171, height - 16));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rowsArea_ = new QWidget(scroll);
  rows_ = new QVBoxLayout(rowsArea_);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(2);
  // The trailing stretch keeps the rows packed at the top; rows are inserted before it, and
  // ClearFields keeps it as the last item.
  rows_->addStretch(1);
  scroll->setWidget(rowsArea_);

  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, &DetailExtras::Refresh);
  // The panel starts with no code and no rows until an account is shown.
  Clear();
}

void DetailExtras::Register(CommandRegistry& commands) {
  commands.Add(
      command::kCopyOtp, [this] { CopyCode(); }, [this] { return HasCode(); });
}

void DetailExtras::SetClock(Clock clock) {
  clock_ = std::move(clock);
  if (code_) Refresh();
}

void DetailExtras::ShowAccount(const AccountRecord& account) {
  // The old rows go first; the code parameters are then replaced by the new account's, or reset
  // when it has none.
  ClearFields();
  code_ = std::move(otp::AccountTotp(account).parameters);
  for (QWidget* w : std::initializer_list<QWidget*>{codeLabel_, codeEdit_, secondsLabel_, codeCopy_})
    w->setVisible(code_.has_value());
  if (code_) {
    Refresh();
    timer_.start();
  } else {
    timer_.stop();
  }

  int index = 0;
  for (const ExtraFieldText& field : FieldTexts(account.fields)) {
    auto* row = new QWidget(rowsArea_);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel(field.name, row);
    name->setObjectName(QStringLiteral("extraField:%1:name").arg(index));
    // The name column ends 2 pixels left of the code edit, so the values line up with the code
    // shown above them.
    name->setFixedWidth(codeEdit_->x() - 2);
    name->setToolTip(field.name);
    auto* value = new CEditPw(row);
    value->setObjectName(QStringLiteral("extraField:%1:value").arg(index));
    value->setReadOnly(true);
    value->SetMasked(field.isProtected);
    value->SetText(field.value);
    value->setCursorPosition(0);
    value->setAccessibleName(field.name);
    auto* copy = new QPushButton(codeCopy_->text(), row);
    copy->setObjectName(QStringLiteral("extraField:%1:copy").arg(index));
    copy->setAutoDefault(false);
    copy->setFixedWidth(codeCopy_->width());
    copy->setAccessibleName(context_.res.String(string_id::kCopyExtraFieldName).arg(field.name));
    // Every field of an account goes out as a secret, as the panel's others do.
    connect(copy, &QPushButton::clicked, value, [value] { CopyToClipboard(value->Text(), ClipboardText::kSecret); });
    line->addWidget(name);
    line->addWidget(value, 1);
    line->addWidget(copy);
    // The index also numbers the object names, so the rows read extraField:0, extraField:1, and so
    // on, from the top down, above the stretch.
    rows_->insertWidget(index++, row);
  }
}

void DetailExtras::Clear() {
  timer_.stop();
  code_.reset();
  codeEdit_->SetText(QString());
  secondsLabel_->clear();
  for (QWidget* w : std::initializer_list<QWidget*>{codeLabel_, codeEdit_, secondsLabel_, codeCopy_}) w->hide();
  ClearFields();
}

void DetailExtras::ClearFields() {
  // Removes everything but the final stretch, always taking item 0, since takeAt shifts the rest
  // up.
  while (rows_->count() > 1) {
    QLayoutItem* item = rows_->takeAt(0);
    if (QWidget* row = item->widget()) {
      // Values are emptied first because deleteLater only deletes the row later, when control
      // returns to the event loop.
      for (CEditPw* value : row->findChildren<CEditPw*>()) value->SetText(QString());
      row->hide();
      row->deleteLater();
    }
    delete item;
  }
}

void DetailExtras::CopyCode() {
  if (!code_) return;
  Refresh();  // the code of this second, not of the last tick
  CopyToClipboard(codeEdit_->Text(), ClipboardText::kSecret);
}

void DetailExtras::Refresh() {
  if (!code_) return;
  const std::int64_t now = clock_();
  // The code and the seconds left come from the same instant, so they cannot disagree across a
  // step boundary.
  const SecureString code = otp::TotpCode(*code_, now);
  codeEdit_->SetText(FromAnsi(code));
  secondsLabel_->setText(context_.res.String(string_id::kOtpSecondsLeft).arg(otp::TotpSecondsLeft(*code_, now)));
}

}  // namespace quillet
