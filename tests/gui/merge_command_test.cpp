// "文件 → 合并…" and the conflict copies a file-sync tool leaves beside the database:
// the other copy merged in with its own password, the report, every failure telling
// what became of both files, the offer of a conflict copy (once per copy) and its
// move to the trash, which a separate program then reads as a file manager would.

#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTreeWidget>
#include <QtTest>

#include "database/password_database.h"
#include "dialogs/dlg_merge_report.h"
#include "fs/file_lock.h"
#include "main_window_session.h"
#include "mainwnd/commands.h"
#include "mainwnd/merge_strings.h"
#include "menus.h"
#include "modal.h"
#include "password_dialog.h"
#include "tree_outline.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

std::string Fs(const QString& path) { return QFile::encodeName(path).toStdString(); }

QByteArray Bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "Web[mail,shop] Bank[]" of a database file; empty when it does not open.
QString OutlineOfFile(const QString& path, const char* password) {
  PswDatabase db;
  if (db.Open(Fs(path), SecureString(password)) != 0) return {};
  return Outline(db.Categories());
}

AccountTexts Named(const char* name) {
  AccountTexts texts;
  texts.name = SecureString(name);
  return texts;
}

// A copy of the database at `from` that went its own way: "shop" added to its first
// category, and its password changed to `password`.
void MakeChangedCopy(const QString& from, const QString& to, const char* password = "pw") {
  QVERIFY(QFile::copy(from, to));
  PswDatabase db;
  QCOMPARE(db.Open(Fs(to), SecureString("pw")), 0);
  QVERIFY(db.AddAccount(db.Categories().front(), Named("shop")).record != nullptr);
  if (std::string_view(password) != "pw") QCOMPARE(db.ChangePassword(SecureString(password)), 0);
}

// What the trash at `trash` holds, as another program lists it: "NAME\tPATH" lines.
QString TrashListing(const QString& trash) {
  QProcess reader;
  reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(QUILLET_TRASH_READER), trash});
  if (!reader.waitForFinished(20000)) {
    reader.kill();
    reader.waitForFinished();
    return QStringLiteral("reader hung");
  }
  QStringList lines;
  for (const QString& line : QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
    lines << line.section('\t', 0, 1);
  return lines.join('\n');
}

// The report dialog, read and closed.
struct ReportSeen {
  QString summary;
  QString list;
};
std::function<void(QDialog*)> ReadReport(ReportSeen& seen) {
  return [&seen](QDialog* dialog) {
    auto* report = qobject_cast<CDlgMergeReport*>(dialog);
    QVERIFY(report != nullptr);
    seen.summary = report->SummaryText();
    seen.list = report->ListText();
    ClickButton(dialog, 1);
  };
}

// "vault.psw" (password "pw"): Web with mail, and Bank; the trash of the session's
// own data folder.
class Fixture {
 public:
  explicit Fixture(DatabaseFormat format = DatabaseFormat::kFormat2) {
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    PswDatabase db;
    // The cheapest key the second format takes: the tests open these files often.
    db.SetNewKeyCost(vault::kKdfFloor);
    QCOMPARE(db.Create(Fs(path), SecureString("pw"), format), 0);
    db.AddAccount(*db.AddCategory("Web").record, Named("mail"));
    db.AddCategory("Bank");
  }
  ~Fixture() { qunsetenv("XDG_DATA_HOME"); }

  void Open() {
    s.Show();
    QVERIFY(s.Window().Files().LoadDatabase(Fs(path), SecureString("pw")));
  }
  void Reopen() {
    s.Window().Files().OnFileClose();
    QVERIFY(s.Window().Files().LoadDatabase(Fs(path), SecureString("pw")));
  }
  QString Shown() { return Outline(s.Window().Tree()); }
  QString Trash() const { return dataHome.filePath(QStringLiteral("Trash")); }
  ScriptedUiServices& Ui() { return s.Ui(); }
  QList<int> Choices() const {
    QList<int> ids;
    for (const auto& m : s.Ui().choices) ids << m.stringId;
    return ids;
  }

  QTemporaryDir dir;
  QTemporaryDir dataHome;
  QString path = dir.filePath(QStringLiteral("vault.psw"));
  mutable MainWindowSession s;
};

}  // namespace

class MergeCommandTest : public QObject {
  Q_OBJECT

