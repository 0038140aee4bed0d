#include "app/ansi_text.h"

#include "secure/wipe.h"
#include "text/code_page.h"

namespace quillet {

QString FromAnsi(std::string_view bytes) {
  // Record texts are secrets: convert them without leaving copies behind. Only bytes
  // that are not valid in the code page take the lossy way.
  if (const std::optional<SecureString> utf8 = text::AnsiToUtf8Secret(bytes)) {
    return QString::fromUtf8(utf8->data(), static_cast<qsizetype>(utf8->size()));
  }
  std::string utf8 = text::AnsiToUtf8Lossy(bytes);
  QString result = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  WipeString(utf8);
  return result;
}

QString OneLineFromAnsi(std::string_view bytes) {
  QString text = FromAnsi(bytes);
  for (QChar& c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
  }
  return text;
}

SecureString ToAnsi(const QString& text) {
  QByteArray utf8 = text.toUtf8();
  std::optional<SecureString> ansi =
      text::Utf8ToAnsiSecret(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  SecureWipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
  return ansi ? std::move(*ansi) : SecureString();
}

std::size_t AnsiLength(const QString& text) {
  QByteArray utf8 = text.toUtf8();
  const std::optional<SecureString> ansi =
      text::Utf8ToAnsiSecret(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  SecureWipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
  // A QString always converts; should it not, count the worst case.
  return ansi ? ansi->size() : 4 * static_cast<std::size_t>(text.size());
}

QValidator::State AnsiLengthValidator::validate(QString& input, int& /*position*/) const {
  return AnsiLength(input) <= maxBytes_ ? Acceptable : Invalid;
}

}  // namespace quillet
