// Clipboard forms, the HTML view, the file-filter translation and the user's folders of
// the platform layer.

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

#include "clipboard.h"
#include "html_view.h"
#include "modal.h"
#include "page_server.h"
#include "qt_ui_services.h"
#include "user_folders.h"

using namespace quillet;
using quillet::testing::HoldsFor;
using quillet::testing::NoNewModal;
using quillet::testing::OnNextModal;
using quillet::testing::PageServer;

namespace {

// The view's resource loading, as the document asks it for a picture.
class ResourceProbe : public HtmlView {
 public:
  // loadResource is protected in the view; this wrapper calls it with an image request, as the
  // document would for a picture.
  QVariant Load(const QUrl& url) { return loadResource(QTextDocument::ImageResource, url); }
};

}  // namespace

class PlatformServicesTest : public QObject {
  Q_OBJECT

 private slots:
  // Registers the "pages" resource set that provides the qrc:/test/ pages used below.
  void initTestCase() { Q_INIT_RESOURCE(pages); }

  // Both forms, for an ordinary text and for a secret; only the secret carries the
  // clipboard managers' hint.
  void clipboardHoldsBothForms_data() {
    // codePage holds the bytes expected in the code-page form for each text.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("codePage");
    QTest::addColumn<bool>("secret");
    QTest::newRow("ascii") << QStringLiteral("user@example") << QByteArray("user@example") << false;
    QTest::newRow("chinese") << QString::fromUtf8("帐号a")
                             << QByteArray(
                                    "\xD5\xCA\xBA\xC5"
                                    "a")
                             << false;
    QTest::newRow("beyond GBK") << QString::fromUtf8("\xF0\x9F\x98\x80") << QByteArray("\x94\x39\xFC\x36") << false;
    QTest::newRow("empty") << QString() << QByteArray() << false;
    QTest::newRow("secret ascii") << QStringLiteral("Pa55word") << QByteArray("Pa55word") << true;
    QTest::newRow("secret chinese") << QString::fromUtf8("密码a")
                                    << QByteArray(
                                           "\xC3\xDC\xC2\xEB"
                                           "a")
                                    << true;
    QTest::newRow("secret empty") << QString() << QByteArray() << true;
  }
  void clipboardHoldsBothForms() {
    QFETCH(QString, text);
    QFETCH(QByteArray, codePage);
    QFETCH(bool, secret);
    // The clipboard is seeded with "before" first, so a copy that set nothing would fail the text
    // comparison, even for an empty text.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    CopyToClipboard(text, secret ? ClipboardText::kSecret : ClipboardText::kOrdinary);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
    QCOMPARE(ClipboardCodePageText(), codePage);
    // The code-page form is present for every row, including the empty ones.
    QVERIFY(data->hasFormat(QString::fromLatin1(kCodePageTextMimeType)));
    // The hint format appears only for secrets, and then holds the bytes "secret".
    QCOMPARE(data->hasFormat(QStringLiteral("x-kde-passwordManagerHint")), secret);
    if (secret) QCOMPARE(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
  }

  // Pairs of "label|patterns|" become one Qt filter each: "All Files (*.*)|*.*|" gives "All Files
  // (*)", "Text|*.txt;*.xml|" gives "Text (*.txt *.xml)", and an empty filter gives "(*)".
  void nameFilters_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("database") << QStringLiteral("Password Files (*.psw)|*.psw|All Files (*.*)|*.*|")
                              << QStringList{QStringLiteral("Password Files (*.psw)"), QStringLiteral("All Files (*)")};
    QTest::newRow("several patterns") << QStringLiteral("Text|*.txt;*.xml|")
                                      << QStringList{QStringLiteral("Text (*.txt *.xml)")};
    QTest::newRow("empty") << QString() << QStringList{QStringLiteral("(*)")};
  }
  void nameFilters() {
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QCOMPARE(ToQtNameFilters(filter), expected);
  }

