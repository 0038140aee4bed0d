// "撤销" and "重做" in the window: every kind of change taken back and made again, each
// step written at once (the file read back by quillet-cli), through the rules for a
// file another program writes; the steps go with the database when it closes or
// locks. Also what a lock shows: the title and the help panel name the locked file.

#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTreeWidget>
#include <QtTest>

#include "app/string_ids.h"
#include "html_view.h"
#include "main_window_session.h"
#include "mainwnd/commands.h"
#include "menus.h"
#include "modal.h"
#include "password_dialog.h"
#include "protected_controls.h"
#include "record_text.h"
#include "tree_outline.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

// Runs quillet-cli on the database with the password on standard input; its standard
// output, one entry a line.
QStringList Cli(const QStringList& arguments, int* status = nullptr) {
  QProcess cli;
  cli.start(QStringLiteral(QUILLET_CLI), QStringList{QStringLiteral("--password-stdin")} + arguments);
  cli.write("pw\n");
  cli.closeWriteChannel();
  if (!cli.waitForFinished(30000)) cli.kill();
  if (status != nullptr) *status = cli.exitCode();
  return QString::fromUtf8(cli.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A started window open on "sample.psw" (password "pw"):
//   Work: mail, bank      Home: wifi
class Fixture {
 public:
  Fixture() {
    path = dir.filePath(QStringLiteral("sample.psw"));
    {
      PswDatabase db;
      QCOMPARE(db.Create(path.toStdString(), SecureString("pw")), 0);
      const CategoryRecord* work = db.AddCategory("Work").record;
      db.AddAccount(*work, Texts("mail", "user@mail", "p@ss1", "https://mail.example", "note"));
      db.AddAccount(*work, Texts("bank", "8888", "0000"));
      db.AddAccount(*db.AddCategory("Home").record, Texts("wifi", "home", "secret"));
    }
    QVERIFY(W().Files().LoadDatabase(path.toStdString(), SecureString("pw")));
    tree = s.Control<QTreeWidget>(CMainDlg::kTree);
    s.Show();
  }

  CMainDlg& W() { return s.Window(); }
  QTreeWidgetItem* Category(int index) { return W().Tree().WithAccountItems(tree->topLevelItem(index)); }
  void Select(QTreeWidgetItem* item) { W().Tree().Select(item); }
  void Run(int command) { W().OnCommand(command); }
  bool Enabled(int command) { return W().Commands().Enabled(command).value_or(false); }

  // The file as quillet-cli reads it: "Work[mail,bank] Home[wifi]".
  QString OnDisk() {
    QStringList parts;
    for (const QString& category : Cli({QStringLiteral("ls"), path})) {
      parts << category + QLatin1Char('[') + Cli({QStringLiteral("ls"), path, category}).join(QLatin1Char(',')) +
                   QLatin1Char(']');
    }
    return parts.join(QLatin1Char(' '));
  }
  // The window's tree, which must show the same.
  QString InTree() { return Outline(W().Tree()); }

  QTemporaryDir dir;
  QString path;
  MainWindowSession s;
  QTreeWidget* tree = nullptr;
};

const QString kStart = QStringLiteral("Work[mail,bank] Home[wifi]");

}  // namespace

class UndoCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  // Eight changes of every kind, then taken back newest first, each undo written at
  // once; then all made again. The passwords come back with their accounts.
  void everyKindOfChangeIsTakenBackAndMadeAgain() {
    Fixture f;
    QVERIFY(!f.Enabled(command::kUndo));
    QVERIFY(!f.Enabled(command::kRedo));
    QStringList states{kStart};
    const auto changed = [&](const char* expected) {
      QCOMPARE(f.InTree(), QString::fromUtf8(expected));
      QCOMPARE(f.OnDisk(), QString::fromUtf8(expected));
      states << QString::fromUtf8(expected);
    };

    f.Select(f.Category(0)->child(1));  // bank
    f.s.Ui().okCancelAnswers.enqueue(true);
    f.Run(command::kDelete);
    changed("Work[mail] Home[wifi]");

    f.Select(f.Category(0)->child(0));  // mail: a new name and a longer password
    OnNextModal(AnswerAccount(QStringLiteral("post"), QStringLiteral("X")));
    f.Run(command::kModify);
    changed("Work[post] Home[wifi]");
    QVERIFY(Cli({QStringLiteral("show"), f.path, QStringLiteral("Work"), QStringLiteral("post"),
                 QStringLiteral("--show-password")})
                .join('\n')
                .contains(QStringLiteral("p@ss1X")));

    f.Select(f.Category(1));
    OnNextModal(AnswerName(QStringLiteral("House")));
    f.Run(command::kModify);
    changed("Work[post] House[wifi]");

    f.Select(f.Category(1));
    f.Run(command::kMoveUp);
    changed("House[wifi] Work[post]");

    f.Select(f.Category(0)->child(0));  // wifi, pasted into Work
    f.Run(command::kCopy);
    f.Select(f.Category(1));
    f.Run(command::kPaste);
    changed("House[wifi] Work[post,wifi]");

    OnNextModal(AnswerName(QStringLiteral("New")));
    f.Run(command::kNewCategory);
    changed("House[wifi] Work[post,wifi] New[]");

    f.Select(f.Category(2));
    OnNextModal(AnswerAccount(QStringLiteral("acc"), QStringLiteral("pw2")));
    f.Run(command::kNewAccount);
    changed("House[wifi] Work[post,wifi] New[acc]");

    f.Select(f.Category(0));
    f.s.Ui().okCancelAnswers.enqueue(true);
    f.Run(command::kDelete);
    changed("Work[post,wifi] New[acc]");

    for (qsizetype i = states.size() - 2; i >= 0; --i) {
      QVERIFY(f.Enabled(command::kUndo));
      f.Run(command::kUndo);
      QCOMPARE(f.OnDisk(), states[i]);
      QCOMPARE(f.InTree(), states[i]);
    }
    QVERIFY(!f.Enabled(command::kUndo));
    const QString mail = Cli({QStringLiteral("show"), f.path, QStringLiteral("Work"), QStringLiteral("mail"),
                              QStringLiteral("--show-password")})
                             .join('\n');
    QVERIFY(mail.contains(QStringLiteral("p@ss1")) && !mail.contains(QStringLiteral("p@ss1X")));
    QVERIFY(Cli({QStringLiteral("show"), f.path, QStringLiteral("Work"), QStringLiteral("bank"),
                 QStringLiteral("--show-password")})
                .join('\n')
                .contains(QStringLiteral("8888")));

    for (qsizetype i = 1; i < states.size(); ++i) {
      QVERIFY(f.Enabled(command::kRedo));
      f.Run(command::kRedo);
      QCOMPARE(f.OnDisk(), states[i]);
      QCOMPARE(f.InTree(), states[i]);
    }
    QVERIFY(!f.Enabled(command::kRedo));

    // A new change after an undo: what was taken back cannot be made again.
    f.Run(command::kUndo);
    QVERIFY(f.Enabled(command::kRedo));
    f.Select(f.Category(0));
    f.Run(command::kMoveDown);
    QVERIFY(!f.Enabled(command::kRedo));
    QVERIFY(!f.s.Ui().MessageIds().contains(string_id::kChangeRefusedOnReload));
  }

  // quillet-cli writes the file while the window holds a step: an undo whose record
  // is still there is made on that version, keeping the other program's change; one
  // whose record is gone is refused with the message of such changes and writes
  // nothing, and the step is dropped.
  void anUndoGoesThroughTheRulesForAnotherWriter() {
    Fixture f;
    f.Select(f.Category(0)->child(1));  // bank
    f.s.Ui().okCancelAnswers.enqueue(true);
    f.Run(command::kDelete);
    int status = -1;
    Cli({QStringLiteral("add-account"), f.path, QStringLiteral("Home"), QStringLiteral("tv")}, &status);
    QCOMPARE(status, 0);
    f.Run(command::kUndo);
    QCOMPARE(f.OnDisk(), QStringLiteral("Work[mail,bank] Home[wifi,tv]"));
    QTRY_COMPARE(f.InTree(), QStringLiteral("Work[mail,bank] Home[wifi,tv]"));
    QVERIFY(!f.s.Ui().MessageIds().contains(string_id::kChangeRefusedOnReload));

    f.Run(command::kRedo);  // bank deleted again
    Cli({QStringLiteral("rm"), f.path, QStringLiteral("Work")}, &status);
    QCOMPARE(status, 0);
    f.Run(command::kUndo);
    QCOMPARE(f.s.Ui().MessageIds().count(string_id::kChangeRefusedOnReload), 1);
    QCOMPARE(f.OnDisk(), QStringLiteral("Home[wifi,tv]"));
    QTRY_COMPARE(f.InTree(), QStringLiteral("Home[wifi,tv]"));
    QVERIFY(!f.Enabled(command::kRedo));
  }

  // A lock closes the database and drops its steps; opened again, it has none.
  void aLockDropsTheSteps() {
    Fixture f;
    f.Select(f.Category(0)->child(1));
    f.s.Ui().okCancelAnswers.enqueue(true);
    f.Run(command::kDelete);
    QVERIFY(f.Enabled(command::kUndo));

    f.Run(command::kLock);
    QVERIFY(!f.W().Document().IsOpen());
    QVERIFY(!f.Enabled(command::kUndo));
    QVERIFY(f.W().Files().LoadDatabase(f.path.toStdString(), SecureString("pw")));
    QVERIFY(!f.Enabled(command::kUndo));
    QCOMPARE(f.OnDisk(), QStringLiteral("Work[mail] Home[wifi]"));
  }

  // Until it is open again, the title names the locked file and says that it is
  // locked, and the help panel begins with how to open it again.
  void aLockedFileIsNamedInTheTitleAndTheHelpPanel() {
    Fixture f;
    const QString title = f.W().windowTitle();
    auto* help = f.s.Control<HtmlView>(CMainDlg::kHelpPanel);
    f.Run(command::kLock);
    QCOMPARE(f.W().windowTitle(),
             title + f.s.Resources().String(string_id::kLockedTitleNote).arg(QStringLiteral("sample.psw")));
    QTRY_VERIFY(help->toPlainText().contains(QStringLiteral("sample.psw")));
    QVERIFY(help->toPlainText().contains(QStringLiteral("Ctrl+O")));

    QVERIFY(f.W().Files().LoadDatabase(f.path.toStdString(), SecureString("pw")));
    QCOMPARE(f.W().windowTitle(), title);
    QTRY_VERIFY(!help->toPlainText().contains(QStringLiteral("sample.psw")));
  }

  // "编辑" offers both with their keys; Ctrl+Z and Ctrl+Shift+Z run them.
  void theEditMenuAndTheKeys() {
    Fixture f;
    QMenu* edit = f.W().findChild<QMenuBar*>(QStringLiteral("130"))->actions().at(2)->menu();
    QVERIFY(!ItemStates(edit).at(command::kUndo));
    QKeySequence undoKey;
    for (QAction* action : edit->actions()) {
      if (action->data().toInt() == command::kUndo) undoKey = action->shortcut();
    }
    QCOMPARE(undoKey, QKeySequence(Qt::CTRL | Qt::Key_Z));

    f.Select(f.Category(1));
    f.Run(command::kMoveUp);
    QVERIFY(ItemStates(edit).at(command::kUndo));
    QVERIFY(!ItemStates(edit).at(command::kRedo));
    f.W().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.W()));
    f.tree->setFocus();
    QTest::keyClick(f.tree, Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(f.OnDisk(), kStart);
    QTest::keyClick(f.tree, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(f.OnDisk(), QStringLiteral("Home[wifi] Work[mail,bank]"));
  }
};

QTEST_MAIN(UndoCommandsTest)
#include "undo_commands_test.moc"
