#include "dialogs/dlg_set_start.h"

#include <QCheckBox>
#include <QFile>

#include "autostart.h"
#include "dialogs/dialog_template.h"
#include "app/file_chooser.h"
#include "settings/module_path.h"
#include "settings/settings.h"

namespace quillet {

CDlgSetStart::CDlgSetStart(const ResourceSet& resources, FileChooser& chooser, QWidget* parent)
    : FileOptionDialog(resources, chooser, kId, parent) {
  const DialogTemplate tpl(resources, kId);
  autostart_ = tpl.Place(new QCheckBox(tpl.Text(kAutostart), this), kAutostart, 8, 10, 224, 10);
  PlaceFileOption(tpl, kOpenAtStart, 28, kPath, 44);
  PlaceButtons(tpl, 66);

  const CSettings settings;
  autostart_->setChecked(settings.GetStartVexil() != 0);
  SetOptionTicked(settings.GetOpenPwFile() != 0);
  SetPath(QFile::decodeName(QByteArray::fromStdString(settings.GetPwFile())));
}

QString CDlgSetStart::BrowseForFile() { return chooser_.SelectFile(true, true, false); }

// The path is stored whether or not the open-at-start box is ticked. The autostart
// entry follows the box; whether that worked is not looked at, and the dialog shows
// the stored setting next time either way.
void CDlgSetStart::OnOk() {
  CSettings settings;
  settings.SetStartVexil(autostart_->isChecked() ? 1 : 0);
  settings.SetOpenPwFile(OptionTicked() ? 1 : 0);
  settings.SetPwFile(QFile::encodeName(Path()).toStdString());
  if (autostart_->isChecked()) {
    autostart::Write(QFile::decodeName(QByteArray::fromStdString(CModulePath::GetFilePath())));
  } else {
    autostart::Remove();
  }
  accept();
}

}  // namespace quillet
