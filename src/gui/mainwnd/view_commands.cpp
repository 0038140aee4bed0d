#include "mainwnd/view_commands.h"

#include <QFileInfo>
#include <QLabel>
#include <QWindow>

#include <string>

#include "app/string_ids.h"
#include "app/ansi_text.h"
#include "app/file_paths.h"
#include "app/window_place.h"
#include "app/language.h"
#include "clipboard.h"
#include "dialogs/dlg_history.h"
#include "dialogs/dlg_warn.h"
#include "mainwnd/command_registry.h"
#include "mainwnd/commands.h"
#include "mainwnd/database_document.h"
#include "mainwnd/detail_panel.h"
#include "mainwnd/main_menus.h"
#include "mainwnd/tree_controller.h"
#include "mainwnd/tree_items.h"
#include "random/system_random.h"
#include "settings/module_path.h"
#include "settings/settings.h"
#include "web/vendor_site.h"

namespace quillet {
namespace {

constexpr int kWipePasses = 128;
constexpr int kMaxWipeLength = 32;

bool IsAsciiLetterOrDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

ViewCommands::ViewCommands(const WindowContext& context, DatabaseDocument& document, TreeController& tree,
                           DetailPanel& panel, MainMenus& menus, QWidget* client)
    : QObject(client),
      context_(context),
      document_(document),
      tree_(tree),
      panel_(panel),
      menus_(menus),
      client_(client),
      previousReporter_(SetIntrusionReporter([this] { WarnOfIntrusion(); })) {
  // A right click on the window's own client area, or on a label (which takes no
  // clicks of its own); the other controls have their own menus or none.
  client_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(client_, &QWidget::customContextMenuRequested, this, &ViewCommands::OnClientContextMenu);
}

ViewCommands::~ViewCommands() { SetIntrusionReporter(std::move(previousReporter_)); }

void ViewCommands::Register(CommandRegistry& commands) {
  commands.Add(
      command::kHideAccounts, [this] { OnHideAccounts(); }, [this] { return panel_.HasText(); });
  commands.Add(
      command::kShowAccounts, [this] { OnShowAccounts(); },
      [this] { return tree_.AccountSelected() && !panel_.HasText(); });
  commands.Add(
      command::kFileName, [this] { OnFileName(); }, [this] { return document_.IsOpen(); });
  commands.Add(command::kTopmost, [this] { OnTopmost(); });
  commands.Add(command::kShowWarnings, [this] { OnShowWarnings(); });
  commands.Add(command::kWipeClipboard, [this] { OnWipeClipboard(); });
  commands.Add(command::kEditHistory, [this] { OnEditHistory(); });
  for (int language : {kEnglish, kSimplifiedChinese, kTraditionalChinese}) {
    commands.Add(LanguageCommand(language), [this, language] { SwitchLanguage(language); });
  }
}

// The flags are put where the settings have them, which are left as they are: a start
// writes nothing.
void ViewCommands::Start() {
  const CSettings settings;
  // The product and version, then the vendor's web address when a site is set.
  title_ = context_.res.String(string_id::kProductTitle);
  if (const std::optional<QUrl> site = vendor::Site()) title_ += QStringLiteral("    ") + site->authority();
  context_.window.setWindowTitle(title_);
  SetTopmost(settings.GetSetTop() != 0);
  SetWarnings(settings.GetShowWarn() != 0);
}

void ViewCommands::OnHideAccounts() { panel_.Clear(); }

void ViewCommands::OnShowAccounts() {
  if (!tree_.AccountSelected()) return;
  if (const AccountRecord* account = AccountOf(tree_.Selection())) panel_.ShowAccount(*account);
}

// The recording switch is taken back however the dialog ended (the cancel key leaves
// it as it was) and written to the settings.
void ViewCommands::OnEditHistory() {
  PswDatabase& db = document_.Database();
  CDlgHistory dialog(
      context_.res, context_.ui, FromAnsi(db.HistoryText()), db.RecordsHistory(), [&db] { db.ClearHistory(); },
      &context_.window);
  dialog.exec();
  db.SetRecordHistory(dialog.Recording());
  CSettings().SetHisRecord(dialog.Recording() ? 1 : 0);
}

void ViewCommands::OnFileName() {
  if (!document_.IsOpen()) {
    context_.Tell(database_message::kNoDatabaseOpen);
    return;
  }
  // The file's format, and what it protects against.
  const PswDatabase& db = document_.Database();
  QString format;
  if (db.Format() == DatabaseFormat::kFormat2) {
    const vault::KdfParams cost = db.KeyCost();
    format = context_.res.String(62501).arg(cost.memoryKiB / 1024).arg(cost.passes);
  } else {
    format = context_.res.String(62502);
  }
  context_.Tell(0, document_.FilePath() + QLatin1Char('\n') + format);
}

// Keeping the window above the others: the flag flips, the window follows without
// moving, the "显示" item names what choosing it would do, the title says so while
// it is on top, and the setting follows. The window is not created anew (that would
// end its modal run): the hint goes to the window system directly.
void ViewCommands::OnTopmost() {
  SetTopmost(!topmost_);
  CSettings().SetSetTop(topmost_ ? 1 : 0);
}

void ViewCommands::SetTopmost(bool on) {
  topmost_ = on;
  QWidget& window = context_.window;
  Qt::WindowFlags flags = window.windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, topmost_);
  window.overrideWindowFlags(flags);
  if (QWindow* handle = window.windowHandle()) handle->setFlags(flags);
  menus_.SetCommandText(command::kTopmost,
                        context_.res.String(topmost_ ? string_id::kStopKeepingOnTop : string_id::kKeepOnTop));
  ShowTitle();
}

void ViewCommands::SetTitleNote(TitleNote source, const QString& note) {
  titleNotes_[static_cast<std::size_t>(source)] = note;
  ShowTitle();
}

void ViewCommands::ShowLocked(const QString& path) {
  SetTitleNote(
      TitleNote::kLocked,
      path.isEmpty() ? QString() : context_.res.String(string_id::kLockedTitleNote).arg(QFileInfo(path).fileName()));
}

void ViewCommands::ShowTitle() {
  QString title = title_ + (topmost_ ? context_.res.String(string_id::kOnTopSuffix) : QString());
  for (const QString& note : titleNotes_) title += note;
  context_.window.setWindowTitle(title);
}

// Warnings about refused requests to protected controls: the flag flips, the "显示"
// item names what choosing it would do, and the setting follows.
void ViewCommands::OnShowWarnings() {
  SetWarnings(!warningsOn_);
  CSettings().SetShowWarn(warningsOn_ ? 1 : 0);
}

void ViewCommands::SetWarnings(bool on) {
  warningsOn_ = on;
  menus_.SetCommandText(command::kShowWarnings,
                        context_.res.String(warningsOn_ ? string_id::kTurnWarningsOff : string_id::kTurnWarningsOn));
}

void ViewCommands::WarnOfIntrusion() {
  if (!warningsOn_) return;
  CDlgWarn warning(context_.res, context_.res.String(string_id::kIntrusionWarning), &context_.window,
                   [this] { OnShowWarnings(); });
  warning.exec();
}

// Whatever was on the clipboard is overwritten 128 times with random letters and
// digits, 1 to 32 of them, in both of its text forms; the last one stays.
void ViewCommands::OnWipeClipboard() {
  std::string text;
  for (int pass = 0; pass < kWipePasses; ++pass) {
    text.clear();
    const std::size_t length = static_cast<std::size_t>(system_random::Next() % kMaxWipeLength + 1);
    while (text.size() < length) {
      const char c = static_cast<char>(system_random::Next() & 0xFF);
      if (IsAsciiLetterOrDigit(c)) text.push_back(c);
    }
    // Marked like a secret, so that clipboard managers do not fill their history with them.
    CopyToClipboard(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())), ClipboardText::kWipeText);
  }
}

// No question and no message: the new instance starts as any start does (the
// open-at-start option included), and this one ends at once. The open database's path
// (never its password) is left in the settings for the new instance to offer again,
// and the windows' places are kept as when they close.
void ViewCommands::SwitchLanguage(int language) {
  CSettings().SetLanguageId(language);
  if (document_.IsOpen()) CSettings().SetReopenFile(ToFileSystem(document_.FilePath()));
  for (const WindowPlace* place : context_.window.findChildren<WindowPlace*>()) place->Save();
  context_.ui.StartProgram(QString::fromStdString(CModulePath::GetFilePath()));
  context_.ui.EndProcess(0);
}

void ViewCommands::OnClientContextMenu(const QPoint& position) {
  QWidget* child = client_->childAt(position);
  // The detail panel's own area between its controls counts as the client's.
  if (child != nullptr && child != &panel_ && qobject_cast<QLabel*>(child) == nullptr) return;
  menus_.PopUpContextMenu(MainMenus::kMainPopup, client_->mapToGlobal(position));
}

}  // namespace quillet
