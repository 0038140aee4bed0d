#pragma once
// Commands that change what the window shows or how it behaves without touching the
// database's lists: the detail panel, the file's name, keeping the window on top, the
// intrusion warnings (and the warning itself), wiping the clipboard, the edit
// history, the interface language; and the context menu of the client area.

#include <QObject>
#include <QString>

#include <array>

#include "mainwnd/window_context.h"
#include "own_access.h"

namespace quillet {

class CommandRegistry;
class DatabaseDocument;
class DetailPanel;
class MainMenus;
class TreeController;

class ViewCommands : public QObject {
 public:
  ViewCommands(const WindowContext& context, DatabaseDocument& document, TreeController& tree, DetailPanel& panel,
               MainMenus& menus, QWidget* client);
  // Gives the intrusion warning back to whatever had it before.
  ~ViewCommands() override;

  void Register(CommandRegistry& commands);

  // Sets the title, then puts the topmost and warnings flags where the settings
  // have them, with their item texts; writes no setting.
  void Start();

  // Short notes after the title, one per source, shown in this order; empty for none.
  enum class TitleNote { kReloaded, kClipboard, kLocked };
  void SetTitleNote(TitleNote source, const QString& note);
  // While a locked database is not open again, the title names its file and says that
  // it is locked; an empty path takes that back.
  void ShowLocked(const QString& path);

  bool WarningsOn() const { return warningsOn_; }
  bool IsTopmost() const { return topmost_; }

  void OnHideAccounts();  // 32782: empties the panel
  void OnShowAccounts();  // 32783: fills the panel from the selected account
  void OnTopmost();
  void OnShowWarnings();
  void OnFileName();
  void OnWipeClipboard();
  void OnEditHistory();
  // Stores the language for the next start, starts a new instance and ends this one.
  void SwitchLanguage(int language);

 private:
  // The warning for a refused request to a protected control, while warnings are on.
  void WarnOfIntrusion();
  void OnClientContextMenu(const QPoint& position);
  void ShowTitle();
  // A flag, its item text (and for the topmost flag the window hint and the title);
  // the setting is the caller's business.
  void SetTopmost(bool on);
  void SetWarnings(bool on);

  WindowContext context_;
  DatabaseDocument& document_;
  TreeController& tree_;
  DetailPanel& panel_;
  MainMenus& menus_;
  QWidget* client_;
  QString title_;                      // the normal window title
  std::array<QString, 3> titleNotes_;  // by TitleNote
  bool topmost_ = false;
  bool warningsOn_ = false;
  IntrusionReporter previousReporter_;
};

}  // namespace quillet
