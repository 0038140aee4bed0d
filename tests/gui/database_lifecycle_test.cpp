// The database's lifecycle in the main window: new, open (file dialog, drop, command
// line, start-up setting), close and change password, with the window's two states,
// the file dialog's remembered folder and name, the messages of failed loads and
// saves, and databases moving between the application and quillet-cli.

#include <sys/stat.h>

#include <random>

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMenuBar>
#include <QMimeData>
#include <QProcess>
#include <QTreeWidget>
#include <QtTest>

#include "app/string_ids.h"
#include "database/database_format.h"
#include "database/password_database.h"
#include "database/psw_serializer.h"
#include "dialogs/database_password_prompt.h"
#include "html_view.h"
#include "main_window_session.h"
#include "mainwnd/commands.h"
#include "modal.h"
#include "password_dialog.h"
#include "protected_controls.h"
#include "record_text.h"
#include "settings/settings.h"
#include "text/code_page.h"
#include "user_folders.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

SecureString Key(const QString& typed) { return *KeyTextFromUtf8(typed.toUtf8().toStdString()); }

std::string Fs(const QString& path) { return QFile::encodeName(path).toStdString(); }

// A database made through the model: "Web" with "mail", "Bank" with no account.
void MakeDatabase(const QString& path, const QString& password, DatabaseFormat format = DatabaseFormat::kFormat1) {
  PswDatabase db;
  QCOMPARE(db.Create(Fs(path), Key(password), format), 0);
  const CategoryRecord* web = db.AddCategory("Web").record;
  AccountTexts mail;
  mail.name = "mail";
  mail.account = "me";
  db.AddAccount(*web, mail);
  db.AddCategory("Bank");
}

// The category names of a database file read through the model; empty when it does
// not open with `password`.
QStringList CategoriesIn(const QString& path, const QString& password, int* message = nullptr) {
  PswDatabase db;
  const int result = db.Open(Fs(path), Key(password));
  if (message != nullptr) *message = result;
  QStringList names;
  for (const CategoryRecord& c : db.Categories()) names << QString::fromStdString(text::AnsiToUtf8Lossy(c.name));
  return names;
}

// Runs quillet-cli with the password on standard input; its standard output.
QString Cli(const QString& password, const QStringList& arguments, int* status = nullptr) {
  QProcess cli;
  cli.start(QStringLiteral(QUILLET_CLI), QStringList{QStringLiteral("--password-stdin")} + arguments);
  cli.write(password.toUtf8() + '\n');
  cli.closeWriteChannel();
  cli.waitForFinished(30000);
  if (status != nullptr) *status = cli.exitCode();
  return QString::fromUtf8(cli.readAllStandardOutput()).trimmed();
}

// A password typed for a new database or as a changed one: not rated weak, so that
// "新建文件" and "更改密码" take it without asking whether to use a weak one.
const char* const kNewPassword = "Vq8#Lm2!pZ-new";

class Fixture;
QString PromptFor(Fixture& f, const char* fileName);

class Fixture {
 public:
  explicit Fixture(const MainWindowSession::Options& options = {}) : s(options) {
    tree = s.Control<QTreeWidget>(CMainDlg::kTree);
    s.Show();
  }

  CMainDlg& W() { return s.Window(); }
  QString Path(const QString& name) const { return dir.filePath(name); }
  QAction* Bar(int position) { return W().findChild<QMenuBar*>(QStringLiteral("130"))->actions().at(position); }

