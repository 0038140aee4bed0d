#include "app/language.h"

#include <QDir>
#include <QLocale>
#include <QRegularExpression>

#include "mainwnd/commands.h"

namespace quillet {

int g_languageIndex = kBuiltInLanguage;

int LanguageForLocale(const QString& localeName) {
  // language[_territory][.codeset][@modifier], also with "-" between the first two
  static const QRegularExpression parts(QStringLiteral("^([A-Za-z]+)(?:[_-]([A-Za-z0-9]+))?"));
  const QRegularExpressionMatch match = parts.match(localeName);
  if (match.captured(1).compare(QLatin1String("zh"), Qt::CaseInsensitive) != 0) return kEnglish;
  return match.captured(2).compare(QLatin1String("CN"), Qt::CaseInsensitive) == 0 ? kSimplifiedChinese
                                                                                  : kTraditionalChinese;
}

QString SystemLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty()) return value;
  }
  return QLocale::system().name();
}

int ChooseLanguage(int languageSetting, const QString& localeName) {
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
