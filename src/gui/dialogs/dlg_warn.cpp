/*
 * Builds the warning dialog from its template: a centred message, the "don't warn again" box and
 * an OK button that accepts.
 */
#include "dlg_warn.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "dialog_template.h"

namespace quillet {

CDlgWarn::CDlgWarn(const ResourceSet& resources, const QString& message, QWidget* parent,
                   std::function<void()> dontWarnAgain)
    : QDialog(parent) {
  const DialogTemplate tpl(resources, kId);
  tpl.ApplyTo(this);
  setFixedSize(tpl.ClientSize());

  auto* label = tpl.Place(new QLabel(message, this), kMessage, 16, 16, 215, 15);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

  auto* dontWarn = tpl.Place(new QCheckBox(tpl.Text(kDontWarnAgain), this), kDontWarnAgain, 15, 45, 86, 10);
  // Toggled, not clicked: a screen reader toggles the box without a click.
  connect(dontWarn, &QCheckBox::toggled, this, [dontWarnAgain = std::move(dontWarnAgain)] {
    // Runs on every toggle, with the box state ignored, so checking and unchecking both call it;
    // an empty callback is skipped.
    if (dontWarnAgain) dontWarnAgain();
  });

  auto* ok = tpl.Place(new QPushButton(tpl.Text(1), this), 1, 153, 42, 50, 16);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace quillet
