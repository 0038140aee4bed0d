// The main window with a database in its lists: the tree and its selection and
// expansion rules, the detail panel, the enabling rules of the menus, the resize
// rule, and the protected detail edits.

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleTextInterface>
#include <QCheckBox>
#include <QClipboard>
#include <QInputMethodQueryEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QWindow>
#include <QtTest>

#include "app/ansi_text.h"
#include "clipboard.h"
#include "database/psw_serializer.h"
#include "html_view.h"
#include "main_window_session.h"
#include "mainwnd/commands.h"
#include "mainwnd/tree_items.h"
#include "menus.h"
#include "modal.h"
#include "protected_controls.h"
#include "record_text.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

// How a test first reaches a category whose account items are not made yet.
enum Reach { kExpander, kLabel, kRightKey, kAsteriskKey, kSelect, kAccountAsked };

// The four detail edits in the panel's top-to-bottom order: account, password, URL, remark.
// Panel() reads them in this order, so every expected list of four fields below follows it.
constexpr int kEdits[] = {CMainDlg::kAccountEdit, CMainDlg::kPasswordEdit, CMainDlg::kUrlEdit, CMainDlg::kRemarkEdit};

// A started window with a small database in its lists, shown with the tree in place:
//   工作: mail, bank      Home: wifi
class Fixture {
 public:
  // Builds the database before the tree is filled, because Fill reads the category list once.
  // Records added after Fill do not appear until Fill is called again, as the empty-category case
  // does. The tree is shown and the help panel hidden before the window is shown, so clicks land
  // on tree rows.
  Fixture() {
    // A reference into the session's own document, so the records added here are the ones the
    // window's tree and panel later point at.
    PswDatabase& db = s.Window().Document().Database();
    // Create returns 0 on success. A failed QCOMPARE returns from the constructor at once, leaving
    // the fixture without categories, and the test fails there.
    QCOMPARE(db.Create(dir.filePath(QStringLiteral("sample.psw")).toStdString(), SecureString("pw")), 0);
    // The non-ASCII name goes through Ansi, the same form the tests later turn back with FromAnsi;
    // the plain "Home" is passed as it stands.
    const CategoryRecord* work = db.AddCategory(Ansi("工作")).record;
    db.AddAccount(*work, Texts("mail", "user@mail", "p@ss1", "https://mail.example", "备注一"));
    db.AddAccount(*work, Texts("bank", "8888", "0000", "", ""));
    const CategoryRecord* home = db.AddCategory("Home").record;
    db.AddAccount(*home, Texts("wifi", "home", "秘密", "http://router.local", "r"));
    // Filled only after every AddAccount, so both categories report their accounts. Their account
    // items are still not made here; the accessors below make them.
    s.Window().Tree().Fill(s.Window().Document().Database().Categories());
    tree = s.Control<QTreeWidget>(CMainDlg::kTree);
    tree->show();
    // The help panel takes the tree's rectangle (the resize test compares the two geometries), so
    // it is hidden to keep the tree clickable.
    s.Control<HtmlView>(CMainDlg::kHelpPanel)->hide();
    s.Show();
  }

  // The categories' items, with their account items.
  QTreeWidgetItem* Work() { return s.Window().Tree().WithAccountItems(tree->topLevelItem(0)); }
  // Work() and Home() go through WithAccountItems, which makes a category's account items if they
  // do not exist yet. So calling either one is not free of side effects: the tests that check when
  // items are made read topLevelItem directly instead.
  QTreeWidgetItem* Home() { return s.Window().Tree().WithAccountItems(tree->topLevelItem(1)); }
  // Text() gives the field's content even while the edit is masked: the selection tests read all
  // four fields with every hide box still ticked.
  QString Field(int id) { return s.Control<CEditPw>(id)->Text(); }
  // Four empty strings when the panel is blank, which the tests compare against QStringList(4,
  // QString()).
  QStringList Panel() {
    QStringList fields;
    for (int id : kEdits) fields << Field(id);
    return fields;
  }
  // The normal and selected image indexes stored on the item. A closed category gives (0, 1) and
  // an account (2, 3). A category whose account is selected shows (1, 1), its open book in both
  // states.
  static QPair<int, int> Images(const QTreeWidgetItem* item) {
    return {item->data(0, TreeController::kNormalImageRole).toInt(),
            item->data(0, TreeController::kSelectedImageRole).toInt()};
  }
  // A left click on the item's label, as a person would select it.
  void Click(QTreeWidgetItem* item) {
    // 24 pixels in from the item's left edge passes the icon and lands on the text. The y
    // coordinate is the row's middle.
    const QRect r = tree->visualItemRect(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 24, r.center().y()));
  }
  // A click on the item's expand button.
  void ClickButton(QTreeWidgetItem* item) {
    // The expand button sits in the indentation to the left of the item's rectangle. Half the
    // indentation back from the left edge is the button's middle.
    const QRect r = tree->visualItemRect(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(r.left() - tree->indentation() / 2, r.center().y()));
  }
  // Clicks the expander and asserts that the category opened. A failed QVERIFY returns only from
  // this helper, so the calling test still records the failure.
  void Expand(QTreeWidgetItem* category) {
    ClickButton(category);
    QVERIFY(category->isExpanded());
  }
  // The menu bar is found by its object name. A position indexes its actions in bar order:
  // MainMenus::kBarUp and kBarDown are such positions, and Popup(1), Popup(2) and Popup(3) are
  // taken below as the file, edit and view menus.
  QAction* Bar(int position) { return s.Window().findChild<QMenuBar*>(QStringLiteral("130"))->actions().at(position); }
  QMenu* Popup(int position) { return Bar(position)->menu(); }

  // Declared before the session, so it is built first and destroyed last. The database file in it
  // outlives the session that has it open.
  QTemporaryDir dir;
  MainWindowSession s;
  // Set in the constructor body, once the tree has been filled.
  QTreeWidget* tree = nullptr;
};

}  // namespace

