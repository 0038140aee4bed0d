// The window's keyboard shortcuts, pressed as a person would press them: what each
// one does (clipboard, dialog, selection, the database file), where a text field
// keeps a key for itself, and the menus that show them in every language.

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTreeWidget>
#include <QtTest>

#include "app/ansi_text.h"
#include "app/language.h"
#include "app/string_ids.h"
#include "clipboard.h"
#include "dialogs/dlg_account.h"
#include "dialogs/dlg_search.h"
#include "main_window_session.h"
#include "mainwnd/commands.h"
#include "modal.h"
#include "password_dialog.h"
#include "protected_controls.h"
#include "record_text.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

// A started, active window with a database opened through the file commands:
//   工作: mail, bank      Home: wifi
class Fixture {
 public:
  Fixture() {
    path = dir.filePath(QStringLiteral("keys.psw")).toStdString();
    {
      PswDatabase db;
      QCOMPARE(db.Create(path, SecureString("pw")), 0);
      const CategoryRecord* work = db.AddCategory(Ansi("工作")).record;
      db.AddAccount(*work, Texts("mail", "user@mail", "p@ss1", "https://mail.example", "备注一"));
      db.AddAccount(*work, Texts("bank", "8888", "0000", "", ""));
      const CategoryRecord* home = db.AddCategory("Home").record;
      db.AddAccount(*home, Texts("wifi", "home", "秘密", "http://router.local", "r"));
    }
    QVERIFY(s.Window().Files().LoadDatabase(path, SecureString("pw")));
    tree = s.Control<QTreeWidget>(CMainDlg::kTree);
    s.Show();
    s.Window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&s.Window()));
  }

  // The categories' items, with their account items.
  QTreeWidgetItem* Work() { return s.Window().Tree().WithAccountItems(tree->topLevelItem(0)); }
  QTreeWidgetItem* Mail() { return Work()->child(0); }
  QTreeWidgetItem* Home() { return s.Window().Tree().WithAccountItems(tree->topLevelItem(1)); }
  QLineEdit* SearchText() { return s.Window().Search().SearchBar()->SearchText(); }
  // Selects `item` and gives the tree the focus, as a click would.
  void Pick(QTreeWidgetItem* item) {
    s.Window().Tree().Select(item);
    tree->setFocus();
    QTRY_VERIFY(tree->hasFocus());
  }
  // A double click on the item's label as the platform delivers it: press, release,
  // then the double click and its release.
  void DoubleClick(QTreeWidgetItem* item) {
    const QRect r = tree->visualItemRect(item);
    const QPoint at(r.left() + 24, r.center().y());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
  }
  QByteArray FileBytes() const {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // The names of the accounts in the file as it is on the disk now.
  QStringList StoredNames() const {
    PswDatabase db;
    if (db.Open(path, SecureString("pw")) != 0) return {QStringLiteral("<unreadable>")};
    QStringList names;
    for (const CategoryRecord& category : db.Categories()) {
      names << FromAnsi(category.name);
      for (const AccountRecord& account : category.accounts) names << QStringLiteral("-") + FromAnsi(account.name);
    }
    return names;
  }

  QTemporaryDir dir;
  std::string path;
  MainWindowSession s;
  QTreeWidget* tree = nullptr;
};

// Presses `keys` on whatever has the focus (the active window when nothing has).
void Press(const QKeySequence& keys) {
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr) focus = QApplication::activeWindow();
  QVERIFY(focus != nullptr);
  QTest::keySequence(focus, keys);
}

}  // namespace

class ShortcutsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { QGuiApplication::clipboard()->clear(); }

  // The copies: the selected account's field on the clipboard, marked secret, as the
  // panel's button puts it there.
  void copyKeysPutTheFieldOnTheClipboard_data() {
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("copied");
    QTest::newRow("Ctrl+C password") << QKeySequence(Qt::CTRL | Qt::Key_C) << "p@ss1";
    QTest::newRow("Ctrl+B user name") << QKeySequence(Qt::CTRL | Qt::Key_B) << "user@mail";
    QTest::newRow("Ctrl+U URL") << QKeySequence(Qt::CTRL | Qt::Key_U) << "https://mail.example";
  }
  void copyKeysPutTheFieldOnTheClipboard() {
    QFETCH(QKeySequence, keys);
    QFETCH(QString, copied);
    Fixture f;
    f.Pick(f.Mail());
    Press(keys);
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), copied);
    QVERIFY(IsMarkedSecret(QGuiApplication::clipboard()->mimeData()));
  }

  // Without an account there is nothing to copy: the clipboard stays as it was. A
  // text field copies its selection; without one, Ctrl+C copies the password.
  void ctrlCWithoutAnAccountAndInTextFields() {
    Fixture f;
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    f.Pick(f.Work());
    Press(QKeySequence(Qt::CTRL | Qt::Key_C));
    QVERIFY(HoldsFor(100, [] { return QGuiApplication::clipboard()->text() == QStringLiteral("before"); }));

    f.Pick(f.Mail());
    Press(QKeySequence(Qt::CTRL | Qt::Key_F));
    QTRY_VERIFY(f.SearchText()->hasFocus());
    f.SearchText()->setText(QStringLiteral("typed text"));
    f.SearchText()->selectAll();
    Press(QKeySequence(Qt::CTRL | Qt::Key_C));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("typed text"));
    f.SearchText()->deselect();
    Press(QKeySequence(Qt::CTRL | Qt::Key_C));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("p@ss1"));

    QGuiApplication::clipboard()->clear();
    auto* userName = f.s.Control<CEditPw>(CMainDlg::kAccountEdit);
    userName->setFocus();
    QTRY_VERIFY(userName->hasFocus());
    Press(QKeySequence(Qt::CTRL | Qt::Key_C));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("p@ss1"));
  }

  void ctrlShiftUOpensTheUrl() {
    Fixture f;
    f.Pick(f.Mail());
    Press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U));
    QTRY_COMPARE(f.s.Ui().opened, QStringList{QStringLiteral("https://mail.example")});
  }

  // The keys that open a dialog: which item is selected, the key, the dialog's title.
  void keysOpenTheirDialog_data() {
    QTest::addColumn<bool>("onAccount");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<int>("title");
    const int edit = string_id::kEditAccountTitle;
    const int rename = string_id::kRenameCategoryTitle;
    QTest::newRow("Ctrl+E account") << true << QKeySequence(Qt::CTRL | Qt::Key_E) << edit;
    QTest::newRow("Enter account") << true << QKeySequence(Qt::Key_Return) << edit;
    QTest::newRow("F2 account") << true << QKeySequence(Qt::Key_F2) << edit;
    QTest::newRow("F2 category") << false << QKeySequence(Qt::Key_F2) << rename;
    QTest::newRow("Enter category") << false << QKeySequence(Qt::Key_Return) << rename;
    QTest::newRow("Ctrl+N account") << true << QKeySequence(Qt::CTRL | Qt::Key_N) << int(string_id::kNewAccountTitle);
    QTest::newRow("Ctrl+Shift+N category")
        << false << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N) << int(string_id::kNewCategoryName);
  }
  void keysOpenTheirDialog() {
    QFETCH(bool, onAccount);
    QFETCH(QKeySequence, keys);
    QFETCH(int, title);
    Fixture f;
    f.Pick(onAccount ? f.Mail() : f.Work());
    QString shown;
    OnNextModal([&](QDialog* dialog) {
      shown = dialog->windowTitle();
      dialog->reject();
    });
    Press(keys);
    QTRY_COMPARE(shown, f.s.Resources().String(title));
  }

  // Ctrl+N adds the account to the selected category, and the file holds it.
  void ctrlNAddsAnAccountToTheSelectedCategory() {
    Fixture f;
    f.Pick(f.Home());
    OnNextModal([](QDialog* dialog) {
      TypeText(dialog->findChild<CEditPw*>(QString::number(CDlgAccount::kName)), QStringLiteral("router"));
      ClickButton(dialog, 1);
    });
    Press(QKeySequence(Qt::CTRL | Qt::Key_N));
    QTRY_COMPARE(f.StoredNames(), (QStringList{"工作", "-mail", "-bank", "Home", "-wifi", "-router"}));
  }

  // A double click edits an account; on a category it opens and closes it, no dialog.
  void doubleClickEditsAnAccountAndOpensACategory() {
    Fixture f;
    f.Pick(f.Home());
    QVERIFY(f.Home()->isExpanded());
    {
      const NoNewModal none;
      f.DoubleClick(f.Home());
      QTRY_VERIFY(!f.Home()->isExpanded());
      f.DoubleClick(f.Home());
      QTRY_VERIFY(f.Home()->isExpanded());
    }
    f.Pick(f.Mail());
    QString shown;
    OnNextModal([&](QDialog* dialog) {
      shown = dialog->windowTitle();
      dialog->reject();
    });
    f.DoubleClick(f.Mail());
    QTRY_COMPARE(shown, f.s.Resources().String(string_id::kEditAccountTitle));
  }

  // Delete asks first, Cancel being the default; a category's question counts the
  // accounts that go with it. Cancel leaves the file's bytes, OK deletes.
  void deleteAsksWithCancelAsDefault_data() {
    QTest::addColumn<bool>("onAccount");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("stored");
    const QStringList all = {"工作", "-mail", "-bank", "Home", "-wifi"};
    QTest::newRow("account, Cancel") << true << false << all;
    QTest::newRow("account, OK") << true << true << QStringList{"工作", "-bank", "Home", "-wifi"};
    QTest::newRow("category, OK") << false << true << QStringList{"Home", "-wifi"};
  }
  void deleteAsksWithCancelAsDefault() {
    QFETCH(bool, onAccount);
    QFETCH(bool, answer);
    QFETCH(QStringList, stored);
    Fixture f;
    const QByteArray before = f.FileBytes();
    f.Pick(onAccount ? f.Mail() : f.Work());
    f.s.Ui().okCancelAnswers.enqueue(answer);
    Press(QKeySequence(Qt::Key_Delete));
    QTRY_COMPARE(f.s.Ui().messages.size(), 1);
    const ScriptedUiServices::Message& question = f.s.Ui().messages.front();
    QVERIFY(question.withCancel && question.cancelDefault);
    if (!onAccount) {
      QVERIFY2(question.text.endsWith(f.s.Resources().String(string_id::kDeleteCategoryAccounts).replace("%d", "2")),
               qPrintable(question.text));
    }
    QCOMPARE(f.StoredNames(), stored);
    if (!answer) QCOMPARE(f.FileBytes(), before);
  }

  // A category without accounts is asked about without a count.
  void deletingAnEmptyCategoryAsksWithoutACount() {
    Fixture f;
    PswDatabase& db = f.s.Window().Document().Database();
    db.AddCategory("empty");
    f.s.Window().Tree().Fill(db.Categories());
    f.Pick(f.tree->topLevelItem(2));
    f.s.Ui().okCancelAnswers.enqueue(false);
    Press(QKeySequence(Qt::Key_Delete));
    QTRY_COMPARE(f.s.Ui().messages.size(), 1);
    QCOMPARE(f.s.Ui().messages.front().text,
             f.s.Resources().String(string_id::kDeleteCategoryQuestion).replace("%s", "empty"));
  }

  // Ctrl+Down and Ctrl+Up move the selection in the file, and it stays selected.
  void ctrlUpAndDownMoveTheSelection() {
    Fixture f;
    f.Pick(f.Mail());
    Press(QKeySequence(Qt::CTRL | Qt::Key_Down));
    QTRY_COMPARE(f.StoredNames(), (QStringList{"工作", "-bank", "-mail", "Home", "-wifi"}));
    QCOMPARE(f.s.Window().Tree().Selection()->text(0), QStringLiteral("mail"));
    f.Pick(f.Home());
    Press(QKeySequence(Qt::CTRL | Qt::Key_Up));
    QTRY_COMPARE(f.StoredNames(), (QStringList{"Home", "-wifi", "工作", "-bank", "-mail"}));
    QCOMPARE(f.s.Window().Tree().Selection()->text(0), QStringLiteral("Home"));
  }

  // Ctrl+F shows the bar with the focus in its text, F3 and Shift+F3 search on, Esc in
  // the bar hides it and leaves the window running; Esc in the tree ends it.
  void findKeysAndEscape() {
    Fixture f;
    f.Pick(f.Work());
    Press(QKeySequence(Qt::CTRL | Qt::Key_F));
    QTRY_VERIFY(f.SearchText()->hasFocus());
    QVERIFY(f.s.Window().Search().SearchBarShown());
    QTest::keyClicks(f.SearchText(), QStringLiteral("a"));  // mail, bank (and nothing in Home)
    Press(QKeySequence(Qt::Key_Return));
    QTRY_COMPARE(f.s.Window().Tree().Selection(), f.Mail());
    Press(QKeySequence(Qt::Key_F3));
    QTRY_COMPARE(f.s.Window().Tree().Selection(), f.Work()->child(1));
    Press(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    QTRY_COMPARE(f.s.Window().Tree().Selection(), f.Mail());

    f.SearchText()->setFocus();
    QTRY_VERIFY(f.SearchText()->hasFocus());
    Press(QKeySequence(Qt::Key_Escape));
    QTRY_VERIFY(!f.s.Window().Search().SearchBarShown());
    QVERIFY(HoldsFor(100, [&] { return f.s.Window().isVisible(); }));
    QVERIFY(f.tree->hasFocus());
    Press(QKeySequence(Qt::Key_Escape));
    QTRY_VERIFY(!f.s.Window().isVisible());
    QCOMPARE(f.s.Window().result(), int(QDialog::Rejected));
  }

  // F3 with no search text brings up the bar for one.
  void f3WithoutATextShowsTheBar() {
    Fixture f;
    f.Pick(f.Work());
    Press(QKeySequence(Qt::Key_F3));
    QTRY_VERIFY(f.SearchText()->hasFocus());
  }

  // Ctrl+L locks: the database closes, the file stays as it was, and the next open
  // asks for that file's password rather than for a file.
  void lockKey() {
    Fixture f;
    f.Pick(f.Mail());
    const QByteArray before = f.FileBytes();
    Press(QKeySequence(Qt::CTRL | Qt::Key_L));
    QTRY_VERIFY(!f.s.Window().Document().IsOpen());
    QCOMPARE(f.FileBytes(), before);
    QCOMPARE(f.tree->topLevelItemCount(), 0);
  }

  // Ctrl+W closes the database, Ctrl+O asks for a file, Ctrl+Q ends the application.
  void fileKeysAndQuit() {
    Fixture f;
    f.Pick(f.Work());
    Press(QKeySequence(Qt::CTRL | Qt::Key_W));
    QTRY_VERIFY(!f.s.Window().Document().IsOpen());
    Press(QKeySequence(Qt::CTRL | Qt::Key_O));
    QTRY_COMPARE(f.s.Ui().fileRequests.size(), 1);
    QVERIFY(!f.s.Ui().fileRequests.front().save);
    // Keys of commands that need a database do nothing without one.
    {
      const NoNewModal none;
      Press(QKeySequence(Qt::CTRL | Qt::Key_N));
      Press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
      Press(QKeySequence(Qt::CTRL | Qt::Key_F));
      QVERIFY(!f.s.Window().Search().SearchBarShown());
    }
    Press(QKeySequence(Qt::CTRL | Qt::Key_Q));
    QTRY_VERIFY(!f.s.Window().isVisible());
  }

  // Every language's menus show the shortcuts beside their items. The key is the
  // item's shortcut (which screen readers hear as its key binding), never a part of
  // its text (which they read as its name); it runs nothing from the menu itself.
  void menusShowTheShortcuts_data() {
    QTest::addColumn<int>("language");
    QTest::newRow("English") << kEnglish;
    QTest::newRow("Simplified Chinese") << kSimplifiedChinese;
    QTest::newRow("Traditional Chinese") << kTraditionalChinese;
  }
  void menusShowTheShortcuts() {
    QFETCH(int, language);
    MainWindowSession::Options options;
    options.languageSetting = language;
    MainWindowSession s(options);
    // The shortcut shown by `command`'s item in the bar's popups.
    const auto shortcutOf = [&](int command) {
      for (QAction* popup : s.Window().findChild<QMenuBar*>(QStringLiteral("130"))->actions()) {
        if (popup->menu() == nullptr) continue;
        for (QAction* item : popup->menu()->actions()) {
          if (item->isSeparator() || item->data().toInt() != command) continue;
          if (item->text().contains(u'\t')) return QStringLiteral("<key in the text>");
          if (!item->shortcut().isEmpty() && item->shortcutContext() != Qt::WidgetShortcut) {
            return QStringLiteral("<a key of the menu's own>");
          }
          return item->shortcut().toString(QKeySequence::NativeText);
        }
      }
      return QStringLiteral("<no item>");
    };
    const std::pair<int, QKeySequence> expected[] = {
        {command::kFileOpen, QKeySequence(Qt::CTRL | Qt::Key_O)},
        {command::kFileClose, QKeySequence(Qt::CTRL | Qt::Key_W)},
        {command::kLock, QKeySequence(Qt::CTRL | Qt::Key_L)},
        {command::kNewCategory, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)},
        {command::kNewAccount, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {command::kModify, QKeySequence(Qt::CTRL | Qt::Key_E)},
        {command::kMoveUp, QKeySequence(Qt::CTRL | Qt::Key_Up)},
        {command::kMoveDown, QKeySequence(Qt::CTRL | Qt::Key_Down)},
        {command::kFind, QKeySequence(Qt::CTRL | Qt::Key_F)},
        {command::kDelete, QKeySequence(Qt::Key_Delete)},  // a key of the tree's
        {command::kCopyAccount, QKeySequence(Qt::CTRL | Qt::Key_B)},
        {command::kCopyPassword, QKeySequence(Qt::CTRL | Qt::Key_C)},
        {command::kCopyUrl, QKeySequence(Qt::CTRL | Qt::Key_U)},
        {command::kOpenUrl, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U)},
    };
    for (const auto& [command, keys] : expected) QCOMPARE(shortcutOf(command), keys.toString(QKeySequence::NativeText));
    QCOMPARE(shortcutOf(command::kFileNew), QString());
  }
};

QTEST_MAIN(ShortcutsTest)
#include "shortcuts_test.moc"