 private slots:
  // The other copy has its own password; a wrong one says so and asks again. The
  // tree and the file show the merged records; the other file is only read.
  void mergeTakesTheOtherCopyAndReportsIt() {
    Fixture f;
    f.Open();
    const QString other = f.dir.filePath(QStringLiteral("laptop.psw"));
    MakeChangedCopy(f.path, other, "other-pw");
    const QByteArray otherBefore = Bytes(other);

    f.Ui().fileAnswers << other;
    OnNextModal(AnswerPassword(QStringLiteral("wrong")));
    OnNextModal(AnswerPassword(QStringLiteral("other-pw")), 15000);
    ReportSeen report;
    OnNextModal(ReadReport(report), 15000);
    // Chosen from "文件", where it is grey while no database is open.
    QMenu* file = f.s.Window().findChild<QMenuBar*>(QStringLiteral("130"))->actions().at(1)->menu();
    QVERIFY(ItemStates(file).at(command::kMerge));
    for (QAction* item : file->actions()) {
      if (item->data().toInt() == command::kMerge) item->trigger();
    }

    QTRY_VERIFY(!report.summary.isEmpty());
    QCOMPARE(f.Ui().MessageIds(), QList<int>{merge_text::kOtherDidNotOpen});
    QVERIFY(f.Ui().messages[0].text.contains(QStringLiteral("laptop.psw")));
    QCOMPARE(f.Shown(), QStringLiteral("Web[mail,shop] Bank[]"));
    QCOMPARE(OutlineOfFile(f.path, "pw"), QStringLiteral("Web[mail,shop] Bank[]"));
    QCOMPARE(Bytes(other), otherBefore);
    QVERIFY2(report.summary.contains(QStringLiteral("laptop.psw")), qPrintable(report.summary));
    QVERIFY2(report.list.contains(QStringLiteral("shop")), qPrintable(report.list));
    // Not a conflict copy of the open file: no trash offered.
    QVERIFY(f.Ui().choices.isEmpty());

    // The same copy again has nothing new, and nothing is written.
    const QByteArray merged = Bytes(f.path);
    f.Ui().fileAnswers << other;
    OnNextModal(AnswerPassword(QStringLiteral("other-pw")), 15000);
    f.s.Window().OnCommand(command::kMerge);
    QTRY_COMPARE(f.Ui().MessageIds().size(), 2);
    QCOMPARE(f.Ui().MessageIds().last(), merge_text::kNothingToTake);
    QCOMPARE(Bytes(f.path), merged);
    f.s.Window().Files().OnFileClose();
    QVERIFY(!ItemStates(file).at(command::kMerge));
  }

  // Each failure says what became of both files, and neither changes.
  void aFailedMergeLeavesBothFiles() {
    struct Case {
      const char* name;
      DatabaseFormat openFormat;
      std::function<void(Fixture&, const QString& other)> makeOther;
      int message;
      bool asksFile;
    };
    const auto changedCopy = [](Fixture& f, const QString& other) { MakeChangedCopy(f.path, other); };
    const Case cases[] = {
        {"open file of format 1", DatabaseFormat::kFormat1, changedCopy, merge_text::kUpgradeThisFirst, false},
        {"other file of format 1", DatabaseFormat::kFormat2,
         [](Fixture&, const QString& other) {
           PswDatabase db;
           QCOMPARE(db.Create(Fs(other), SecureString("pw"), DatabaseFormat::kFormat1), 0);
         },
         merge_text::kUpgradeOtherFirst, true},
        {"another database", DatabaseFormat::kFormat2,
         [](Fixture&, const QString& other) {
           PswDatabase db;
           db.SetNewKeyCost(vault::kKdfFloor);
           QCOMPARE(db.Create(Fs(other), SecureString("pw"), DatabaseFormat::kFormat2), 0);
         },
         merge_text::kOtherDatabase, true},
    };
    for (const Case& c : cases) {
      Fixture f(c.openFormat);
      f.Open();
      const QString other = f.dir.filePath(QStringLiteral("other.psw"));
      c.makeOther(f, other);
      const QByteArray before = Bytes(f.path);
      const QByteArray otherBefore = Bytes(other);
      f.Ui().messages.clear();
      f.Ui().choices.clear();
      f.Ui().fileAnswers << other;
      if (c.asksFile) OnNextModal(AnswerPassword(QStringLiteral("pw")), 15000);
      f.s.Window().OnCommand(command::kMerge);
      QTRY_COMPARE_WITH_TIMEOUT(f.Ui().MessageIds(), QList<int>{c.message}, 15000);
      QVERIFY2(!c.asksFile || f.Ui().messages[0].text.contains(QStringLiteral("other.psw")), c.name);
      QCOMPARE(f.Ui().fileRequests.size(), c.asksFile ? 1 : 0);
      QCOMPARE(Bytes(f.path), before);
      QCOMPARE(Bytes(other), otherBefore);
      QCOMPARE(f.Shown(), QStringLiteral("Web[mail] Bank[]"));
    }
  }

