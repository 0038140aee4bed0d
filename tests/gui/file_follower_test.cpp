// The main window while other programs write its database file: quillet-cli adding
// an account (seen by the watcher, or met by the window's next save), a file-sync
// tool replacing the file by a rename, the password changed elsewhere (the database
// closes and the file is never written), another writer holding the lock, and a pipe
// put in the lock file's place.

#include <sys/stat.h>

#include <cstdio>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTreeWidget>
#include <QtTest>

#include "app/string_ids.h"
#include "database/password_database.h"
#include "dialogs/dlg_account.h"
#include "fs/file_lock.h"
#include "main_window_session.h"
#include "mainwnd/commands.h"
#include "mainwnd/file_follower.h"
#include "modal.h"
#include "password_dialog.h"
#include "protected_controls.h"
#include "record_text.h"
#include "tree_outline.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

std::string Fs(const QString& path) { return QFile::encodeName(path).toStdString(); }

// "Web[mail,shop] Bank[]" of a database file opened with `password`; empty when it
// does not open.
QString OutlineOfFile(const QString& path, const char* password) {
  PswDatabase db;
  if (db.Open(Fs(path), SecureString(password)) != 0) return {};
  QStringList parts;
  for (const CategoryRecord& c : db.Categories()) {
    QStringList accounts;
    for (const AccountRecord& a : c.accounts)
      accounts << QString::fromUtf8(a.name.data(), static_cast<qsizetype>(a.name.size()));
    parts << QString::fromUtf8(c.name.data(), static_cast<qsizetype>(c.name.size())) + "[" + accounts.join(',') + "]";
  }
  return parts.join(' ');
}

QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs quillet-cli with `input` on standard input; its exit status.
int Cli(const QByteArray& input, const QStringList& arguments) {
  QProcess cli;
  cli.start(QStringLiteral(QUILLET_CLI), QStringList{QStringLiteral("--password-stdin")} + arguments);
  cli.write(input);
  cli.closeWriteChannel();
  if (!cli.waitForFinished(30000)) {
    cli.kill();
    cli.waitForFinished();
    return -1;
  }
  return cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
}

// The window open on "vault.psw" (password "pw"): Web with mail, and Bank; "mail"
// selected.
class Fixture {
 public:
  Fixture() {
    {
      PswDatabase db;
      QCOMPARE(db.Create(Fs(path), SecureString("pw")), 0);
      db.AddAccount(*db.AddCategory("Web").record, AccountTexts{SecureString("mail")});
      db.AddCategory("Bank");
    }
    s.Show();
    QVERIFY(s.Window().Files().LoadDatabase(Fs(path), SecureString("pw")));
    tree = s.Control<QTreeWidget>(CMainDlg::kTree);
    Select(s.Window().Tree().WithAccountItems(tree->topLevelItem(0))->child(0));
  }

  void Select(QTreeWidgetItem* item) {
    if (item->parent() != nullptr) item->parent()->setExpanded(true);
    tree->setCurrentItem(item);
  }
  QString Selected() const {
    QTreeWidgetItem* item = s.Window().Tree().Selection();
    return item == nullptr ? QString() : item->text(0);
  }
  // Adds an account to the selected category through the window's dialog.
  void AddInWindow(const QString& name) {
    OnNextModal(AnswerAccount(name));
    s.Window().OnCommand(command::kNewAccount);
  }
  QList<int> Messages() { return s.Ui().MessageIds(); }
  bool TitleSaysReloaded() const {
    return s.Window().windowTitle().contains(s.Resources().String(string_id::kReloadedTitleNote));
  }

  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("vault.psw"));
  mutable MainWindowSession s;
  QTreeWidget* tree = nullptr;
};

}  // namespace

class FileFollowerTest : public QObject {
  Q_OBJECT

 private slots:
  void theFileAndItsFolderAreWatchedWhileOpen() {
    Fixture f;
    QCOMPARE(f.s.Window().Follower().WatchedPaths(), (QStringList{f.dir.path(), f.path}));
    f.s.Window().OnCommand(command::kFileClose);
    QCOMPARE(f.s.Window().Follower().WatchedPaths(), QStringList());
  }

  // Seen by the watcher: the tree shows the new account, the selection stays on
  // "mail", the title says so for a while; the window's next change keeps both.
  void anAccountAddedByTheCliIsShownAndKeptByTheNextChange() {
    Fixture f;
    QCOMPARE(Cli("pw\n", {"add-account", f.path, "Web", "cli"}), 0);
    QTRY_COMPARE(Outline(f.s.Window().Tree()), QStringLiteral("Web[mail,cli] Bank[]"));
    QCOMPARE(f.Selected(), QStringLiteral("mail"));
    QVERIFY(f.TitleSaysReloaded());
    QTRY_VERIFY_WITH_TIMEOUT(!f.TitleSaysReloaded(), FileFollower::kTitleNoteMs + 5000);
    QVERIFY(f.Messages().isEmpty());

    f.AddInWindow(QStringLiteral("mine"));
    QCOMPARE(OutlineOfFile(f.path, "pw"), QStringLiteral("Web[mail,cli,mine] Bank[]"));
    QCOMPARE(Outline(f.s.Window().Tree()), QStringLiteral("Web[mail,cli,mine] Bank[]"));
    QCOMPARE(f.Selected(), QStringLiteral("mine"));
    QVERIFY(f.Messages().isEmpty());
  }

