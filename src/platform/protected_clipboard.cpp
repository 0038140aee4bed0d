// Marks the copies that a protected control makes itself (Ctrl+C, Ctrl+X or its
// context menu on an unmasked edit or the remark editor) as secret, like the
// system's own copies of a field, so that clipboard managers keep them out of their
// history.

#include <QClipboard>
#include <QGuiApplication>

#include "clipboard.h"
#include "protection_internal.h"

namespace quillet::protection {
namespace {

void OnClipboardChanged() {
  if (!HandlingEventScope::Active()) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  // While a context menu is open another program may copy; its data is not ours to
  // mark. The offscreen platform has no other programs and no notion of an owner.
  if (!clipboard->ownsClipboard() && QGuiApplication::platformName() != QLatin1String("offscreen")) return;
  MarkClipboardSecret();  // changes the clipboard again, and returns there
}

}  // namespace

void InstallClipboardGuard() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, &OnClipboardChanged);
}

}  // namespace quillet::protection
