/*
 * Runs the application's start and end. The constructor fixes the locale name and the folders to
 * search. InitInstance then loads the language, prepares the services and runs the main window
 * modally. The resource set and the UI services must exist before CreateMainWindow, which takes
 * both by reference.
 */
#include "app/main_app.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>

#include "app/string_ids.h"
#include "app/language.h"
#include "dialogs/dialog_template.h"
#include "mainwnd/main_dlg.h"
#include "protected_controls.h"
#include "qt_ui_services.h"
#include "settings/module_path.h"
#include "settings/settings.h"
#include "user_folders.h"

namespace quillet {

CMainApp::CMainApp(QString localeName, QString resourceDir)
    : localeName_(localeName.isEmpty() ? SystemLocaleName() : std::move(localeName)),
      resourceDirs_(resourceDir.isEmpty() ? ResourceSetFolders(QString::fromStdString(CModulePath::GetDirectory()))
                                          : QStringList{std::move(resourceDir)}) {}

CMainApp::~CMainApp() = default;

bool CMainApp::InitInstance() {
  // This must come first, because PrepareServices takes texts and the dialog font from resources_.
  LoadLanguageLibrary();
  PrepareServices();
  std::unique_ptr<CMainDlg> window = CreateMainWindow();
  if (!commandLineFile_.isEmpty()) window->OpenFromCommandLine(commandLineFile_);
  window->exec();
  // Always false once the main window's run has ended.
  return false;
}

int CMainApp::ExitInstance() {
  frameworkTranslation_.reset();
  resources_.reset();
  return 0;
}

void CMainApp::LoadLanguageLibrary() {
  const int language = ChooseLanguage(CSettings().GetLanguageId(), localeName_);
  const QString setName = ResourceSetName(language);
  resources_.reset();
  for (const QString& folder : resourceDirs_) {
    // Folders are tried in order, and the first file that loads wins.
    resources_ = ResourceSet::LoadFromFile(QDir(folder).filePath(setName + QStringLiteral(".rcc")), setName);
    if (resources_) break;
  }
  // Set before the built-in fallback, so that −1 marks the fallback and
  // InstallFrameworkTranslation picks Simplified Chinese for it.
  g_languageIndex = resources_ ? language : kBuiltInLanguage;
  if (!resources_) resources_ = ResourceSet::BuiltIn();
  InstallFrameworkTranslation();
}

void CMainApp::InstallFrameworkTranslation() {
  frameworkTranslation_.reset();  // a translator removes itself from the application as it goes
  const QString name = FrameworkTranslationName(g_languageIndex);
  if (name.isEmpty()) return;
  auto translation = std::make_unique<QTranslator>();
  // When no translation file is found, none is installed and no member holds one.
  if (!translation->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return;
  QCoreApplication::installTranslator(translation.get());
  // The member keeps the installed translator alive until it is reset.
  frameworkTranslation_ = std::move(translation);
}

void CMainApp::PrepareServices() {
  InstallControlProtection();
  KeepFrameworkSettingsIn(QFile::decodeName(QByteArray::fromStdString(CSettings::SettingsDirectory())));
  QApplication::setFont(DialogFont(resources_->DialogFont(CMainDlg::kId)));
  // Services given beforehand through UseUiServices are kept; otherwise the Qt ones are made with
  // the set's texts.
  if (!ui_) {
    ui_ = std::make_unique<QtUiServices>(resources_->String(string_id::kMessageTitle),
                                         resources_->String(string_id::kOk), resources_->String(string_id::kCancel));
  }
}

void CMainApp::UseUiServices(std::unique_ptr<UiServices> ui) { ui_ = std::move(ui); }

std::unique_ptr<CMainDlg> CMainApp::CreateMainWindow() { return std::make_unique<CMainDlg>(*resources_, *ui_); }

}  // namespace quillet
