#include "clipboard_clearer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>

#include "clipboard.h"

namespace quillet {

ClipboardClearer::ClipboardClearer(QObject* parent) : QObject(parent) {
  ticker_.setInterval(1000);
  connect(&ticker_, &QTimer::timeout, this, &ClipboardClearer::Tick);
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &ClipboardClearer::OnClipboardChanged);
}

ClipboardClearer::~ClipboardClearer() {
  if (StillOurs()) QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
}

void ClipboardClearer::SetDelay(int seconds) {
  delay_ = std::max(0, seconds);
  if (delay_ == 0) LetGo();
}

void ClipboardClearer::CopySecret(const QString& text) {
  CopyToClipboard(text, ClipboardText::kSecret);
  TakeCharge();
}

void ClipboardClearer::TakeCharge() {
  if (delay_ == 0) return;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  if (data == nullptr) return;
  ours_ = data;
  remaining_ = delay_;
  ticker_.start();
  emit RemainingSecondsChanged(remaining_);
}

void ClipboardClearer::ClearNow() {
  if (StillOurs()) QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
  LetGo();
}

// The clipboard hands back the very data it was given while that is its content; a
// later copy replaces (and deletes) it, and another program's content comes in an
// object of its own.
bool ClipboardClearer::StillOurs() const {
  return !ours_.isNull() && QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard) == ours_.data();
}

void ClipboardClearer::Tick() {
  if (remaining_ > 1) {
    emit RemainingSecondsChanged(--remaining_);
    return;
  }
  ClearNow();
}

void ClipboardClearer::LetGo() {
  ticker_.stop();
  ours_.clear();
  if (remaining_ == 0) return;
  remaining_ = 0;
  emit RemainingSecondsChanged(0);
}

void ClipboardClearer::OnClipboardChanged() {
  if (remaining_ > 0 && !StillOurs()) LetGo();
}

}  // namespace quillet
