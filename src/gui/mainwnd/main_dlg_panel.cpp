// The detail panel: the selected account's account, password, URL and remark in four
// read-only protected edits, each with a copy button and a hide box. The panel only
// shows, masks, copies and opens; the edits are its only state. Every access to
// their text by the window goes through the edits' own transfers (Text, SetText),
// which raise the own-access flag for that moment only.

#include <QCheckBox>
#include <QPushButton>

#include "app/ansi_text.h"
#include "clipboard.h"
#include "dialogs/dlg_remark.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/tree_items.h"
#include "protected_controls.h"
#include "ui_services.h"
#include "web/link_targets.h"

namespace quillet {

void CMainDlg::ConnectPanel() {
  const std::pair<int, CEditPw*> copies[] = {
      {kAccountCopy, accountEdit_}, {kPasswordCopy, passwordEdit_}, {kRemarkCopy, remarkEdit_}, {kUrlCopy, urlEdit_}};
  for (const auto& [id, edit] : copies) {
    connect(client_->findChild<QPushButton*>(QString::number(id)), &QPushButton::clicked, this,
            [edit = edit] { CopyToClipboard(edit->Text(), ClipboardText::kSecret); });
  }
  const std::pair<int, CEditPw*> masks[] = {
      {kAccountHide, accountEdit_}, {kPasswordHide, passwordEdit_}, {kRemarkHide, remarkEdit_}, {kUrlHide, urlEdit_}};
  for (const auto& [id, edit] : masks) {
    connect(client_->findChild<QCheckBox*>(QString::number(id)), &QCheckBox::toggled, this,
            [this, edit = edit] { OnToggleMask(edit); });
  }
  connect(client_->findChild<QPushButton*>(QString::number(kUrlButton)), &QPushButton::clicked, this,
          &CMainDlg::OnOpenUrl);
  connect(client_->findChild<QPushButton*>(QString::number(kRemarkButton)), &QPushButton::clicked, this,
          &CMainDlg::OnViewRemark);
}

void CMainDlg::FillPanel(const AccountRecord& account) {
  accountEdit_->SetText(FromAnsi(account.account));
  passwordEdit_->SetText(FromAnsi(account.password));
  urlEdit_->SetText(FromAnsi(account.url));
  remarkEdit_->SetText(FromAnsi(account.remark));
}

void CMainDlg::OnHideAccounts() {
  for (CEditPw* edit : {accountEdit_, passwordEdit_, urlEdit_, remarkEdit_}) edit->SetText(QString());
}

void CMainDlg::OnShowAccounts() {
  if (selection_ == nullptr || !IsAccountItem(selection_)) return;
  if (const AccountRecord* account = AccountOf(selection_)) FillPanel(*account);
}

bool CMainDlg::PanelHasText() const {
  for (const CEditPw* edit : {accountEdit_, passwordEdit_, urlEdit_, remarkEdit_}) {
    if (!edit->Text().isEmpty()) return true;
  }
  return false;
}

// The box has ticked or unticked itself; the edit's masking flips and its text is
// written back so that it redraws. Box and masking stay in step because both start
// masked and ticked.
void CMainDlg::OnToggleMask(CEditPw* edit) {
  const QString text = edit->Text();
  edit->SetMasked(!edit->IsMasked());
  edit->SetText(text);
}

// The viewer shows the panel's remark (empty while the panel is blank).
void CMainDlg::OnViewRemark() {
  CDlgRemark viewer(res_, ui_, remarkEdit_->Text(), CDlgRemark::kView, this);
  viewer.exec();
}

void CMainDlg::OnOpenUrl() { web::OpenAccountUrl(ui_, res_, this, urlEdit_->Text()); }

}  // namespace quillet
