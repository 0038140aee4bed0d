// The search bar: where it lies and when it shows, and searches from the start,
// forwards and backwards over a small database, with the focus on the control of the
// matching field and the messages for an empty text and for no match.

#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QtTest>

#include "app/ansi_text.h"
#include "app/string_ids.h"
#include "dialogs/dlg_search.h"
#include "html_view.h"
#include "main_window_session.h"
#include "mainwnd/commands.h"
#include "mainwnd/tree_items.h"
#include "protected_controls.h"
#include "record_text.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

// A shown window with this database open:
//   工作: mail, bank      空: (no accounts)      Home: wifi, nas
class Fixture {
 public:
  explicit Fixture(bool withRecords = true) {
    PswDatabase& db = s.Window().Document().Database();
    QCOMPARE(db.Create(QFile::encodeName(dir.filePath(QStringLiteral("s.psw"))).toStdString(), SecureString("pw")), 0);
    if (withRecords) {
      const CategoryRecord* work = db.AddCategory(Ansi("工作")).record;
      db.AddAccount(*work, Texts("mail", "user@mail", "p@ss1", "https://mail.example", "备注一"));
      db.AddAccount(*work, Texts("bank", "8888", "0000", "", "note"));
      db.AddCategory(Ansi("空"));
      const CategoryRecord* home = db.AddCategory("Home").record;
      db.AddAccount(*home, Texts("wifi", "home", "wifi-pass", "http://router.local", "r"));
      db.AddAccount(*home, Texts("nas", "admin", "秘密", "http://nas.local", "备注二"));
    }
    s.Window().Tree().Fill(s.Window().Document().Database().Categories());
    s.Control<QTreeWidget>(CMainDlg::kTree)->show();
    s.Control<HtmlView>(CMainDlg::kHelpPanel)->hide();
    s.Show();
    s.Window().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&s.Window()));
    s.Window().OnCommand(command::kFind);
  }

  QTreeWidget* Tree() { return s.Control<QTreeWidget>(CMainDlg::kTree); }
  CDlgSearch* Bar() { return s.Window().Search().SearchBar(); }
  // The item of an account or category by its label (null for none), made when needed.
  QTreeWidgetItem* Item(const QString& label) {
    for (const CategoryRecord& category : s.Window().Document().Database().Categories()) {
      if (FromAnsi(category.name) == label) return ItemOf(category);
      for (const AccountRecord& account : category.accounts) {
        if (FromAnsi(account.name) == label) return s.Window().Tree().ItemOf(account);
      }
    }
    return nullptr;
  }
  // As a person selects: the category first, then the account in it.
  void Select(const QString& label) {
    QTreeWidgetItem* item = Item(label);
    if (item == nullptr) return;
    if (item->parent() != nullptr) Tree()->setCurrentItem(item->parent());
    Tree()->setCurrentItem(item);
    QCOMPARE(Selected(), label);
  }
  void Search(const QString& text, int button) {
    Bar()->SearchText()->setText(text);
    QTest::mouseClick(Bar()->findChild<QPushButton*>(QString::number(button)), Qt::LeftButton);
  }
  QString Selected() {
    QTreeWidgetItem* selection = s.Window().Tree().Selection();
    return selection ? selection->text(0) : QString();
  }
  // The ID of the control that has the focus (its object name).
  QString Focused() {
    QWidget* focus = QApplication::focusWidget();
    while (focus != nullptr && focus->objectName().toInt() == 0) focus = focus->parentWidget();
    return focus ? focus->objectName() : QString();
  }

  QTemporaryDir dir;
  MainWindowSession s;
};

}  // namespace

class SearchBarTest : public QObject {
  Q_OBJECT

