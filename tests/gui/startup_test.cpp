// Start-up of the application: the language and resource set it chooses, the menus
// and panels it leaves, the language switch, and the ways the window ends.

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include "app/guard_failure_text.h"
#include "app/language.h"
#include "html_view.h"
#include "main_window_session.h"
#include "mainwnd/commands.h"
#include "menus.h"
#include "modal.h"
#include "protected_controls.h"
#include "qt_ui_services.h"
#include "settings/module_path.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

// Looks the menu bar up by the object name "130", the same numeric-name scheme the session's
// Control uses; the helpers below use the result without checking it for null.
QMenuBar* Bar(MainWindowSession& s) { return s.Window().findChild<QMenuBar*>(QStringLiteral("130")); }

// `position` is an index into the bar's top-level actions, not a command ID; at() stops on an
// index past the 13 items the bar holds.
QMenu* Popup(MainWindowSession& s, int position) { return Bar(s)->actions().at(position)->menu(); }

// The state is looked up by the command ID rather than by the item's place in the popup, so
// separators and item order do not shift the answer.
bool Enabled(QMenu* popup, int command) { return ItemStates(popup).at(command); }

// A settings file that cannot be opened reads as empty bytes, so a search for a key then reports
// it absent instead of failing.
QByteArray SettingsText(const MainWindowSession& s) {
  QFile file(s.SettingsFile());
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Each private slot is one test; a slot ending in _data supplies the rows that QFETCH reads in the
// slot of the same name without the suffix.
class StartupTest : public QObject {
  Q_OBJECT

 private slots:
  // A guard that does not hold is told in the language the window would have, before
  // the window exists (as quillet's main does it), for each of its three causes.
  void guardFailureInTheChosenLanguage_data() {
    // The stored language setting for the row: 1, 2 or 0 for Simplified Chinese, Traditional
    // Chinese and English.
    QTest::addColumn<int>("setting");
    QTest::addColumn<QStringList>("expected");  // still dumpable, traced by 4242, cannot tell
    QTest::newRow("zh_CN") << 1
                           << QStringList{
                                  "本程序无法保护它的内存不被其他程序读取，因此不会读取任何密码。",
                                  "另一个程序（进程 4242）正在跟踪本程序，因此不会读取任何密码。",
                                  "无法确定是否有其他程序在跟踪本程序（/proc/self/status），因此不会读取任何密码。"};
    QTest::newRow("zh_TW") << 2
                           << QStringList{
                                  "本程式無法保護它的記憶體不被其他程式讀取，因此不會讀取任何密碼。",
                                  "另一個程式（處理程序 4242）正在追蹤本程式，因此不會讀取任何密碼。",
                                  "無法確定是否有其他程式在追蹤本程式（/proc/self/status），因此不會讀取任何密碼。"};
    QTest::newRow("English") << 0
                             << QStringList{
                                    "This program could not protect its memory from other programs, so it will not "
                                    "read any password.",
                                    "Another program (process 4242) is tracing this program, so it will not read "
                                    "any password.",
                                    "Cannot tell whether another program is tracing this program "
                                    "(/proc/self/status), so it will not read any password."};
  }
  // Builds the application without a window, as main does, so only the resource set chosen at
  // start-up can supply the texts.
  void guardFailureInTheChosenLanguage() {
    QFETCH(int, setting);
    QFETCH(QStringList, expected);
    QTemporaryDir settings;
    // The folder must be in place before CSettings() is used, so the stored language goes into
    // this test's own temporary settings and not into a real one.
    qputenv("QUILLET_SETTINGS_DIR", settings.path().toLocal8Bit());
    CSettings().SetLanguageId(setting);
    // A German locale would give English, so the two Chinese rows pass only if the stored setting
    // wins over the locale.
    CMainApp app(QStringLiteral("de_DE"), QCoreApplication::applicationDirPath());
    // The resource set is chosen here; Resources() is read only after this call.
    app.LoadLanguageLibrary();
    using Problem = GuardCheck::Problem;
    // Only the traced problem carries a value, the process number, which must show up inside the
    // expected sentence.
    const QStringList texts = {GuardFailureText(app.Resources(), {Problem::kDumpable, {}}),
                               GuardFailureText(app.Resources(), {Problem::kTraced, "4242"}),
                               GuardFailureText(app.Resources(), {Problem::kUnknown, {}})};
    QCOMPARE(texts, expected);
    // A default check names no problem, so there is nothing to report and the text is empty.
    QCOMPARE(GuardFailureText(app.Resources(), {}), QString());
    qunsetenv("QUILLET_SETTINGS_DIR");
  }

  // Columns: the locale, the stored setting, the expected language index, the resource set it
  // loads, and the one language command the View menu greys out.
  void languageChoice_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("setting");  // −1: none stored
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("set");
    QTest::addColumn<int>("greyed");
    QTest::newRow("PRC, no settings") << "zh_CN" << -1 << 1 << "ChineseSimRes" << command::kSimplifiedChinese;
    QTest::newRow("Taiwan") << "zh_TW" << -1 << 2 << "ChineseTraRes" << command::kTraditionalChinese;
    QTest::newRow("Singapore") << "zh_SG" << -1 << 2 << "ChineseTraRes" << command::kTraditionalChinese;
    QTest::newRow("German") << "de_DE" << -1 << 0 << "EnglishRes" << command::kEnglish;
    // A stored setting beats the locale: English locale, setting 2, Traditional.
    QTest::newRow("setting 2 on English") << "en_US" << 2 << 2 << "ChineseTraRes" << command::kTraditionalChinese;
    QTest::newRow("setting 0 on PRC") << "zh_CN" << 0 << 0 << "EnglishRes" << command::kEnglish;
    // An out-of-range setting such as 7 is ignored and the locale decides; zh_HK gives
    // Traditional.
    QTest::newRow("invalid setting") << "zh_HK" << 7 << 2 << "ChineseTraRes" << command::kTraditionalChinese;
  }
  void languageChoice() {
    QFETCH(QString, locale);
    QFETCH(int, setting);
    QFETCH(int, language);
    QFETCH(QString, set);
    QFETCH(int, greyed);
    MainWindowSession::Options options;
    options.locale = locale;
    // A row with -1 leaves languageSetting empty, so the session writes no LanguageId at all.
    if (setting != -1) options.languageSetting = setting;
    MainWindowSession s(options);
    // The language index is a global set during start-up, read here after the session is built.
    QCOMPARE(g_languageIndex, language);
    QCOMPARE(s.Resources().Name(), set);
    // The web panels take their pages from qrc:/res/ followed by the resource set name.
    QCOMPARE(s.Window().Web().GetResourceUrl(), QStringLiteral("qrc:/res/") + set);
    // Bar position 3 holds the three language commands.
    QMenu* view = Popup(s, 3);
    for (int command : {command::kSimplifiedChinese, command::kTraditionalChinese, command::kEnglish}) {
      // Only the language already in use is greyed; the other two stay enabled.
      QCOMPARE(Enabled(view, command), command != greyed);
    }
    // The choice made from the locale is not written back.
    QCOMPARE(SettingsText(s).contains("LanguageId"), setting != -1);
  }

  // The rows show the matching rules: a code set after a dot is ignored, a dash counts as an
  // underscore, case does not matter, and language and territory must match exactly.
  void localeNames_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("language");
    QTest::newRow("PRC") << "zh_CN" << 1;
    QTest::newRow("PRC with code set") << "zh_CN.UTF-8" << 1;
    QTest::newRow("PRC with a dash, any case") << "ZH-cn" << 1;
    // "CNX" is not CN, so it falls to the other-Chinese case: Traditional.
    QTest::newRow("another territory starting CN") << "zh_CNX" << 2;
    // "zhx" is not Chinese at all, so English.
    QTest::newRow("another language starting zh") << "zhx_CN" << 0;
    QTest::newRow("Hong Kong") << "zh_HK" << 2;
    QTest::newRow("Macau") << "zh_MO" << 2;
    // Chinese with no territory is taken as Traditional.
    QTest::newRow("neutral Chinese") << "zh" << 2;
    QTest::newRow("English") << "en_US" << 0;
    QTest::newRow("C") << "C" << 0;
    // An empty locale and "C" both give English.
    QTest::newRow("empty") << "" << 0;
  }
  void localeNames() {
    QFETCH(QString, locale);
    QFETCH(int, language);
    QCOMPARE(LanguageForLocale(locale), language);
  }

  // Each row expects the executable's folder first, then share/quillet beside its parent; a
  // trailing slash is dropped, so "/usr/bin/" and "/usr/bin" give the same list.
  void resourceSetFolders_data() {
    QTest::addColumn<QString>("executableDir");
    QTest::addColumn<QStringList>("folders");
    QTest::newRow("build tree") << "/home/me/quillet/build/bin/"
                                << QStringList{"/home/me/quillet/build/bin", "/home/me/quillet/build/share/quillet"};
    QTest::newRow("installed") << "/usr/bin" << QStringList{"/usr/bin", "/usr/share/quillet"};
    QTest::newRow("unpacked") << "/tmp/root/usr/bin/"
                              << QStringList{"/tmp/root/usr/bin", "/tmp/root/usr/share/quillet"};
  }
  void resourceSetFolders() {
    QFETCH(QString, executableDir);
    QFETCH(QStringList, folders);
    QCOMPARE(ResourceSetFolders(executableDir), folders);
  }

  // The framework's own texts (file dialog, the edit context menu) read in the language
  // of the resource set, also on a system whose locale says otherwise.
  void frameworkTextsFollowTheResourceSet_data() {
    QTest::addColumn<int>("setting");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<QString>("copy");
    QTest::addColumn<QString>("selectAll");
    // Each row stores a language that differs from the locale, so only the resource set can
    // explain the framework texts that are seen.
    QTest::newRow("Simplified") << kSimplifiedChinese << "en_US"
                                << "打开(&O)"
                                << "取消"
                                << "复制(&C)"
                                << "全选";
    QTest::newRow("Traditional") << kTraditionalChinese << "en_US"
                                 << "開啟(&O)"
                                 << "取消"
                                 << "複製(&C)"
                                 << "全部選擇";
    QTest::newRow("English") << kEnglish << "zh_CN"
                             << "&Open"
                             << "Cancel"
                             << "&Copy"
                             << "Select All";
    // After a Chinese start in the same process, an English start drops the translation.
    QTest::newRow("English after Chinese") << kEnglish << "zh_TW"
                                           << "&Open"
                                           << "Cancel"
                                           << "&Copy"
                                           << "Select All";
  }
  void frameworkTextsFollowTheResourceSet() {
    QFETCH(int, setting);
    QFETCH(QString, locale);
    QFETCH(QString, open);
    QFETCH(QString, cancel);
    QFETCH(QString, copy);
    QFETCH(QString, selectAll);
    MainWindowSession::Options options;
    options.locale = locale;
    options.languageSetting = setting;
    MainWindowSession s(options);
    // The stored setting is taken unchanged as the language index.
    QCOMPARE(g_languageIndex, setting);

    QStringList buttons;
    // The hook collects the button texts of the next modal dialog and rejects it, so SelectFile
    // returns; it expects that dialog to hold a QDialogButtonBox.
    OnNextModal([&](QDialog* dialog) {
      for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons()) buttons << button->text();
      dialog->reject();
    });
    // The real Qt services are used here instead of the scripted ones, so the framework's own file
    // dialog is opened.
    QtUiServices ui{QString(), QString(), QString()};
    // A rejected file dialog gives an empty path.
    QCOMPARE(ui.SelectFile(nullptr, FileRequest{}), QString());
    QVERIFY2(buttons.contains(open) && buttons.contains(cancel), qPrintable(buttons.join(u'|')));

    // Takes ownership of the menu and deletes it; section() keeps the text before a tab, so
    // "&Copy\tCtrl+C" is compared as "&Copy".
    auto texts = [](QMenu* menu) {
      QStringList list;
      for (QAction* action : menu->actions()) list << action->text().section(u'\t', 0, 0);
      delete menu;
      return list;
    };
    // Both protected edit types are checked, since each builds its own standard context menu.
    CEditPw edit;
    edit.SetText(QStringLiteral("secret"));
    const QStringList editMenu = texts(edit.createStandardContextMenu());
    QVERIFY2(editMenu.contains(copy) && editMenu.contains(selectAll), qPrintable(editMenu.join(u'|')));
    CREditPw remark;
    remark.SetText(QStringLiteral("remark"));
    const QStringList remarkMenu = texts(remark.createStandardContextMenu());
    QVERIFY2(remarkMenu.contains(copy) && remarkMenu.contains(selectAll), qPrintable(remarkMenu.join(u'|')));
  }

  // The language of a start without a setting, from the locale variables as the
  // application reads them: LC_ALL, then LC_MESSAGES, then LANG; a neutral Chinese
  // locale is Traditional.
  void languageFromTheLocaleVariables_data() {
    QTest::addColumn<QStringList>("variables");  // LC_ALL, LC_MESSAGES, LANG; "-" unset
    QTest::addColumn<int>("language");
    QTest::newRow("neutral") << QStringList{"-", "-", "zh"} << 2;
    QTest::newRow("neutral with code set") << QStringList{"-", "-", "zh.UTF-8"} << 2;
    QTest::newRow("PRC") << QStringList{"-", "-", "zh_CN.UTF-8"} << 1;
    QTest::newRow("Taiwan") << QStringList{"-", "-", "zh_TW.UTF-8"} << 2;
    QTest::newRow("English") << QStringList{"-", "-", "en_US.UTF-8"} << 0;
    QTest::newRow("LC_ALL first") << QStringList{"zh_CN.UTF-8", "zh_TW.UTF-8", "en_US.UTF-8"} << 1;
    // LC_MESSAGES outranks LANG: "zh" there gives Traditional even though LANG names the PRC.
    QTest::newRow("LC_MESSAGES before LANG") << QStringList{"-", "zh", "zh_CN.UTF-8"} << 2;
    // Empty values are skipped like unset ones, so LANG "zh" decides: Traditional.
    QTest::newRow("empty counts as unset") << QStringList{"", "", "zh"} << 2;
    // "C" in LC_ALL decides before any Chinese setting further down: English.
    QTest::newRow("C over Chinese") << QStringList{"C", "-", "zh_CN.UTF-8"} << 0;
  }
  void languageFromTheLocaleVariables() {
    QFETCH(QStringList, variables);
    QFETCH(int, language);
    // Each variable is saved with a flag telling unset apart from set-but-empty, so the
    // environment can be put back exactly for the tests after this one.
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    QByteArray saved[3];
    bool wasSet[3];
    for (int i = 0; i < 3; ++i) {
      wasSet[i] = qEnvironmentVariableIsSet(names[i]);
      saved[i] = qgetenv(names[i]);
      if (variables[i] == QLatin1String("-")) {
        qunsetenv(names[i]);
      } else {
        qputenv(names[i], variables[i].toLocal8Bit());
      }
    }
    MainWindowSession::Options options;
    // An empty locale makes the application read the environment variables itself.
    options.locale.clear();  // the application's own reading
    MainWindowSession s(options);
    // The environment is put back right after start-up, before any check can leave this slot
    // early.
    for (int i = 0; i < 3; ++i) {
      if (wasSet[i]) {
        qputenv(names[i], saved[i]);
      } else {
        qunsetenv(names[i]);
      }
    }
    QCOMPARE(g_languageIndex, language);
    QCOMPARE(s.Resources().Name(), ResourceSetName(language));
  }

  // Points the resource folder at an empty directory, so no set file for the stored Simplified
  // Chinese can be found.
  void aMissingSetFileGivesTheBuiltInSet() {
    QTemporaryDir empty;
    MainWindowSession::Options options;
    options.languageSetting = kSimplifiedChinese;
    options.resourceDir = empty.path();
    MainWindowSession s(options);
    // The fallback is the built-in language, not the language that was asked for.
    QCOMPARE(g_languageIndex, kBuiltInLanguage);
    QCOMPARE(s.Resources().Name(), QStringLiteral("builtin"));
    QCOMPARE(s.Window().Web().GetResourceUrl(), QStringLiteral("qrc:/res/builtin"));
    QMenu* view = Popup(s, 3);
    // No set file matches the language in use, so none of the three language commands is greyed.
    for (int command : {command::kSimplifiedChinese, command::kTraditionalChinese, command::kEnglish}) {
      QVERIFY(Enabled(view, command));
    }
    // The fallback happens without any message, and the window title comes from the built-in set.
    QVERIFY(s.Ui().messages.isEmpty());
    QCOMPARE(s.Window().windowTitle(), s.Resources().String(10033));
  }

  void menusAfterStartUp() {
    MainWindowSession s;
    const QList<QAction*> bar = Bar(s)->actions();
    // The bar holds 13 items; the greyed positions below are the edit, close, up and down items
    // and position 4.
    QCOMPARE(bar.size(), 13);
    for (int position = 0; position < bar.size(); ++position) {
      const bool grey = position == MainMenus::kBarEdit || position == MainMenus::kBarClose ||
                        position == MainMenus::kBarUp || position == MainMenus::kBarDown || position == 4;  // "<"
      QVERIFY2(bar[position]->isEnabled() == !grey, qPrintable(bar[position]->text()));
    }
    // "常规" without the password increment and the cipher library, and with one
    // separator fewer.
    QList<int> general;
    // Separators are recorded as 0 and items as the command ID in their action data, so the order
    // and the separators are checked together.
    for (QAction* action : Popup(s, 0)->actions()) general << (action->isSeparator() ? 0 : action->data().toInt());
    QCOMPARE(general, (QList<int>{command::kFileTool, command::kPasswordGenerator, 0, command::kMd5, 0,
                                  command::kStartupOptions, 0, command::kHelp, command::kUpdate, command::kAbout}));
    // Every action in the window is searched, not only the bar's, so neither command may exist
    // anywhere.
    for (QAction* action : s.Window().findChildren<QAction*>()) {
      const int id = action->data().toInt();
      QVERIFY(id != command::kPasswordIncrement && id != command::kCipherLibrary);
    }
    // Warnings are off without settings, and the item offers to switch them on.
    QVERIFY(!s.Window().View().WarningsOn());
    QAction* warnings = s.Window().findChild<QAction*>(QString::number(command::kShowWarnings));
    QCOMPARE(warnings->text(), s.Resources().String(10056));
  }

  void theHelpPanelCoversTheTreeAndBothPanelsShowTheirPages() {
    MainWindowSession s;
    s.Show();
    // The help panel sits in the tree's place with the same geometry while the tree is hidden.
    auto* tree = s.Control<QTreeWidget>(CMainDlg::kTree);
    auto* help = s.Control<HtmlView>(CMainDlg::kHelpPanel);
    auto* top = s.Control<HtmlView>(CMainDlg::kTopPanel);
    QVERIFY(!tree->isVisible());
    QVERIFY(help->isVisible());
    QCOMPARE(help->geometry(), tree->geometry());
    // Polls until both panels hold a document, up to QTRY's default timeout.
    QTRY_VERIFY(top->HasDocument() && help->HasDocument());
    // The default zh_CN locale gives the Simplified Chinese set, so both pages come from
    // ChineseSimRes.
    QCOMPARE(top->CurrentUrl(), QUrl(QStringLiteral("qrc:/res/ChineseSimRes/DEFAULT.htm")));
    QCOMPARE(top->BodyAttribute(QStringLiteral("myType")), std::optional<QString>(QStringLiteral("default")));
    QCOMPARE(help->CurrentUrl(), QUrl(QStringLiteral("qrc:/res/ChineseSimRes/HELP.htm")));
    QVERIFY(!help->toPlainText().isEmpty());
  }

  void theDetailPanelStartsBlankAndMasked() {
    MainWindowSession s;
    // All four detail fields start read-only, masked and empty, and each matching hide box is
    // ticked.
    for (int id : {CMainDlg::kAccountEdit, CMainDlg::kPasswordEdit, CMainDlg::kUrlEdit, CMainDlg::kRemarkEdit}) {
      auto* edit = s.Control<CEditPw>(id);
      QVERIFY(edit->isReadOnly());
      QVERIFY(edit->IsMasked());
      QVERIFY(edit->Text().isEmpty());
    }
    for (int id : {CMainDlg::kAccountHide, CMainDlg::kPasswordHide, CMainDlg::kUrlHide, CMainDlg::kRemarkHide}) {
      QVERIFY(s.Control<QCheckBox>(id)->isChecked());
    }
  }

  void escapeEndsTheWindow() {
    MainWindowSession s;
    s.Show();
    // The key press is queued so it arrives inside the event loop of exec(); sent before exec() it
    // could not end that call.
    QTimer::singleShot(0, [&] { QTest::keyClick(&s.Window(), Qt::Key_Escape); });
    QCOMPARE(s.Window().exec(), int(QDialog::Rejected));
  }

  void theExitItemEndsTheWindow() {
    MainWindowSession s;
    s.Show();
    // Position 12 is the last of the 13 bar items.
    QTimer::singleShot(0, [&] { Bar(s)->actions().at(12)->trigger(); });
    QCOMPARE(s.Window().exec(), int(QDialog::Rejected));
  }

  // Only local files are taken; the first goes straight to the open command, which
  // asks for its password without a file dialog.
  void aDroppedFileGoesToTheOpenCommand() {
    MainWindowSession s;
    s.Show();
    const QPointF at(50, 50);
    QMimeData text;
    text.setText(QStringLiteral("not a file"));
    QDragEnterEvent refused(at.toPoint(), Qt::CopyAction, &text, Qt::LeftButton, {});
    // Marked unaccepted first, so the check below sees only what the window's handler decided
    // about plain text.
    refused.setAccepted(false);
    QCoreApplication::sendEvent(&s.Window(), &refused);
    QVERIFY(!refused.isAccepted());

    QTemporaryDir dir;
    // Only the first file exists; the second does not, and the test expects the first to be used.
    QFile first(dir.filePath(QStringLiteral("first.psw")));
    QVERIFY(first.open(QIODevice::WriteOnly));
    first.close();
    QMimeData files;
    files.setUrls(
        {QUrl::fromLocalFile(first.fileName()), QUrl::fromLocalFile(dir.filePath(QStringLiteral("second.psw")))});
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &files, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&s.Window(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &files, Qt::LeftButton, {});
    QString asked;
    // Records the title of the password dialog the drop opens, then cancels it.
    OnNextModal([&](QDialog* d) {
      asked = d->windowTitle();
      d->reject();
    });
    QCoreApplication::sendEvent(&s.Window(), &drop);
    // The title is string 61858 with %s replaced by the file's name alone, not by its full path.
    QCOMPARE(asked, s.Resources().String(61858).replace(QStringLiteral("%s"), QStringLiteral("first.psw")));
    QVERIFY(s.Ui().fileRequests.isEmpty());
    // After the cancel no path is left pending and no document is open.
    QCOMPARE(s.Window().Files().PendingFilePath(), QString());
    QVERIFY(!s.Window().Document().IsOpen());
  }

  void switchingTheLanguageStoresItAndRestarts() {
    MainWindowSession s;
    // Switching the language stores it, records a new start of this executable through the
    // scripted services, and ends the window with code 0, without any message.
    s.Window().OnCommand(command::kEnglish);
    QCOMPARE(CSettings().GetLanguageId(), kEnglish);
    QCOMPARE(s.Ui().startedPrograms, QStringList{QString::fromStdString(CModulePath::GetFilePath())});
    QCOMPARE(s.Ui().endedWith, QList<int>{0});
    QVERIFY(s.Ui().messages.isEmpty());
  }
};

// QTEST_MAIN supplies main, which creates the application object and runs each slot of
// StartupTest.
QTEST_MAIN(StartupTest)
#include "startup_test.moc"
