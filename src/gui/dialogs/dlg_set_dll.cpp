/*
 * Lays out the library dialog with FileOptionDialog's helpers and fills it from the stored
 * settings. OnOk writes the box as 1 or 0 and the encoded path before calling the loader, so the
 * loader sees the new values. A failed load keeps the dialog open.
 */
#include "dialogs/dlg_set_dll.h"

#include <QFile>
#include <QLabel>

#include "dialogs/dialog_template.h"
#include "app/file_chooser.h"
#include "settings/settings.h"

namespace quillet {

CDlgSetDll::CDlgSetDll(const ResourceSet& resources, FileChooser& chooser, Loader loader, bool databaseOpen,
                       QWidget* parent)
    : FileOptionDialog(resources, chooser, kId, parent), loader_(std::move(loader)) {
  const DialogTemplate tpl(resources, kId);
  PlaceFileOption(tpl, kUseLibrary, 10, kPath, 26);
  auto* warning = tpl.Place(new QLabel(tpl.Text(kDatabaseWarning), this), kDatabaseWarning, 8, 46, 224, 16);
  warning->setWordWrap(true);
  warning->setVisible(databaseOpen);
  PlaceButtons(tpl, 66);

  const CSettings settings;
  SetOptionTicked(settings.GetUseDll() != 0);
  // decodeName here and encodeName in OnOk convert between the stored bytes and the shown path.
  SetPath(QFile::decodeName(QByteArray::fromStdString(settings.GetDllFile())));
}

QString CDlgSetDll::BrowseForFile() {
  // Proposes libciphx.so as the file name, with the shared-library filter.
  return chooser_.SelectFileWithFilter(true, true, QStringLiteral("libciphx.so"),
                                       FileChooser::Filter::kSharedLibraries);
}

void CDlgSetDll::OnOk() {
  CSettings settings;
  settings.SetUseDll(OptionTicked() ? 1 : 0);
  settings.SetDllFile(QFile::encodeName(Path()).toStdString());
  if (loader_()) accept();
}

}  // namespace quillet
