// Keeps the protected controls' text off the X11 primary selection.
//
// Selecting text in an edit puts it on the primary selection, where any program can
// fetch it (a middle click pastes it). When a protected control is the source, the
// guard puts a stand-in there at once, before any other program can ask: it offers
// text, but every request for it is refused and reported while the own-access flag is
// down, and even with the flag raised it holds nothing to hand out.

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "protected_controls.h"
#include "protection_internal.h"

namespace quillet::protection {
namespace {

class RefusingSelection final : public QMimeData {
  Q_OBJECT
 public:
  QStringList formats() const override {
    return {QStringLiteral("text/plain"), QStringLiteral("text/plain;charset=utf-8")};
  }
  bool hasFormat(const QString& mimeType) const override { return formats().contains(mimeType); }

 protected:
  QVariant retrieveData(const QString&, QMetaType) const override {
    Allowed();
    return {};
  }
};

void OnSelectionChanged() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard->ownsSelection()) return;
  if (qobject_cast<const RefusingSelection*>(clipboard->mimeData(QClipboard::Selection)) != nullptr) return;
  if (!HandlingEventScope::Active() && !IsProtectedControl(QApplication::focusWidget())) return;
  clipboard->setMimeData(new RefusingSelection, QClipboard::Selection);
}

}  // namespace

void InstallSelectionGuard() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard->supportsSelection()) return;
  QObject::connect(clipboard, &QClipboard::selectionChanged, clipboard, &OnSelectionChanged);
}

}  // namespace quillet::protection

#include "protected_selection.moc"