  // Another program holds the file's lock past the window's wait: the merge is not
  // written, the window and the file stay as they were, the other file untouched.
  void aMergeThatCannotBeWrittenSaysBothFilesAreAsTheyWere() {
    Fixture f;
    f.Open();
    const QString other = f.dir.filePath(QStringLiteral("other.psw"));
    MakeChangedCopy(f.path, other);
    const QByteArray before = Bytes(f.path);
    fs::FileLock lock;
    QCOMPARE(lock.Acquire(Fs(f.path)), fs::FileLock::Result::kLocked);
    f.Ui().fileAnswers << other;
    OnNextModal(AnswerPassword(QStringLiteral("pw")), 15000);
    f.s.Window().OnCommand(command::kMerge);
    QTRY_COMPARE_WITH_TIMEOUT(f.Ui().MessageIds(), QList<int>{merge_text::kNotWritten}, 15000);
    const QString text = f.Ui().messages[0].text;
    QVERIFY2(text.contains(f.s.Resources().String(database_message::kFileBusy)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("other.psw")), qPrintable(text));
    QCOMPARE(Bytes(f.path), before);
    QCOMPARE(f.Shown(), QStringLiteral("Web[mail] Bank[]"));
  }

  // A conflict copy beside the file is offered as the file opens; merged, it may go
  // to the trash, where another program finds it with its original path. Offered
  // once: opening the file again asks nothing.
  void aConflictCopyIsOfferedMergedAndTrashed() {
    Fixture f;
    const QString copy = f.dir.filePath(QStringLiteral("vault (1).psw"));
    MakeChangedCopy(f.path, copy);
    f.Ui().choiceAnswers << 0 << 0;  // merge it; move it to the trash
    OnNextModal(AnswerPassword(QStringLiteral("pw")), 15000);
    ReportSeen report;
    OnNextModal(ReadReport(report), 15000);
    f.Open();

    QTRY_COMPARE(f.Choices(), (QList<int>{merge_text::kCopyOffer, merge_text::kTrashOffer}));
    QVERIFY(f.Ui().choices[0].text.contains(copy));
    QCOMPARE(f.Shown(), QStringLiteral("Web[mail,shop] Bank[]"));
    QCOMPARE(f.Ui().MessageIds(), QList<int>{merge_text::kTrashed});
    QVERIFY(!QFileInfo::exists(copy));
    const QString original = QFileInfo(f.dir.path()).canonicalFilePath() + QStringLiteral("/vault (1).psw");
    QCOMPARE(TrashListing(f.Trash()), QStringLiteral("vault (1).psw\t") + original);
    f.Reopen();
    QCOMPARE(f.Choices().size(), 2);
  }

  // "不合并" is remembered too; a new copy under the old name is offered again, and
  // so is a copy that appears while the file is open.
  void aDeclinedCopyIsNotAskedAgainButANewOneIs() {
    Fixture f;
    const QString copy = f.dir.filePath(QStringLiteral("vault.sync-conflict-20261217-101500-ABCDEFG.psw"));
    MakeChangedCopy(f.path, copy);
    f.Ui().choiceAnswers << 1;
    f.Open();
    QCOMPARE(f.Choices(), QList<int>{merge_text::kCopyOffer});
    f.Reopen();
    QCOMPARE(f.Choices().size(), 1);
    QCOMPARE(f.Shown(), QStringLiteral("Web[mail] Bank[]"));

    // The sync tool leaves another copy while the window is open.
    QVERIFY(QFile::remove(copy));
    f.Ui().choiceAnswers << 1;
    MakeChangedCopy(f.path, copy);
    QTRY_COMPARE_WITH_TIMEOUT(f.Choices().size(), 2, 10000);
    QCOMPARE(f.Ui().choices[1].text.contains(copy), true);
    QVERIFY(QFileInfo::exists(copy));
  }

  // The trash cannot be made: the copy stays where it was, and the message says so.
  void aCopyThatCannotGoToTheTrashStaysWhereItWas() {
    Fixture f;
    const QString blocker = f.dataHome.filePath(QStringLiteral("not-a-folder"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker));
    const QString copy = f.dir.filePath(QStringLiteral("vault (conflicted copy 2026-12-17).psw"));
    MakeChangedCopy(f.path, copy);
    f.Ui().choiceAnswers << 0 << 0;
    OnNextModal(AnswerPassword(QStringLiteral("pw")), 15000);
    ReportSeen report;
    OnNextModal(ReadReport(report), 15000);
    f.Open();
    QTRY_COMPARE(f.Ui().MessageIds(), QList<int>{merge_text::kNotTrashed});
    QVERIFY2(f.Ui().messages[0].text.contains(copy), qPrintable(f.Ui().messages[0].text));
    QVERIFY(QFileInfo::exists(copy));
    QCOMPARE(OutlineOfFile(f.path, "pw"), QStringLiteral("Web[mail,shop] Bank[]"));
  }
};

QTEST_MAIN(MergeCommandTest)
#include "merge_command_test.moc"