 private slots:
  // "查找(&S)" twice leaves the bar shown on the top panel's rectangle; "隐藏" gives the
  // place back; closing the database hides the bar too.
  void showAndHide() {
    Fixture f;
    auto* top = f.s.Control<HtmlView>(CMainDlg::kTopPanel);
    QVERIFY(f.s.Window().Search().SearchBarShown());
    f.s.Window().OnCommand(command::kFind);
    QVERIFY(f.s.Window().Search().SearchBarShown());
    QVERIFY(f.Bar()->isVisible());
    QVERIFY(!top->isVisible());
    QCOMPARE(f.Bar()->geometry(), top->geometry());
    QCOMPARE(f.Focused(), QString::number(CDlgSearch::kText));

    // The resize rule keeps the bar on the panel's rectangle.
    f.s.Window().resize(f.s.Window().size() + QSize(80, 30));
    QTRY_COMPARE(f.Bar()->geometry(), top->geometry());

    QTest::mouseClick(f.Bar()->findChild<QPushButton*>(QString::number(CDlgSearch::kHide)), Qt::LeftButton);
    QVERIFY(!f.s.Window().Search().SearchBarShown());
    QVERIFY(!f.Bar()->isVisible());
    QVERIFY(top->isVisible());

    f.s.Window().OnCommand(command::kFind);
    QVERIFY(f.Bar()->isVisible());
    f.s.Window().OnCommand(command::kFileClose);
    QVERIFY(!f.s.Window().Search().SearchBarShown());
    QVERIFY(!f.Bar()->isVisible());
    QVERIFY(top->isVisible());
  }

  // One search from a given selection: the account selected afterwards (the old
  // selection when nothing is found) and the control that has the focus.
  void searchFromSelection_data() {
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("found");  // empty: 10074
    QTest::addColumn<int>("focus");
    QTest::addColumn<int>("note");  // the bar's note after going once around; 0: none

    const int start = CDlgSearch::kFromStart;
    const int previous = CDlgSearch::kPrevious;
    const int next = CDlgSearch::kNext;
    const int toStart = string_id::kSearchWrappedToStart;
    const int toEnd = string_id::kSearchWrappedToEnd;
    QTest::newRow("capitals find a lower-case URL") << "" << start << "MAIL.EXAMPLE"
                                                    << "mail" << int(CMainDlg::kUrlEdit) << 0;
    QTest::newRow("name before password") << "" << next << "WIFI"
                                          << "wifi" << int(CMainDlg::kTree) << 0;
    QTest::newRow("from the start ignores the selection") << "nas" << start << "a"
                                                          << "mail" << int(CMainDlg::kTree) << 0;
    QTest::newRow("previous without selection: last account") << "" << previous << ".local"
                                                              << "nas" << int(CMainDlg::kUrlEdit) << 0;
    QTest::newRow("next after the last account: once around") << "nas" << next << "a"
                                                              << "mail" << int(CMainDlg::kTree) << toStart;
    QTest::newRow("previous before the first account: once around") << "mail" << previous << "a"
                                                                    << "nas" << int(CMainDlg::kTree) << toEnd;
    QTest::newRow("the only match above the selection") << "wifi" << next << "8888"
                                                        << "bank" << int(CMainDlg::kAccountEdit) << toStart;
    QTest::newRow("the only match below the selection, backwards") << "bank" << previous << "router"
                                                                   << "wifi" << int(CMainDlg::kUrlEdit) << toEnd;
    QTest::newRow("the selection itself is examined last") << "mail" << next << "mail"
                                                           << "mail" << int(CMainDlg::kTree) << toStart;
    QTest::newRow("no account holds it") << "bank" << next << "zzz"
                                         << "" << 0 << 0;
    QTest::newRow("category: its first account first") << "Home" << next << "local"
                                                       << "wifi" << int(CMainDlg::kUrlEdit) << 0;
    QTest::newRow("category: its last account first backwards") << "Home" << previous << "local"
                                                                << "nas" << int(CMainDlg::kUrlEdit) << 0;
    QTest::newRow("backwards over an empty category") << "wifi" << previous << "NOTE"
                                                      << "bank" << int(CMainDlg::kRemarkEdit) << 0;
    QTest::newRow("Chinese text in a remark") << "bank" << previous << "备注"
                                              << "mail" << int(CMainDlg::kRemarkEdit) << 0;
    QTest::newRow("account field") << "" << start << "ADMIN"
                                   << "nas" << int(CMainDlg::kAccountEdit) << 0;
    QTest::newRow("password field") << "" << start << "秘密"
                                    << "nas" << int(CMainDlg::kPasswordEdit) << 0;
    QTest::newRow("category names are not searched") << "" << start << "工作"
                                                     << "" << 0 << 0;
  }
  void searchFromSelection() {
    QFETCH(QString, selected);
    QFETCH(int, button);
    QFETCH(QString, text);
    QFETCH(QString, found);
    QFETCH(int, focus);
    QFETCH(int, note);
    Fixture f;
    f.Select(selected);
    f.Search(text, button);
    if (found.isEmpty()) {
      QCOMPARE(f.s.Ui().MessageIds(), QList<int>{SearchCommands::kSearchFinished});
      QCOMPARE(f.Selected(), selected);
      return;
    }
    QVERIFY(f.s.Ui().messages.isEmpty());
    QCOMPARE(f.Selected(), found);
    QTreeWidgetItem* item = f.Item(found);
    QVERIFY(item->isSelected());
    QVERIFY(item->parent()->isExpanded());
    QCOMPARE(f.Focused(), QString::number(focus));
    QCOMPARE(f.Bar()->SearchText()->accessibleDescription(), note != 0 ? f.s.Resources().String(note) : QString());
    // The selection rule filled the detail panel.
    QVERIFY(!f.s.Control<CEditPw>(CMainDlg::kAccountEdit)->Text().isEmpty());
  }

