/*
 * Provides the shared frame for dialogs that pair a tick box with a file path. The constructor
 * applies the template and accepts drops. A derived constructor must call PlaceFileOption and
 * PlaceButtons before Path, SetPath or the box accessors are used, since those reach the placed
 * widgets. Browsing and OK go to the virtual BrowseForFile and OnOk of the derived class.
 */
#include "dialogs/file_option_dialog.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QPushButton>

#include "dialogs/dialog_template.h"
#include "app/file_paths.h"
#include "protected_controls.h"

namespace quillet {

FileOptionDialog::FileOptionDialog(const ResourceSet& resources, FileChooser& chooser, int dialogId, QWidget* parent)
    : QDialog(parent), res_(resources), chooser_(chooser) {
  const DialogTemplate tpl(resources, dialogId);
  tpl.ApplyTo(this);
  setFixedSize(tpl.ClientSize());
  setAcceptDrops(true);
}

void FileOptionDialog::PlaceFileOption(const DialogTemplate& tpl, int boxId, int boxY, int editId, int editY) {
  box_ = tpl.Place(new QCheckBox(tpl.Text(boxId), this), boxId, 8, boxY, 224, 10);
  edit_ = tpl.Place(new CEditPw(this), editId, 18, editY, 160, 13);
  // The accessible name is the box's text without its '&' mnemonic markers.
  edit_->setAccessibleName(tpl.Text(boxId).remove(QLatin1Char('&')));
  browse_ = tpl.Place(new QPushButton(tpl.Text(kBrowse), this), kBrowse, 184, editY - 1, 48, 14);
  browse_->setAutoDefault(false);
  connect(box_, &QCheckBox::toggled, this, &FileOptionDialog::EnableFileControls);
  connect(browse_, &QPushButton::clicked, this, [this] {
    const QString path = BrowseForFile();
    // An empty result, as when browsing is cancelled, leaves the path as it was.
    if (!path.isEmpty()) SetPath(path);
  });
  // Sets the starting state, since toggled fires only on a change. The box starts unchecked, so
  // the edit starts disabled; a later SetOptionTicked(true) fires toggled and enables it.
  EnableFileControls();
}

void FileOptionDialog::PlaceButtons(const DialogTemplate& tpl, int y) {
  auto* ok = tpl.Place(new QPushButton(tpl.Text(1), this), 1, 126, y, 50, 14);
  ok->setDefault(true);
  // OnOk runs the derived class's override.
  connect(ok, &QPushButton::clicked, this, [this] { OnOk(); });
  auto* cancel = tpl.Place(new QPushButton(tpl.Text(2), this), 2, 182, y, 50, 14);
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString FileOptionDialog::Path() const { return edit_->Text(); }
void FileOptionDialog::SetPath(const QString& path) { edit_->SetText(path); }
bool FileOptionDialog::OptionTicked() const { return box_->isChecked(); }
void FileOptionDialog::SetOptionTicked(bool ticked) { box_->setChecked(ticked); }

void FileOptionDialog::EnableFileControls() {
  edit_->setEnabled(box_->isChecked());
  browse_->setEnabled(box_->isChecked());
}

void FileOptionDialog::dragEnterEvent(QDragEnterEvent* event) {
  // Without a local file the drag is not accepted, so no drop follows.
  if (!FirstLocalFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

// Only the first file counts; the boxes stay as they are.
void FileOptionDialog::dropEvent(QDropEvent* event) {
  const QString path = FirstLocalFile(event->mimeData());
  if (path.isEmpty()) return;
  event->acceptProposedAction();
  // The path is set even while the box is unticked and the edit is disabled.
  SetPath(path);
}

}  // namespace quillet