// Each slot builds its own Fixture, so every case starts from the same freshly created
// two-category database and a window with nothing selected.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // After filling, the tree has one item per category in list order. Nothing is expanded or
  // selected, and categories and accounts carry their own image pairs.
  void fillTreeShowsTheListsWithTheirImages() {
    Fixture f;
    QCOMPARE(f.tree->topLevelItemCount(), 2);
    QCOMPARE(f.Work()->text(0), QStringLiteral("工作"));
    QCOMPARE(f.Work()->childCount(), 2);
    QCOMPARE(f.Work()->child(1)->text(0), QStringLiteral("bank"));
    // Category items use images (0, 1) and account items (2, 3).
    QCOMPARE(f.Images(f.Work()), qMakePair(0, 1));
    QCOMPARE(f.Images(f.Work()->child(0)), qMakePair(2, 3));
    QVERIFY(!f.Work()->isExpanded() && !f.Home()->isExpanded());
    QCOMPARE(f.s.Window().Tree().Selection(), nullptr);
    // Items and records point at each other.
    const CategoryRecord& work = f.s.Window().Document().Database().Categories().front();
    // treeItem is stored in the record in another type and cast back to compare. The link runs
    // both ways: the record points at its item, and AccountOf(item) gives back the record.
    QCOMPARE(static_cast<QTreeWidgetItem*>(work.treeItem), f.Work());
    QCOMPARE(static_cast<QTreeWidgetItem*>(work.accounts.back().treeItem), f.Work()->child(1));
  }

  // A large tree is filled in one pass with shared icons, one item per category: a
  // category's account items are made when it is first needed, and then every one
  // shows its own record's name, points at it and back, and has its padlock images.
  void fillTreeOfThousandsOfAccountsKeepsEveryItemsRecordAndImages() {
    // Only the fixture's window and temporary directory are reused. Its sample lists are replaced
    // when the large file is loaded.
    Fixture f;
    CategoryList lists;
    // 60 categories of 50 accounts each, 3000 accounts in all, the total counted at the end.
    for (int c = 0; c < 60; ++c) {
      CategoryRecord& category = lists.emplace_back();
      category.name = Ansi(QStringLiteral("类别 %1").arg(c).toUtf8().constData());
      for (int a = 0; a < 50; ++a) {
        // Odd indexes get Chinese names and even ones ASCII, so both kinds pass through Ansi and
        // back. For example, c = 0 and a = 1 gives "账户 0-1", and a = 2 gives "acct 0-2".
        const QString name =
            a % 2 ? QStringLiteral("账户 %1-%2").arg(c).arg(a) : QStringLiteral("acct %1-%2").arg(c).arg(a);
        category.accounts.emplace_back().name = Ansi(name.toUtf8().constData());
      }
    }
    const std::string path = f.dir.filePath(QStringLiteral("large.psw")).toStdString();
    // Written straight through the serializer, bypassing the window. Loading it through Files()
    // then refills the tree, which is why the item count equals the loaded category count.
    QCOMPARE(CPswSerializer::Save("pw", path, lists), CPswSerializer::kOk);
    QVERIFY(f.s.Window().Files().LoadDatabase(path, SecureString("pw")));
    const PswDatabase& db = f.s.Window().Document().Database();
    QCOMPARE(f.tree->topLevelItemCount(), static_cast<int>(db.Categories().size()));
    const ResourceSet& res = f.s.Resources();
    // QPixmap has no equality operator, so the icon is rendered at 16×16 in the given mode and
    // compared with the resource pixmap as QImage.
    const auto sameImage = [](const QIcon& icon, QIcon::Mode mode, const QPixmap& image) {
      return icon.pixmap(16, 16, mode).toImage() == image.toImage();
    };
    int accounts = 0;
    auto category = db.Categories().begin();
    for (int i = 0; i < f.tree->topLevelItemCount(); ++i, ++category) {
      QTreeWidgetItem* categoryItem = f.tree->topLevelItem(i);
      QCOMPARE(categoryItem->text(0), FromAnsi(category->name));
      QCOMPARE(static_cast<QTreeWidgetItem*>(category->treeItem), categoryItem);
      QCOMPARE(Fixture::Images(categoryItem), qMakePair(0, 1));
      // No account items yet, but ShowIndicator keeps the expander visible so the category can
      // still be opened.
      QCOMPARE(categoryItem->childCount(), 0);
      QCOMPARE(categoryItem->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
      // Every account of a category not yet reached points at no item.
      for (const AccountRecord& account : category->accounts) QCOMPARE(account.treeItem, nullptr);
      // Makes this category's account items in record order. The checks that follow walk items and
      // records side by side.
      f.s.Window().Tree().WithAccountItems(categoryItem);
      QCOMPARE(categoryItem->childCount(), static_cast<int>(category->accounts.size()));
      auto account = category->accounts.begin();
      for (int j = 0; j < categoryItem->childCount(); ++j, ++account, ++accounts) {
        QTreeWidgetItem* item = categoryItem->child(j);
        QCOMPARE(item->text(0), FromAnsi(account->name));
        QCOMPARE(AccountOf(item), &*account);
        QCOMPARE(static_cast<QTreeWidgetItem*>(account->treeItem), item);
        QCOMPARE(Fixture::Images(item), qMakePair(2, 3));
      }
    }
    // 60 × 50: every account got exactly one item.
    QCOMPARE(accounts, 3000);
    // The icons are the set's images, shared by all items of a kind.
    QTreeWidgetItem* first = f.tree->topLevelItem(0);
    QTreeWidgetItem* last = f.tree->topLevelItem(f.tree->topLevelItemCount() - 1);
    QVERIFY(sameImage(last->icon(0), QIcon::Normal, res.TreeImage(ResourceSet::kClosedBook)));
    QVERIFY(sameImage(last->icon(0), QIcon::Selected, res.TreeImage(ResourceSet::kOpenBook)));
    QVERIFY(sameImage(last->child(49)->icon(0), QIcon::Normal, res.TreeImage(ResourceSet::kPadlock)));
    QVERIFY(sameImage(last->child(49)->icon(0), QIcon::Selected, res.TreeImage(ResourceSet::kTick)));
    // Equal cache keys mean the first and last category items share one QIcon rather than holding
    // copies. The same holds for the account icons.
    QCOMPARE(first->icon(0).cacheKey(), last->icon(0).cacheKey());
    QCOMPARE(first->child(0)->icon(0).cacheKey(), last->child(49)->icon(0).cacheKey());
  }

  // Every way a category is first reached makes its account items, and only its own:
  // the other category still has none, its accounts pointing at no item.
  void accountItemsAreMadeWhenTheirCategoryIsFirstReached_data() {
    // The Reach value is stored as int, so QFETCH reads it as an int and the switch compares it
    // against the enum.
    QTest::addColumn<int>("reach");
    QTest::newRow("its expander clicked") << int(kExpander);
    QTest::newRow("its label clicked") << int(kLabel);
    QTest::newRow("opened with the right arrow key") << int(kRightKey);
    QTest::newRow("opened with the asterisk key") << int(kAsteriskKey);
    QTest::newRow("selected by the window") << int(kSelect);
    QTest::newRow("an account's item asked for") << int(kAccountAsked);
  }
  // Both categories start childless with a visible expander. Each reach path must make the 工作
  // category's two account items and leave Home's untouched.
  void accountItemsAreMadeWhenTheirCategoryIsFirstReached() {
    QFETCH(int, reach);
    Fixture f;
    TreeController& controller = f.s.Window().Tree();
    const CategoryList& lists = f.s.Window().Document().Database().Categories();
    const CategoryRecord& work = lists.front();
    const CategoryRecord& home = lists.back();
    // Taken with topLevelItem, not Work()/Home(), since those would make the account items before
    // the reach under test.
    QTreeWidgetItem* workItem = f.tree->topLevelItem(0);
    QTreeWidgetItem* homeItem = f.tree->topLevelItem(1);
    for (QTreeWidgetItem* item : {workItem, homeItem}) {
      QCOMPARE(item->childCount(), 0);
      QCOMPARE(item->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    }
    // A screen reader hears all the same that the category can be opened.
    QAccessibleInterface* cell = QAccessible::queryAccessibleInterface(f.tree)->tableInterface()->cellAt(0, 0);
    // A null cell fails the check before any of its state is read.
    QVERIFY(cell != nullptr && cell->state().expandable && !cell->state().expanded);
    switch (reach) {
      case kExpander:
        f.ClickButton(workItem);
        break;
      case kLabel:
        f.Click(workItem);
        break;
      case kRightKey:
      case kAsteriskKey:
        // The item is made current with NoUpdate, so nothing is selected and only the key press
        // reaches the category.
        f.tree->setFocus();
        f.tree->setCurrentItem(workItem, 0, QItemSelectionModel::NoUpdate);
        // Right opens the current item. In a QTreeView, the asterisk expands it and everything
        // under it.
        QTest::keyClick(f.tree, reach == kRightKey ? Qt::Key_Right : Qt::Key_Asterisk);
        break;
      case kSelect:
        // A selection made by the window's own code, not by a mouse or key event.
        controller.Select(workItem);
        break;
      case kAccountAsked: {
        // Asking for an account's item makes its whole category's items without opening the
        // category. This is why the expanded check below excludes this case.
        QTreeWidgetItem* bank = controller.ItemOf(work.accounts.back());
        QCOMPARE(bank, workItem->child(1));
        break;
      }
    }
    // Every path except kAccountAsked leaves the category open.
    QCOMPARE(workItem->isExpanded(), reach != kAccountAsked);
    QCOMPARE(workItem->childCount(), 2);
    auto account = work.accounts.begin();
    for (int j = 0; j < 2; ++j, ++account) {
      QCOMPARE(AccountOf(workItem->child(j)), &*account);
      QCOMPARE(static_cast<QTreeWidgetItem*>(account->treeItem), workItem->child(j));
      QCOMPARE(Fixture::Images(workItem->child(j)), qMakePair(2, 3));
    }
    // The other category is untouched: no items, and its accounts still point at none.
    QCOMPARE(homeItem->childCount(), 0);
    QCOMPARE(home.accounts.front().treeItem, nullptr);
    // Made once: reaching the category again makes nothing new.
    QTreeWidgetItem* mail = workItem->child(0);
    // Selecting an existing account item adds no children and keeps the same item pointer, so the
    // items are not rebuilt. The panel then shows that account's fields.
    controller.Select(mail);
    QCOMPARE(workItem->childCount(), 2);
    QCOMPARE(workItem->child(0), mail);
    QCOMPARE(f.Panel().front(), QStringLiteral("user@mail"));
  }

  // Filling again from lists shown before (as an import does) leaves no account
  // pointing at a deleted item: the account items are made anew when needed.
  void fillingAgainForgetsTheDeletedAccountItems() {
    // Items made by a first reach must be dropped when Fill runs again on the same lists.
    Fixture f;
    TreeController& controller = f.s.Window().Tree();
    const CategoryList& lists = f.s.Window().Document().Database().Categories();
    // Makes the 工作 items and selects mail, so the old items exist before the refill.
    f.Click(f.Work()->child(0));
    // The refill deletes the old items. Every record's treeItem is reset to null, even for
    // accounts whose items had been made.
    controller.Fill(lists);
    for (const CategoryRecord& category : lists) {
      for (const AccountRecord& account : category.accounts) QCOMPARE(account.treeItem, nullptr);
    }
    // ItemOf builds the items anew under the new top-level item and links them to the same
    // records. Home still has none.
    QTreeWidgetItem* bank = controller.ItemOf(lists.front().accounts.back());
    QCOMPARE(bank, f.tree->topLevelItem(0)->child(1));
    QCOMPARE(AccountOf(bank), &lists.front().accounts.back());
    QCOMPARE(f.tree->topLevelItem(1)->childCount(), 0);
  }

  // A category without accounts shows no expander, before and after it is opened.
  void anEmptyCategoryShowsNoExpander() {
    // An extra category with no accounts, appended third and shown only after Fill runs again.
    Fixture f;
    PswDatabase& db = f.s.Window().Document().Database();
    db.AddCategory("empty");
    f.s.Window().Tree().Fill(db.Categories());
    QTreeWidgetItem* empty = f.tree->topLevelItem(2);
    // Categories with accounts get ShowIndicator. One with none gets
    // DontShowIndicatorWhenChildless, so no expander is drawn.
    QCOMPARE(empty->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
    // Clicking it selects it but makes no children, and the policy stays the same.
    f.Click(empty);
    QCOMPARE(f.s.Window().Tree().Selection(), empty);
    QCOMPARE(empty->childCount(), 0);
    QCOMPARE(empty->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
  }

  // Selecting an account fills all four fields, and the category's book shows open in both image
  // states. Move up and down are greyed by the account's place within its category.
  void selectingAnAccountShowsItsFieldsAndOpensItsCategoryBook() {
    Fixture f;
    f.Expand(f.Work());
    f.Click(f.Work()->child(0));
    QCOMPARE(f.s.Window().Tree().Selection(), f.Work()->child(0));
    QCOMPARE(f.Panel(), (QStringList{"user@mail", "p@ss1", "https://mail.example", "备注一"}));
    // (1, 1): the parent of a selected account shows its selected image in the normal state too.
    QCOMPARE(f.Images(f.Work()), qMakePair(1, 1));
    // First of its level: "上移" grey, "下移" enabled.
    QVERIFY(!f.Bar(MainMenus::kBarUp)->isEnabled());
    QVERIFY(f.Bar(MainMenus::kBarDown)->isEnabled());
    f.Click(f.Work()->child(1));
    QCOMPARE(f.Field(CMainDlg::kAccountEdit), QStringLiteral("8888"));
    QVERIFY(f.Bar(MainMenus::kBarUp)->isEnabled());
    QVERIFY(!f.Bar(MainMenus::kBarDown)->isEnabled());
  }

  // Clicking Home while an account of 工作 is selected collapses 工作 and resets its book to (0, 1).
  // The panel blanks because a category is now selected.
  void clickingAnotherCategoryClosesTheFirstAndBlanksThePanel() {
    Fixture f;
    f.Expand(f.Work());
    f.Click(f.Work()->child(0));
    f.Click(f.Home());
    QVERIFY(!f.Work()->isExpanded());
    QCOMPARE(f.Images(f.Work()), qMakePair(0, 1));
    QCOMPARE(f.Panel(), QStringList(4, QString()));
    // Unlike a category clicked with nothing selected before, Home is selected here but stays
    // closed.
    QVERIFY(!f.Home()->isExpanded());
    QCOMPARE(f.s.Window().Tree().Selection(), f.Home());
  }

  // Clicking a category with nothing selected opens it. Home is the last of two categories, so
  // down is grey and up is enabled.
  void aCategorySelectedFirstIsExpanded() {
    Fixture f;
    f.Click(f.Home());
    QVERIFY(f.Home()->isExpanded());
    QCOMPARE(f.s.Window().Tree().Selection(), f.Home());
    QVERIFY(!f.Bar(MainMenus::kBarDown)->isEnabled());
    QVERIFY(f.Bar(MainMenus::kBarUp)->isEnabled());
  }

  // The expander alone, with no label click, moves selection and the current item to Home. It
  // closes 工作 and blanks the panel, as a label click on another category does.
  void expandingACategoryMovesTheSelectionThere() {
    Fixture f;
    f.Expand(f.Work());
    f.Click(f.Work()->child(0));
    f.ClickButton(f.Home());
    QVERIFY(f.Home()->isExpanded());
    QVERIFY(!f.Work()->isExpanded());
    QCOMPARE(f.Images(f.Work()), qMakePair(0, 1));
    QCOMPARE(f.s.Window().Tree().Selection(), f.Home());
    QCOMPARE(f.tree->currentItem(), f.Home());
    QCOMPARE(f.Panel(), QStringList(4, QString()));
  }

  // Every edit starts masked. Each hide box unmasks only its own edit, and the masking follows the
  // box's state rather than the account shown.
  void hideBoxesMaskOnlyTheirOwnEdit() {
    Fixture f;
    f.Expand(f.Work());
    f.Click(f.Work()->child(0));
    for (int id : kEdits) QVERIFY(f.s.Control<CEditPw>(id)->IsMasked());
    f.s.Control<QCheckBox>(CMainDlg::kPasswordHide)->click();
    QVERIFY(!f.s.Control<QCheckBox>(CMainDlg::kPasswordHide)->isChecked());
    QVERIFY(!f.s.Control<CEditPw>(CMainDlg::kPasswordEdit)->IsMasked());
    for (int id : {CMainDlg::kAccountEdit, CMainDlg::kUrlEdit, CMainDlg::kRemarkEdit}) {
      QVERIFY(f.s.Control<CEditPw>(id)->IsMasked());
    }
    // The unmasked password shows the record's text.
    QCOMPARE(f.Field(CMainDlg::kPasswordEdit), QStringLiteral("p@ss1"));
    // Another account shows masked or not as the boxes stand.
    f.Click(f.Work()->child(1));
    QVERIFY(!f.s.Control<CEditPw>(CMainDlg::kPasswordEdit)->IsMasked());
    f.s.Control<QCheckBox>(CMainDlg::kPasswordHide)->click();
    QVERIFY(f.s.Control<CEditPw>(CMainDlg::kPasswordEdit)->IsMasked());
  }

  // Each copy button places its field both as Unicode text and as code-page bytes. The clipboard
  // data is also marked as secret.
  void copyButtonsPutTheFieldOnTheClipboardInBothForms() {
    Fixture f;
    f.Expand(f.Home());
    f.Click(f.Home()->child(0));
    const std::pair<int, QString> copies[] = {{CMainDlg::kAccountCopy, "home"},
                                              {CMainDlg::kPasswordCopy, "秘密"},
                                              {CMainDlg::kUrlCopy, "http://router.local"},
                                              {CMainDlg::kRemarkCopy, "r"}};
    for (const auto& [button, expected] : copies) {
      f.s.Control<QPushButton>(button)->click();
      QCOMPARE(QGuiApplication::clipboard()->text(), expected);
      // The expected bytes are the Ansi form of the UTF-8 text. The explicit size builds the
      // QByteArray from exactly those bytes.
      const SecureString bytes = Ansi(expected.toUtf8().constData());
      QCOMPARE(ClipboardCodePageText(), QByteArray(bytes.data(), qsizetype(bytes.size())));
      // Clipboard managers are told to keep it out of their history.
      QVERIFY(IsMarkedSecret(QGuiApplication::clipboard()->mimeData()));
    }
    // From a blanked panel the clipboard gets the empty text.
    f.s.Window().OnCommand(command::kHideAccounts);
    f.s.Control<QPushButton>(CMainDlg::kPasswordCopy)->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    QVERIFY(IsMarkedSecret(QGuiApplication::clipboard()->mimeData()));
  }

  // With an account shown, only Hide is enabled. Once hidden, only Show is enabled. Selecting
  // another account refills a blanked panel, and with a category selected both stay off.
  void hideAndShowAccounts() {
    Fixture f;
    f.Expand(f.Work());
    f.Click(f.Work()->child(0));
    // Read from the bar's popup each time through ItemStates, so each check sees the states as
    // they stand then.
    QMenu* view = f.Popup(3);
    QVERIFY(ItemStates(view).at(command::kHideAccounts));
    QVERIFY(!ItemStates(view).at(command::kShowAccounts));
    f.s.Window().OnCommand(command::kHideAccounts);
    QCOMPARE(f.Panel(), QStringList(4, QString()));
    QVERIFY(!ItemStates(view).at(command::kHideAccounts));
    QVERIFY(ItemStates(view).at(command::kShowAccounts));
    f.s.Window().OnCommand(command::kShowAccounts);
    QCOMPARE(f.Panel(), (QStringList{"user@mail", "p@ss1", "https://mail.example", "备注一"}));
    // Selecting another account refills a blanked panel.
    f.s.Window().OnCommand(command::kHideAccounts);
    f.Click(f.Work()->child(1));
    QCOMPARE(f.Field(CMainDlg::kAccountEdit), QStringLiteral("8888"));
    // With a category selected there is nothing to show.
    f.Click(f.Home());
    QVERIFY(!ItemStates(view).at(command::kShowAccounts));
  }

  // Each check compares only the listed commands, reporting a failing one by its number. The
  // states are read from the file, edit and view popups at each step.
  void enablingRules() {
    Fixture f;
    QMenu* file = f.Popup(1);
    QMenu* edit = f.Popup(2);
    QMenu* view = f.Popup(3);
    // Commands missing from the expected map are not checked. A command missing from the menu
    // makes states.at throw.
    auto check = [&](QMenu* menu, std::map<int, bool> expected) {
      const std::map<int, bool> states = ItemStates(menu);
      for (const auto& [command, enabled] : expected)
        QVERIFY2(states.at(command) == enabled, qPrintable(QString::number(command)));
    };
    // Open, nothing selected.
    check(file, {{command::kFileClose, true}, {command::kChangePassword, true}, {command::kFileOpen, true}});
    check(edit, {{command::kNewCategory, true},
                 {command::kNewAccount, false},
                 {command::kModify, false},
                 {command::kDelete, false},
                 {command::kCopy, false},
                 {command::kPaste, false},
                 {command::kMoveUp, false},
                 {command::kMoveDown, false},
                 {command::kImport, true},
                 {command::kExport, true},
                 {command::kFind, true}});
    check(view, {{command::kFileName, true}, {command::kHideAccounts, false}, {command::kShowAccounts, false}});
    // The first category: up grey, down enabled.
    f.Click(f.Work());
    check(edit, {{command::kNewAccount, true},
                 {command::kModify, true},
                 {command::kDelete, true},
                 {command::kCopy, true},
                 {command::kMoveUp, false},
                 {command::kMoveDown, true}});
    // The last account of its category.
    f.Click(f.Work()->child(1));
    check(edit, {{command::kMoveUp, true}, {command::kMoveDown, false}});
    // Closed: everything that needs a database is grey.
    f.s.Window().Document().Database().Close();
    check(file, {{command::kFileClose, false}, {command::kChangePassword, false}});
    check(edit, {{command::kNewCategory, false}, {command::kImport, false}, {command::kExport, false}});
    check(view, {{command::kFileName, false}});
  }

  // A right click on empty space shows one menu and keeps the selection. A right click on a row
  // selects it first, then shows the item menu with the enabling rules applied.
  void treeContextMenus() {
    Fixture f;
    // On empty space: "NEW", and the selection stays.
    f.Click(f.Home());
    QString shown;
    std::map<int, bool> states;
    // The hook runs when the next popup opens. It records the menu's object name and the enabled
    // state of each command.
    OnNextPopup([&](QMenu* menu) {
      shown = menu->objectName();
      states = ItemStates(menu);
    });
    // 5 pixels above the viewport's bottom lies below the tree's few rows, so no item is hit.
    const QPoint empty(f.tree->viewport()->width() / 2, f.tree->viewport()->height() - 5);
    QContextMenuEvent onEmpty(QContextMenuEvent::Mouse, empty, f.tree->viewport()->mapToGlobal(empty));
    QCoreApplication::sendEvent(f.tree->viewport(), &onEmpty);
    QCOMPARE(shown, QStringLiteral("135:2"));
    // A count of 1 means this menu holds the File Open command.
    QCOMPARE(states.count(command::kFileOpen), 1u);
    QCOMPARE(f.s.Window().Tree().Selection(), f.Home());

    // On an item: it is selected first, then "编辑" shows with the rules applied.
    const QRect r = f.tree->visualItemRect(f.Home()->child(0));
    const QPoint on(r.left() + 24, r.center().y());
    OnNextPopup([&](QMenu* menu) {
      shown = menu->objectName();
      states = ItemStates(menu);
    });
    QContextMenuEvent onItem(QContextMenuEvent::Mouse, on, f.tree->viewport()->mapToGlobal(on));
    QCoreApplication::sendEvent(f.tree->viewport(), &onItem);
    QCOMPARE(shown, QStringLiteral("135:1"));
    QCOMPARE(f.s.Window().Tree().Selection(), f.Home()->child(0));
    QVERIFY(states.at(command::kModify));
    // wifi is Home's only account, so both moves are grey.
    QVERIFY(!states.at(command::kMoveUp) && !states.at(command::kMoveDown));

    // An account's menu copies its fields and opens its URL, showing their keys, and
    // its "复制密码" puts the password on the clipboard.
    std::map<int, QString> keys;
    // For each item, the key is taken from its shortcut. When the text holds a tab, a marker is
    // recorded instead, which fails the comparison. The password copy is triggered from inside the
    // hook while the menu is up.
    OnNextPopup([&](QMenu* menu) {
      states = ItemStates(menu);
      for (QAction* action : menu->actions()) {
        keys[action->data().toInt()] =
            action->text().contains(u'\t') ? QStringLiteral("<key in the text>") : action->shortcut().toString();
      }
      for (QAction* action : menu->actions()) {
        if (action->data().toInt() == command::kCopyPassword) action->trigger();
      }
    });
    // The same event object is sent again at the same point, so the same row's menu opens.
    QCoreApplication::sendEvent(f.tree->viewport(), &onItem);
    const std::pair<int, const char*> copyItems[] = {{command::kCopyAccount, "Ctrl+B"},
                                                     {command::kCopyPassword, "Ctrl+C"},
                                                     {command::kCopyUrl, "Ctrl+U"},
                                                     {command::kOpenUrl, "Ctrl+Shift+U"}};
    for (const auto& [command, key] : copyItems) {
      QCOMPARE(keys.at(command), QString::fromLatin1(key));
      QVERIFY(states.at(command));
    }
    QCOMPARE(keys.at(command::kModify), QStringLiteral("Ctrl+E"));
    // QTRY_COMPARE waits until the clipboard holds wifi's password after the triggered copy.
    QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("秘密"));
  }

  // Anywhere on a row, the expander and the empty rest of the row included, a right
  // press brings up "编辑" for that row's item, which the menu's rule selects (the
  // view's own press handling is kept out).
  void rightPressOnARowOpensTheItemMenu() {
    // Two points on Home's row, the expander and the last pixels at the row's right edge, must
    // both bring up the item menu.
    Fixture f;
    QString shown;
    for (const bool onExpander : {true, false}) {
      // Each pass first reopens 工作 and selects mail, so the right press has to move the selection
      // to Home.
      f.Expand(f.Work());
      f.Click(f.Work()->child(0));
      const QRect row = f.tree->visualItemRect(f.Home());
      const QPoint at(onExpander ? row.left() - f.tree->indentation() / 2 : f.tree->viewport()->width() - 3,
                      row.center().y());
      OnNextPopup([&](QMenu* menu) { shown = menu->objectName(); });
      // Through the window, as the platform delivers it: the press, then the
      // context-menu request the press triggers.
      QWindow* window = f.s.Window().windowHandle();
      const QPoint inWindow = f.tree->viewport()->mapTo(&f.s.Window(), at);
      QTest::mousePress(window, Qt::RightButton, {}, inWindow);
      QTest::mouseRelease(window, Qt::RightButton, {}, inWindow);
      // QTRY waits for the popup, which opens while the events are being processed.
      QTRY_COMPARE(shown, QStringLiteral("135:1"));
      // Cleared so the second pass cannot pass on the first pass's name.
      shown.clear();
      QCOMPARE(f.s.Window().Tree().Selection(), f.Home());
      // The view's selection agrees with the controller's: only Home. The panel is blank because a
      // category is selected.
      QCOMPARE(f.tree->selectedItems(), QList<QTreeWidgetItem*>{f.Home()});
      QCOMPARE(f.Field(CMainDlg::kAccountEdit), QString());
    }
  }

  // Ctrl+click on the selected item leaves it selected, in the view as in the window.
  void ctrlClickKeepsTheSelection() {
    // Ctrl+click on the selected item must not deselect it, in either the view or the controller,
    // and the panel keeps bank's fields. Ctrl+click on another item moves the single selection
    // there.
    Fixture f;
    f.Expand(f.Work());
    f.Click(f.Work()->child(1));
    const QRect r = f.tree->visualItemRect(f.Work()->child(1));
    QTest::mouseClick(f.tree->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(r.left() + 24, r.center().y()));
    QCOMPARE(f.tree->selectedItems(), QList<QTreeWidgetItem*>{f.Work()->child(1)});
    QCOMPARE(f.s.Window().Tree().Selection(), f.Work()->child(1));
    QCOMPARE(f.Field(CMainDlg::kAccountEdit), QStringLiteral("8888"));
    // Ctrl+click on another item selects that one.
    const QRect m = f.tree->visualItemRect(f.Work()->child(0));
    QTest::mouseClick(f.tree->viewport(), Qt::LeftButton, Qt::ControlModifier, QPoint(m.left() + 24, m.center().y()));
    QCOMPARE(f.tree->selectedItems(), QList<QTreeWidgetItem*>{f.Work()->child(0)});
    QCOMPARE(f.Field(CMainDlg::kAccountEdit), QStringLiteral("user@mail"));
  }

  // The panel's "备注" opens the viewer on the panel's remark (empty when blank).
  void remarkButtonOpensTheViewer() {
    // The viewer's title and its remark edit's text are recorded together, then the dialog is
    // accepted. The first click, with nothing selected, gives an empty remark; after selecting
    // mail it gives mail's remark.
    Fixture f;
    auto* button = f.s.Control<QPushButton>(CMainDlg::kRemarkButton);
    QStringList seen;
    auto look = [&](QDialog* d) {
      seen << d->windowTitle() + "|" + d->findChild<CREditPw*>(QStringLiteral("1113"))->Text();
      d->accept();
    };
    OnNextModal(look);
    button->click();
    f.Expand(f.Work());
    f.Click(f.Work()->child(0));
    OnNextModal(look);
    button->click();
    QCOMPARE(seen, (QStringList{f.s.Resources().String(10051) + "|", f.s.Resources().String(10051) + "|备注一"}));
  }

  // Ui().opened lists every URL the window asked to open. A click with an empty URL edit adds
  // nothing, whether nothing is selected or the account has no URL.
  void theUrlButtonOpensTheUrl() {
    Fixture f;
    auto* url = f.s.Control<QPushButton>(CMainDlg::kUrlButton);
    url->click();  // nothing selected: the edit is empty
    QVERIFY(f.s.Ui().opened.isEmpty());
    f.Expand(f.Work());
    f.Click(f.Work()->child(0));
    url->click();
    QCOMPARE(f.s.Ui().opened, QStringList{"https://mail.example"});
    f.Click(f.Work()->child(1));  // an account without a URL
    url->click();
    QCOMPARE(f.s.Ui().opened.size(), 1);
  }

  // Accessibility and input-method requests on the detail edits read empty and change nothing.
  // With warnings on, each refused request opens the warning dialog. The window's own copies,
  // hide/show commands and box clicks never warn.
  void detailEditsRefuseOutsideRequestsAndWarnWhenAsked() {
    Fixture f;
    f.Expand(f.Work());
    f.Click(f.Work()->child(0));
    // Snapshot of the four fields, compared after every refused write.
    const QStringList shown = f.Panel();
    auto* password = f.s.Control<CEditPw>(CMainDlg::kPasswordEdit);
    QAccessibleInterface* passwordAccess = QAccessible::queryAccessibleInterface(password);

    // Warnings off: refused without a word.
    {
      // Held for the whole loop; the loop's requests must run without any new modal dialog.
      const NoNewModal none;
      for (int id : kEdits) {
        auto* edit = f.s.Control<CEditPw>(id);
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(edit);
        // Reads through the text and value interfaces and the input-method query all return empty.
        // The replace and set calls leave the fields as they were.
        QCOMPARE(access->textInterface()->text(0, 64), QString());
        QCOMPARE(access->text(QAccessible::Value), QString());
        access->editableTextInterface()->replaceText(0, 64, QStringLiteral("x"));
        access->setText(QAccessible::Value, QStringLiteral("x"));
        QInputMethodQueryEvent query(Qt::ImSurroundingText | Qt::ImCurrentSelection);
        QCoreApplication::sendEvent(edit, &query);
        QCOMPARE(query.value(Qt::ImSurroundingText).toString(), QString());
        QCOMPARE(query.value(Qt::ImCurrentSelection).toString(), QString());
      }
    }
    QCOMPARE(f.Panel(), shown);

    // Warnings on: each refused request opens the warning, one after another.
    f.s.Window().OnCommand(command::kShowWarnings);
    QVERIFY(f.s.Window().View().WarningsOn());
    QCOMPARE(CSettings().GetShowWarn(), 1);
    // Three reads in a row, each opening the same warning. The hook checks the dialog and its
    // message, then closes it with its button, so each warning appears anew.
    for (int i = 0; i < 3; ++i) {
      QString dialog, message;
      OnNextModal([&](QDialog* d) {
        dialog = d->objectName();
        message = d->findChild<QLabel*>(QStringLiteral("1092"))->text();
        d->findChild<QPushButton*>(QStringLiteral("1"))->click();
      });
      QCOMPARE(passwordAccess->text(QAccessible::Value), QString());
      QCOMPARE(dialog, QStringLiteral("138"));
      QCOMPARE(message, f.s.Resources().String(10055));
    }
    // An insert request is refused with exactly one warning, and the fields stay unchanged.
    int warned = 0;
    OnNextModal([&](QDialog* d) {
      ++warned;
      d->accept();
    });
    passwordAccess->editableTextInterface()->insertText(0, QStringLiteral("x"));
    QCOMPARE(warned, 1);
    QCOMPARE(f.Panel(), shown);

    // The window's own transfers pass without a warning.
    {
      // Every action in this block runs without opening a dialog.
      const NoNewModal none;
      for (int id : {CMainDlg::kAccountCopy, CMainDlg::kPasswordCopy, CMainDlg::kUrlCopy, CMainDlg::kRemarkCopy}) {
        f.s.Control<QPushButton>(id)->click();
      }
      f.s.Window().OnCommand(command::kHideAccounts);
      f.s.Window().OnCommand(command::kShowAccounts);
      f.s.Control<QCheckBox>(CMainDlg::kAccountHide)->click();
    }
    // The remark copy ran last, so the clipboard holds mail's remark.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("备注一"));

    // "下次不再提示" switches the warnings off at once: flag, item text and setting.
    OnNextModal([&](QDialog* d) {
      d->findChild<QCheckBox*>(QStringLiteral("1018"))->click();
      d->accept();
    });
    QCOMPARE(passwordAccess->textInterface()->text(0, 8), QString());
    QVERIFY(!f.s.Window().View().WarningsOn());
    QCOMPARE(CSettings().GetShowWarn(), 0);
    QCOMPARE(f.s.Window().findChild<QAction*>(QString::number(command::kShowWarnings))->text(),
             f.s.Resources().String(10056));
  }

  // Growing the window keeps the tree's top-left and bottom margin and its share of the client
  // width. The panel controls shift right by the tree's growth, and the top panel's right margin
  // equals the tree's left one. Shrinking back restores every rectangle exactly.
  void resizingKeepsTheTreeShareAndBringsThePanelBack() {
    Fixture f;
    QWidget* client = f.s.Window().findChild<QWidget*>(QStringLiteral("client"));
    auto* top = f.s.Control<HtmlView>(CMainDlg::kTopPanel);
    // The detail panel's controls, found by their object names.
    const QList<int> panelIds = {1074, 1075, 1028, 1073, 1016, 1019, 1025, 1022,
                                 1017, 1020, 1026, 1023, 1018, 1021, 1027, 1024};
    // Entry 0 is the tree and entry 1 the top panel, then one entry per panel control in panelIds
    // order. That is why the panel comparisons index from i + 2.
    auto geometries = [&] {
      QList<QRect> all{f.tree->geometry(), top->geometry()};
      for (int id : panelIds) {
        // In the client's coordinates: the controls lie on the detail panel, which moves.
        auto* control = f.s.Window().findChild<QWidget*>(QString::number(id));
        all << QRect(control->mapTo(client, QPoint(0, 0)), control->size());
      }
      return all;
    };
    const QList<QRect> before = geometries();
    const QSize windowSize = f.s.Window().size();
    const QRect tree = f.tree->geometry();
    // The tree's share of the client width. If the client is 800 wide and the tree 240, the ratio
    // is 0.3; a client grown to 1100 then expects a tree width of 330, give or take 1.
    const float ratio = float(tree.width()) / float(client->width());
    const int margin = client->height() - (tree.y() + tree.height());

    // Resizing is handled by the window's own layout code, so the checks wait with QTRY until the
    // tree's geometry changes.
    f.s.Window().resize(windowSize + QSize(300, 120));
    QTRY_VERIFY(f.tree->geometry() != tree);
    const QRect grown = f.tree->geometry();
    QCOMPARE(grown.topLeft(), tree.topLeft());
    // One pixel of slack for rounding client width × ratio to an int.
    QVERIFY(std::abs(grown.width() - int(client->width() * ratio)) <= 1);
    QCOMPARE(client->height() - (grown.y() + grown.height()), margin);
    // In the example, dx is 330 − 240 = 90, and every panel control must sit 90 pixels further
    // right.
    const int dx = grown.width() - tree.width();
    QVERIFY(dx > 0);
    QList<QRect> after = geometries();
    for (int i = 0; i < panelIds.size(); ++i) QCOMPARE(after[i + 2], before[i + 2].translated(dx, 0));
    QCOMPARE(after[1].x() + after[1].width(), client->width() - tree.x());  // right margin = left margin
    QCOMPARE(after[1].height(), before[1].height());
    // The help panel covers exactly the tree's new rectangle.
    QCOMPARE(f.s.Control<HtmlView>(CMainDlg::kHelpPanel)->geometry(), grown);

    f.s.Window().resize(windowSize);
    // Back at the first size, every recorded rectangle matches the original, so a grow-and-shrink
    // leaves no drift.
    QTRY_COMPARE(geometries(), before);
  }
};

// QTEST_MAIN builds the application object and runs every private slot. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