  // Met by the save before the watcher looked: the file is read again and the
  // window's change made on it.
  void aChangeMadeBeforeTheWatcherLooksGoesOntoTheCliVersion() {
    Fixture f;
    QCOMPARE(Cli("pw\n", {"add-account", f.path, "Web", "cli"}), 0);
    f.AddInWindow(QStringLiteral("mine"));
    QCOMPARE(OutlineOfFile(f.path, "pw"), QStringLiteral("Web[mail,cli,mine] Bank[]"));
    QCOMPARE(Outline(f.s.Window().Tree()), QStringLiteral("Web[mail,cli,mine] Bank[]"));
    QCOMPARE(f.Selected(), QStringLiteral("mine"));
    QVERIFY(f.Messages().isEmpty());

    // The CLI removed the category the window adds to: refused, nothing written.
    QCOMPARE(Cli("pw\n", {"rm", f.path, "Web"}), 0);
    const QByteArray theirs = Bytes(f.path);
    f.AddInWindow(QStringLiteral("late"));
    QCOMPARE(f.Messages(), QList<int>{string_id::kChangeRefusedOnReload});
    QCOMPARE(Bytes(f.path), theirs);
    QCOMPARE(Outline(f.s.Window().Tree()), QStringLiteral("Bank[]"));
  }

  // A sync tool writes its version beside the file and renames it over, twice: the
  // watcher follows the name to each new file.
  void aFileReplacedByARenameIsTakenIn() {
    Fixture f;
    for (const char* name : {"phone", "tablet"}) {
      const QString copy = f.dir.filePath(QStringLiteral(".vault.psw.sync-tmp"));
      QVERIFY(QFile::copy(f.path, copy));
      {
        PswDatabase other;
        QCOMPARE(other.Open(Fs(copy), SecureString("pw")), 0);
        QCOMPARE(other.AddAccount(*other.FindCategoryByName("Bank"), AccountTexts{SecureString(name)}).message, 0);
      }
      QVERIFY(std::rename(Fs(copy).c_str(), Fs(f.path).c_str()) == 0);
      QTRY_VERIFY(Outline(f.s.Window().Tree()).contains(QLatin1String(name)));
    }
    QCOMPARE(Outline(f.s.Window().Tree()), QStringLiteral("Web[mail] Bank[phone,tablet]"));
    QCOMPARE(f.Selected(), QStringLiteral("mail"));
    QVERIFY(f.Messages().isEmpty());
  }

  // The password changed by quillet-cli: the database closes with the message, and
  // the file stays as the CLI wrote it; seen by the watcher, or met by a change.
  void aPasswordChangedByTheCliClosesTheDatabaseWithoutWriting_data() {
    QTest::addColumn<bool>("changeFirst");
    QTest::newRow("seen by the watcher") << false;
    QTest::newRow("met by a change") << true;
  }
  void aPasswordChangedByTheCliClosesTheDatabaseWithoutWriting() {
    QFETCH(bool, changeFirst);
    Fixture f;
    QCOMPARE(Cli("pw\nnew-pw\n", {"passwd", f.path}), 0);
    const QByteArray theirs = Bytes(f.path);
    if (changeFirst) f.AddInWindow(QStringLiteral("mine"));
    QTRY_VERIFY(!f.s.Window().Document().IsOpen());
    QCOMPARE(f.Messages(), QList<int>{database_message::kNoLongerOpens});
    QVERIFY(f.s.Ui().messages.front().text.contains(f.s.Resources().String(string_id::kDatabaseClosed)));
    QCOMPARE(f.tree->topLevelItemCount(), 0);
    QVERIFY(!f.tree->isVisible());
    QCOMPARE(Bytes(f.path), theirs);
    QCOMPARE(OutlineOfFile(f.path, "new-pw"), QStringLiteral("Web[mail] Bank[]"));
  }

  // Another writer holds the lock for longer than the window waits: nothing is
  // written, the change stays in the window, and the next change saves both.
  void aBusyFileGetsNothingWrittenAndTheNextChangeSavesBoth() {
    Fixture f;
    const QByteArray before = Bytes(f.path);
    {
      fs::FileLock other;
      QCOMPARE(other.Acquire(Fs(f.path)), fs::FileLock::Result::kLocked);
      f.AddInWindow(QStringLiteral("first"));
      QCOMPARE(f.Messages(), QList<int>{database_message::kFileBusy});
      QCOMPARE(Bytes(f.path), before);
      QCOMPARE(Outline(f.s.Window().Tree()), QStringLiteral("Web[mail,first] Bank[]"));
      QVERIFY(f.s.Window().Document().HasUnsavedChanges());
    }
    f.AddInWindow(QStringLiteral("second"));
    QCOMPARE(f.Messages().size(), 1);
    QCOMPARE(OutlineOfFile(f.path, "pw"), QStringLiteral("Web[mail,first,second] Bank[]"));
    QVERIFY(!f.s.Window().Document().HasUnsavedChanges());
  }

  // A pipe put in the lock file's place (by another user who can write the folder):
  // the window's save refuses it at once instead of waiting on it for ever; nothing
  // is written and the change stays in the window.
  void aPipeInPlaceOfTheLockFileIsRefusedAtOnce() {
    Fixture f;
    const QByteArray before = Bytes(f.path);
    const QString lockFile = f.dir.filePath(QStringLiteral(".vault.psw.lock"));
    QVERIFY(QFile::remove(lockFile) || !QFile::exists(lockFile));
    QCOMPARE(::mkfifo(Fs(lockFile).c_str(), 0666), 0);
    QElapsedTimer took;
    took.start();
    f.AddInWindow(QStringLiteral("first"));
    QVERIFY(took.elapsed() < 5000);
    QCOMPARE(f.Messages(), QList<int>{database_message::kLockRefused});
    QCOMPARE(Bytes(f.path), before);
    QVERIFY(f.s.Window().Document().HasUnsavedChanges());
  }
};

QTEST_MAIN(FileFollowerTest)
#include "file_follower_test.moc"
