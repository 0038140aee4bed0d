#pragma once
// What keeps secrets from lying about once the person looks away: the clipboard
// clearer, which takes back every secret the program copies (after the set delay, at
// once when the database closes, and when the program ends), the idle lock, the lock
// with the desktop session, and the three "显示" items that set them. A lock runs the
// file commands' lock.

#include <QObject>

#include <functional>
#include <memory>

#include "clipboard.h"
#include "clipboard_clearer.h"
#include "desktop_lock_listener.h"
#include "idle_watcher.h"
#include "mainwnd/window_context.h"

namespace quillet {

class CommandRegistry;
class MainMenus;
class ViewCommands;

class LockCommands : public QObject {
 public:
  // The choices each "显示" item steps through: seconds before the clipboard clears,
  // minutes without input before the lock (0: off).
  static constexpr int kClipboardChoices[] = {0, 5, 10, 20, 30, 60};
  static constexpr int kIdleChoices[] = {0, 1, 5, 15, 60};
  static constexpr int kMaxIdleMinutes = 24 * 60;

  LockCommands(const WindowContext& context, MainMenus& menus, ViewCommands& view, std::function<void()> lock);
  // Gives the observer of secret copies back; the clearer then takes back what is
  // still ours.
  ~LockCommands() override;

  void Register(CommandRegistry& commands);
  // Applies the three settings and names them in their items.
  void Start();

  void OnClipboardClearing();
  void OnIdleLock();
  void OnDesktopLock();

  ClipboardClearer& Clearer() { return clearer_; }
  IdleWatcher& Idle() { return idle_; }
  // The listener while the database locks with the desktop; null otherwise.
  DesktopLockListener* DesktopListener() const { return desktop_.get(); }

 private:
  void ApplyClipboardSeconds(int seconds);
  void ApplyIdleMinutes(int minutes);
  void ApplyLockWithDesktop(bool on);

  WindowContext context_;
  MainMenus& menus_;
  ViewCommands& view_;
  std::function<void()> lock_;
  ClipboardClearer clearer_;
  IdleWatcher idle_;
  std::unique_ptr<DesktopLockListener> desktop_;
  SecretCopyObserver previousObserver_;
};

}  // namespace quillet
