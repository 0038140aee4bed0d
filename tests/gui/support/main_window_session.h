#pragma once
// A started application for GUI tests: its own settings folder, the scripted UI
// services, and the main window, created as a start creates it.

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

#include "app/file_chooser.h"
#include "app/main_app.h"
#include "mainwnd/database_document.h"
#include "mainwnd/edit_commands.h"
#include "mainwnd/file_commands.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/main_menus.h"
#include "mainwnd/option_commands.h"
#include "mainwnd/password_commands.h"
#include "mainwnd/search_commands.h"
#include "mainwnd/tool_commands.h"
#include "mainwnd/tree_controller.h"
#include "mainwnd/view_commands.h"
#include "mainwnd/web_panels.h"
#include "scripted_ui_services.h"
#include "settings/settings.h"

namespace quillet::testing {

class MainWindowSession {
 public:
  struct Options {
    QString locale = QStringLiteral("zh_CN");
    std::optional<int> languageSetting;
    QString resourceDir;  // empty: beside the test executable, where the build puts the sets
    // Runs with the session's settings folder in place, before the window starts.
    std::function<void()> prepareSettings;
  };

  explicit MainWindowSession(const Options& options) {
    qputenv("QUILLET_SETTINGS_DIR", settingsDir_.path().toLocal8Bit());
    if (options.languageSetting) CSettings().SetLanguageId(*options.languageSetting);
    if (options.prepareSettings) options.prepareSettings();
    app_ = std::make_unique<CMainApp>(
        options.locale, options.resourceDir.isEmpty() ? QCoreApplication::applicationDirPath() : options.resourceDir);
    auto ui = std::make_unique<ScriptedUiServices>();
    ui_ = ui.get();
    app_->UseUiServices(std::move(ui));
    app_->LoadLanguageLibrary();
    app_->PrepareServices();
    window_ = app_->CreateMainWindow();
  }
  MainWindowSession() : MainWindowSession(Options{}) {}
  ~MainWindowSession() {
    window_.reset();
    app_->ExitInstance();
    qunsetenv("QUILLET_SETTINGS_DIR");
  }

  CMainDlg& Window() { return *window_; }
  ScriptedUiServices& Ui() { return *ui_; }
  const ResourceSet& Resources() const { return app_->Resources(); }
  QString SettingsDir() const { return settingsDir_.path(); }
  QString SettingsFile() const { return settingsDir_.filePath(QStringLiteral("vexil.ini")); }

  // A control of the main window by its ID.
  template <class W>
  W* Control(int id) const {
    return window_->findChild<W*>(QString::number(id));
  }

  void Show() {
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  }

 private:
  QTemporaryDir settingsDir_;
  std::unique_ptr<CMainApp> app_;
  ScriptedUiServices* ui_ = nullptr;
  std::unique_ptr<CMainDlg> window_;
};

}  // namespace quillet::testing
