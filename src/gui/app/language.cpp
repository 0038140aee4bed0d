/*
 * Decides the interface language and maps it to its resource set name, its search folders, the
 * framework translation and the menu command. The locale name is read from the environment first,
 * the setting is given priority over it, and any index outside 0 to 2 maps to empty names or
 * command 0.
 */
#include "app/language.h"

#include <QDir>
#include <QLocale>

#include "mainwnd/commands.h"

namespace quillet {

int g_languageIndex = kBuiltInLanguage;

int LanguageForLocale(const QString& localeName) {
  // language[_territory][.codeset][@modifier], also with "-" between the first two
  const auto isLetter = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
  const auto isLetterOrDigit = [&isLetter](QChar c) { return isLetter(c) || (c >= u'0' && c <= u'9'); };
  const QStringView name(localeName);
  qsizetype end = 0;
  while (end < name.size() && isLetter(name[end])) ++end;
  // Only the leading run of letters is compared: "zh_TW.UTF-8" gives "zh", "zhx" is English, and
  // "C" is English.
  if (name.left(end).compare(u"zh", Qt::CaseInsensitive) != 0) return kEnglish;
  QStringView territory;
  if (end < name.size() && (name[end] == u'_' || name[end] == u'-')) {
    qsizetype territoryEnd = end + 1;
    while (territoryEnd < name.size() && isLetterOrDigit(name[territoryEnd])) ++territoryEnd;
    // Stops at the codeset or modifier, so "zh_TW.UTF-8" gives "TW", and "zh-cn" gives "cn", which
    // counts as Simplified.
    territory = name.sliced(end + 1, territoryEnd - end - 1);
  }
  // With no territory, as in "zh", the empty view does not match "CN", so the result is
  // Traditional.
  return territory.compare(u"CN", Qt::CaseInsensitive) == 0 ? kSimplifiedChinese : kTraditionalChinese;
}

QString SystemLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty()) return value;
  }
  return QLocale::system().name();
}

int ChooseLanguage(int languageSetting, const QString& localeName) {
  // Any other stored value, such as a missing setting, leaves the choice to the locale.
  if (languageSetting == kEnglish || languageSetting == kSimplifiedChinese || languageSetting == kTraditionalChinese) {
    return languageSetting;
  }
  return LanguageForLocale(localeName);
}

QString ResourceSetName(int language) {
  switch (language) {
    case kEnglish:
      return QStringLiteral("EnglishRes");
    case kSimplifiedChinese:
      return QStringLiteral("ChineseSimRes");
    case kTraditionalChinese:
      return QStringLiteral("ChineseTraRes");
    default:
      return {};
  }
}

QStringList ResourceSetFolders(const QString& executableDir) {
  const QDir dir(executableDir);
  return {QDir::cleanPath(dir.absolutePath()),
          QDir::cleanPath(dir.absoluteFilePath(QStringLiteral("../share/quillet")))};
}

QString FrameworkTranslationName(int language) {
  switch (language) {
    case kSimplifiedChinese:
    // The built-in set is Simplified Chinese, so it takes the same framework translation.
    case kBuiltInLanguage:
      return QStringLiteral("qtbase_zh_CN");
    case kTraditionalChinese:
      return QStringLiteral("qtbase_zh_TW");
    default:
      return {};
  }
}

int LanguageCommand(int language) {
  switch (language) {
    case kEnglish:
      return command::kEnglish;
    case kSimplifiedChinese:
      return command::kSimplifiedChinese;
    case kTraditionalChinese:
      return command::kTraditionalChinese;
    default:
      return 0;
  }
}

}  // namespace quillet