  // "下一个" after a hit goes on after the account just found, through to the end.
  void nextContinuesAfterTheHit() {
    Fixture f;
    QStringList hits;
    f.Search(QStringLiteral("a"), CDlgSearch::kFromStart);
    hits << f.Selected();
    for (int i = 0; i < 3; ++i) {
      f.Search(QStringLiteral("a"), CDlgSearch::kNext);
      hits << f.Selected();
    }
    QCOMPARE(hits, (QStringList{"mail", "bank", "wifi", "nas"}));
    QVERIFY(f.s.Ui().messages.isEmpty());
    QVERIFY(!f.Item("工作")->isExpanded());  // only the found account's category is open
    // Past the last hit it goes once around to the first, and the bar says so under
    // the text; the next search takes the note away again.
    f.Search(QStringLiteral("a"), CDlgSearch::kNext);
    QVERIFY(f.s.Ui().messages.isEmpty());
    QCOMPARE(f.Selected(), QStringLiteral("mail"));
    const QString note = f.s.Resources().String(string_id::kSearchWrappedToStart);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), note);
    QCOMPARE(f.Bar()->SearchText()->accessibleDescription(), note);
    f.Search(QStringLiteral("a"), CDlgSearch::kNext);
    QCOMPARE(f.Selected(), QStringLiteral("bank"));
    QCOMPARE(f.Bar()->SearchText()->accessibleDescription(), QString());
  }

  // An empty text asks for one and puts the focus in the search text, whichever
  // button; "清空" empties it. A database without categories finds nothing.
  void emptyTextAndEmptyDatabase() {
    Fixture f(false);
    for (int button : {CDlgSearch::kFromStart, CDlgSearch::kPrevious, CDlgSearch::kNext}) {
      f.Tree()->setFocus();
      f.Search(QString(), button);
      QCOMPARE(f.Focused(), QString::number(CDlgSearch::kText));
    }
    QCOMPARE(f.s.Ui().MessageIds(), (QList<int>{10073, 10073, 10073}));
    QCOMPARE(f.s.Ui().messages.front().text, f.s.Resources().String(10073));

    f.Search(QStringLiteral("x"), CDlgSearch::kClear);
    QVERIFY(f.Bar()->SearchText()->text().isEmpty());

    f.s.Ui().messages.clear();
    f.Search(QStringLiteral("x"), CDlgSearch::kFromStart);
    QCOMPARE(f.s.Ui().MessageIds(), QList<int>{SearchCommands::kSearchFinished});
    QCOMPARE(f.s.Ui().messages.front().text, f.s.Resources().String(SearchCommands::kSearchFinished));
  }
};

QTEST_MAIN(SearchBarTest)
#include "search_bar_test.moc"
