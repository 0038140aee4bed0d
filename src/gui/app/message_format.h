#pragma once
// String-table texts carry printf-style places ("%s", "%d"); the windows fill them
// in order with these.

#include <QString>
#include <QStringList>

namespace quillet {

// `format` with each "%s" or "%d" replaced by the next of `args`, and "%%" by "%".
// A place without an argument is left empty. After a "%d", a choice
// "{singular|plural}" takes its first form when that number is 1, else its second
// ("%d {account|accounts}"), for the languages whose nouns change with the number.
QString FormatMessage(const QString& format, const QStringList& args);

}  // namespace quillet
