#pragma once
// The interface languages: which resource set a start loads, and the menu commands
// that choose the language of the next start.

#include <QString>
#include <QStringList>

namespace quillet {

// Language indexes: 0 English, 1 Simplified Chinese, 2 Traditional Chinese; −1 when
// the built-in set is in use because the chosen set could not be loaded.
inline constexpr int kEnglish = 0;
inline constexpr int kSimplifiedChinese = 1;
inline constexpr int kTraditionalChinese = 2;
inline constexpr int kBuiltInLanguage = -1;

// The language index of the running process, set once at start-up.
extern int g_languageIndex;

// The language of a system locale name such as "zh_CN": Chinese of the PRC is
// Simplified, any other Chinese ("zh_TW", "zh_HK", "zh_SG", "zh") Traditional,
// everything else English.
int LanguageForLocale(const QString& localeName);

// The locale that names the user's language: the first of LC_ALL, LC_MESSAGES and LANG
// that is set and not empty, as the C library decides; the system locale's name when
// none is. Read from the variables themselves, since Qt completes a neutral "zh" to
// "zh_CN", which would make it Simplified.
QString SystemLocaleName();

// The language a start uses: the setting "LanguageId" when it is 0, 1 or 2, else the
// language of the system locale.
int ChooseLanguage(int languageSetting, const QString& localeName);

// The resource set of a language: "EnglishRes", "ChineseSimRes", "ChineseTraRes";
// its file is this name followed by ".rcc" (see ResourceSetFolders).
QString ResourceSetName(int language);

// The folders searched for the resource set files, in order: the executable's own
// folder (the build tree) and "../share/quillet" relative to it (an installed tree).
QStringList ResourceSetFolders(const QString& executableDir);

// The name of the framework's own translation (file dialog, standard context menus)
// that matches a language's resource set: "qtbase_zh_CN" for Simplified Chinese and
// for the built-in set, which is Simplified Chinese too, "qtbase_zh_TW" for
// Traditional Chinese; empty for English, whose texts are the framework's own.
QString FrameworkTranslationName(int language);

// The menu command that chooses a language (32841, 32842, 32839); 0 for anything else.
int LanguageCommand(int language);

}  // namespace quillet
