#include "clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "secure/wipe.h"
#include "text/code_page.h"

namespace quillet {

void CopyToClipboard(const QString& text) {
  auto* data = new QMimeData;
  data->setText(text);
  QByteArray utf8 = text.toUtf8();
  if (auto bytes = text::Utf8ToAnsi(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())))) {
    data->setData(QString::fromLatin1(kCodePageTextMimeType),
                  QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
    WipeString(*bytes);
  }
  SecureWipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
  QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
}

QByteArray ClipboardCodePageText() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  if (data == nullptr) return {};
  return data->data(QString::fromLatin1(kCodePageTextMimeType));
}

}  // namespace quillet
