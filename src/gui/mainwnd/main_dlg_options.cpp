// The start-up options (command 32820) and the external cipher library: loaded at
// start-up when the settings ask for one, chosen with command 32843 (which has no
// menu item), freed with the window. The library is only checked for its exports;
// the database is always written by the built-in engine.

#include <QFile>

#include "dialogs/dlg_set_dll.h"
#include "dialogs/dlg_set_start.h"
#include "mainwnd/commands.h"
#include "mainwnd/main_dlg.h"
#include "settings/settings.h"
#include "ui_services.h"

namespace quillet {

void CMainDlg::RegisterOptionCommands() {
  commands_[command::kStartupOptions] = [this] { OnSetStartOptions(); };
  commands_[command::kCipherLibrary] = [this] { OnSetCipherLibrary(); };
}

void CMainDlg::OnSetStartOptions() {
  CDlgSetStart dialog(res_, *this);
  dialog.exec();
}

bool CMainDlg::LoadCipherLibrary() {
  const CSettings settings;
  if (settings.GetUseDll() == 0) {
    cipherLibrary_.Free();
    return true;
  }
  const std::string path = settings.GetDllFile();
  const CipherLibrary::LoadResult result = cipherLibrary_.Load(path);
  switch (result.status) {
    case CipherLibrary::Status::kLoaded:
      return true;
    case CipherLibrary::Status::kNotLoadable:
      ui_.MessageBox(this, kLibraryNotLoadable,
                     res_.String(kLibraryNotLoadable).replace(QStringLiteral("%s"), QFile::decodeName(path.c_str())));
      return false;
    case CipherLibrary::Status::kMissingExports: {
      QStringList names;
      for (const std::string& name : result.missing) names << QString::fromStdString(name);
      ui_.MessageBox(this, kLibraryExportsMissing,
                     res_.String(kLibraryExportsMissing).replace(QStringLiteral("%s"), names.join(QStringLiteral(", "))));
      return false;
    }
  }
  return false;
}

void CMainDlg::OnSetCipherLibrary() {
  const bool open = IsDatabaseOpen();
  CDlgSetDll dialog(res_, *this, open);
  if (dialog.exec() == QDialog::Accepted && IsDatabaseOpen()) SaveDatabase();
}

}  // namespace quillet
