/*
 * Binds the clipboard clearer, the idle watcher and an optional desktop-lock listener to the lock
 * callback and to their menu texts. Start applies the saved settings. Each command steps its
 * setting to the next choice, saves it and applies it through the same Apply method, so a menu
 * text always reflects the value just applied. The constructor routes each copied secret to the
 * clearer, and the destructor restores the observer it replaced.
 */
#include "mainwnd/lock_commands.h"

#include <algorithm>
#include <chrono>
#include <iterator>

#include "app/string_ids.h"
#include "mainwnd/command_registry.h"
#include "mainwnd/commands.h"
#include "mainwnd/main_menus.h"
#include "mainwnd/view_commands.h"
#include "settings/settings.h"

namespace quillet {
namespace {

// The choice after `current`: the next larger one, else the first.
template <std::size_t N>
int NextChoice(const int (&choices)[N], int current) {
  // upper_bound needs the choices in ascending order; for choices {0, 30, 60}: 30 gives 60, 60
  // gives end and so wraps to 0, and 45, not a choice, gives 60.
  const int* next = std::upper_bound(std::begin(choices), std::end(choices), current);
  return next == std::end(choices) ? choices[0] : *next;
}

}  // namespace

LockCommands::LockCommands(const WindowContext& context, MainMenus& menus, ViewCommands& view,
                           std::function<void()> lock)
    : QObject(&context.window), context_(context), menus_(menus), view_(view), lock_(std::move(lock)) {
  // The replaced observer is kept so the destructor can put it back.
  previousObserver_ = SetSecretCopyObserver([this] { clearer_.TakeCharge(); });
  connect(&clearer_, &ClipboardClearer::RemainingSecondsChanged, this, [this](int seconds) {
    // A count of 0 or less clears the clipboard note from the title.
    view_.SetTitleNote(ViewCommands::TitleNote::kClipboard,
                       seconds > 0 ? context_.res.String(string_id::kClipboardCountdown).arg(seconds) : QString());
  });
  connect(&idle_, &IdleWatcher::Idle, this, [this] { lock_(); });
}

// The view may be gone already; the clearer's last countdown signal goes nowhere.
LockCommands::~LockCommands() {
  // After this, copied secrets no longer reach this object's clearer.
  SetSecretCopyObserver(std::move(previousObserver_));
  disconnect(&clearer_, nullptr, this, nullptr);
}

void LockCommands::Register(CommandRegistry& commands) {
  commands.Add(command::kClipboardClearing, [this] { OnClipboardClearing(); });
  commands.Add(command::kIdleLock, [this] { OnIdleLock(); });
  commands.Add(command::kDesktopLock, [this] { OnDesktopLock(); });
}

void LockCommands::Start() {
  const CSettings settings;
  ApplyClipboardSeconds(settings.GetClipboardSeconds());
  ApplyIdleMinutes(settings.GetIdleLockMinutes());
  // The setting is stored as an int; any nonzero value means on.
  ApplyLockWithDesktop(settings.GetLockWithDesktop() != 0);
}

void LockCommands::OnClipboardClearing() {
  // Steps from the delay the clearer reports, not from the stored setting.
  const int seconds = NextChoice(kClipboardChoices, clearer_.Delay());
  CSettings().SetClipboardSeconds(seconds);
  ApplyClipboardSeconds(seconds);
}

void LockCommands::OnIdleLock() {
  // The interval is truncated to whole minutes before finding the next choice.
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(idle_.Interval());
  const int next = NextChoice(kIdleChoices, static_cast<int>(minutes.count()));
  CSettings().SetIdleLockMinutes(next);
  ApplyIdleMinutes(next);
}

void LockCommands::OnDesktopLock() {
  // Whether a listener exists is the current state: none means off, so this command turns it on.
  const bool on = desktop_ == nullptr;
  CSettings().SetLockWithDesktop(on ? 1 : 0);
  ApplyLockWithDesktop(on);
}

// A delay of 0 lets go of a secret in charge: the person chose to keep copies.
void LockCommands::ApplyClipboardSeconds(int seconds) {
  clearer_.SetDelay(seconds);
  // The menu text uses the delay the clearer reports after SetDelay, not the argument passed in.
  const int delay = clearer_.Delay();
  menus_.SetCommandText(command::kClipboardClearing,
                        delay > 0 ? context_.res.String(string_id::kClipboardClearAfter).arg(delay)
                                  : context_.res.String(string_id::kClipboardClearOff));
}

// A hand-written setting beyond a day is taken as a day: the timer counts
// milliseconds in an int.
void LockCommands::ApplyIdleMinutes(int minutes) {
  // A negative setting becomes 0, which shows the "off" text.
  minutes = std::clamp(minutes, 0, kMaxIdleMinutes);
  idle_.SetInterval(std::chrono::minutes(minutes));
  menus_.SetCommandText(command::kIdleLock, minutes > 0 ? context_.res.String(string_id::kIdleLockAfter).arg(minutes)
                                                        : context_.res.String(string_id::kIdleLockOff));
}

void LockCommands::ApplyLockWithDesktop(bool on) {
  if (!on) {
    // Destroying the listener also drops its connection to the lock callback.
    desktop_.reset();
  } else if (desktop_ == nullptr) {
    // A listener is created only when none exists, so turning the option on twice never connects
    // the lock twice.
    desktop_ = std::make_unique<DesktopLockListener>();
    connect(desktop_.get(), &DesktopLockListener::Locked, this, [this] { lock_(); });
  }
  menus_.SetCommandText(command::kDesktopLock,
                        context_.res.String(on ? string_id::kDesktopLockOn : string_id::kDesktopLockOff));
}

}  // namespace quillet
