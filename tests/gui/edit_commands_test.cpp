// The editing commands of the main window, driven through its dispatcher and the
// real dialogs: adding, renaming, editing, deleting, moving, copying and pasting.
// After every command the lists, the tree and the file must tell the same story.

#include <QCheckBox>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include "app/ansi_text.h"
#include "dialogs/dlg_account.h"
#include "dialogs/dlg_class_name.h"
#include "dialogs/dlg_history.h"
#include "html_view.h"
#include "main_window_session.h"
#include "mainwnd/commands.h"
#include "mainwnd/edit_commands.h"
#include "menus.h"
#include "modal.h"
#include "password_dialog.h"
#include "protected_controls.h"
#include "tree_outline.h"
#include "record_text.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

// A started window on a small database, shown with the tree in place:
//   工作: mail, bank, shop      Home: wifi
class Fixture {
 public:
  Fixture() {
    path = dir.filePath(QStringLiteral("sample.psw")).toStdString();
    PswDatabase& db = s.Window().Document().Database();
    QCOMPARE(db.Create(path, SecureString("pw")), 0);
    const CategoryRecord* work = db.AddCategory(Ansi("工作")).record;
    db.AddAccount(*work, Texts("mail", "user@mail", "p@ss1", "https://mail.example", "备注一"));
    db.AddAccount(*work, Texts("bank", "8888", "0000"));
    db.AddAccount(*work, Texts("shop", "buyer"));
    db.AddAccount(*db.AddCategory("Home").record, Texts("wifi", "home", "秘密"));
    s.Window().Tree().Fill(s.Window().Document().Database().Categories());
    tree = s.Control<QTreeWidget>(CMainDlg::kTree);
    tree->show();
    s.Control<HtmlView>(CMainDlg::kHelpPanel)->hide();
    s.Show();
  }

  PswDatabase& Db() { return s.Window().Document().Database(); }
  // The categories' items, with their account items.
  QTreeWidgetItem* Work() { return Category(0); }
  QTreeWidgetItem* Home() { return Category(1); }
  QTreeWidgetItem* Category(int index) { return s.Window().Tree().WithAccountItems(tree->topLevelItem(index)); }
  // Selects as a person does: a category's item is opened before one of its
  // accounts can be chosen.
  void Select(QTreeWidgetItem* item) {
    if (item->parent() != nullptr && !item->parent()->isExpanded()) item->parent()->setExpanded(true);
    tree->setCurrentItem(item);
  }
  void Run(int command) { s.Window().OnCommand(command); }
  QString Panel(int id = CMainDlg::kAccountEdit) { return s.Control<CEditPw>(id)->Text(); }
  QList<int> Messages() { return s.Ui().MessageIds(); }
  bool BarEnabled(int position) {
    return s.Window().findChild<QMenuBar*>(QStringLiteral("130"))->actions().at(position)->isEnabled();
  }

  // The lists, the tree and the file agree, and this is what they hold.
  void Agree(const QString& outline) {
    // Every item shows its own record; an account points at no item only while its
    // category's account items are not made.
    for (const CategoryRecord& c : Db().Categories()) {
      auto* item = static_cast<QTreeWidgetItem*>(c.treeItem);
      QCOMPARE(item->data(0, TreeController::kRecordRole).value<const void*>(), static_cast<const void*>(&c));
      for (const AccountRecord& a : c.accounts) {
        auto* accountItem = static_cast<QTreeWidgetItem*>(a.treeItem);
        if (accountItem == nullptr) {
          QCOMPARE(item->childCount(), 0);
          continue;
        }
        QCOMPARE(accountItem->parent(), item);
        QCOMPARE(accountItem->data(0, TreeController::kRecordRole).value<const void*>(), static_cast<const void*>(&a));
      }
    }
    QCOMPARE(Outline(Db().Categories()), outline);
    QCOMPARE(Outline(s.Window().Tree()), outline);
    PswDatabase file;
    QCOMPARE(file.Open(path, SecureString("pw")), 0);
    QCOMPARE(Outline(file.Categories()), outline);
  }

  QTemporaryDir dir;
  std::string path;
  MainWindowSession s;
  QTreeWidget* tree = nullptr;
};

const QString kStart = QStringLiteral("工作[mail,bank,shop] Home[wifi]");

}  // namespace

class EditCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  // 32778: a category typed in Chinese through the input method is appended at the
  // root, selected (the next new account goes into it) and saved; a cancelled dialog
  // changes nothing.
  void newCategory() {
    Fixture f;
    f.Select(f.Home()->child(0));
    OnNextModal([](QDialog* d) { ClickButton(d, 2); });
    f.Run(command::kNewCategory);
    f.Agree(kStart);
    QString title;
    OnNextModal([&](QDialog* d) {
      title = d->windowTitle();
      AnswerName(QStringLiteral("银行卡"))(d);
    });
    f.Run(command::kNewCategory);
    QCOMPARE(title, f.s.Resources().String(10015));
    f.Agree(kStart + QStringLiteral(" 银行卡[]"));
    QCOMPARE(f.Db().Categories().back().sequence, 3);
    QCOMPARE(f.s.Window().Tree().Selection(), f.Category(2));
    QVERIFY(!f.BarEnabled(MainMenus::kBarDown));
    QVERIFY(f.BarEnabled(MainMenus::kBarUp));
    QCOMPARE(f.Panel(CMainDlg::kPasswordEdit), QString());
    OnNextModal(AnswerAccount(QStringLiteral("储蓄卡"), QStringLiteral("pw3")));
    f.Run(command::kNewAccount);
    f.Agree(kStart + QStringLiteral(" 银行卡[储蓄卡]"));

    // With no database open (a call past the greyed menu item) nothing is asked and
    // nothing is added to lists that no file would hold.
    f.s.Window().OnCommand(command::kFileClose);
    f.Run(command::kNewCategory);
    QCOMPARE(f.Messages(), QList<int>{database_message::kNoDatabaseOpen});
    QVERIFY(f.Db().Categories().empty());
  }

  // 32779: without a selection 10018; otherwise the account goes to the end of the
  // selected category (an account selected: its category), is selected and shown.
  void newAccount() {
    Fixture f;
    f.Run(command::kNewAccount);
    QCOMPARE(f.Messages(), QList<int>{10018});
    f.Select(f.Work()->child(0));
    OnNextModal(AnswerAccount(QStringLiteral("邮箱二"), QStringLiteral("pw2")));
    f.Run(command::kNewAccount);
    f.Agree(QStringLiteral("工作[mail,bank,shop,邮箱二] Home[wifi]"));
    QCOMPARE(f.Db().Categories().front().accounts.back().sequence, 4);
    QCOMPARE(f.s.Window().Tree().Selection(), f.Work()->child(3));
    QCOMPARE(f.Panel(CMainDlg::kPasswordEdit), QStringLiteral("pw2"));
  }

  // The hide boxes are remembered from one dialog to the next only on "确定".
  void hideFlagsAreRememberedOnlyOnOk() {
    Fixture f;
    f.Select(f.Home());
    OnNextModal([](QDialog* d) {
      d->findChild<QCheckBox*>(QString::number(CDlgAccount::kPasswordHide))->click();
      ClickButton(d, 2);
    });
    f.Run(command::kNewAccount);
    QVERIFY(f.s.Window().Editing().HideFlags() == AccountHideFlags{});
    OnNextModal([](QDialog* d) {
      d->findChild<QCheckBox*>(QString::number(CDlgAccount::kPasswordHide))->click();
      AnswerAccount(QStringLiteral("n"))(d);
    });
    f.Run(command::kNewAccount);
    AccountHideFlags shown;
    shown.password = false;
    QVERIFY(f.s.Window().Editing().HideFlags() == shown);
    bool masked = true;
    f.Select(f.Home()->child(0));
    OnNextModal([&](QDialog* d) {
      masked = d->findChild<CEditPw*>(QString::number(CDlgAccount::kPassword))->IsMasked();
      ClickButton(d, 2);
    });
    f.Run(command::kModify);
    QVERIFY(!masked);
  }

  // 32802 by the kind of the selection: rename (caption 10026, the current name) or
  // edit (caption 10027, the record's texts; the old texts go to the history on
  // "确定", changed or not).
  void modify() {
    Fixture f;
    f.Run(command::kModify);
    QCOMPARE(f.Messages(), QList<int>{10038});
    f.Db().SetRecordHistory(true);

    f.Select(f.Home());
    QString title, shown;
    OnNextModal([&](QDialog* d) {
      title = d->windowTitle();
      shown = d->findChild<CEditPw*>(QString::number(CDlgClassName::kName))->Text();
      AnswerName(QStringLiteral("家"))(d);
    });
    f.Run(command::kModify);
    QCOMPARE(title, f.s.Resources().String(10026));
    QCOMPARE(shown, QStringLiteral("Home"));
    f.Agree(QStringLiteral("工作[mail,bank,shop] 家[wifi]"));

    f.Select(f.Home()->child(0));
    OnNextModal([&](QDialog* d) {
      title = d->windowTitle();
      shown = d->findChild<CEditPw*>(QString::number(CDlgAccount::kPassword))->Text();
      ClickButton(d, 1);
    });
    f.Run(command::kModify);
    QCOMPARE(title, f.s.Resources().String(10027));
    QCOMPARE(shown, QStringLiteral("秘密"));
    QCOMPARE(f.Db().History().size(), 1u);
    OnNextModal(AnswerAccount(QStringLiteral("路由器"), QStringLiteral("x")));
    f.Run(command::kModify);
    f.Agree(QStringLiteral("工作[mail,bank,shop] 家[路由器]"));
    QCOMPARE(f.Panel(CMainDlg::kPasswordEdit), QStringLiteral("秘密x"));
    QCOMPARE(FromAnsi(f.Db().HistoryText()),
             QStringLiteral("(1)[家][wifi][home][秘密][][]\r\n(2)[家][wifi][home][秘密][][]"));
  }

  // 32797 → 32781: the confirmation names category and account; the selection goes
  // to the next account, else the one before, else the category (panel blank).
  void deleteAccount_data() {
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("account");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("selected");
    QTest::newRow("middle of three") << 0 << 1 << "工作[mail,shop] Home[wifi]"
                                     << "shop";
    QTest::newRow("last of three") << 0 << 2 << "工作[mail,bank] Home[wifi]"
                                   << "bank";
    QTest::newRow("the only one") << 1 << 0 << "工作[mail,bank,shop] Home[]"
                                  << "Home";
  }
  void deleteAccount() {
    QFETCH(int, category);
    QFETCH(int, account);
    QFETCH(QString, after);
    QFETCH(QString, selected);
    Fixture f;
    QTreeWidgetItem* item = f.Category(category)->child(account);
    const QString name = item->text(0);
    f.Select(item);
    f.s.Ui().okCancelAnswers << false << true;
    f.Run(command::kDelete);
    f.Agree(kStart);
    f.Run(command::kDelete);
    QCOMPARE(f.s.Ui().messages.back().text,
             f.s.Resources()
                 .String(10024)
                 .replace(QStringLiteral("“%s” 的"), "“" + f.tree->topLevelItem(category)->text(0) + "” 的")
                 .replace(QStringLiteral("%s"), name));
    f.Agree(after);
    QCOMPARE(f.s.Window().Tree().Selection()->text(0), selected);
    if (selected == QStringLiteral("Home")) QCOMPARE(f.Panel(), QString());
  }

  // 32797 → 32780: the accounts go to the history first to last (so it lists them
  // last to first); the last category leaves no selection, no copy mark, grey moves.
  void deleteCategories() {
    Fixture f;
    f.Db().SetRecordHistory(true);
    f.s.Ui().okCancelAnswers << true << true << true << true << true;  // each delete asked and agreed
    f.Select(f.Work()->child(1));
    f.Run(command::kCopy);
    f.Run(command::kDelete);  // 32781
    f.Select(f.Work());
    f.Run(command::kCopy);
    f.Select(f.Work()->child(0));
    f.Run(command::kDelete);
    QCOMPARE(f.s.Ui().messages.back().text, QStringLiteral("确定删除 “工作” 的帐户 “mail” 吗？"));
    f.Run(command::kDelete);  // "shop" is selected now, the last one
    f.Select(f.Work());
    f.Run(command::kDelete);
    QCOMPARE(f.s.Ui().messages.back().text, QStringLiteral("确定删除 “工作” 分类吗？"));
    f.Agree(QStringLiteral("Home[wifi]"));
    QCOMPARE(f.s.Window().Tree().Selection(), f.Work());  // Home, now the first
    QVERIFY(!f.s.Window().Tree().HasCopyMark());          // the marked category itself went

    f.Select(f.Work()->child(0));
    f.Run(command::kCopy);
    f.Select(f.Work());
    f.Run(command::kDelete);
    f.Agree(QString());
    QCOMPARE(f.s.Window().Tree().Selection(), nullptr);
    QVERIFY(!f.s.Window().Tree().HasCopyMark());
    QVERIFY(!f.BarEnabled(MainMenus::kBarUp) && !f.BarEnabled(MainMenus::kBarDown));
    QCOMPARE(FromAnsi(f.Db().HistoryText()).split("\r\n").size(), 4);
    QVERIFY(FromAnsi(f.Db().HistoryText()).startsWith(QStringLiteral("(1)[Home][wifi]")));
    f.Run(command::kDelete);
    QCOMPARE(f.Messages().back(), 10039);
  }

  // Messages of the commands without what they need.
  void refusals_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("selectCategory");
    QTest::addColumn<int>("message");
    QTest::newRow("up, nothing selected") << int(command::kMoveUp) << false << 10040;
    QTest::newRow("down, nothing selected") << int(command::kMoveDown) << false << 10041;
    QTest::newRow("paste, no mark") << int(command::kPaste) << false << 10030;
    QTest::newRow("rename, nothing selected") << int(command::kRenameCategory) << false << 10020;
    QTest::newRow("category up, nothing selected") << int(command::kCategoryUp) << false << 10020;
    QTest::newRow("edit account, category selected") << int(command::kEditAccount) << true << 10023;
    QTest::newRow("delete account, category selected") << int(command::kDeleteAccount) << true << 10023;
    QTest::newRow("account down, category selected") << int(command::kAccountDown) << true << 10023;
  }
  void refusals() {
    QFETCH(int, command);
    QFETCH(bool, selectCategory);
    QFETCH(int, message);
    Fixture f;
    if (selectCategory) f.Select(f.Work());
    f.Run(command);
    QCOMPARE(f.Messages(), QList<int>{message});
    f.Agree(kStart);
  }

  // 32795/32796 on accounts: the items keep their places and exchange records; the
  // selection follows the moved account; at an end nothing happens, nothing saves.
  void moveAccounts() {
    Fixture f;
    f.Select(f.Work()->child(0));
    const int saves = f.s.Ui().waitCursorShown;
    f.Run(command::kMoveUp);
    QCOMPARE(f.s.Ui().waitCursorShown - saves, 1);  // looked, but wrote nothing
    QCOMPARE(f.Messages(), QList<int>());
    f.Select(f.Work()->child(1));
    f.Run(command::kMoveUp);
    f.Agree(QStringLiteral("工作[bank,mail,shop] Home[wifi]"));
    QCOMPARE(f.s.Window().Tree().Selection(), f.Work()->child(0));
    QCOMPARE(f.Panel(), QStringLiteral("8888"));
    f.Run(command::kMoveDown);
    f.Run(command::kMoveDown);
    f.Agree(QStringLiteral("工作[mail,shop,bank] Home[wifi]"));
    QCOMPARE(f.s.Window().Tree().Selection(), f.Work()->child(2));
    QVERIFY(!f.BarEnabled(MainMenus::kBarDown) && f.BarEnabled(MainMenus::kBarUp));
  }

  // Categories: both items get the accounts of the record they now show; a copy mark
  // on one of the rebuilt account items follows its account.
  void moveCategories() {
    Fixture f;
    f.Select(f.Work()->child(2));
    f.Run(command::kCopy);
    f.Run(command::kCategoryDown);
    f.Agree(QStringLiteral("Home[wifi] 工作[mail,bank,shop]"));
    QCOMPARE(f.s.Window().Tree().Selection(), f.tree->topLevelItem(1));
    QVERIFY(!f.tree->topLevelItem(0)->isExpanded());
    QCOMPARE(f.Panel(), QString());
    f.Select(f.tree->topLevelItem(0));
    f.Run(command::kPaste);
    f.Agree(QStringLiteral("Home[wifi,shop] 工作[mail,bank,shop]"));
    QVERIFY(f.Messages().isEmpty());
    f.Select(f.tree->topLevelItem(1));
    f.Run(command::kMoveDown);  // last: nothing
    f.Run(command::kMoveUp);
    f.Agree(QStringLiteral("工作[mail,bank,shop] Home[wifi,shop]"));
  }

  // Paste takes the copied record as it is when it runs: after a move, from wherever
  // the move put it (never what now sits at the copied place); after an edit, with
  // the edited texts.
  void pasteTakesTheCopiedRecordWhereverItMoved() {
    Fixture f;
    f.Select(f.Work()->child(0));
    f.Run(command::kCopy);
    f.Run(command::kMoveDown);  // "mail" now shows on the second item, "bank" on the first
    f.Select(f.Home());
    f.Run(command::kPaste);
    f.Agree(QStringLiteral("工作[bank,mail,shop] Home[wifi,mail]"));
    QCOMPARE(f.s.Window().Tree().Selection(), f.Home()->child(1));
    QCOMPARE(f.Panel(CMainDlg::kPasswordEdit), QStringLiteral("p@ss1"));

    f.Select(f.Work()->child(1));
    OnNextModal(AnswerAccount(QStringLiteral("mail2")));
    f.Run(command::kModify);
    f.Select(f.Home()->child(0));  // an account of another category: pasted there
    f.Run(command::kPaste);
    f.Agree(QStringLiteral("工作[bank,mail2,shop] Home[wifi,mail,mail2]"));
    QVERIFY(f.Messages().isEmpty());
  }

  // A category pasted gets the same name and copies of all its accounts; an account
  // mark with nothing selected asks for a category (10031); deleting the marked
  // account clears the mark and greys "粘贴".
  void pasteCategoriesAndClearedMarks() {
    Fixture f;
    f.Select(f.Home());
    f.Run(command::kCopy);
    f.Run(command::kPaste);
    f.Agree(kStart + QStringLiteral(" Home[wifi]"));
    QCOMPARE(f.s.Window().Tree().Selection(), f.tree->topLevelItem(2));
    const CategoryRecord& copy = f.Db().Categories().back();
    QCOMPARE(copy.accounts.front().password, Ansi("秘密"));
    QCOMPARE(copy.sequence, 3);

    f.Select(f.Work()->child(1));
    f.Run(command::kCopy);
    f.s.Ui().okCancelAnswers << true;
    f.Run(command::kDelete);
    QVERIFY(!f.s.Window().Tree().HasCopyMark());
    QMenu* edit = f.s.Window().findChild<QMenuBar*>(QStringLiteral("130"))->actions().at(MainMenus::kBarEdit)->menu();
    QVERIFY(!ItemStates(edit).at(command::kPaste));
  }

  // 32844: recording is off by default (nothing recorded); ticking "记录" and
  // leaving with "关闭" switches it on and writes "HisRecord"; two edits then show as
  // (1) newest and (2) older; the cancel key leaves the switch as it was.
  void editHistoryCommand() {
    Fixture f;
    f.Select(f.Home()->child(0));
    OnNextModal(AnswerAccount(QStringLiteral("w0")));
    f.Run(command::kModify);
    QVERIFY(f.Db().History().empty());
    QString shown = QStringLiteral("unset");
    OnNextModal([&](QDialog* d) {
      shown = d->findChild<CREditPw*>(QString::number(CDlgHistory::kText))->Text();
      d->findChild<QCheckBox*>(QString::number(CDlgHistory::kRecord))->click();
      ClickButton(d, 1);
    });
    f.Run(command::kEditHistory);
    QCOMPARE(shown, QString());
    QVERIFY(f.Db().RecordsHistory());
    QCOMPARE(CSettings().GetHisRecord(), 1);
    OnNextModal(AnswerAccount(QStringLiteral("w1")));
    f.Run(command::kModify);
    OnNextModal(AnswerAccount(QStringLiteral("w2")));
    f.Run(command::kModify);
    OnNextModal([&](QDialog* d) {
      shown = d->findChild<CREditPw*>(QString::number(CDlgHistory::kText))->Text();
      d->findChild<QCheckBox*>(QString::number(CDlgHistory::kRecord))->click();
      QTest::keyClick(d, Qt::Key_Escape);
    });
    f.Run(command::kEditHistory);
    QCOMPARE(shown, QStringLiteral("(1)[Home][w1][home][秘密][][]\n(2)[Home][w0][home][秘密][][]"));
    QVERIFY(f.Db().RecordsHistory());
    QCOMPARE(CSettings().GetHisRecord(), 1);
  }

  // A save that fails in the middle of an edit is shown once; the lists and the tree
  // keep the change and agree; the next change saves everything.
  void failedSaveIsShownOnceAndTheNextChangeSaves() {
    Fixture f;
    const QString folder = f.dir.path();
    QVERIFY(QDir(folder).removeRecursively());
    f.Select(f.Work()->child(0));
    f.s.Ui().okCancelAnswers << true;
    f.Run(command::kDelete);
    QCOMPARE(f.Messages(), (QList<int>{10024, database_message::kFileFailed}));
    QCOMPARE(Outline(f.Db().Categories()), QStringLiteral("工作[bank,shop] Home[wifi]"));
    QCOMPARE(Outline(f.s.Window().Tree()), Outline(f.Db().Categories()));
    QCOMPARE(f.s.Window().Tree().Selection(), f.Work()->child(0));
    QVERIFY(QDir().mkpath(folder));
    f.Run(command::kMoveDown);
    QCOMPARE(f.Messages().size(), 2);
    f.Agree(QStringLiteral("工作[shop,bank] Home[wifi]"));
  }
};

QTEST_MAIN(EditCommandsTest)
#include "edit_commands_test.moc"
