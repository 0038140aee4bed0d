#pragma once
// What the main window's tree and the lists hold, as one line to compare, and the
// account dialog answered as a person would.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include <functional>
#include <list>

#include "app/ansi_text.h"
#include "database/records.h"
#include "dialogs/dlg_account.h"
#include "dialogs/dlg_class_name.h"
#include "mainwnd/tree_controller.h"
#include "password_dialog.h"
#include "protected_controls.h"

namespace quillet::testing {

// "工作[mail,bank,shop] Home[wifi]": names of categories and their accounts.
inline QString Outline(const CategoryList& categories) {
  QStringList parts;
  for (const CategoryRecord& c : categories) {
    QStringList accounts;
    for (const AccountRecord& a : c.accounts) accounts << FromAnsi(a.name);
    parts << FromAnsi(c.name) + "[" + accounts.join(',') + "]";
  }
  return parts.join(' ');
}

// The same of the tree, every category's account items made.
inline QString Outline(TreeController& controller) {
  QTreeWidget* tree = controller.Widget();
  QStringList parts;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* c = controller.WithAccountItems(tree->topLevelItem(i));
    QStringList accounts;
    for (int j = 0; j < c->childCount(); ++j) accounts << c->child(j)->text(0);
    parts << c->text(0) + "[" + accounts.join(',') + "]";
  }
  return parts.join(' ');
}

// Answers the account dialog: types the texts that are given into empty fields
// (the name through an input-method commit) and clicks "确定".
inline std::function<void(QDialog*)> AnswerAccount(const QString& name, const QString& password = {}) {
  return [name, password](QDialog* d) {
    auto* nameEdit = d->findChild<CEditPw*>(QString::number(CDlgAccount::kName));
    nameEdit->selectAll();
    nameEdit->del();
    TypeText(nameEdit, name);
    if (!password.isEmpty()) {
      auto* edit = d->findChild<CEditPw*>(QString::number(CDlgAccount::kPassword));
      edit->end(false);
      TypeText(edit, password);
    }
    ClickButton(d, 1);
  };
}

// Answers the category-name dialog with `name` (typed over what it holds) and "确定".
inline std::function<void(QDialog*)> AnswerName(const QString& name) {
  return [name](QDialog* d) {
    auto* edit = d->findChild<CEditPw*>(QString::number(CDlgClassName::kName));
    edit->selectAll();
    edit->del();
    TypeText(edit, name);
    ClickButton(d, 1);
  };
}

}  // namespace quillet::testing
