// The web panels against vendor pages served on 127.0.0.1 by the test: the attempt
// counter and the retry on timer 1, the upgrade notice, the window growing for the
// panel page (and held to the screen), the vendor's pages opened in the browser,
// the About box, and which vendor sites are taken at all.

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtTest>

#include <climits>

#include "html_view.h"
#include "main_window_session.h"
#include "mainwnd/commands.h"
#include "modal.h"
#include "page_server.h"
#include "protected_controls.h"
#include "web/about_dlg.h"
#include "web/link_targets.h"
#include "web/vendor_site.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

const QString kPanelPath = QStringLiteral("/ciphx/link/ad_sim.htm");

QByteArray Page(const QByteArray& bodyAttributes) {
  return "<html><head><meta charset=\"utf-8\"></head><body " + bodyAttributes + ">vendor</body></html>";
}

// A started window whose vendor site is `site` (none when empty), with timer 1
// shortened to 100 ms.
std::unique_ptr<MainWindowSession> Start(const QString& site) {
  MainWindowSession::Options options;
  options.prepareSettings = [site] {
    if (site.isEmpty()) return;
    QFile file(QString::fromStdString(CSettings().GetFileName()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Normal]\nVendorHost=" + site.toUtf8() + "\n");
  };
  auto s = std::make_unique<MainWindowSession>(options);
  s->Window().Web().SetPanelRetryInterval(100);
  return s;
}

HtmlView* Top(MainWindowSession& s) { return s.Control<HtmlView>(CMainDlg::kTopPanel); }
HtmlView* Help(MainWindowSession& s) { return s.Control<HtmlView>(CMainDlg::kHelpPanel); }
// The account edit's top in the window: it lies on the detail panel, which moves.
int AccountTop(MainWindowSession& s) {
  return s.Control<CEditPw>(CMainDlg::kAccountEdit)->mapTo(&s.Window(), QPoint(0, 0)).y();
}
bool Shows(HtmlView* view, const QString& page) { return view->CurrentUrl().path().endsWith(page); }

// True once `spy` (on the top panel's DocumentComplete) has seen a page at `path`
// complete. The window, connected to the panel before any spy, has handled it then.
bool Completed(const QSignalSpy& spy, const QString& path) {
  for (const QList<QVariant>& signal : spy) {
    if (signal.front().toUrl().path().endsWith(path)) return true;
  }
  return false;
}

}  // namespace

class WebPanelTest : public QObject {
  Q_OBJECT

 private slots:
  // Without a vendor site nothing is fetched or opened: the panel keeps DEFAULT, and
  // the title is the product and version alone.
  void noVendorSite() {
    auto s = Start({});
    QTRY_COMPARE(s->Window().Web().PanelAttempts(), 1);
    QVERIFY(HoldsFor(200, [&] { return Shows(Top(*s), "/DEFAULT.htm") && s->Window().Web().PanelAttempts() == 1; }));
    QCOMPARE(s->Window().windowTitle(), s->Resources().String(10033));
    for (int command : {command::kHelp, command::kUpdate, command::kVendorSite}) s->Window().OnCommand(command);
    emit Top(*s)->LinkActivated(QUrl(QStringLiteral("vendor:/ciphx/link/main_sim.htm")));
    QVERIFY(s->Ui().opened.isEmpty());
  }

