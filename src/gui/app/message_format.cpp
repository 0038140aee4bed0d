/*
 * Fills a printf-style format from a list of strings in one pass from left to right. It copies
 * through every character that does not start a place, a "%%" or a choice.
 */
#include "app/message_format.h"

#include <optional>

namespace quillet {

QString FormatMessage(const QString& format, const QStringList& args) {
  QString out;
  qsizetype next = 0;
  // Empty until the first "%d", so a '{' before any number is copied as plain text. Once set, it
  // keeps deciding every later choice until the next "%d".
  std::optional<bool> lastNumberIsOne;  // set by a "%d"
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format[i];
    // A choice needs a '|' after the '{' and then a '}' after that '|'. Without them the '{' falls
    // through and is copied as it stands.
    if (c == QLatin1Char('{') && lastNumberIsOne) {
      const qsizetype bar = format.indexOf(QLatin1Char('|'), i + 1);
      const qsizetype end = bar < 0 ? -1 : format.indexOf(QLatin1Char('}'), bar + 1);
      if (end > 0) {
        out += *lastNumberIsOne ? format.mid(i + 1, bar - i - 1) : format.mid(bar + 1, end - bar - 1);
        i = end;
        continue;
      }
    }
    if (c == QLatin1Char('%') && i + 1 < format.size()) {
      const QChar kind = format[i + 1];
      if (kind == QLatin1Char('%')) {
        out += QLatin1Char('%');
        ++i;
        continue;
      }
      if (kind == QLatin1Char('s') || kind == QLatin1Char('d')) {
        if (next < args.size()) out += args[next];
        // Example: with args {"3"}, "%d {file|files}" gives "3 files"; with {"1"} it gives "1
        // file". A "%d" past the end of args counts as not 1.
        if (kind == QLatin1Char('d')) lastNumberIsOne = next < args.size() && args[next] == QLatin1String("1");
        ++next;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

}  // namespace quillet
