// The interface language: fixed for the life of the process, changed only through a
// restart.

#include "app/language.h"
#include "mainwnd/main_dlg.h"
#include "settings/module_path.h"
#include "settings/settings.h"
#include "ui_services.h"

namespace quillet {

void CMainDlg::RegisterLanguageCommands() {
  for (int language : {kEnglish, kSimplifiedChinese, kTraditionalChinese}) {
    commands_[LanguageCommand(language)] = [this, language] { SwitchLanguage(language); };
  }
}

// No question and no message: the new instance starts as any start does, without the
// open database (unless the open-at-start option names it), and this one ends at once.
void CMainDlg::SwitchLanguage(int language) {
  CSettings().SetLanguageId(language);
  ui_.StartProgram(QString::fromStdString(CModulePath::GetFilePath()));
  ui_.EndProcess(0);
}

QString CMainDlg::GetResourceUrl() const { return res_.BaseUrl(); }

}  // namespace quillet
