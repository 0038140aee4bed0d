/*
 * Builds the export dialog: a scope group of three radio buttons stacked 11 units apart, with All
 * checked at first, above the shared format and file groups. On OK it maps the checked button to a
 * Scope.
 */
#include "exchange/dlg_output.h"

#include <QButtonGroup>
#include <QRadioButton>

#include "dialogs/dialog_template.h"

namespace quillet {

CDlgOutput::CDlgOutput(const ResourceSet& resources, FileChooser chooser, QWidget* parent)
    : ExchangeDialog(resources, kId, std::move(chooser), parent) {
  const DialogTemplate tpl(resources, kId);
  AddGroup(tpl, QStringLiteral("static:1"), 4, 48);
  auto* group = new QButtonGroup(this);
  int y = 15;
  for (const int id : {kAll, kCurrentCategory, kCurrentAccount}) {
    auto* button = tpl.Place(new QRadioButton(tpl.Text(id), this), id, 16, y, 145, 10);
    group->addButton(button, id);
    y += 11;
  }
  group->button(kAll)->setChecked(true);
  BuildCommon(tpl, 56, QStringLiteral("static:2"), QStringLiteral("static:3"));
}

void CDlgOutput::TakeValues() {
  const auto* category = findChild<QRadioButton*>(QString::number(kCurrentCategory));
  const auto* account = findChild<QRadioButton*>(QString::number(kCurrentAccount));
  // Category is tested first, then account; with neither checked the scope is all.
  scope_ = category->isChecked() ? kScopeCategory : account->isChecked() ? kScopeAccount : kScopeAll;
}

}  // namespace quillet
