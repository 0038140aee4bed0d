/*
 * Builds each browser question as a modal dialog: a wrapped plain-text explanation, an input or
 * list, and answer buttons. It brings the main window forward and then runs the dialog to its end.
 * The ask functions own their dialog through a unique_ptr and turn the result into an optional, a
 * choice or a bool. The connections dialog stays open while entries are removed and deletes a row
 * only after the caller's callback reports success.
 */
#include "dialogs/browser_questions.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "app/browser_string_ids.h"
#include "resource_set.h"

namespace quillet {
namespace {

// A question comes from the browser while the person looks at it: the window comes
// forward with it.
void BringForward(QWidget* parent) {
  // With no parent there is no window to raise, and the dialog shows on its own.
  if (parent == nullptr) return;
  QWidget* window = parent->window();
  if (window->isMinimized()) window->showNormal();
  window->raise();
  window->activateWindow();
}

QDialog* MakeDialog(const ResourceSet& res, QWidget* parent, int titleId, const char* name, QVBoxLayout*& layout) {
  auto* dialog = new QDialog(parent);
  dialog->setObjectName(QString::fromLatin1(name));
  dialog->setWindowTitle(res.String(titleId));
  // The unique_ptr in each caller deletes the dialog, so closing it must not delete it a second
  // time.
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  layout = new QVBoxLayout(dialog);
  return dialog;
}

QLabel* AddText(QVBoxLayout* layout, const QString& text) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  // Plain text, so a site, database or login name that looks like markup is shown as typed.
  label->setTextFormat(Qt::PlainText);
  label->setMinimumWidth(360);
  layout->addWidget(label);
  return label;
}

// The question's two answers: `yesId` (the default, accepting) and "拒绝".
QPushButton* AddYesDeny(const ResourceSet& res, QDialog* dialog, QVBoxLayout* layout, int yesId) {
  auto* buttons = new QDialogButtonBox;
  // The accepting button is returned so that a caller can enable or disable it.
  QPushButton* yes = buttons->addButton(res.String(yesId), QDialogButtonBox::AcceptRole);
  buttons->addButton(res.String(string_id::kBrowserDeny), QDialogButtonBox::RejectRole);
  yes->setDefault(true);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return yes;
}

}  // namespace

std::optional<QString> AskBrowserConnect(const ResourceSet& res, QWidget* parent, const QString& database,
                                         const QString& fingerprint, const QString& suggestedName) {
  QVBoxLayout* layout = nullptr;
  std::unique_ptr<QDialog> dialog(MakeDialog(res, parent, string_id::kBrowserConnectTitle, "browserConnect", layout));
  AddText(layout, res.String(string_id::kBrowserConnectText).arg(database, fingerprint));
  layout->addWidget(new QLabel(res.String(string_id::kBrowserConnectionName)));
  auto* name = new QLineEdit(suggestedName);
  name->setObjectName("name");
  name->setMaxLength(64);
  name->selectAll();
  layout->addWidget(name);
  QPushButton* ok = AddYesDeny(res, dialog.get(), layout, string_id::kBrowserConnect);
  // The connect button is greyed out while the name is only spaces.
  QObject::connect(name, &QLineEdit::textChanged, ok,
                   [ok](const QString& text) { ok->setEnabled(!text.trimmed().isEmpty()); });
  BringForward(parent);
  name->setFocus();
  // The trimmed name is checked again after the dialog ends, so a blank name is never returned
  // even if the dialog was accepted.
  if (dialog->exec() != QDialog::Accepted || name->text().trimmed().isEmpty()) return std::nullopt;
  return name->text().trimmed();
}

SiteChoice AskSiteAccess(const ResourceSet& res, QWidget* parent, const QString& site, const QString& connection,
                         const QStringList& accounts) {
  QVBoxLayout* layout = nullptr;
  std::unique_ptr<QDialog> dialog(MakeDialog(res, parent, string_id::kBrowserSiteTitle, "browserSiteAccess", layout));
  AddText(layout, res.String(string_id::kBrowserSiteText).arg(site, connection));
  auto* list = new QListWidget;
  list->addItems(accounts);
  list->setMaximumHeight(120);
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox;
  QPushButton* once = buttons->addButton(res.String(string_id::kBrowserThisTime), QDialogButtonBox::AcceptRole);
  // The box's accepted signal is left unconnected here. The clicked handlers below set `choice`
  // before accepting, so the two accepting buttons give different results.
  QPushButton* always = buttons->addButton(res.String(string_id::kBrowserAlways), QDialogButtonBox::AcceptRole);
  QPushButton* deny = buttons->addButton(res.String(string_id::kBrowserDeny), QDialogButtonBox::RejectRole);
  once->setObjectName("once");
  always->setObjectName("always");
  deny->setObjectName("deny");
  once->setDefault(true);
  layout->addWidget(buttons);
  SiteChoice choice = SiteChoice::kDeny;
  // Capturing by reference is sound because exec() below blocks until the dialog ends, while
  // `choice` and `dialog` are still alive.
  QObject::connect(once, &QPushButton::clicked, dialog.get(), [&] {
    choice = SiteChoice::kOnce;
    dialog->accept();
  });
  QObject::connect(always, &QPushButton::clicked, dialog.get(), [&] {
    choice = SiteChoice::kAlways;
    dialog->accept();
  });
  QObject::connect(deny, &QPushButton::clicked, dialog.get(), &QDialog::reject);
  BringForward(parent);
  once->setFocus();
  // Escape or closing the window rejects the dialog, which counts as a refusal, like the deny
  // button.
  if (dialog->exec() != QDialog::Accepted) return SiteChoice::kDeny;
  return choice;
}