  // The built-in panel's contact link is one word to the line breaker (word joiners
  // between its characters): laid out at the panel's width, it lies on one line.
  void contactLinkStaysOnOneLine_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("link");
    QTest::newRow("zh_CN") << 1 << QStringLiteral("联系我们");
    QTest::newRow("zh_TW") << 2 << QStringLiteral("聯絡我們");
  }
  void contactLinkStaysOnOneLine() {
    QFETCH(int, language);
    QFETCH(QString, link);
    MainWindowSession::Options options;
    options.languageSetting = language;
    MainWindowSession s(options);
    s.Show();
    HtmlView* top = Top(s);
    QTRY_VERIFY(Shows(top, "/DEFAULT.htm"));
    QTextDocument* document = top->document();
    // The link's characters, wherever the joiners put them.
    QTextCursor first = document->find(link.left(1));
    QTextCursor last = document->find(link.right(1), first);
    QVERIFY(!first.isNull() && !last.isNull());
    QCOMPARE(first.block(), last.block());
    const QTextLayout* layout = first.block().layout();
    const int base = first.block().position();
    const QTextLine firstLine = layout->lineForTextPosition(first.selectionStart() - base);
    const QTextLine lastLine = layout->lineForTextPosition(last.selectionStart() - base);
    QVERIFY(layout->lineCount() > 1);  // the paragraph does wrap at this width
    QCOMPARE(firstLine.lineNumber(), lastLine.lineNumber());
  }

  // The vendor's page is asked for once when DEFAULT completes; a failed page falls
  // back to DEFAULT and is tried once more on timer 1, then never again.
  void failedVendorPage_data() {
    QTest::addColumn<QByteArray>("page");  // empty: the server has no such page
    QTest::addColumn<bool>("closedPort");
    QTest::newRow("not found") << QByteArray() << false;
    QTest::newRow("page without myType") << Page("adWidth=\"400\"") << false;
    QTest::newRow("another myType") << Page("myType=\"Ad\"") << false;
    QTest::newRow("unreachable host") << QByteArray() << true;
  }
  void failedVendorPage() {
    QFETCH(QByteArray, page);
    QFETCH(bool, closedPort);
    PageServer server;
    if (!page.isEmpty()) server.SetPage(kPanelPath, page);
    QString site = server.Site();
    if (closedPort) {
      QTcpServer closed;
      QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
      site = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    }
    auto s = Start(site);
    QTRY_COMPARE(s->Window().Web().PanelAttempts(), 2);
    QVERIFY(HoldsFor(600, [&] { return s->Window().Web().PanelAttempts() == 2; }));  // several retry intervals
    if (!closedPort) QCOMPARE(server.Requests(kPanelPath), 2);
    QTRY_VERIFY(Shows(Top(*s), "/DEFAULT.htm"));
  }

  // lastVersion above this version shows the upgrade notice in the help panel;
  // attribute names are matched without regard to case.
  void upgradeNotice_data() {
    QTest::addColumn<QByteArray>("attributes");
    QTest::addColumn<QString>("helpPage");
    QTest::newRow("same version") << QByteArray("myType=\"ad\" lastVersion=\"20000\"") << "/HELP.htm";
    QTest::newRow("newer version") << QByteArray("MYTYPE=\"ad\" LastVersion=\"20001\"") << "/UPGRADE.htm";
    QTest::newRow("number with trailing text") << QByteArray("myType=ad lastversion=' 20001b'") << "/UPGRADE.htm";
    QTest::newRow("no version") << QByteArray("myType=\"ad\"") << "/HELP.htm";
  }
  void upgradeNotice() {
    QFETCH(QByteArray, attributes);
    QFETCH(QString, helpPage);
    PageServer server;
    server.SetPage(kPanelPath, Page(attributes));
    auto s = Start(server.Site());
    QTRY_VERIFY(Shows(Top(*s), kPanelPath));
    QTRY_VERIFY(Shows(Help(*s), helpPage));
    QVERIFY(HoldsFor(100, [&] { return Shows(Help(*s), helpPage); }));
    QCOMPARE(s->Window().Web().PanelAttempts(), 1);
  }

  // The window grows around its centre by what the panel lacks (its size counted
  // one more than it is), the detail panel moves down by the growth in height, and
  // the panel keeps the height it grew to when the window is resized later.
  void growForPanel_data() {
    QTest::addColumn<QByteArray>("attributes");
    QTest::addColumn<QRect>("windowChange");  // left, top, right, bottom deltas
    QTest::addColumn<QSize>("panel");
    QTest::newRow("400 x 60 on 350 x 60")
        << QByteArray("myType=ad adWidth=\"400\" adHeight=\"60\"") << QRect(-24, 0, 25, 0) << QSize(399, 60);
    QTest::newRow("taller only") << QByteArray("myType=ad adWidth=\"351\" adHeight=\"90\"") << QRect(0, -14, 0, 15)
                                 << QSize(350, 89);
    QTest::newRow("width 0") << QByteArray("myType=ad adWidth=\"0\" adHeight=\"600\"") << QRect() << QSize(350, 60);
    QTest::newRow("no height") << QByteArray("myType=ad adWidth=\"500\"") << QRect() << QSize(350, 60);
  }
  void growForPanel() {
    QFETCH(QByteArray, attributes);
    QFETCH(QRect, windowChange);
    QFETCH(QSize, panel);
    PageServer server;
    server.SetPage(kPanelPath, Page(attributes));
    server.Hold();
    auto s = Start(server.Site());
    s->Show();
    QTRY_COMPARE(server.Requests(kPanelPath), 1);
    Top(*s)->setGeometry(QRect(Top(*s)->pos(), QSize(350, 60)));
    const QRect before = s->Window().geometry();
    const int accountTop = AccountTop(*s);

    QSignalSpy complete(Top(*s), &HtmlView::DocumentComplete);
    server.Release();
    QTRY_VERIFY(Completed(complete, kPanelPath));
    const QRect after = s->Window().geometry();
    QCOMPARE(QRect(after.left() - before.left(), after.top() - before.top(), after.right() - before.right(),
                   after.bottom() - before.bottom()),
             windowChange);
    QCOMPARE(Top(*s)->size(), panel);
    const int grownHeight = windowChange.height() - windowChange.y();  // bottom delta - top delta
    QCOMPARE(AccountTop(*s) - accountTop, grownHeight);

    // Later resizes keep the panel as high as the page asked.
    if (windowChange.isNull()) return;
    auto* client = s->Window().findChild<QWidget*>(QStringLiteral("client"));
    const QSize grown = client->size() + QSize(10, 10);
    s->Window().resize(s->Window().size() + QSize(10, 10));
    QTRY_COMPARE(client->size(), grown);
    QCOMPARE(Top(*s)->height(), panel.height());
  }

  // A page may ask for any size: the window grows only as far as the screen's
  // available area allows, and stays on it.
  void growthHeldToTheScreen() {
    PageServer server;
    server.SetPage(kPanelPath, Page("myType=ad adWidth=\"100000\" adHeight=\"100000\""));
    server.Hold();
    auto s = Start(server.Site());
    s->Show();
    QTRY_COMPARE(server.Requests(kPanelPath), 1);
    const QSize before = s->Window().size();
    QSignalSpy complete(Top(*s), &HtmlView::DocumentComplete);
    server.Release();
    QTRY_VERIFY(Completed(complete, kPanelPath));
    const QRect available = s->Window().screen()->availableGeometry();
    QVERIFY(s->Window().width() > before.width() || s->Window().height() > before.height());
    QVERIFY2(available.contains(s->Window().frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(s->Window().frameGeometry().x())
                            .arg(s->Window().frameGeometry().y())
                            .arg(s->Window().frameGeometry().width())
                            .arg(s->Window().frameGeometry().height())));
  }

  // Help, update and the vendor's site open their pages in the browser, and so do
  // the panels' links to the vendor; links to anything but web or mail are ignored.
  // The window's title names the site.
  void vendorPagesInTheBrowser() {
    PageServer server;
    auto s = Start(server.Site());
    s->Window().OnCommand(command::kHelp);
    s->Window().OnCommand(command::kUpdate);
    s->Window().OnCommand(command::kVendorSite);
    emit Help(*s)->LinkActivated(QUrl(QStringLiteral("vendor:/ciphx/link/ciphx_sim.htm")));
    emit Help(*s)->LinkActivated(QUrl(QStringLiteral("https://else.example/page")));
    emit Help(*s)->LinkActivated(QUrl(QStringLiteral("file:///usr/bin/xterm")));
    const QString site = server.Site();
    // The title names the vendor's site after the product and version.
    QCOMPARE(s->Window().windowTitle(), s->Resources().String(10033) + "    " + QUrl(site).authority());
    QCOMPARE(s->Ui().opened, (QStringList{site + "/ciphx/link/help_sim.htm", site + "/ciphx/link/dl_sim.htm",
                                          site + "/ciphx/link/main_sim.htm", site + "/ciphx/link/ciphx_sim.htm",
                                          "https://else.example/page"}));
  }

  // Links of panel pages leave for web and mail links alone, and mail links only
  // without prepared parameters (an attachment, a subject).
  void panelLinks() {
    const std::pair<const char*, bool> cases[] = {
        {"https://else.example/page", true},
        {"http://else.example/", true},
        {"mailto:help@else.example", true},
        {"mailto:help@else.example?attach=/home/me/.ssh/id_rsa", false},
        {"mailto:help@else.example?subject=x", false},
        {"file:///usr/bin/xterm", false},
        {"/etc/passwd", false},
        {"javascript:alert(1)", false},
        {"smb://host/share", false},
        {"https:///no-host", false},
    };
    for (const auto& [link, opens] : cases) QVERIFY2(web::PanelLinkTarget(QUrl(link)).has_value() == opens, link);
  }

  // The detail panel's URL button: a web address opens at once, a bare host as
  // https; anything else only after the user, shown the text, agrees.
  void accountUrlButton() {
    auto s = Start({});
    struct Case {
      const char* text;
      std::optional<bool> answer;  // the question's answer, none when nothing is asked
      const char* opened;          // nullptr: nothing
    };
    const Case cases[] = {
        {"https://bank.example/login", std::nullopt, "https://bank.example/login"},
        {"http://bank.example", std::nullopt, "http://bank.example"},
        {"bank.example/login?x=1", std::nullopt, "https://bank.example/login?x=1"},
        {"bank.example:8443", std::nullopt, "https://bank.example:8443"},
        {"file:///etc/passwd", false, nullptr},
        {"/usr/bin/xterm", false, nullptr},
        {"javascript:alert(1)", false, nullptr},
        {"smb://host/share", true, "smb://host/share"},
    };
    for (const Case& c : cases) {
      auto& ui = s->Ui();
      ui.messages.clear();
      ui.opened.clear();
      if (c.answer) ui.okCancelAnswers.enqueue(*c.answer);
      web::OpenAccountUrl(ui, s->Resources(), nullptr, QString::fromUtf8(c.text));
      QCOMPARE(ui.messages.size(), c.answer ? 1 : 0);
      if (c.answer) {
        QCOMPARE(ui.messages.first().stringId, web::kAskOpenOtherUrl);
        QVERIFY2(ui.messages.first().text.contains(QString::fromUtf8(c.text)), c.text);
      }
      QCOMPARE(ui.opened, c.opened ? QStringList{QString::fromUtf8(c.opened)} : QStringList{});
    }
  }

  // The About box shows its texts and the vendor's address; its site button opens
  // the main page and closes the box.
  void aboutBox() {
    PageServer server;
    auto s = Start(server.Site());
    bool closed = false;
    OnNextModal([&](QDialog* d) {
      QCOMPARE(d->windowTitle(), s->Resources().DialogCaption(CAboutDlg::kId));
      for (int n : {1, 2, 3, 5}) {
        const QString key = QStringLiteral("static:%1").arg(n);
        QCOMPARE(d->findChild<QLabel*>(key)->text(), s->Resources().ControlText(CAboutDlg::kId, key));
      }
      QCOMPARE(d->findChild<QLabel*>("static:4")->text(), server.Site());
      QVERIFY(!d->findChild<QLabel*>(QString::number(CAboutDlg::kIcon))->pixmap().isNull());
      QTest::mouseClick(d->findChild<QPushButton*>(QString::number(CAboutDlg::kSiteButton)), Qt::LeftButton);
      closed = !d->isVisible();
    });
    s->Window().OnCommand(command::kAbout);
    QVERIFY(closed);
    QCOMPARE(s->Ui().opened, QStringList{server.Site() + "/ciphx/link/main_sim.htm"});
  }

  void vendorSiteSetting_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("site");  // empty: refused
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("https") << "https://vendor.example"
                           << "https://vendor.example";
    QTest::newRow("host alone") << "vendor.example:8443"
                                << "https://vendor.example:8443";
    QTest::newRow("path dropped") << "https://vendor.example/x?y"
                                  << "https://vendor.example";
    QTest::newRow("plain http") << "http://vendor.example"
                                << "";
    QTest::newRow("http on loopback") << "http://127.0.0.1:8080"
                                      << "http://127.0.0.1:8080";
    QTest::newRow("http on localhost") << "http://localhost"
                                       << "http://localhost";
    QTest::newRow("http on IPv6 loopback") << "http://[::1]:9"
                                           << "http://[::1]:9";
    QTest::newRow("http on the loopback net, written short") << "http://127.1.2"
                                                             << "http://127.1.0.2";
    QTest::newRow("http on IPv4-mapped loopback") << "http://[::ffff:127.0.0.1]"
                                                  << "http://[::ffff:127.0.0.1]";
    QTest::newRow("http on a name that starts like loopback") << "http://127.0.0.1.example"
                                                              << "";
    QTest::newRow("http on a LAN address") << "http://192.168.1.1"
                                           << "";
    QTest::newRow("other scheme") << "ftp://vendor.example"
                                  << "";
    QTest::newRow("user name") << "https://me@vendor.example"
                               << "";
  }
  void vendorSiteSetting() {
    QFETCH(QString, setting);
    QFETCH(QString, site);
    const std::optional<QUrl> url = vendor::SiteFrom(setting);
    QCOMPARE(url ? url->toString() : QString(), site);
  }

  void numbersReadLikeAtoi_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("digits") << "400" << 400;
    QTest::newRow("blanks and unit") << " \t60px" << 60;
    QTest::newRow("signs") << "+7" << 7;
    QTest::newRow("negative") << "-3" << -3;
    QTest::newRow("no digits") << "abc" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("too large") << "99999999999999999999" << INT_MAX;
    QTest::newRow("too small") << "-99999999999999999999" << INT_MIN + 0;
  }
  void numbersReadLikeAtoi() {
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(HtmlView::ToInt(text), value);
  }
};

QTEST_MAIN(WebPanelTest)
#include "web_panel_test.moc"