  // A new file may be named, but only in a folder that exists: the dialog refuses any
  // other path with a message and stays open.
  void fileDialogRefusesAPathInAMissingFolder_data() {
    // Each typed path is relative to a fresh temporary folder that holds only an empty old.psw.
    QTest::addColumn<QString>("typed");  // within a fresh folder
    QTest::addColumn<bool>("accepted");
    QTest::newRow("new file") << "new.psw" << true;
    QTest::newRow("existing file") << "old.psw" << true;
    QTest::newRow("missing folder") << "missing/new.psw" << false;
    QTest::newRow("missing folders") << "missing/deeper/new.psw" << false;
    QTest::newRow("a file as folder") << "old.psw/new.psw" << false;
  }
  void fileDialogRefusesAPathInAMissingFolder() {
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QTemporaryDir dir;
    QFile old(dir.filePath(QStringLiteral("old.psw")));
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    // The absolute path is what gets typed into the dialog's file name edit.
    const QString path = dir.filePath(typed);

    QtUiServices ui(QStringLiteral("Quillet"), QStringLiteral("OK"), QStringLiteral("Cancel"));
    QStringList messages;
    bool openAfterRefusal = false;
    OnNextModal([&](QDialog* d) {
      auto* dialog = qobject_cast<QFileDialog*>(d);
      QVERIFY(dialog != nullptr);
      dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
      // In the accepted case a NoNewModal guard lives through the Open click, so any message box
      // would fail; otherwise a second handler accepts the message box and records its text.
      std::optional<NoNewModal> noMessage;
      if (accepted) {
        noMessage.emplace();
      } else {
        OnNextModal([&](QDialog* box) {
          if (auto* message = qobject_cast<QMessageBox*>(box)) messages << message->text();
          box->accept();
        });
      }
      dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Open)->click();
      // A refusal keeps the file dialog open, so it is rejected here to let SelectFile return.
      openAfterRefusal = dialog->isVisible();
      if (openAfterRefusal) dialog->reject();
    });
    // The request gives a title, the start folder, no default name, and a filter.
    const QString chosen = ui.SelectFile(
        nullptr, FileRequest{QStringLiteral("Choose"), dir.path(), QString(), QStringLiteral("All Files (*.*)|*.*|")});
    if (accepted) {
      QCOMPARE(chosen, path);
      QVERIFY(messages.isEmpty());
    } else {
      QCOMPARE(chosen, QString());
      QVERIFY(openAfterRefusal);
      QCOMPARE(messages.size(), 1);
      // The message names the missing folder, the typed path's absolutePath: for
      // "missing/deeper/new.psw" that is the temporary folder followed by "/missing/deeper".
      QVERIFY2(messages.front().contains(QFileInfo(path).absolutePath()), qPrintable(messages.front()));
    }
    // A refusal creates no folder.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
  }

  // Successes and results inform; everything else warns. A file to be written is
  // chosen in the save form of the file dialog, which leaves the replace question to
  // its caller.
  void messageIconsAndTheSaveDialog() {
    QtUiServices ui(QStringLiteral("Quillet"), QStringLiteral("OK"), QStringLiteral("Cancel"));
    QList<QMessageBox::Icon> icons;
    // Ids 10068, 61820 and 61822 must show the Information icon; 10070, 10072 and 0 the Warning
    // icon.
    for (const int id : {10068, 61820, 61822, 10070, 10072, 0}) {
      OnNextModal([&](QDialog* box) {
        if (auto* message = qobject_cast<QMessageBox*>(box)) icons << message->icon();
        box->accept();
      });
      ui.MessageBox(nullptr, id, QStringLiteral("text"));
    }
    QCOMPARE(icons,
             (QList<QMessageBox::Icon>{QMessageBox::Information, QMessageBox::Information, QMessageBox::Information,
                                       QMessageBox::Warning, QMessageBox::Warning, QMessageBox::Warning}));
    QTemporaryDir dir;
    // Both forms are opened and rejected at once, so SelectFile returns an empty path each time.
    for (const bool save : {true, false}) {
      QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
      bool confirms = true;
      OnNextModal([&](QDialog* d) {
        auto* dialog = qobject_cast<QFileDialog*>(d);
        QVERIFY(dialog != nullptr);
        mode = dialog->acceptMode();
        // The dialog is set not to ask about replacing in both modes, so confirms must stay false.
        confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
        dialog->reject();
      });
      FileRequest request{QStringLiteral("Choose"), dir.path(), QStringLiteral("Output.txt"),
                          QStringLiteral("All Files (*.*)|*.*|")};
      request.save = save;
      QCOMPARE(ui.SelectFile(nullptr, request), QString());
      QCOMPARE(mode, save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
      QVERIFY(!confirms);
    }
  }

  // The file dialog's own state goes to the folder given, made owner-only, and not
  // to the desktop's configuration folder.
  void frameworkSettingsStayInTheGivenFolder() {
    QTemporaryDir config, ours;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // XDG_CONFIG_HOME points at an empty folder, so any file the dialog wrote to the desktop's
    // configuration folder would appear there.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const QString folder = ours.filePath(QStringLiteral("quillet"));
    // Called before the dialog runs, so its state file lands in folder.
    KeepFrameworkSettingsIn(folder);
    QtUiServices ui(QStringLiteral("Quillet"), QStringLiteral("OK"), QStringLiteral("Cancel"));
    OnNextModal([](QDialog* d) { d->reject(); });
    ui.SelectFile(
        nullptr, FileRequest{QStringLiteral("Choose"), ours.path(), QString(), QStringLiteral("All Files (*.*)|*.*|")});
    // Restored before the checks, since a failing QVERIFY returns at once and would leave the
    // variable changed.
    qputenv("XDG_CONFIG_HOME", oldConfig);
    QVERIFY(!QFileInfo::exists(config.filePath(QStringLiteral("QtProject.conf"))));
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/QtProject.conf")));
    // Neither group nor others may read the folder, and others may not enter it.
    QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
             QFileDevice::Permissions());
  }

  void bodyAttributes() {
    // Covers upper-case tag and names, double, single and unquoted values, a value-less attribute,
    // and a duplicate name.
    const auto attrs = HtmlView::ParseBodyAttributes(QStringLiteral(
        "<html><BODY MyType=\"ad\" lastVersion='20001' adWidth=400 hidden mytype=\"second\"><p>x</p></body>"));
    // Names are lower-cased, and of the two "mytype" entries the first, "ad", is kept.
    QCOMPARE(attrs.value(QStringLiteral("mytype")), QStringLiteral("ad"));
    QCOMPARE(attrs.value(QStringLiteral("lastversion")), QStringLiteral("20001"));
    QCOMPARE(attrs.value(QStringLiteral("adwidth")), QStringLiteral("400"));
    QVERIFY(attrs.contains(QStringLiteral("hidden")));
    // "<bodyx" is not a body tag, so nothing is parsed.
    QVERIFY(HtmlView::ParseBodyAttributes(QStringLiteral("<html><bodyx a=1>")).isEmpty());
  }

  void overflowHiddenByTheBodyOnly() {
    // Overflow counts as hidden from a body rule in a style block or from the body's own style
    // attribute.
    QVERIFY(HtmlView::HidesOverflow(QStringLiteral("<style>body { color: red; overflow: hidden; }</style><body>")));
    QVERIFY(HtmlView::HidesOverflow(QStringLiteral("<body style=\"overflow:hidden\">")));
    // overflow: hidden on another selector, here div, does not count.
    QVERIFY(
        !HtmlView::HidesOverflow(QStringLiteral("<style>body { color: red; } div { overflow: hidden }</style><body>")));
    QVERIFY(!HtmlView::HidesOverflow(QStringLiteral("<body>")));
  }

  void navigatesToAResourcePageInItsDeclaredEncoding() {
    HtmlView view;
    QSignalSpy complete(&view, &HtmlView::DocumentComplete);
    QVERIFY(!view.HasDocument());
    view.Navigate(QUrl(QStringLiteral("qrc:/test/gb.htm")));
    QCOMPARE(complete.count(), 0);  // completes from the event loop, like a browser
    QVERIFY(complete.wait(2000));
    QVERIFY(view.HasDocument());
    // Lookup ignores case, and a missing attribute gives nullopt rather than an empty string.
    QCOMPARE(view.BodyAttribute(QStringLiteral("MYTYPE")), std::optional<QString>(QStringLiteral("default")));
    QCOMPARE(view.BodyAttribute(QStringLiteral("lastVersion")), std::optional<QString>(QStringLiteral("20001")));
    QCOMPARE(view.BodyAttribute(QStringLiteral("adHeight")), std::nullopt);
    QVERIFY(view.toPlainText().contains(QString::fromUtf8("欢迎进入")));

    // After the second navigation the attributes come from the new page only; utf8.htm has no
    // mytype.
    view.Navigate(QUrl(QStringLiteral("qrc:/test/utf8.htm")));
    QVERIFY(complete.wait(2000));
    QVERIFY(view.toPlainText().contains(QString::fromUtf8("繁體")));
    QCOMPARE(view.BodyAttribute(QStringLiteral("mytype")), std::nullopt);
  }

  // A page from the web reaches no file of this machine, whatever it names: pictures
  // and style sheets come from the built-in resources alone.
  void pageResourcesComeFromTheBuiltInSetAlone() {
    QTemporaryDir dir;
    const QString secret = dir.filePath(QStringLiteral("secret.txt"));
    QFile file(secret);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("a local file");
    file.close();
    PageServer server;
    server.SetPage(QStringLiteral("/page.htm"),
                   "<html><body><img src=\"file://" + secret.toUtf8() + "\"></body></html>");
    ResourceProbe view;
    QSignalSpy complete(&view, &HtmlView::DocumentComplete);
    view.Navigate(QUrl(server.Site() + QStringLiteral("/page.htm")));
    QVERIFY(complete.wait(5000));
    // A file URL, a bare path, a device path and the web page's own URL must each yield the 1x1
    // placeholder image.
    for (const QUrl& url : {QUrl::fromLocalFile(secret), QUrl(secret), QUrl(QStringLiteral("/dev/zero")),
                            QUrl(server.Site() + QStringLiteral("/page.htm"))}) {
      // A blank picture of its own, so nothing below the view reads the name itself.
      const QVariant loaded = view.Load(url);
      QVERIFY2(loaded.typeId() == QMetaType::QImage && qvariant_cast<QImage>(loaded).size() == QSize(1, 1),
               qPrintable(url.toString()));
    }
    // Beside a built-in page, its own pictures still load.
    view.Navigate(QUrl(QStringLiteral("qrc:/test/gb.htm")));
    QVERIFY(complete.wait(2000));
    QVERIFY(!view.Load(QUrl(QStringLiteral("utf8.htm"))).isNull());
  }

  // A page larger than any panel needs is dropped, as if it could not be had.
  void anOversizedPageIsDropped() {
    PageServer server;
    const QByteArray start = "<html><body myType=\"ad\">";
    // The big page is kMaxPageBytes of filler plus its markup, so it is over the limit; the other
    // has 1024 fewer filler bytes, and its 38 bytes of markup keep it below.
    server.SetPage(QStringLiteral("/big.htm"), start + QByteArray(HtmlView::kMaxPageBytes, 'x') + "</body></html>");
    server.SetPage(QStringLiteral("/fits.htm"),
                   start + QByteArray(HtmlView::kMaxPageBytes - 1024, 'x') + "</body></html>");
    HtmlView view;
    QSignalSpy complete(&view, &HtmlView::DocumentComplete);
    view.Navigate(QUrl(server.Site() + QStringLiteral("/big.htm")));
    QVERIFY(complete.wait(5000));
    // A dropped page still completes, with no body attributes.
    QCOMPARE(view.BodyAttribute(QStringLiteral("mytype")), std::nullopt);
    view.Navigate(QUrl(server.Site() + QStringLiteral("/fits.htm")));
    QVERIFY(complete.wait(5000));
    QCOMPARE(view.BodyAttribute(QStringLiteral("mytype")), std::optional<QString>(QStringLiteral("ad")));
  }

  // A page that does not come within the time limit is dropped: the view completes
  // empty once the limit has passed (15 s; shortened here), not before, and no later
  // answer shows.
  void aPageThatTakesTooLongIsDropped() {
    PageServer server;
    server.SetPage(QStringLiteral("/slow.htm"), "<html><body myType=\"ad\">late</body></html>");
    // The server is held, so the page cannot arrive before the view's limit runs out.
    server.Hold();
    HtmlView view;
    // The default limit is checked before being shortened to 400 ms for the test.
    QCOMPARE(HtmlView::kPageTimeoutMs, 15000);
    view.SetPageTimeout(400);
    QSignalSpy complete(&view, &HtmlView::DocumentComplete);
    QElapsedTimer clock;
    clock.start();
    view.Navigate(QUrl(server.Site() + QStringLiteral("/slow.htm")));
    QVERIFY(complete.wait(10000));
    // Completion must come no earlier than the 400 ms limit.
    QVERIFY2(clock.elapsed() >= 400, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(view.toPlainText().isEmpty());
    QCOMPARE(view.BodyAttribute(QStringLiteral("mytype")), std::nullopt);
    server.Release();
    // After the server is released, for 300 ms the completion count stays at 1 and the view stays
    // empty, so the late answer is discarded.
    QVERIFY(HoldsFor(300, [&] { return complete.size() == 1 && view.toPlainText().isEmpty(); }));
  }

  void aMissingPageCompletesEmpty() {
    HtmlView view;
    QSignalSpy complete(&view, &HtmlView::DocumentComplete);
    view.Navigate(QUrl(QStringLiteral("qrc:/test/none.htm")));
    QVERIFY(complete.wait(2000));
    // A missing page still completes, and the signal carries the requested URL.
    QCOMPARE(complete.first().first().toUrl(), QUrl(QStringLiteral("qrc:/test/none.htm")));
    QVERIFY(view.toPlainText().isEmpty());
    QCOMPARE(view.BodyAttribute(QStringLiteral("mytype")), std::nullopt);
  }

  void aReplacedNavigationDoesNotComplete() {
    HtmlView view;
    QSignalSpy complete(&view, &HtmlView::DocumentComplete);
    view.Navigate(QUrl(QStringLiteral("qrc:/test/gb.htm")));
    // The second Navigate comes before the event loop runs and replaces the first.
    view.Navigate(QUrl(QStringLiteral("qrc:/test/utf8.htm")));
    QVERIFY(complete.wait(2000));
    // Only one completion in total, with the view left on the second page.
    QVERIFY(HoldsFor(50, [&] { return complete.count() == 1; }));
    QCOMPARE(view.CurrentUrl(), QUrl(QStringLiteral("qrc:/test/utf8.htm")));
  }

  void clickedLinksAreHandedOn() {
    HtmlView view;
    QSignalSpy complete(&view, &HtmlView::DocumentComplete);
    QSignalSpy links(&view, &HtmlView::LinkActivated);
    // The view is sized and shown so cursorRect maps to on-screen points a mouse click can reach.
    view.resize(300, 100);
    view.Navigate(QUrl(QStringLiteral("qrc:/test/gb.htm")));
    QVERIFY(complete.wait(2000));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Click the middle of the link text.
    QTextCursor cursor = view.document()->find(QStringLiteral("Norvane"));
    QVERIFY(!cursor.isNull());
    // Three characters into "Norvane" lands inside the link text rather than on its edge.
    cursor.setPosition(cursor.selectionStart() + 3);
    const QPoint at = view.cursorRect(cursor).center();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(links.count(), 1);
    QCOMPARE(links.first().first().toUrl(), QUrl(QStringLiteral("http://example.invalid/main.htm")));
    // The link is handed on through LinkActivated, and the view does not navigate to it itself.
    QCOMPARE(view.CurrentUrl(), QUrl(QStringLiteral("qrc:/test/gb.htm")));
  }

  // File dialogs start in the user's documents folder, never in the program's own.
  void theDocumentsFolderIsTheUsersOwn_data() {
    // Each expected path is relative to the home folder; an empty value means the home folder
    // itself.
    QTest::addColumn<QStringList>("folders");  // made under the home folder
    QTest::addColumn<QString>("userDirs");     // the documents line of user-dirs.dirs; empty: no file
    QTest::addColumn<QString>("expected");     // under the home folder
    QTest::newRow("no documents folder") << QStringList{} << ""
                                         << "";
    QTest::newRow("Documents") << QStringList{"Documents"} << ""
                               << "Documents/";
    QTest::newRow("named in user-dirs.dirs") << QStringList{"Documents", "文档"} << "XDG_DOCUMENTS_DIR=\"$HOME/文档\""
                                             << "文档/";
    QTest::newRow("named but missing") << QStringList{} << "XDG_DOCUMENTS_DIR=\"$HOME/gone\""
                                       << "";
  }
  void theDocumentsFolderIsTheUsersOwn() {
    QFETCH(QStringList, folders);
    QFETCH(QString, userDirs);
    QFETCH(QString, expected);
    QTemporaryDir home;
    QTemporaryDir config;
    for (const QString& folder : folders) QVERIFY(QDir(home.path()).mkpath(folder));
    if (!userDirs.isEmpty()) {
      // user-dirs.dirs is written under the temporary XDG_CONFIG_HOME, with $HOME standing for the
      // temporary home.
      QFile file(config.filePath(QStringLiteral("user-dirs.dirs")));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(userDirs.toUtf8() + '\n');
    }
    // HOME and XDG_CONFIG_HOME are saved, then restored before the comparison, so a failing
    // QCOMPARE cannot leave them changed.
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const QString folder = UserDocumentsFolder();
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    // A user-dirs entry naming a missing folder gives the home folder, not a fallback to
    // Documents, which that row does not create.
    QCOMPARE(folder, home.path() + QLatin1Char('/') + expected);
  }
};

QTEST_MAIN(PlatformServicesTest)
#include "platform_services_test.moc"