  // The window is open on `path` (tree shown, help panel hidden, "编辑" and "关闭"
  // enabled) or closed (tree hidden and empty, help panel shown, "编辑", "关闭",
  // "上移", "下移" grey, panel blank).
  void VerifyOpen(const QString& path) {
    QVERIFY(W().Document().IsOpen());
    QCOMPARE(W().Document().FilePath(), path);
    QVERIFY(tree->isVisible());
    QVERIFY(!s.Control<HtmlView>(CMainDlg::kHelpPanel)->isVisible());
    QVERIFY(Bar(MainMenus::kBarEdit)->isEnabled());
    QVERIFY(Bar(MainMenus::kBarClose)->isEnabled());
  }
  void VerifyClosed() {
    QVERIFY(!W().Document().IsOpen());
    QCOMPARE(W().Document().FilePath(), QString());
    QVERIFY(!tree->isVisible());
    QCOMPARE(tree->topLevelItemCount(), 0);
    QCOMPARE(W().Tree().Selection(), nullptr);
    QVERIFY(s.Control<HtmlView>(CMainDlg::kHelpPanel)->isVisible());
    for (int position : {MainMenus::kBarEdit, MainMenus::kBarClose, MainMenus::kBarUp, MainMenus::kBarDown}) {
      QVERIFY(!Bar(position)->isEnabled());
    }
    for (int id : {CMainDlg::kAccountEdit, CMainDlg::kPasswordEdit, CMainDlg::kUrlEdit, CMainDlg::kRemarkEdit}) {
      QCOMPARE(s.Control<CEditPw>(id)->Text(), QString());
    }
  }
  // The categories, each followed by its accounts (their items made).
  QStringList TreeLabels() {
    QStringList labels;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      QTreeWidgetItem* category = W().Tree().WithAccountItems(tree->topLevelItem(i));
      labels << category->text(0);
      for (int j = 0; j < category->childCount(); ++j) labels << QStringLiteral("  ") + category->child(j)->text(0);
    }
    return labels;
  }

  // Runs a command that asks for a password, answering the dialog with `answer`;
  // `title` receives the dialog's title.
  void RunWithPassword(int command, std::function<void(QDialog*)> answer, QString* title = nullptr) {
    OnNextModal([answer = std::move(answer), title](QDialog* d) {
      if (title != nullptr) *title = d->windowTitle();
      answer(d);
      if (d->isVisible()) d->reject();
    });
    W().OnCommand(command);
  }
  void Open(const QString& path, const QString& password) {
    s.Ui().fileAnswers.enqueue(path);
    RunWithPassword(command::kFileOpen, AnswerPassword(password));
  }
  // Opens with a password that the file refuses: the prompt that asks again is
  // cancelled.
  void OpenWrong(const QString& path, const QString& password) {
    s.Ui().fileAnswers.enqueue(path);
    RunWithPassword(command::kFileOpen, [password](QDialog* d) {
      AnswerPassword(password)(d);
      OnNextModal(CancelDialog());
    });
  }

  QTemporaryDir dir;
  MainWindowSession s;
  QTreeWidget* tree = nullptr;
};

// The title of the password prompt for a database file of this name.
QString PromptFor(Fixture& f, const char* fileName) {
  return f.s.Resources().String(kPasswordOfFileString).replace(QStringLiteral("%s"), QString::fromUtf8(fileName));
}

const QStringList kSampleTree = {"Web", "  mail", "Bank"};

}  // namespace

class DatabaseLifecycleTest : public QObject {
  Q_OBJECT

