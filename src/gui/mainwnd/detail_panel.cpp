#include "mainwnd/detail_panel.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "app/ansi_text.h"
#include "app/string_ids.h"
#include "clipboard.h"
#include "dialogs/dialog_template.h"
#include "dialogs/dlg_remark.h"
#include "mainwnd/command_registry.h"
#include "mainwnd/commands.h"
#include "mainwnd/detail_extras.h"
#include "mainwnd/main_dlg.h"
#include "protected_controls.h"
#include "web/link_targets.h"

namespace quillet {

DetailPanel::DetailPanel(const WindowContext& context, const DialogTemplate& tpl, QWidget* client)
    : QWidget(client), context_(context) {
  setObjectName(QStringLiteral("detailPanel"));
  auto label = [&](int id, int x, int y, int w, int h) {
    auto* l = tpl.Place(new QLabel(tpl.Text(id), client), id, x, y, w, h);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return l;
  };
  auto edit = [&](int id, int x, int y, int w, int h, const QString& name) {
    auto* e = tpl.Place(new CEditPw(client), id, x, y, w, h);
    e->setReadOnly(true);
    e->SetMasked(true);
    e->setAccessibleName(QString(name).remove(QLatin1Char('&')));
    return e;
  };
  auto button = [&](int id, int x, int y, int w, int h) {
    auto* b = tpl.Place(new QPushButton(tpl.Text(id), client), id, x, y, w, h);
    b->setAutoDefault(false);  // Enter must not copy a field
    return b;
  };
  auto hideBox = [&](int id, int x, int y, int w, int h) {
    auto* c = tpl.Place(new QCheckBox(tpl.Text(id), client), id, x, y, w, h);
    c->setChecked(true);
    return c;
  };

  QLabel* accountLabel = label(CMainDlg::kAccountLabel, 133, 45, 21, 11);
  accountEdit_ = edit(CMainDlg::kAccountEdit, 158, 45, 93, 12, tpl.Text(CMainDlg::kAccountLabel));
  QPushButton* accountCopy = button(CMainDlg::kAccountCopy, 255, 45, 20, 13);
  QCheckBox* accountHide = hideBox(CMainDlg::kAccountHide, 278, 45, 26, 13);

  QLabel* passwordLabel = label(CMainDlg::kPasswordLabel, 133, 62, 21, 11);
  passwordEdit_ = edit(CMainDlg::kPasswordEdit, 158, 62, 93, 12, tpl.Text(CMainDlg::kPasswordLabel));
  QPushButton* passwordCopy = button(CMainDlg::kPasswordCopy, 255, 62, 20, 13);
  QCheckBox* passwordHide = hideBox(CMainDlg::kPasswordHide, 278, 62, 26, 13);

  QPushButton* urlButton = button(CMainDlg::kUrlButton, 133, 79, 21, 13);
  urlEdit_ = edit(CMainDlg::kUrlEdit, 158, 79, 93, 12, tpl.Text(CMainDlg::kUrlButton));
  QPushButton* urlCopy = button(CMainDlg::kUrlCopy, 255, 79, 20, 13);
  QCheckBox* urlHide = hideBox(CMainDlg::kUrlHide, 278, 79, 26, 13);

  QPushButton* remarkButton = button(CMainDlg::kRemarkButton, 133, 95, 21, 13);
  remarkEdit_ = edit(CMainDlg::kRemarkEdit, 158, 96, 93, 12, tpl.Text(CMainDlg::kRemarkButton));
  QPushButton* remarkCopy = button(CMainDlg::kRemarkCopy, 255, 96, 20, 13);
  QCheckBox* remarkHide = hideBox(CMainDlg::kRemarkHide, 278, 96, 26, 13);

  // The controls were placed on the client as the template has them; the panel takes
  // them in where they are, so that the resize rule moves one widget.
  const QList<QWidget*> controls = {accountLabel, passwordLabel, urlButton,   remarkButton, accountEdit_, passwordEdit_,
                                    urlEdit_,     remarkEdit_,   accountCopy, passwordCopy, urlCopy,      remarkCopy,
                                    accountHide,  passwordHide,  urlHide,     remarkHide};
  // The one-time code and the extra fields take the rows below the remark.
  extras_ = new DetailExtras(context_, tpl, client, 133, 112, kExtrasHeight);
  QRect area = extras_->geometry();
  for (QWidget* control : controls) area = area.united(control->geometry());
  setGeometry(area);
  extras_->setParent(this);
  extras_->move(extras_->pos() - area.topLeft());
  extras_->show();
  for (QWidget* control : controls) {
    const QPoint at = control->pos() - area.topLeft();
    control->setParent(this);
    control->move(at);
    control->show();
  }

  const std::pair<QPushButton*, CEditPw*> copies[] = {
      {accountCopy, accountEdit_}, {passwordCopy, passwordEdit_}, {remarkCopy, remarkEdit_}, {urlCopy, urlEdit_}};
  for (const auto& [copy, edit] : copies) {
    connect(copy, &QPushButton::clicked, this,
            [edit = edit] { CopyToClipboard(edit->Text(), ClipboardText::kSecret); });
  }
  const std::pair<QCheckBox*, CEditPw*> masks[] = {
      {accountHide, accountEdit_}, {passwordHide, passwordEdit_}, {remarkHide, remarkEdit_}, {urlHide, urlEdit_}};
  for (const auto& [box, edit] : masks) {
    connect(box, &QCheckBox::toggled, this, [this, edit = edit] { OnToggleMask(edit); });
  }
  // The four copy buttons and the four hide boxes show the same face each; a screen
  // reader hears which field each one acts on.
  const std::pair<QPushButton*, QCheckBox*> fieldControls[] = {
      {accountCopy, accountHide}, {passwordCopy, passwordHide}, {urlCopy, urlHide}, {remarkCopy, remarkHide}};
  for (int field = 0; field < 4; ++field) {
    const auto& [copy, hide] = fieldControls[field];
    copy->setAccessibleName(context_.res.String(string_id::kFirstCopyFieldName + field));
    hide->setAccessibleName(context_.res.String(string_id::kFirstHideFieldName + field));
  }
  connect(urlButton, &QPushButton::clicked, this, &DetailPanel::OnOpenUrl);
  connect(remarkButton, &QPushButton::clicked, this, &DetailPanel::OnViewRemark);
}

// The buttons' commands press the buttons, so that a shortcut does exactly what a
// click does. A field that shows nothing has nothing to copy or open.
void DetailPanel::Register(CommandRegistry& commands) {
  const std::pair<int, CEditPw*> buttons[] = {{command::kCopyAccount, accountEdit_},
                                              {command::kCopyPassword, passwordEdit_},
                                              {command::kCopyUrl, urlEdit_},
                                              {command::kOpenUrl, urlEdit_}};
  for (const auto& [id, edit] : buttons) {
    auto* button = findChild<QPushButton*>(QString::number(id));
    commands.Add(
        id, [button] { button->click(); }, [edit = edit] { return !edit->Text().isEmpty(); });
  }
  extras_->Register(commands);
}

void DetailPanel::ShowAccount(const AccountRecord& account) {
  accountEdit_->SetText(FromAnsi(account.account));
  passwordEdit_->SetText(FromAnsi(account.password));
  urlEdit_->SetText(FromAnsi(account.url));
  remarkEdit_->SetText(FromAnsi(account.remark));
  extras_->ShowAccount(account);
}

void DetailPanel::Clear() {
  for (CEditPw* edit : {accountEdit_, passwordEdit_, urlEdit_, remarkEdit_}) edit->SetText(QString());
  extras_->Clear();
}

bool DetailPanel::HasText() const {
  for (const CEditPw* edit : {accountEdit_, passwordEdit_, urlEdit_, remarkEdit_}) {
    if (!edit->Text().isEmpty()) return true;
  }
  return false;
}

QWidget* DetailPanel::FieldControl(RecordField field) const {
  switch (field) {
    case RecordField::kAccount:
      return accountEdit_;
    case RecordField::kPassword:
      return passwordEdit_;
    case RecordField::kUrl:
      return urlEdit_;
    case RecordField::kRemark:
      return remarkEdit_;
    default:
      return nullptr;
  }
}

// The box has ticked or unticked itself; the edit's masking flips and its text is
// written back so that it redraws. Box and masking stay in step because both start
// masked and ticked.
void DetailPanel::OnToggleMask(CEditPw* edit) {
  const QString text = edit->Text();
  edit->SetMasked(!edit->IsMasked());
  edit->SetText(text);
}

// The viewer shows the panel's remark (empty while the panel is blank).
void DetailPanel::OnViewRemark() {
  CDlgRemark viewer(context_.res, context_.ui, remarkEdit_->Text(), CDlgRemark::kView, &context_.window);
  viewer.exec();
}

void DetailPanel::OnOpenUrl() { web::OpenAccountUrl(context_.ui, context_.res, &context_.window, urlEdit_->Text()); }

}  // namespace quillet
