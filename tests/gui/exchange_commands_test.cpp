// Export (32803) and import (32801) in the main window: the two dialogs (default
// paths in the documents folder, format buttons, browse, drop), the scope checks,
// owner-only files and the result messages, the tree after an import, files that are
// no exchange files, and an import whose save fails being taken back whole.

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

#include "app/message_format.h"
#include "database/password_database.h"
#include "exchange/exchange_messages.h"
#include "exchange/dlg_import_report.h"
#include "exchange/dlg_output.h"
#include "main_window_session.h"
#include "mainwnd/commands.h"
#include "modal.h"
#include "record_text.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

std::string Fs(const QString& path) { return QFile::encodeName(path).toStdString(); }

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

template <class W>
W* ChildOf(QWidget* parent, int id) {
  return parent->findChild<W*>(QString::number(id));
}

QString PathIn(QWidget* dialog) { return ChildOf<QLineEdit>(dialog, ExchangeDialog::kPath)->text(); }

void SetPathIn(QWidget* dialog, const QString& path) {
  ChildOf<QLineEdit>(dialog, ExchangeDialog::kPath)->setText(path);
}

class ExchangeCommandsTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_;
  QByteArray oldHome_;

  struct Fixture {
    Fixture() {
      const QString path = dir.filePath(QStringLiteral("db.psw"));
      PswDatabase db;
      QCOMPARE(db.Create(Fs(path), SecureString("pw")), 0);
      const CategoryRecord* web = db.AddCategory(Ansi("网站")).record;
      AccountTexts mail;
      mail.name = "mail";
      mail.account = "me";
      mail.password = "p<1>";
      mail.remark = "two\r\nlines";
      db.AddAccount(*web, mail);
      db.AddCategory("Bank");
      s.Show();
      QVERIFY(s.Window().Files().LoadDatabase(Fs(path), SecureString("pw")));
      tree = s.Control<QTreeWidget>(CMainDlg::kTree);
    }
    // Runs a command whose dialog `drive` fills in and ends.
    void Run(int command, std::function<void(QDialog*)> drive) {
      OnNextModal([drive = std::move(drive)](QDialog* d) {
        drive(d);
        if (d->isVisible()) d->reject();
      });
      s.Window().OnCommand(command);
    }
    // Exports with the scope button `scopeId` and the format button `formatId` to `path`.
    // `leftOpen` tells whether OK left the dialog open.
    void Export(int scopeId, int formatId, const QString& path) {
      Run(command::kExport, [&](QDialog* d) {
        ChildOf<QRadioButton>(d, scopeId)->click();
        ChildOf<QRadioButton>(d, formatId)->click();
        SetPathIn(d, path);
        ChildOf<QPushButton>(d, 1)->click();
        leftOpen = d->isVisible();
      });
    }
    void Import(int formatId, const QString& path) {
      Run(command::kImport, [&](QDialog* d) {
        ChildOf<QRadioButton>(d, formatId)->click();
        SetPathIn(d, path);
        ChildOf<QPushButton>(d, 1)->click();
      });
    }
    // Imports a file not every entry of which comes in as it is: `look` runs on the
    // report that follows, which is then closed.
    void ImportWithReport(int formatId, const QString& path, std::function<void(CDlgImportReport*)> look) {
      Run(command::kImport, [&](QDialog* d) {
        ChildOf<QRadioButton>(d, formatId)->click();
        SetPathIn(d, path);
        OnNextModal([look](QDialog* report) {
          auto* dialog = qobject_cast<CDlgImportReport*>(report);
          QVERIFY(dialog != nullptr);
          look(dialog);
          dialog->accept();
        });
        ChildOf<QPushButton>(d, 1)->click();
      });
    }
    // The categories, each followed by its accounts (their items made).
    QStringList TreeLabels() {
      QStringList labels;
      for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* category = s.Window().Tree().WithAccountItems(tree->topLevelItem(i));
        labels << category->text(0);
        for (int j = 0; j < category->childCount(); ++j) labels << "  " + category->child(j)->text(0);
      }
      return labels;
    }
    QTemporaryDir dir;
    MainWindowSession s;
    QTreeWidget* tree = nullptr;
    bool leftOpen = false;
  };

 private slots:
  void initTestCase() {
    // The default paths lie in the documents folder, else in home: a home of our own.
    oldHome_ = qgetenv("HOME");
    qputenv("HOME", home_.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home_.path() + "/.config").toLocal8Bit());
  }
  void cleanupTestCase() { qputenv("HOME", oldHome_); }

  // The default path follows the format; a typed, browsed or dropped one stays. The
  // import dialog takes the format of a browsed or dropped file; export browses with
  // the save form of the file dialog.
  void dialogsProposeDefaultFilesAndTakeBrowsedAndDroppedOnes() {
    Fixture f;
    const QString home = QDir(home_.path()).canonicalPath() + "/";
    QDir(home_.path()).mkpath("Documents");
    const QString documents = home + "Documents/";
    const QString noExtension = f.dir.filePath("exported");
    QFile xml(noExtension);
    QVERIFY(xml.open(QIODevice::WriteOnly));
    xml.write("\xEF\xBB\xBF<?xml version=\"1.0\"?><VEXIL/>");
    xml.close();
    for (const int command : {command::kExport, command::kImport}) {
      QStringList paths;
      QList<bool> xmlChecked;
      f.s.Ui().fileAnswers.enqueue(f.dir.filePath("browsed.xml"));
      f.Run(command, [&](QDialog* d) {
        auto* xmlButton = ChildOf<QRadioButton>(d, ExchangeDialog::kXml);
        paths << PathIn(d);
        xmlButton->click();
        paths << PathIn(d);
        SetPathIn(d, "/typed/by/hand");
        ChildOf<QRadioButton>(d, ExchangeDialog::kTabSeparated)->click();
        paths << PathIn(d);
        ChildOf<QPushButton>(d, ExchangeDialog::kBrowse)->click();
        paths << PathIn(d);
        xmlChecked << xmlButton->isChecked();
        xmlButton->click();
        static_cast<ExchangeDialog*>(d)->OnDropFile("/dropped/file.txt");
        paths << PathIn(d);
        xmlChecked << xmlButton->isChecked();
        static_cast<ExchangeDialog*>(d)->OnDropFile(noExtension);
        xmlChecked << xmlButton->isChecked();
        ChildOf<QRadioButton>(d, ExchangeDialog::kTabSeparated)->click();
        paths << PathIn(d);
      });
      const QStringList expected = {documents + "Output.txt",      documents + "Output.xml", "/typed/by/hand",
                                    f.dir.filePath("browsed.xml"), "/dropped/file.txt",      noExtension};
      QCOMPARE(paths, expected);
      QCOMPARE(f.s.Ui().fileRequests.last().fileName, QStringLiteral("Output.txt"));
      QCOMPARE(f.s.Ui().fileRequests.last().save, command == command::kExport);
      // Export keeps the format the user chose; import reads it from the file.
      const QList<bool> imported = {true, false, true};
      QCOMPARE(xmlChecked, command == command::kImport ? imported : (QList<bool>{false, true, true}));
    }
    QDir(documents).removeRecursively();
    f.Run(command::kExport, [&](QDialog* d) { QCOMPARE(PathIn(d), home + "Output.txt"); });
    QVERIFY(f.s.Ui().messages.isEmpty());  // cancelling exports nothing and says nothing
  }

  // An existing file is replaced only after the question; Cancel leaves it byte for byte.
  void exportAsksBeforeReplacingAFile() {
    Fixture f;
    const QString notes = f.dir.filePath("notes.txt");
    QFile file(notes);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("my own notes\n");
    file.close();
    f.s.Ui().okCancelAnswers << false;
    f.Export(CDlgOutput::kAll, ExchangeDialog::kXml, notes);
    QVERIFY(f.leftOpen);  // to choose another file
    QCOMPARE(f.s.Ui().MessageIds(), QList<int>{10075});
    QVERIFY(f.s.Ui().messages.last().withCancel);
    QCOMPARE(ReadAll(notes), QByteArray("my own notes\n"));
    f.s.Ui().okCancelAnswers << true;
    f.Export(CDlgOutput::kAll, ExchangeDialog::kXml, notes);
    QCOMPARE(f.s.Ui().MessageIds(), (QList<int>{10075, 10075, 61820}));
    QVERIFY(ReadAll(notes).startsWith("<?xml"));
  }

  // The formats of other password keepers in both dialogs: KeePass XML and CSV export
  // with the export's rules (owner-only file, the replace question) and import back,
  // folders becoming categories; their default names and dropped files pick them.
  void exportAndImportOfferKeePassXmlAndCsv() {
    Fixture f;
    QStringList paths;
    bool csvTaken = false;
    f.s.Ui().fileAnswers.enqueue(f.dir.filePath("browsed"));
    for (const int command : {command::kExport, command::kImport}) {
      f.Run(command, [&](QDialog* d) {
        auto* keepass = ChildOf<QRadioButton>(d, ExchangeDialog::kKeePassXml);
        auto* csv = ChildOf<QRadioButton>(d, ExchangeDialog::kCsv);
        QVERIFY(keepass && csv);
        QCOMPARE(keepass->text(), QStringLiteral("KeePass XML"));
        csv->click();
        paths << QFileInfo(PathIn(d)).fileName();
        keepass->click();
        paths << QFileInfo(PathIn(d)).fileName();
        if (command == command::kImport) {
          static_cast<ExchangeDialog*>(d)->OnDropFile("/dropped/table.CSV");
          csvTaken = csv->isChecked();
        }
      });
    }
    QCOMPARE(paths, (QStringList{"Output.csv", "Output.xml", "Output.csv", "Output.xml"}));
    QVERIFY(csvTaken);

    const QString csv = f.dir.filePath("out.csv");
    f.Export(CDlgOutput::kAll, ExchangeDialog::kCsv, csv);
    QCOMPARE(ReadAll(csv), QByteArray("folder,name,url,username,password,note\r\n"
                                      "网站,mail,,me,p<1>,\"two\r\nlines\"\r\n"));
    struct stat st {};
    QCOMPARE(::stat(Fs(csv).c_str(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);
    QCOMPARE(f.s.Ui().MessageIds().last(), 61820);
    f.s.Ui().okCancelAnswers << false;  // an existing file: asked, kept
    f.Export(CDlgOutput::kAll, ExchangeDialog::kKeePassXml, csv);
    QVERIFY(f.leftOpen);
    QCOMPARE(f.s.Ui().MessageIds().last(), 10075);
    QVERIFY(ReadAll(csv).startsWith("folder,"));

    const QString keepass = f.dir.filePath("out.xml");
    f.Export(CDlgOutput::kAll, ExchangeDialog::kKeePassXml, keepass);
    const QByteArray written = ReadAll(keepass);
    QVERIFY(written.contains("<KeePassFile>") && written.contains("<Generator>Quillet</Generator>"));
    QVERIFY(written.contains("<Name>网站</Name>") &&
            written.contains("<Value ProtectInMemory=\"True\">p&lt;1&gt;</Value>"));

    // Back in: both files hold what the database holds already.
    const QStringList before = f.TreeLabels();
    f.Import(ExchangeDialog::kKeePassXml, keepass);
    QCOMPARE(f.s.Ui().MessageIds().last(), 61822);
    QVERIFY2(f.s.Ui().messages.last().text.contains("相同而跳过：1"), qPrintable(f.s.Ui().messages.last().text));
    f.Import(ExchangeDialog::kCsv, csv);
    QVERIFY(f.s.Ui().messages.last().text.contains("相同而跳过：1"));
    QCOMPARE(f.TreeLabels(), before);
    // A table of another keeper: its folders become categories, no folder the file's name.
    const QString table = f.dir.filePath("keeper.csv");
    QVERIFY(WriteAll(table, "folder,name,login_username,login_password\nWork/Sub,vpn,me,s3\n,loose,,\n"));
    f.Import(ExchangeDialog::kCsv, table);
    QCOMPARE(f.s.Ui().MessageIds().last(), 61822);
    QCOMPARE(f.TreeLabels(), before + QStringList({"Work/Sub", "  vpn", "keeper", "  loose"}));
    // The XML button still reads the file (KeePass XML through the XML reader); the
    // KeePass button refuses our own XML and says how it read it.
    const QString ours = f.dir.filePath("ours.xml");
    f.Export(CDlgOutput::kAll, ExchangeDialog::kXml, ours);
    f.Import(ExchangeDialog::kKeePassXml, ours);
    QCOMPARE(f.s.Ui().MessageIds().last(), 61829);
    QVERIFY(f.s.Ui().messages.last().text.endsWith("（已按“KeePass XML”格式读取。）"));
  }

  // English nouns follow their numbers: "1 category", "2 accounts".
  void englishCountsTakeTheirPluralForms() {
    MainWindowSession::Options options;
    options.languageSetting = 0;
    MainWindowSession s(options);
    exchange::ExportSummary summary;
    summary.categories = 1;
    summary.accounts = 2;
    QString text = ExportResultText(s.Resources(), summary, "/f");
    QVERIFY2(text.startsWith("Exported 1 category and 2 accounts to\n/f"), qPrintable(text));
    summary.categories = 2;
    summary.accounts = 1;
    text = ExportResultText(s.Resources(), summary, "/f");
    QVERIFY2(text.startsWith("Exported 2 categories and 1 account to"), qPrintable(text));
    // A choice with no number before it stays as it is.
    QCOMPARE(FormatMessage("{a|b} %s", {"x"}), QStringLiteral("{a|b} x"));
  }

  void exportChecksTheScopeAndWritesAnOwnerOnlyFile() {
    Fixture f;
    const QString out = f.dir.filePath("out.txt");
    // Nothing selected: no category, no account; the dialog stays open, nothing is written.
    f.Export(CDlgOutput::kCurrentCategory, ExchangeDialog::kTabSeparated, out);
    QVERIFY(f.leftOpen);
    f.Export(CDlgOutput::kCurrentAccount, ExchangeDialog::kTabSeparated, out);
    QVERIFY(f.leftOpen);
    QCOMPARE(f.s.Ui().MessageIds(), (QList<int>{10020, 10023}));
    QVERIFY(!QFile::exists(out));
    // A category selected: "current account" is refused; "current category" takes it whole.
    f.tree->setCurrentItem(f.tree->topLevelItem(1));
    f.Export(CDlgOutput::kCurrentAccount, ExchangeDialog::kTabSeparated, out);
    QCOMPARE(f.s.Ui().MessageIds().last(), 10023);
    f.Export(CDlgOutput::kCurrentCategory, ExchangeDialog::kTabSeparated, out);
    QCOMPARE(ReadAll(out), QByteArray("Bank\r\n"));
    QCOMPARE(f.s.Ui().MessageIds().last(), 61820);
    struct stat st {};
    QCOMPARE(::stat(Fs(out).c_str(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);
    // An account whose remark holds a CR LF, which tab-separated text would not bring
    // back: the question names it (never its text), Cancel keeps the dialog open and
    // the file as it was, OK writes it.
    f.tree->topLevelItem(0)->setExpanded(true);
    f.tree->setCurrentItem(f.tree->topLevelItem(0)->child(0));
    f.s.Ui().okCancelAnswers << false;
    f.Export(CDlgOutput::kCurrentAccount, ExchangeDialog::kTabSeparated, out);
    QVERIFY(f.leftOpen);
    QCOMPARE(ReadAll(out), QByteArray("Bank\r\n"));
    const ScriptedUiServices::Message asked = f.s.Ui().messages.last();
    QCOMPARE(asked.stringId, 62406);
    QVERIFY(asked.cancelDefault);
    QVERIFY2(asked.text.contains("网站 / mail: 备注") && asked.text.contains("XML") && !asked.text.contains("two"),
             qPrintable(asked.text));
    f.s.Ui().okCancelAnswers << true << true;  // written anyway, replacing the file above
    f.Export(CDlgOutput::kCurrentAccount, ExchangeDialog::kTabSeparated, out);
    QCOMPARE(ReadAll(out), QByteArray("\xcd\xf8\xd5\xbe\r\n\tmail\tme\tp<1>\t\ttwo\r\nlines\r\n"));
    const QString said = f.s.Ui().messages.last().text;
    QVERIFY2(said.contains(out) && said.contains("明文"), qPrintable(said));
    // XML of everything: nothing to ask, XML keeps every text.
    const QString xml = f.dir.filePath("out.xml");
    const qsizetype shown = f.s.Ui().messages.size();
    f.Export(CDlgOutput::kAll, ExchangeDialog::kXml, xml);
    QVERIFY(ReadAll(xml).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><VEXIL><CLASS><TITLE>网站</TITLE>"));
    QCOMPARE(f.s.Ui().MessageIds().mid(shown), QList<int>{61820});
    // A folder that does not exist.
    f.Export(CDlgOutput::kAll, ExchangeDialog::kXml, "/nonexistent/out.xml");
    QCOMPARE(f.s.Ui().messages.last().stringId, 10046);
    QVERIFY(f.s.Ui().messages.last().text.contains("/nonexistent/out.xml"));
    // A folder that takes no new file (sysfs refuses even root): the message names it.
    f.Export(CDlgOutput::kAll, ExchangeDialog::kXml, "/sys/out.xml");
    QCOMPARE(f.s.Ui().messages.last().text, FormatMessage(f.s.Resources().String(61862), {QStringLiteral("/sys")}));
  }

  void importMergesRebuildsTheTreeAndReports() {
    Fixture f;
    const QString in = f.dir.filePath("in.txt");
    QFile file(in);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(
        "\xcd\xf8\xd5\xbe\r\n\tmail\tme\tchanged\t\t\r\n\tnew\t\t\t\t\r\n"
        "Bank\r\n\tcard\t\t\t\t\r\n\t" +
        QByteArray(33, 'x') + "\t\t\t\t\r\n");
    file.close();
    // Not every entry came in as the file holds it: the report names each, with its
    // line, category, title and reason, and saves them to an owner-only file.
    const QString saved = f.dir.filePath("report.txt");
    f.s.Ui().fileAnswers.enqueue(saved);
    QString counts;
    f.ImportWithReport(ExchangeDialog::kTabSeparated, in, [&](CDlgImportReport* report) {
      QCOMPARE(report->ListText(),
               "第 2 行：网站 / mail：已导入为“mail_NEW”：已有同名但内容不同的帐户\n"
               "第 6 行：Bank / " +
                   QString(33, 'x') + "：未导入：名称长 33 字节，超过上限 32");
      counts = report->findChild<QLabel*>()->text();
      ChildOf<QPushButton>(report, CDlgImportReport::kSave)->click();
    });
    QCOMPARE(f.TreeLabels(), (QStringList{"网站", "  mail", "  mail_NEW", "  new", "Bank", "  card"}));
    QCOMPARE(f.s.Window().Tree().Selection()->text(0), QStringLiteral("card"));
    QVERIFY2(counts.contains("新增帐户：2") && counts.contains("“_NEW”新增：1") && counts.contains("未导入：1") &&
                 counts.contains("超过长度限制：1") && counts.endsWith("\n网站"),
             qPrintable(counts));
    QCOMPARE(f.s.Ui().MessageIds(), QList<int>{62416});
    QVERIFY(ReadAll(saved).startsWith("第 2 行：网站 / mail：已导入为“mail_NEW”"));
    struct stat st {};
    QCOMPARE(::stat(Fs(saved).c_str(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);
    // Saved: the file holds what the tree shows. The same file again adds nothing and
    // says which entries were there already.
    PswDatabase reread;
    QCOMPARE(reread.Open(Fs(f.s.Window().Document().FilePath()), SecureString("pw")), 0);
    QCOMPARE(reread.Categories().front().accounts.size(), 3u);
    f.ImportWithReport(ExchangeDialog::kTabSeparated, in,
                       [&](CDlgImportReport* report) { QCOMPARE(report->ListText().count("已有相同的帐户"), 3); });
    // A file every entry of which is in the database as it holds it: the counts alone.
    QVERIFY(WriteAll(in, "Bank\r\n\tcard\t\t\t\t\r\n"));
    f.Import(ExchangeDialog::kTabSeparated, in);
    QCOMPARE(f.s.Ui().MessageIds().last(), 61822);
    QVERIFY(f.s.Ui().messages.last().text.contains("相同而跳过：1"));
  }

  // Another program wrote the database since the window read it: the import is
  // made on that version, and both are in the file.
  void importGoesOntoTheVersionAnotherProgramWrote() {
    Fixture f;
    const QString path = f.s.Window().Document().FilePath();
    {
      PswDatabase other;
      QCOMPARE(other.Open(Fs(path), SecureString("pw")), 0);
      QCOMPARE(other.AddCategory("Other").message, 0);
    }
    const QString in = f.dir.filePath("in.txt");
    QFile file(in);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("Bank\r\n\tcard\t\t\t\t\r\n");
    file.close();
    f.Import(ExchangeDialog::kTabSeparated, in);
    QCOMPARE(f.s.Ui().MessageIds(), QList<int>{61822});
    const QStringList expected{"网站", "  mail", "Bank", "  card", "Other"};
    QCOMPARE(f.TreeLabels(), expected);
    PswDatabase reread;
    QCOMPARE(reread.Open(Fs(path), SecureString("pw")), 0);
    QCOMPARE(reread.Categories().size(), 3u);
    QCOMPARE(reread.Categories().back().name, SecureString("Other"));
    QCOMPARE(reread.FindCategoryByName("Bank")->accounts.size(), 1u);
  }

  void importRefusesOtherFilesAndTakesBackAFailedSave() {
    Fixture f;
    const QStringList before = f.TreeLabels();
    const QString page = f.dir.filePath("page.html");
    QFile file(page);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html><body><p>hello</p></body></html>\n");
    file.close();
    f.Import(ExchangeDialog::kTabSeparated, page);
    f.Import(ExchangeDialog::kXml, page);
    f.Import(ExchangeDialog::kXml, f.dir.filePath("missing.xml"));
    f.Import(ExchangeDialog::kTabSeparated, f.dir.filePath("db.psw"));
    QCOMPARE(f.s.Ui().MessageIds(), (QList<int>{61829, 61829, 10047, 61829}));
    QVERIFY(f.s.Ui().messages.first().text.contains(page));
    // A refused file's message names the format it was read as; a missing one does not.
    QVERIFY(f.s.Ui().messages[0].text.endsWith("（已按“TAB分隔”格式读取。）"));
    QVERIFY(f.s.Ui().messages[1].text.endsWith("（已按“XML”格式读取。）"));
    QVERIFY(!f.s.Ui().messages[2].text.contains("读取"));
    QCOMPARE(f.TreeLabels(), before);

    // KeePass XML through the XML button: groups become categories and the counts say
    // what was left out; a file whose passwords are still enciphered imports nothing.
    const QString keepass = f.dir.filePath("keeper.xml");
    const QByteArray entry =
        "<Entry><String><Key>Title</Key><Value>card</Value></String><String><Key>Password</Key>"
        "<Value Protected=\"True\">x5f0lNV2Zb8=</Value></String></Entry>";
    QFile kp(keepass);
    QVERIFY(kp.open(QIODevice::WriteOnly));
    kp.write("<KeePassFile><Root><Group><Name>R</Name><Group><Name>Keys</Name>" + entry +
             "</Group></Group></Root></KeePassFile>");
    kp.close();
    f.Import(ExchangeDialog::kXml, keepass);
    QCOMPARE(f.s.Ui().MessageIds().last(), 61836);
    QVERIFY(f.s.Ui().messages.last().text.contains(keepass));
    QCOMPARE(f.TreeLabels(), before);
    QVERIFY(kp.open(QIODevice::WriteOnly | QIODevice::Truncate));
    kp.write("<KeePassFile><Root><Group><Name>R</Name><Group><Name>Keys</Name>" +
             QByteArray(entry).replace("Protected", "ProtectInMemory") +
             "<Entry><String><Key>Title</Key><Value>x</Value></String><History><Entry/></History></Entry>"
             "</Group></Group></Root></KeePassFile>");
    kp.close();
    f.ImportWithReport(ExchangeDialog::kXml, keepass, [](CDlgImportReport* report) {
      QVERIFY(report->findChild<QLabel*>()->text().contains("未导入的历史版本：1"));
      QCOMPARE(report->ListText(), QStringLiteral("Keys / x：已导入，但不含其 1 个旧版本（历史）"));
    });
    QCOMPARE(f.TreeLabels(), before + QStringList({"Keys", "  card", "  x"}));
    QVERIFY(std::string_view(f.s.Window().Document().Database().Categories().back().accounts.front().password) ==
            "x5f0lNV2Zb8=");
    const QStringList withKeePass = f.TreeLabels();

    // The database's folder disappears: the save fails, and the import is taken back.
    const QString in = f.dir.filePath("in.txt");
    QFile tsv(in);
    QVERIFY(tsv.open(QIODevice::WriteOnly));
    tsv.write("New\r\n\ta\t\t\t\t\r\n");
    tsv.close();
    QTemporaryDir elsewhere;
    QVERIFY(QFile::rename(in, elsewhere.filePath("in.txt")));
    QVERIFY(f.dir.remove());
    f.Import(ExchangeDialog::kTabSeparated, elsewhere.filePath("in.txt"));
    QCOMPARE(f.s.Ui().MessageIds().last(), 61835);
    QCOMPARE(f.TreeLabels(), withKeePass);
    QCOMPARE(f.s.Window().Document().Database().Categories().size(), 3u);
  }
};

}  // namespace

QTEST_MAIN(ExchangeCommandsTest)
#include "exchange_commands_test.moc"
