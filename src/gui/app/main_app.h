#pragma once
// The application object: it chooses the interface language, prepares what the
// windows need, and runs the main window modally; when that window ends, the
// application ends.

#include <QString>
#include <QStringList>
#include <QTranslator>

#include <memory>
#include <optional>

#include "resource_set.h"

namespace quillet {

class CMainDlg;
class UiServices;

class CMainApp {
 public:
  // `localeName` stands for the system's language (SystemLocaleName() by default) and
  // `resourceDir` for the one folder of the resource set files; without it the sets
  // are looked for in ResourceSetFolders() of the executable's folder.
  explicit CMainApp(QString localeName = {}, QString resourceDir = {});
  ~CMainApp();

  // A database file named on the command line, opened as a dropped file would be
  // once the main window runs.
  void SetCommandLineFile(QString path) { commandLineFile_ = std::move(path); }

  // Start: language, platform services, the main window run modally. Returns false
  // once the window has ended, so that the application ends.
  bool InitInstance();
  // End: lets the resource set go. Returns the process's exit code.
  int ExitInstance();

  // Chooses the language by the setting "LanguageId" or the system's language, loads
  // its resource set from the first resource folder whose file loads, and sets
  // g_languageIndex; the built-in set with index −1 when no file can be loaded. The
  // framework's own texts follow: its translation matching the set is installed when
  // the system has it. No message either way.
  void LoadLanguageLibrary();
  // Installs what the windows rely on: the protection of the protected controls, the
  // dialog font, and the desktop services (Qt's, unless others were given with
  // UseUiServices). The main window installs the intrusion warning while it lives.
  void PrepareServices();
  void UseUiServices(std::unique_ptr<UiServices> ui);
  // The main window, constructed and initialised (start-up of the window included).
  std::unique_ptr<CMainDlg> CreateMainWindow();

  const ResourceSet& Resources() const { return *resources_; }
  UiServices& Ui() { return *ui_; }

 private:
  QString localeName_;
  void InstallFrameworkTranslation();

  QStringList resourceDirs_;
  QString commandLineFile_;
  std::unique_ptr<QTranslator> frameworkTranslation_;
  std::optional<ResourceSet> resources_;
  std::unique_ptr<UiServices> ui_;
};

}  // namespace quillet
