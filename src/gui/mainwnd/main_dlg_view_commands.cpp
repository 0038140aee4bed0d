// Commands that change what the window shows or how it behaves without touching the
// database: the detail panel, the file's name, keeping the window on top, the
// intrusion warnings, wiping the clipboard; the main context menu; the timers.

#include <QAction>
#include <QLabel>
#include <QTimer>
#include <QWindow>

#include <string>

#include "app/ansi_text.h"
#include "clipboard.h"
#include "dialogs/dlg_history.h"
#include "mainwnd/commands.h"
#include "mainwnd/main_dlg.h"
#include "random/system_random.h"
#include "settings/settings.h"
#include "ui_services.h"

namespace quillet {
namespace {

constexpr int kWipePasses = 128;
constexpr int kMaxWipeLength = 32;

bool IsAsciiLetterOrDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

void CMainDlg::RegisterViewCommands() {
  commands_[command::kHideAccounts] = [this] { OnHideAccounts(); };
  commands_[command::kShowAccounts] = [this] { OnShowAccounts(); };
  commands_[command::kFileName] = [this] { OnFileName(); };
  commands_[command::kTopmost] = [this] { OnTopmost(); };
  commands_[command::kShowWarnings] = [this] { OnShowWarnings(); };
  commands_[command::kWipeClipboard] = [this] { OnWipeClipboard(); };
  commands_[command::kEditHistory] = [this] { OnEditHistory(); };
}

// The recording switch is taken back however the dialog ended (the cancel key leaves
// it as it was) and written to the settings.
void CMainDlg::OnEditHistory() {
  CDlgHistory dialog(res_, ui_, FromAnsi(db_.HistoryText()), db_.RecordsHistory(), [this] { db_.ClearHistory(); },
                     this);
  dialog.exec();
  db_.SetRecordHistory(dialog.Recording());
  CSettings().SetHisRecord(dialog.Recording() ? 1 : 0);
}

void CMainDlg::OnFileName() {
  if (!IsDatabaseOpen()) {
    ui_.MessageBox(this, database_message::kNoDatabaseOpen, res_.String(database_message::kNoDatabaseOpen));
    return;
  }
  ui_.MessageBox(this, 0, CurrentFilePath());
}

// Keeping the window above the others: the flag flips, the window follows without
// moving, the "显示" item names what choosing it would do, the title says so while
// it is on top, and the setting follows. The window is not created anew (that would
// end its modal run): the hint goes to the window system directly.
void CMainDlg::OnTopmost() {
  topmost_ = !topmost_;
  Qt::WindowFlags flags = windowFlags();
  flags.setFlag(Qt::WindowStaysOnTopHint, topmost_);
  overrideWindowFlags(flags);
  if (QWindow* window = windowHandle()) window->setFlags(flags);
  if (QAction* item = BarPopupAction(3, command::kTopmost)) item->setText(res_.String(topmost_ ? 10029 : 10028));
  setWindowTitle(topmost_ ? title_ + res_.String(10054) : title_);
  CSettings().SetSetTop(topmost_ ? 1 : 0);
}

// Warnings about refused requests to protected controls: the flag flips, the "显示"
// item names what choosing it would do, and the setting follows.
void CMainDlg::OnShowWarnings() {
  warningsOn_ = !warningsOn_;
  if (QAction* item = BarPopupAction(3, command::kShowWarnings)) item->setText(res_.String(warningsOn_ ? 10057 : 10056));
  CSettings().SetShowWarn(warningsOn_ ? 1 : 0);
}

// Whatever was on the clipboard is overwritten 128 times with random letters and
// digits, 1 to 32 of them, in both of its text forms; the last one stays.
void CMainDlg::OnWipeClipboard() {
  std::string text;
  for (int pass = 0; pass < kWipePasses; ++pass) {
    text.clear();
    const std::size_t length = static_cast<std::size_t>(system_random::Next() % kMaxWipeLength + 1);
    while (text.size() < length) {
      const char c = static_cast<char>(system_random::Next() & 0xFF);
      if (IsAsciiLetterOrDigit(c)) text.push_back(c);
    }
    // Marked like a secret, so that clipboard managers do not fill their history with them.
    CopyToClipboard(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())), ClipboardText::kSecret);
  }
}

// ---- The main context menu ---------------------------------------------------------

// A right click on the window's own client area, or on a label (which takes no
// clicks of its own); the other controls have their own menus or none.
void CMainDlg::ConnectMainContextMenu() {
  client_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(client_, &QWidget::customContextMenuRequested, this, &CMainDlg::OnClientContextMenu);
}

void CMainDlg::OnClientContextMenu(const QPoint& position) {
  QWidget* child = client_->childAt(position);
  if (child != nullptr && qobject_cast<QLabel*>(child) == nullptr) return;
  PopUpContextMenu(0, client_->mapToGlobal(position));  // "MAIN"
}

// ---- Timers ---------------------------------------------------------------------------

void CMainDlg::StartTimer(int id, int milliseconds) {
  QTimer*& timer = timers_[id];
  if (timer == nullptr) {
    timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
  }
  timer->start(milliseconds);
}

void CMainDlg::KillTimer(int id) {
  const auto timer = timers_.find(id);
  if (timer != timers_.end()) timer->second->stop();
}

// Each timer fires once: it is stopped before its handler runs.
void CMainDlg::OnTimer(int id) {
  KillTimer(id);
  if (id == kOpenAtStartTimer) OnOpenAtStart();
  if (id == kPanelRetryTimer) OnPanelRetry();
}

}  // namespace quillet
