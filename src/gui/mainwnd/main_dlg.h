#pragma once
// The main window (dialog 102): a shell around the parts that own the window's
// state and its commands. It makes them in the start-up order, forwards the command
// numbers of its menus to the registry and the files dropped on it to the file
// commands, and owns them all.
//
//   command_registry   command number → handler and enabling rule
//   main_menus         the menu bar and the context menus
//   window_layout      the resize rule of the client area
//   tree_controller    the tree, the selection and the copy mark
//   detail_panel       the sixteen controls beside the tree
//   database_document  the open database and its lifecycle's messages
//   file_follower      the open file as other programs write it: watcher, reload
//   app/file_chooser   the file dialog with the remembered folder and name
//   *_commands         the command groups: file, edit, exchange, search, view,
//                      passwords (with the keyboard), options, tools, locks (with
//                      the clipboard clearer), browser (the browser extension's requests)
//   web_panels         the two web panels, the vendor's pages, About

#include <QDialog>

#include <memory>

#include "mainwnd/command_registry.h"
#include "mainwnd/window_context.h"

namespace quillet {

class BrowserCommands;
class DatabaseDocument;
class DetailPanel;
class EditCommands;
class UndoCommands;
class ExchangeCommands;
class FileChooser;
class FileCommands;
class LockCommands;
class FileFollower;
class MainMenus;
class OptionCommands;
class PasswordCommands;
class SearchCommands;
class ToolCommands;
class TreeController;
class ViewCommands;
class WebPanels;
class WindowLayout;

class CMainDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kId = 102;

  // Controls of dialog 102.
  enum ControlId : int {
    kTree = 1015,
    kAccountLabel = 1074,
    kAccountEdit = 1016,
    kAccountCopy = 1017,
    kAccountHide = 1018,
    kPasswordLabel = 1075,
    kPasswordEdit = 1019,
    kPasswordCopy = 1020,
    kPasswordHide = 1021,
    kUrlButton = 1028,
    kUrlEdit = 1025,
    kUrlCopy = 1026,
    kUrlHide = 1027,
    kRemarkButton = 1073,
    kRemarkEdit = 1022,
    kRemarkCopy = 1023,
    kRemarkHide = 1024,
    // Below the remark: the one-time code and the extra fields.
    kOtpLabel = 62856,
    kOtpEdit = 62857,
    kOtpSeconds = 62858,
    kOtpCopy = 62859,
    kTopPanel = 1097,
    kHelpPanel = 1099,
  };

  // Builds the window and runs its start-up. The resource set and the services must
  // outlive the window.
  CMainDlg(const ResourceSet& resources, UiServices& ui, QWidget* parent = nullptr);
  ~CMainDlg() override;

  // Runs the handler of a command number. Numbers without a handler do nothing.
  void OnCommand(int command);
  // A file named on the command line: opened as a dropped file once the window runs.
  void OpenFromCommandLine(const QString& path);
  // "退出" and the close box: a running file job is stopped first, if the user agrees.
  void reject() override;

  // The parts, for the tests and the application.
  const ResourceSet& Resources() const { return context_.res; }
  const CommandRegistry& Commands() const { return commands_; }
  DatabaseDocument& Document() { return *document_; }
  TreeController& Tree() { return *tree_; }
  FileChooser& Chooser() { return *chooser_; }
  FileCommands& Files() { return *files_; }
  FileFollower& Follower() { return *follower_; }
  EditCommands& Editing() { return *editing_; }
  UndoCommands& Undo() { return *undo_; }
  SearchCommands& Search() { return *search_; }
  ViewCommands& View() { return *view_; }
  WebPanels& Web() { return *web_; }
  PasswordCommands& Passwords() { return *passwords_; }
  OptionCommands& Options() { return *options_; }
  ToolCommands& Tools() { return *tools_; }
  LockCommands& Locks() { return *locks_; }
  BrowserCommands& Browser() { return *browser_; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateControls();
  void OnInitDialog();

  const WindowContext context_;
  CommandRegistry commands_;
  std::unique_ptr<DatabaseDocument> document_;
  std::unique_ptr<FileChooser> chooser_;
  MainMenus* menus_ = nullptr;
  QWidget* client_ = nullptr;
  TreeController* tree_ = nullptr;
  DetailPanel* panel_ = nullptr;
  WindowLayout* layout_ = nullptr;
  WebPanels* web_ = nullptr;
  std::unique_ptr<SearchCommands> search_;
  ViewCommands* view_ = nullptr;
  LockCommands* locks_ = nullptr;
  FileCommands* files_ = nullptr;
  FileFollower* follower_ = nullptr;
  std::unique_ptr<EditCommands> editing_;
  std::unique_ptr<UndoCommands> undo_;
  std::unique_ptr<ExchangeCommands> exchange_;
  PasswordCommands* passwords_ = nullptr;
  std::unique_ptr<OptionCommands> options_;
  std::unique_ptr<ToolCommands> tools_;
  BrowserCommands* browser_ = nullptr;
};

}  // namespace quillet
