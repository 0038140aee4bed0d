/*
 * Puts text on the system clipboard as plain text, plus a code-page copy under its own MIME type
 * when the conversion succeeds, and wipes the temporary UTF-8 and converted bytes. Non-ordinary
 * copies carry a password-manager hint entry. A kSecret copy, and any MarkClipboardSecret call,
 * also invokes the single process-wide observer set with SetSecretCopyObserver.
 */
#include "clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <utility>

#include "secure/wipe.h"
#include "text/code_page.h"

namespace quillet {
namespace {

// A function-local static, created on first use and empty until an observer is set.
SecretCopyObserver& Observer() {
  static SecretCopyObserver observer;
  return observer;
}

void TellObserver() {
  if (const SecretCopyObserver& observer = Observer()) observer();
}

}  // namespace

// Returns the previous observer, so a caller can put it back.
SecretCopyObserver SetSecretCopyObserver(SecretCopyObserver observer) {
  return std::exchange(Observer(), std::move(observer));
}

void CopyToClipboard(const QString& text, ClipboardText kind) {
  auto* data = new QMimeData;
  data->setText(text);
  QByteArray utf8 = text.toUtf8();
  if (auto bytes = text::Utf8ToAnsi(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())))) {
    data->setData(QString::fromLatin1(kCodePageTextMimeType),
                  QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
    WipeString(*bytes);
  }
  SecureWipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
  // Every kind except kOrdinary gets the hint, but only kSecret notifies the observer.
  if (kind != ClipboardText::kOrdinary) MarkSecret(*data);
  // The clipboard takes ownership of `data`.
  QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
  if (kind == ClipboardText::kSecret) TellObserver();
}

void MarkSecret(QMimeData& data) {
  data.setData(QString::fromLatin1(kPasswordManagerHintMimeType), QByteArray(kPasswordManagerHintSecret));
}

void MarkClipboardSecret() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* copied = clipboard->mimeData(QClipboard::Clipboard);
  if (copied == nullptr) return;
  // An already-marked clipboard is left as it is. Otherwise every format is copied into new data,
  // because the clipboard's data is read-only. The observer is told either way.
  if (!IsMarkedSecret(copied)) {
    auto* marked = new QMimeData;
    for (const QString& format : copied->formats()) marked->setData(format, copied->data(format));
    MarkSecret(*marked);
    clipboard->setMimeData(marked, QClipboard::Clipboard);
  }
  TellObserver();
}

bool IsMarkedSecret(const QMimeData* data) {
  return data != nullptr &&
         data->data(QString::fromLatin1(kPasswordManagerHintMimeType)) == QByteArray(kPasswordManagerHintSecret);
}

QByteArray ClipboardCodePageText() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  if (data == nullptr) return {};
  return data->data(QString::fromLatin1(kCodePageTextMimeType));
}

}  // namespace quillet