std::optional<QString> AskLoginCategory(const ResourceSet& res, QWidget* parent, const QString& connection,
                                        const QString& site, const QString& login, const QStringList& categories) {
  QVBoxLayout* layout = nullptr;
  std::unique_ptr<QDialog> dialog(MakeDialog(res, parent, string_id::kBrowserSaveTitle, "browserSaveLogin", layout));
  AddText(layout, res.String(string_id::kBrowserSaveText).arg(connection, site, login));
  auto* category = new QComboBox;
  category->setObjectName("category");
  category->setEditable(true);
  category->addItems(categories);
  const QString fallback = res.String(string_id::kBrowserCategory);
  // If the default category already exists (exact match), it is selected. Otherwise its name is
  // typed into the editable field, which creates a new category.
  const int existing = category->findText(fallback);
  if (existing >= 0) {
    category->setCurrentIndex(existing);
  } else {
    category->setEditText(fallback);
  }
  layout->addWidget(category);
  AddYesDeny(res, dialog.get(), layout, string_id::kBrowserSave);
  BringForward(parent);
  // An edited category name is trimmed, and an empty one counts as a refusal.
  if (dialog->exec() != QDialog::Accepted || category->currentText().trimmed().isEmpty()) return std::nullopt;
  return category->currentText().trimmed();
}

bool AskLoginUpdate(const ResourceSet& res, QWidget* parent, const QString& connection, const QString& account,
                    const QString& site) {
  QVBoxLayout* layout = nullptr;
  std::unique_ptr<QDialog> dialog(MakeDialog(res, parent, string_id::kBrowserSaveTitle, "browserUpdateLogin", layout));
  AddText(layout, res.String(string_id::kBrowserUpdateText).arg(connection, account, site));
  AddYesDeny(res, dialog.get(), layout, string_id::kBrowserUpdate);
  BringForward(parent);
  return dialog->exec() == QDialog::Accepted;
}

BrowserConnectionsDialog::BrowserConnectionsDialog(const ResourceSet& res, const QStringList& names,
                                                   std::function<bool(const QString&)> remove, QWidget* parent)
    : QDialog(parent) {
  setObjectName("browserConnections");
  setWindowTitle(res.String(string_id::kBrowserConnectionsTitle));
  auto* layout = new QVBoxLayout(this);
  list_ = new QListWidget;
  list_->setObjectName("connections");
  list_->addItems(names);
  list_->setMinimumWidth(320);
  // The first connection is preselected so that Remove acts without a click in the list.
  if (!names.isEmpty()) list_->setCurrentRow(0);
  layout->addWidget(list_);
  auto* buttons = new QDialogButtonBox;
  QPushButton* removeButton =
      buttons->addButton(res.String(string_id::kBrowserRemoveConnection), QDialogButtonBox::ActionRole);
  removeButton->setObjectName("remove");
  QPushButton* close = buttons->addButton(res.String(string_id::kBrowserClose), QDialogButtonBox::RejectRole);
  close->setDefault(true);
  layout->addWidget(buttons);
  removeButton->setEnabled(!names.isEmpty());
  // The list row is kept unless `remove` reports success, so the list stays in step with the
  // database.
  connect(removeButton, &QPushButton::clicked, this, [this, removeButton, remove] {
    QListWidgetItem* item = list_->currentItem();
    if (item == nullptr || !remove(item->text())) return;
    // takeItem only detaches the item, so it is deleted here.
    delete list_->takeItem(list_->row(item));
    // The button is disabled once the last connection is gone.
    removeButton->setEnabled(list_->count() > 0);
  });
  // Only the close button ends the dialog; the ActionRole remove button leaves it open.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

}  // namespace quillet