 private slots:
  void newAppendsPswToANameWithoutADot_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("created");
    QTest::newRow("no dot") << "mydb"
                            << "mydb.psw";
    QTest::newRow("a dot") << "my.db"
                           << "my.db";
  }
  void newAppendsPswToANameWithoutADot() {
    QFETCH(QString, typed);
    QFETCH(QString, created);
    Fixture f;
    const QString startFolder = f.W().Chooser().RememberedFolder();
    QCOMPARE(startFolder, UserDocumentsFolder());
    QCOMPARE(f.W().Chooser().DefaultFileName(), QStringLiteral("password.psw"));
    f.s.Ui().fileAnswers.enqueue(f.Path(typed));
    QString title;
    f.RunWithPassword(command::kFileNew, AnswerPassword(kNewPassword), &title);

    QCOMPARE(title, f.s.Resources().String(10010));
    QCOMPARE(f.s.Ui().fileRequests.size(), 1);
    const FileRequest& request = f.s.Ui().fileRequests.front();
    QCOMPARE(request.title, f.s.Resources().String(10035));
    QCOMPARE(request.folder, startFolder);
    QCOMPARE(request.fileName, QString());  // "新建文件" proposes no name
    // The filters in the window's language.
    QCOMPARE(request.filter, QStringLiteral("密码文件 (*.psw)|*.psw|所有文件 (*)|*|"));
    QVERIFY(f.s.Ui().messages.isEmpty());

    f.VerifyOpen(f.Path(created));
    QCOMPARE(f.tree->topLevelItemCount(), 0);
    QCOMPARE(f.W().Chooser().DefaultFileName(), created);
    QCOMPARE(f.W().Chooser().RememberedFolder(), f.dir.path() + QLatin1Char('/'));
    QVERIFY(!QFile::exists(f.Path(typed)) || typed == created);
    int message = -1;
    QCOMPARE(CategoriesIn(f.Path(created), kNewPassword, &message), QStringList());
    QCOMPARE(message, 0);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(f.Path(created)).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0600));
    QCOMPARE(f.s.Ui().waitCursorDepth, 0);
  }

  // An existing file is replaced only after OK; Cancel goes back to the file dialog.
  void newOnAnExistingFileAsksFirst() {
    Fixture f;
    const QString existing = f.Path("old.psw");
    MakeDatabase(existing, "first");
    f.s.Ui().fileAnswers << existing << existing;
    f.s.Ui().okCancelAnswers << false << true;
    f.RunWithPassword(command::kFileNew, AnswerPassword(kNewPassword));

    QCOMPARE(f.s.Ui().fileRequests.size(), 2);
    QCOMPARE(f.s.Ui().fileRequests[1].fileName, QString());
    QCOMPARE(f.s.Ui().MessageIds(), (QList<int>{10066, 10066}));
    QVERIFY(f.s.Ui().messages.front().withCancel);
    f.VerifyOpen(existing);
    QCOMPARE(CategoriesIn(existing, kNewPassword), QStringList());
    int message = 0;
    CategoriesIn(existing, "first", &message);
    // The new file is of the second format: the old password is refused with its message.
    QCOMPARE(message, static_cast<int>(database_message::kWrongPasswordOrChanged));

    // Cancelled at the question and then at the file dialog: the file is untouched.
    f.s.Ui().fileAnswers << existing;
    f.s.Ui().okCancelAnswers << false;
    f.W().OnCommand(command::kFileNew);
    QCOMPARE(f.s.Ui().fileRequests.size(), 4);
    QCOMPARE(CategoriesIn(existing, kNewPassword), QStringList());
  }

  void createCloseAndOpenAgain() {
    Fixture f;
    const QString path = f.Path("fresh.psw");
    f.s.Ui().fileAnswers.enqueue(path);
    f.RunWithPassword(command::kFileNew, AnswerPassword(kNewPassword));
    f.VerifyOpen(path);

    f.W().OnCommand(command::kFileClose);
    f.VerifyClosed();

    QString title;
    f.s.Ui().fileAnswers.enqueue(path);
    f.RunWithPassword(command::kFileOpen, AnswerPassword(kNewPassword), &title);
    QCOMPARE(title, PromptFor(f, "fresh.psw"));
    QCOMPARE(f.s.Ui().fileRequests.back().fileName, QStringLiteral("fresh.psw"));
    f.VerifyOpen(path);
    QCOMPARE(f.tree->topLevelItemCount(), 0);
    QVERIFY(f.s.Ui().messages.isEmpty());
  }

  // 新建文件 makes the second format; opening a first-format file offers the move
  // once a run: "not now" leaves it, "never" remembers the file, "upgrade" rewrites
  // it keeping the old file beside it, named in the message.
  void newFilesAreOfTheSecondFormat() {
    Fixture f;
    const QString path = f.Path("new.psw");
    f.s.Ui().fileAnswers.enqueue(path);
    f.RunWithPassword(command::kFileNew, AnswerPassword(kNewPassword));
    f.VerifyOpen(path);
    QCOMPARE(FormatOfFile(QFile::encodeName(path).toStdString()), DatabaseFormat::kFormat2);
    QVERIFY(f.s.Ui().choices.isEmpty());
  }

  void aFirstFormatFileIsOfferedItsUpgrade_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("upgrade") << 0;
    QTest::newRow("not now") << 1;
    QTest::newRow("never for this file") << 2;
  }
  void aFirstFormatFileIsOfferedItsUpgrade() {
    QFETCH(int, answer);
    Fixture f;
    const QString path = f.Path("old.psw");
    const std::string file = QFile::encodeName(path).toStdString();
    {
      PswDatabase db;
      QCOMPARE(db.Create(file, SecureString("pw")), 0);
      db.AddCategory("Web");
    }
    QFile oldFile(path);
    QVERIFY(oldFile.open(QIODevice::ReadOnly));
    const QByteArray oldBytes = oldFile.readAll();
    oldFile.close();
    const QString kept = f.Path("old.format1.psw");

    f.s.Ui().choiceAnswers.enqueue(answer);
    f.Open(path, QStringLiteral("pw"));
    f.VerifyOpen(path);
    QCOMPARE(f.s.Ui().choices.size(), 1);
    QCOMPARE(f.s.Ui().choices.front().stringId, 62503);
    QVERIFY(f.s.Ui().choices.front().text.contains(kept));
    QCOMPARE(f.TreeLabels(), QStringList{"Web"});

    const DatabaseFormat now = FormatOfFile(file);
    QCOMPARE(now, answer == 0 ? DatabaseFormat::kFormat2 : DatabaseFormat::kFormat1);
    QCOMPARE(QFile::exists(kept), answer == 0);
    if (answer == 0) {
      QCOMPARE(f.s.Ui().MessageIds(), QList<int>{62507});
      QVERIFY(f.s.Ui().messages.front().text.contains(kept));
      QFile copy(kept);
      QVERIFY(copy.open(QIODevice::ReadOnly));
      QCOMPARE(copy.readAll(), oldBytes);
      QCOMPARE(f.W().Document().Database().Format(), DatabaseFormat::kFormat2);
    } else {
      QVERIFY(f.s.Ui().messages.isEmpty());
      QCOMPARE(f.W().Document().Database().Format(), DatabaseFormat::kFormat1);
    }
    const std::string never = CSettings().ReadEncrypted(CSettings::kNormal, "NeverUpgrade", "");
    QCOMPARE(never == file, answer == 2);

    // Once a run: opening the file again asks nothing.
    f.W().OnCommand(command::kFileClose);
    f.Open(path, QStringLiteral("pw"));
    f.VerifyOpen(path);
    QCOMPARE(f.s.Ui().choices.size(), 1);
  }

  void openingShowsTheTreeAndFailingClosesEverything() {
    Fixture f;
    const QString first = f.Path("first.psw");
    const QString second = f.Path("second.psw");
    MakeDatabase(first, "one");
    MakeDatabase(second, "two");
    f.Open(first, "one");
    f.VerifyOpen(first);
    QCOMPARE(f.TreeLabels(), kSampleTree);
    QVERIFY(!f.tree->topLevelItem(0)->isExpanded());

    // The wrong password. While its message is up, the tree shows nothing whose
    // records are gone (a click there would reach freed records).
    int itemsWhileShown = -1;
    f.s.Ui().whileShown = [&](const ScriptedUiServices::Message&) { itemsWhileShown = f.tree->topLevelItemCount(); };
    f.OpenWrong(second, "one");
    f.s.Ui().whileShown = nullptr;
    QCOMPARE(itemsWhileShown, 0);
    QCOMPARE(f.s.Ui().MessageIds(), QList<int>{10072});
    QCOMPARE(f.s.Ui().messages.front().text, f.s.Resources().String(10072));
    f.VerifyClosed();
    QCOMPARE(f.s.Ui().waitCursorDepth, 0);
    QVERIFY(f.s.Ui().waitCursorShown > 0);
    // Neither file was written.
    QCOMPARE(CategoriesIn(first, "one"), (QStringList{"Web", "Bank"}));
    QCOMPARE(CategoriesIn(second, "two"), (QStringList{"Web", "Bank"}));
  }

  // Wrong passwords decrypt a database to random bytes. None may open it, not even as
  // an empty database: the next change would write that over every account. After
  // each attempt nothing is open, a save has no file to go to, and the file is as it
  // was. (While the reader took more than the writer makes, two of these 120 opened
  // this file as an empty database.)
  void wrongPasswordsNeverLeadToASave() {
    Fixture f;
    const QString path = f.Path("many.psw");
    CategoryList lists(1);
    lists.front().name.assign("Web");
    for (int i = 0; i < 300; ++i) {
      AccountRecord& account = lists.front().accounts.emplace_back();
      account.name.assign("site " + std::to_string(i));
      account.password.assign("pw" + std::to_string(i));
    }
    QCOMPARE(CPswSerializer::Save(std::string_view(Key("right")), Fs(path), MakeNodeChain(lists).get()), 0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    std::mt19937 random(4);
    const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    for (int attempt = 0; attempt < 120; ++attempt) {
      QString wrong;
      for (int n = 4 + static_cast<int>(random() % 6); n > 0; --n) wrong += letters[static_cast<int>(random() % 62)];
      f.s.Ui().messages.clear();
      f.OpenWrong(path, wrong);
      QVERIFY2(!f.W().Document().IsOpen(), qPrintable(wrong));
      QCOMPARE(f.s.Ui().MessageIds(), QList<int>{10072});
      QVERIFY(!f.W().Document().Save());
    }
    f.VerifyClosed();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QCOMPARE(CategoriesIn(path, "right"), QStringList{"Web"});
  }

  void loadFailuresShowTheirMessage_data() {
    QTest::addColumn<QByteArray>("content");  // "missing": no file
    QTest::addColumn<int>("message");
    QTest::newRow("missing") << QByteArray("missing") << kFileNotFoundString;
    QTest::newRow("empty") << QByteArray() << 10072;
    QTest::newRow("not a multiple of 16") << QByteArray(17, 'x') << 10069;
    QTest::newRow("not a database") << QByteArray(64, 'x') << 10072;
  }
  // A missing file is said before any password is asked for; data that reads as a
  // wrong password asks again, other failures do not.
  void loadFailuresShowTheirMessage() {
    QFETCH(QByteArray, content);
    QFETCH(int, message);
    Fixture f;
    const QString path = f.Path("bad.psw");
    if (content == "missing") {
      f.s.Ui().fileAnswers.enqueue(path);
      f.W().OnCommand(command::kFileOpen);
      QVERIFY(f.s.Ui().messages.last().text.endsWith(path));
    } else {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(content);
      file.close();
      if (message == 10072)
        f.OpenWrong(path, "pw");
      else
        f.Open(path, "pw");
    }
    QCOMPARE(f.s.Ui().MessageIds(), QList<int>{message});
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    f.VerifyClosed();
  }

  // A wrong password asks again, naming the file each time, up to three times, in
  // either format (each says so in its own message).
  void aWrongPasswordAsksAgainUpToThreeTimes_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("message");
    QTest::newRow("format 1") << static_cast<int>(DatabaseFormat::kFormat1) << 10072;
    QTest::newRow("format 2") << static_cast<int>(DatabaseFormat::kFormat2)
                              << static_cast<int>(database_message::kWrongPasswordOrChanged);
  }
  void aWrongPasswordAsksAgainUpToThreeTimes() {
    QFETCH(int, format);
    QFETCH(int, message);
    Fixture f;
    const QString path = f.Path("vault.psw");
    MakeDatabase(path, "pw", static_cast<DatabaseFormat>(format));
    for (const bool rightAtLast : {true, false}) {
      f.W().OnCommand(command::kFileClose);
      f.s.Ui().messages.clear();
      QStringList titles;
      std::function<void(QDialog*)> answer;
      int asked = 0;
      answer = [&](QDialog* d) {
        titles << d->windowTitle();
        ++asked;
        const bool last = asked == 3;
        if (!last) OnNextModal(answer);
        AnswerPassword(last && rightAtLast ? "pw" : "wrong")(d);
      };
      OnNextModal(answer);
      f.s.Ui().fileAnswers.enqueue(path);
      f.W().OnCommand(command::kFileOpen);
      QCOMPARE(titles, QStringList(3, PromptFor(f, "vault.psw")));
      QCOMPARE(f.s.Ui().MessageIds(), QList<int>(rightAtLast ? 2 : 3, message));
      QCOMPARE(f.W().Document().IsOpen(), rightAtLast);
      QCOMPARE(f.s.Ui().fileRequests.size(), rightAtLast ? 1 : 2);
    }
  }

  // A start-up file or a named file that is gone is said so; no password is asked.
  void goneFilesAreSaidBeforeAnyPassword() {
    QTemporaryDir dir;
    const QString gone = dir.filePath("gone.psw");
    MainWindowSession::Options options;
    options.prepareSettings = [&] {
      CSettings().SetOpenPwFile(1);
      CSettings().SetPwFile(Fs(gone));
    };
    // A password prompt would wait for an answer: it is cancelled after a while.
    QObject guard;
    QTimer::singleShot(3000, &guard, [] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) d->reject();
    });
    Fixture f(options);
    QTRY_COMPARE(f.s.Ui().MessageIds(), QList<int>{kFileNotFoundString});
    QVERIFY(f.s.Ui().messages[0].text.endsWith("\n" + gone));
    f.W().OpenFromCommandLine(dir.filePath("named.psw"));
    QTRY_COMPARE(f.s.Ui().MessageIds(), (QList<int>{kFileNotFoundString, kFileNotFoundString}));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    f.VerifyClosed();
  }

  void cancellingKeepsTheOpenDatabase() {
    Fixture f;
    const QString first = f.Path("first.psw");
    MakeDatabase(first, "one");
    f.Open(first, "one");
    QTreeWidgetItem* item = f.tree->topLevelItem(0);

    f.W().OnCommand(command::kFileOpen);       // the file dialog is cancelled
    MakeDatabase(f.Path("other.psw"), "two");  // then the password prompt
    f.s.Ui().fileAnswers.enqueue(f.Path("other.psw"));
    f.RunWithPassword(command::kFileOpen, CancelDialog());
    f.s.Ui().fileAnswers.enqueue(f.Path("new.psw"));
    f.RunWithPassword(command::kFileNew, CancelDialog());

    f.VerifyOpen(first);
    QCOMPARE(f.tree->topLevelItem(0), item);
    QCOMPARE(f.TreeLabels(), kSampleTree);
    QVERIFY(!QFile::exists(f.Path("new.psw")));
    QVERIFY(f.s.Ui().messages.isEmpty());
  }

  void aDroppedFileOpensWithoutAFileDialog() {
    Fixture f;
    const QString path = f.Path("dropped.psw");
    MakeDatabase(path, "pw");
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(path), QUrl::fromLocalFile(f.Path("second.psw"))});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &files, Qt::LeftButton, {});
    QCoreApplication::sendEvent(&f.W(), &enter);
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &files, Qt::LeftButton, {});
    QString title;
    OnNextModal([&](QDialog* d) {
      title = d->windowTitle();
      AnswerPassword("pw")(d);
    });
    QCoreApplication::sendEvent(&f.W(), &drop);
    QCOMPARE(title, PromptFor(f, "dropped.psw"));
    QVERIFY(f.s.Ui().fileRequests.isEmpty());
    QCOMPARE(f.W().Files().PendingFilePath(), QString());
    f.VerifyOpen(path);
    QCOMPARE(f.TreeLabels(), kSampleTree);
  }

  void theStartUpDatabaseOpensOnTimer_data() {
    QTest::addColumn<int>("openPwFile");
    QTest::addColumn<bool>("pathSet");
    QTest::addColumn<bool>("asked");
    QTest::newRow("on, with a path") << 1 << true << true;
    QTest::newRow("on, empty path") << 1 << false << false;
    QTest::newRow("off, with a path") << 0 << true << false;
  }
  void theStartUpDatabaseOpensOnTimer() {
    QFETCH(int, openPwFile);
    QFETCH(bool, pathSet);
    QFETCH(bool, asked);
    QTemporaryDir dir;
    const QString path = dir.filePath("start.psw");
    MakeDatabase(path, "pw");
    MainWindowSession::Options options;
    options.prepareSettings = [&] {
      CSettings().SetOpenPwFile(openPwFile);
      if (pathSet) CSettings().SetPwFile(Fs(path));
    };
    int dialogs = 0;
    QString title;
    if (asked) {
      OnNextModal([&](QDialog* d) {
        ++dialogs;
        title = d->windowTitle();
        AnswerPassword("pw")(d);
      });
    }
    Fixture f(options);
    if (asked) {
      QTRY_COMPARE(dialogs, 1);
    } else {
      ExpectNoModalFor(1000);  // five times the timer's delay
    }
    QVERIFY(f.s.Ui().messages.isEmpty());
    if (asked) {
      QCOMPARE(title, PromptFor(f, "start.psw"));
      f.VerifyOpen(path);
      QCOMPARE(f.TreeLabels(), kSampleTree);
    } else {
      f.VerifyClosed();
    }
  }

  void cancellingTheStartUpPasswordLeavesTheWindowClosed() {
    QTemporaryDir dir;
    const QString path = dir.filePath("start.psw");
    MakeDatabase(path, "pw");
    MainWindowSession::Options options;
    options.prepareSettings = [&] {
      CSettings().SetOpenPwFile(1);
      CSettings().SetPwFile(Fs(path));
    };
    int dialogs = 0;
    OnNextModal([&](QDialog* d) {
      ++dialogs;
      CancelDialog()(d);
    });
    Fixture f(options);
    QTRY_COMPARE(dialogs, 1);
    ExpectNoModalFor(600);  // the timer fired once
    QCOMPARE(dialogs, 1);
    f.VerifyClosed();
  }

  // A file named on the command line opens as a drop would, in place of the start-up
  // database.
  void theCommandLineFileOpensInsteadOfTheStartUpDatabase() {
    QTemporaryDir dir;
    const QString startUp = dir.filePath("start.psw");
    const QString named = dir.filePath("named.psw");
    MakeDatabase(startUp, "pw");
    MakeDatabase(named, "named");
    MainWindowSession::Options options;
    options.prepareSettings = [&] {
      CSettings().SetOpenPwFile(1);
      CSettings().SetPwFile(Fs(startUp));
    };
    Fixture f(options);
    int dialogs = 0;
    OnNextModal([&](QDialog* d) {
      ++dialogs;
      AnswerPassword("named")(d);
    });
    f.W().OpenFromCommandLine(named);
    QTRY_VERIFY(f.W().Document().IsOpen());
    ExpectNoModalFor(500);  // the start-up database is not asked for
    QCOMPARE(dialogs, 1);
    f.VerifyOpen(named);
    QVERIFY(f.s.Ui().fileRequests.isEmpty());
  }

  void changingThePassword() {
    Fixture f;
    f.W().OnCommand(command::kChangePassword);
    QCOMPARE(f.s.Ui().MessageIds(), QList<int>{10012});
    f.s.Ui().messages.clear();

    const QString path = f.Path("db.psw");
    MakeDatabase(path, "old");
    f.Open(path, "old");
    QString title;
    f.RunWithPassword(
        command::kChangePassword,
        [&](QDialog* d) {
          AnswerPassword(kNewPassword, "olD")(d);  // refused: the old password is wrong
          QCOMPARE(f.s.Ui().MessageIds(), QList<int>{10013});
          AnswerPassword(kNewPassword, "old")(d);
        },
        &title);
    QCOMPARE(title, f.s.Resources().String(10014));
    f.VerifyOpen(path);
    QCOMPARE(f.W().Document().Database().KeyText(), Key(kNewPassword));
    int message = 0;
    CategoriesIn(path, "old", &message);
    QCOMPARE(message, 10072);
    QCOMPARE(CategoriesIn(path, kNewPassword), (QStringList{"Web", "Bank"}));

    // Reopened in the window: the new password only.
    f.W().OnCommand(command::kFileClose);
    f.s.Ui().messages.clear();
    f.OpenWrong(path, "old");
    QCOMPARE(f.s.Ui().MessageIds(), QList<int>{10072});
    f.Open(path, kNewPassword);
    f.VerifyOpen(path);
    QCOMPARE(f.TreeLabels(), kSampleTree);
  }

  // A password rated weak asks once whether to use it anyway, Cancel the default:
  // Cancel goes back to the dialog and nothing is written; OK takes it. So for a new
  // database and for a changed password.
  void aWeakPasswordIsTakenOnlyAfterAsking() {
    Fixture f;
    const QString path = f.Path("weak.psw");
    for (const bool useIt : {false, true}) {
      f.s.Ui().messages.clear();
      f.s.Ui().fileAnswers.enqueue(path);
      f.s.Ui().okCancelAnswers.enqueue(useIt);
      f.RunWithPassword(command::kFileNew, AnswerPassword("Abc12345"));
      QCOMPARE(f.s.Ui().MessageIds(), QList<int>{string_id::kWeakPasswordQuestion});
      const ScriptedUiServices::Message& question = f.s.Ui().messages.front();
      QVERIFY(question.withCancel && question.cancelDefault);
      QVERIFY(question.text.startsWith(f.s.Resources().String(string_id::kWeakPasswordWarning)));
      QVERIFY(!question.text.contains(QStringLiteral("Abc12345")));
      QCOMPARE(QFile::exists(path), useIt);
      QCOMPARE(f.W().Document().IsOpen(), useIt);
    }
    QCOMPARE(CategoriesIn(path, "Abc12345"), QStringList());

    for (const bool useIt : {false, true}) {
      f.s.Ui().messages.clear();
      f.s.Ui().okCancelAnswers.enqueue(useIt);
      f.RunWithPassword(command::kChangePassword, AnswerPassword("abcdef", "Abc12345"));
      QCOMPARE(f.s.Ui().MessageIds(), QList<int>{string_id::kWeakPasswordQuestion});
      int message = -1;
      CategoriesIn(path, useIt ? "abcdef" : "Abc12345", &message);
      QCOMPARE(message, 0);
    }
  }

  // The database's folder turns into a file: no one, root included, can write there.
  // The failure shows once, the lists stay, and the next change saves again.
  void aFailedSaveShowsOnceAndTheNextChangeSaves() {
    Fixture f;
    const QString folder = f.Path("vault");
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/db.psw");
    MakeDatabase(path, "old");
    f.Open(path, "old");
    const QStringList shown = f.TreeLabels();

    QVERIFY(QDir().rename(folder, folder + QStringLiteral(".away")));
    QFile blocker(folder);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    f.RunWithPassword(command::kChangePassword, AnswerPassword(kNewPassword, "old"));
    QCOMPARE(f.s.Ui().MessageIds(), QList<int>{10070});
    QCOMPARE(f.TreeLabels(), shown);
    QCOMPARE(f.W().Document().Database().Categories().size(), 2u);
    f.VerifyOpen(path);
    QCOMPARE(f.s.Ui().waitCursorDepth, 0);

    QVERIFY(QFile::remove(folder));
    QVERIFY(QDir().rename(folder + QStringLiteral(".away"), folder));
    QCOMPARE(CategoriesIn(path, "old"), (QStringList{"Web", "Bank"}));  // the file as it was
    QVERIFY(f.W().Document().ShowMessage(f.W().Document().Database().AddCategory("Later").message));
    QCOMPARE(f.s.Ui().messages.size(), 1);
    QCOMPARE(CategoriesIn(path, kNewPassword), (QStringList{"Web", "Bank", "Later"}));
  }

  // The first save of a new database fails: its message shows, and the window is open
  // on the new file all the same, so the next change can write it.
  void aNewDatabaseWhoseFirstSaveFailsStaysOpen() {
    Fixture f;
    const QString path = f.Path("gone/new.psw");
    f.s.Ui().fileAnswers.enqueue(path);
    f.RunWithPassword(command::kFileNew, AnswerPassword(kNewPassword));
    QCOMPARE(f.s.Ui().MessageIds(), QList<int>{10070});
    f.VerifyOpen(path);
    QVERIFY(QDir().mkdir(f.Path("gone")));
    QVERIFY(f.W().Document().Save());
    QCOMPARE(CategoriesIn(path, kNewPassword), QStringList());
  }

  void theFileDialogRemembersFolderAndName() {
    Fixture f;
    const QString documents = UserDocumentsFolder();
    f.s.Ui().fileAnswers.enqueue(f.Path("sub/x.psw"));
    f.W().OnCommand(command::kFileOpen);  // no such file: said so, no password asked
    QCOMPARE(f.s.Ui().MessageIds(), QList<int>{61859});
    QCOMPARE(f.W().Chooser().RememberedFolder(), f.Path("sub/"));
    QCOMPARE(f.W().Chooser().DefaultFileName(), QStringLiteral("x.psw"));

    // Without the remembered folder: the user's documents folder, which is not updated.
    f.s.Ui().fileAnswers.enqueue(QStringLiteral("/elsewhere/y.txt"));
    QCOMPARE(f.W().Chooser().SelectFile(false, true, false), QStringLiteral("/elsewhere/y.txt"));
    QCOMPARE(f.s.Ui().fileRequests.back().folder, documents);
    QCOMPARE(f.s.Ui().fileRequests.back().fileName, QStringLiteral("x.psw"));
    QCOMPARE(f.s.Ui().fileRequests.back().filter, QStringLiteral("所有文件 (*)|*|"));
    QCOMPARE(f.W().Chooser().RememberedFolder(), f.Path("sub/"));
    QCOMPARE(f.W().Chooser().DefaultFileName(), QStringLiteral("y.txt"));

    // With a filter and a name of the caller's: the default name stays.
    f.s.Ui().fileAnswers.enqueue(f.Path("z/lib.so"));
    f.W().Chooser().SelectFileWithFilter(true, true, "lib", FileChooser::Filter::kSharedLibraries);
    QCOMPARE(f.s.Ui().fileRequests.back().filter, QStringLiteral("共享库 (*.so)|*.so|所有文件 (*)|*|"));
    QCOMPARE(f.s.Ui().fileRequests.back().folder, f.Path("sub/"));
    QCOMPARE(f.s.Ui().fileRequests.back().fileName, QStringLiteral("lib"));
    QCOMPARE(f.W().Chooser().RememberedFolder(), f.Path("z/"));
    QCOMPARE(f.W().Chooser().DefaultFileName(), QStringLiteral("y.txt"));

    // Cancelled: nothing changes.
    QCOMPARE(f.W().Chooser().SelectFile(true, true, true), QString());
    QCOMPARE(f.W().Chooser().RememberedFolder(), f.Path("z/"));
    QCOMPARE(f.W().Chooser().DefaultFileName(), QStringLiteral("y.txt"));
  }

  // The remembered folder outlives the run: the next run's file dialogs start there
  // while it exists, else in the documents folder.
  void theRememberedFolderOutlivesTheRun() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("kept")));
    std::string stored;
    {
      Fixture f;
      f.s.Ui().fileAnswers.enqueue(dir.filePath("kept/x.psw"));
      QCOMPARE(f.W().Chooser().SelectFile(true, true, true), dir.filePath("kept/x.psw"));
      stored = CSettings().GetLastFolder();
    }
    QCOMPARE(stored, Fs(dir.filePath("kept/")));
    MainWindowSession::Options options;
    options.prepareSettings = [&] { CSettings().SetLastFolder(stored); };
    {
      Fixture f(options);
      QCOMPARE(f.W().Chooser().RememberedFolder(), dir.filePath("kept/"));
    }
    QVERIFY(QDir(dir.filePath("kept")).removeRecursively());
    Fixture f(options);
    QCOMPARE(f.W().Chooser().RememberedFolder(), UserDocumentsFolder());
  }

  // Passwords with Chinese characters, typed in the window, open the file in
  // quillet-cli, and the other way round.
  void databasesMoveBetweenTheApplicationAndTheCommandLine() {
    Fixture f;
    const QString password = QStringLiteral("密码Ab1-Qz7#Lm");
    const QString made = f.Path("made-here.psw");
    f.s.Ui().fileAnswers.enqueue(made);
    f.RunWithPassword(command::kFileNew, AnswerPassword(password));
    PswDatabase& db = f.W().Document().Database();
    const CategoryRecord* site = db.AddCategory(Ansi("网站")).record;
    AccountTexts mail;
    mail.name = Ansi("邮箱");
    mail.account = "me@example";
    db.AddAccount(*site, mail);
    int status = -1;
    QCOMPARE(Cli(password, {"ls", made}, &status), QStringLiteral("网站"));
    QCOMPARE(status, 0);
    QCOMPARE(Cli(password, {"ls", made, "网站"}), QStringLiteral("邮箱"));
    Cli(QStringLiteral("密码Ab2"), {"ls", made}, &status);
    QCOMPARE(status, 1);

    const QString other = f.Path("made-there.psw");
    const QString otherPassword = QStringLiteral("中文pw");
    Cli(otherPassword, {"new", other}, &status);
    QCOMPARE(status, 0);
    Cli(otherPassword, {"add-category", other, "银行"}, &status);
    Cli(otherPassword, {"add-account", other, "银行", "卡", "--user", "张三", "--url", "https://bank.example"},
        &status);
    QCOMPARE(status, 0);
    f.W().OnCommand(command::kFileClose);
    f.Open(other, otherPassword);
    QVERIFY(f.s.Ui().messages.isEmpty());
    f.VerifyOpen(other);
    QCOMPARE(f.TreeLabels(), (QStringList{"银行", "  卡"}));
    f.tree->setCurrentItem(f.tree->topLevelItem(0));
    f.tree->setCurrentItem(f.tree->topLevelItem(0)->child(0));
    QCOMPARE(f.s.Control<CEditPw>(CMainDlg::kAccountEdit)->Text(), QStringLiteral("张三"));
    QCOMPARE(f.s.Control<CEditPw>(CMainDlg::kUrlEdit)->Text(), QStringLiteral("https://bank.example"));
  }
};

QTEST_MAIN(DatabaseLifecycleTest)
#include "database_lifecycle_test.moc"
