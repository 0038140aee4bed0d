#include "app/window_place.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

#include "settings/settings.h"

namespace quillet {

WindowPlace::WindowPlace(QWidget* window, std::string name, bool keepSize)
    : QObject(window), window_(window), name_(std::move(name)), keepSize_(keepSize) {
  window_->installEventFilter(this);
}

QRect WindowPlace::FitInto(const QRect& wanted, const QRect& available) {
  const QSize size = wanted.size().boundedTo(available.size());
  const int x = std::clamp(wanted.x(), available.left(), available.left() + available.width() - size.width());
  const int y = std::clamp(wanted.y(), available.top(), available.top() + available.height() - size.height());
  return {QPoint(x, y), size};
}

bool WindowPlace::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    if (event->type() == QEvent::Show && !restored_) Restore();
    if (event->type() == QEvent::Hide && !event->spontaneous()) Save();
  }
  return QObject::eventFilter(watched, event);
}

namespace {

// A Wayland compositor places its clients' windows and tells them nothing of where:
// what the window would report there is not its place, and a kept place from another
// session stays as it is.
bool PositionKnown() { return !QGuiApplication::platformName().startsWith(QStringLiteral("wayland")); }

}  // namespace

// The place is the client area's, the part of the window below the window manager's
// frame, saved and restored alike: the frame's size is not known before the window
// first shows, so a restored frame position would land one title bar off. The size of
// a maximized window is the one it returns to.
void WindowPlace::Save() const {
  const bool maximized = window_->isMaximized();
  const QRect normal = maximized ? window_->normalGeometry() : window_->geometry();
  std::vector<std::pair<std::string, int>> values = {
      {name_ + "W", normal.width()}, {name_ + "H", normal.height()}, {name_ + "Max", maximized ? 1 : 0}};
  if (PositionKnown()) {
    values.emplace_back(name_ + "X", normal.x());
    values.emplace_back(name_ + "Y", normal.y());
  }
  CSettings().WriteInts(CSettings::kNormal, values);
}

// Nothing kept: the window's own place. A window never comes back smaller than its
// minimum, nor outside the screen it is on (a screen that is gone, or now smaller).
void WindowPlace::Restore() {
  restored_ = true;
  const CSettings settings;
  const int width = settings.GetInt(CSettings::kNormal, name_ + "W", 0);
  const int height = settings.GetInt(CSettings::kNormal, name_ + "H", 0);
  if (width <= 0 || height <= 0) return;
  const QPoint at(settings.GetInt(CSettings::kNormal, name_ + "X", 0),
                  settings.GetInt(CSettings::kNormal, name_ + "Y", 0));
  QSize size = keepSize_ ? QSize(width, height).expandedTo(window_->minimumSize()) : window_->size();
  QScreen* screen = QGuiApplication::screenAt(QRect(at, size).center());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect place = FitInto(QRect(at, size), screen->availableGeometry());
  window_->setGeometry(place);
  if (keepSize_ && settings.GetInt(CSettings::kNormal, name_ + "Max", 0) != 0) {
    window_->setWindowState(window_->windowState() | Qt::WindowMaximized);
  }
}

}  // namespace quillet
