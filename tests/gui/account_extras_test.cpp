// An account's one-time code and extra fields in the window: the account dialog's
// table of fields and its code setting (what it hands back, what it refuses, and that
// a first-format database keeps the dialog as it was), and the detail panel's code,
// seconds left, field copies and "复制验证码" (Ctrl+T), with the saved file read back
// (and its code made by quillet-cli).

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QMimeData>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include "app/ansi_text.h"
#include "app/extra_field_text.h"
#include "app/string_ids.h"
#include "clipboard.h"
#include "dialogs/dlg_account.h"
#include "dialogs/extra_fields_editor.h"
#include "main_window_session.h"
#include "mainwnd/commands.h"
#include "mainwnd/detail_extras.h"
#include "mainwnd/detail_panel.h"
#include "menus.h"
#include "otp/totp.h"
#include "modal.h"
#include "password_dialog.h"
#include "protected_controls.h"
#include "record_text.h"
#include "scripted_ui_services.h"
#include "tree_outline.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

const QString kSecret = QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");  // RFC 6238's SHA1 key
const QString kUri = QStringLiteral("otpauth://totp/Example:ann?secret=") + kSecret + QStringLiteral("&issuer=Example");

int Exec(QDialog& dialog, std::function<void(QDialog*)> test) {
  OnNextModal([test = std::move(test)](QDialog* d) {
    test(d);
    if (d->isVisible()) d->reject();
  });
  return dialog.exec();
}

template <class W>
W* Named(QWidget* parent, const QString& name) {
  return parent->findChild<W*>(name);
}

void Retype(CEditPw* edit, const QString& text) {
  edit->selectAll();
  edit->del();
  TypeText(edit, text);
}

// What quillet-cli prints for `arguments` with the password "pw" on standard input.
QString Cli(const QStringList& arguments) {
  QProcess cli;
  cli.start(QStringLiteral(QUILLET_CLI), QStringList{QStringLiteral("--password-stdin")} + arguments);
  cli.write("pw\n");
  cli.closeWriteChannel();
  if (!cli.waitForFinished(30000)) cli.kill();
  return QString::fromUtf8(cli.readAllStandardOutput()).trimmed();
}

// A started window open on a second-format "sample.psw" (password "pw") with Work/mail,
// to which the account dialog has given the RFC 6238 SHA1 key in an 8-digit code, a
// protected PIN and a plain note.
class Fixture {
 public:
  Fixture() {
    path = dir.filePath(QStringLiteral("sample.psw"));
    {
      PswDatabase db;
      QCOMPARE(db.Create(path.toStdString(), SecureString("pw"), DatabaseFormat::kFormat2), 0);
      db.AddAccount(*db.AddCategory("Work").record, Texts("mail", "ann", "p@ss"));
    }
    QVERIFY(W().Files().LoadDatabase(path.toStdString(), SecureString("pw")));
    tree = s.Control<QTreeWidget>(CMainDlg::kTree);
    s.Show();
    // RFC 6238's first SHA1 moment: 94287082, one second before the next code.
    Extras().SetClock([this] { return now; });
    Select(Category()->child(0));
    OnNextModal([](QDialog* d) {
      auto* editor = d->findChild<ExtraFieldsEditor*>();
      for (const auto& [name, value] : {std::pair{"PIN", "4071"}, std::pair{"Note", "blue door"}}) {
        editor->AddButton()->click();
        const int row = editor->RowCount() - 1;
        TypeText(editor->NameEdit(row), QString::fromUtf8(name));
        TypeText(editor->ValueEdit(row), QString::fromUtf8(value));
      }
      Named<QCheckBox>(d, QStringLiteral("field:0:protected"))->click();
      TypeText(d->findChild<CEditPw*>(QString::number(CDlgAccount::kOtp)), kUri + QStringLiteral("&digits=8"));
      ClickButton(d, 1);
    });
    W().OnCommand(command::kModify);
    QVERIFY(s.Ui().MessageIds().isEmpty());
  }

  CMainDlg& W() { return s.Window(); }
  DetailExtras& Extras() { return *W().findChild<DetailExtras*>(QStringLiteral("detailExtras")); }
  QTreeWidgetItem* Category() { return W().Tree().WithAccountItems(tree->topLevelItem(0)); }
  void Select(QTreeWidgetItem* item) { W().Tree().Select(item); }
  CEditPw* Code() { return s.Control<CEditPw>(CMainDlg::kOtpEdit); }
  QLabel* SecondsLeft() { return s.Control<QLabel>(CMainDlg::kOtpSeconds); }
  CEditPw* FieldValue(int row) { return W().findChild<CEditPw*>(QStringLiteral("extraField:%1:value").arg(row)); }

  QTemporaryDir dir;
  QString path;
  MainWindowSession s;
  QTreeWidget* tree = nullptr;
  std::int64_t now = 59;
};

// What the clipboard holds, and whether it carries the secret hint.
std::pair<QString, bool> Clipboard() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  return {data->text(), IsMarkedSecret(data)};
}

}  // namespace

class AccountExtrasTest : public QObject {
  Q_OBJECT

  ResourceSet res = ResourceSet::BuiltIn();

 private slots:
  // A first-format database keeps the dialog of five texts; the second shows the code
  // and the table, and the dialog grows for them.
  void onlyTheSecondFormatShowsTheExtras() {
    ScriptedUiServices ui;
    CDlgAccount first(res, ui, {}, {}, {}, nullptr);
    QVERIFY(first.findChild<CEditPw*>(QString::number(CDlgAccount::kOtp)) == nullptr);
    QVERIFY(first.FieldsEditor() == nullptr);
    CDlgAccount second(res, ui, {}, {}, {}, nullptr, kFormat2Limits);
    QVERIFY(second.findChild<CEditPw*>(QString::number(CDlgAccount::kOtp)) != nullptr);
    QVERIFY(second.FieldsEditor() != nullptr);
    QVERIFY(second.height() > first.height());
  }

  // Adding, renaming, protecting and removing rows: the dialog hands back exactly the
  // rows left, in order, with their protection; a protected value is masked.
  void fieldsAreAddedRenamedAndRemoved() {
    ScriptedUiServices ui;
    AccountTexts in = Texts("mail");
    in.fields = FieldList(
        {{QStringLiteral("PIN"), QStringLiteral("1234"), true}, {QStringLiteral("Note"), QStringLiteral("n"), false}});
    CDlgAccount dialog(res, ui, {}, {}, in, nullptr, kFormat2Limits);
    QCOMPARE(Exec(dialog,
                  [&](QDialog* d) {
                    ExtraFieldsEditor* editor = dialog.FieldsEditor();
                    QCOMPARE(editor->RowCount(), 2);
                    QVERIFY(editor->ValueEdit(0)->IsMasked());
                    QVERIFY(!editor->ValueEdit(1)->IsMasked());
                    editor->AddButton()->click();
                    QCOMPARE(editor->RowCount(), 3);
                    QVERIFY(editor->NameEdit(2)->hasFocus());
                    TypeText(editor->NameEdit(2), QStringLiteral("备用码"));
                    TypeText(editor->ValueEdit(2), QStringLiteral("b-1"));
                    Named<QCheckBox>(d, QStringLiteral("field:2:protected"))->click();
                    QVERIFY(editor->ValueEdit(2)->IsMasked());
                    QCOMPARE(editor->ValueEdit(2)->Text(), QStringLiteral("b-1"));
                    Retype(editor->NameEdit(1), QStringLiteral("Memo"));
                    Named<QPushButton>(d, QStringLiteral("field:0:remove"))->click();
                    QCOMPARE(editor->RowCount(), 2);
                    ClickButton(d, 1);
                  }),
             int(QDialog::Accepted));
    QVERIFY(ui.MessageIds().isEmpty());
    const std::vector<ExtraFieldText> expected = {{QStringLiteral("Memo"), QStringLiteral("n"), false},
                                                  {QStringLiteral("备用码"), QStringLiteral("b-1"), true}};
    QCOMPARE(FieldTexts(dialog.Texts().fields), expected);
    QVERIFY(dialog.Texts().oneTimeCode.empty());
  }

  // What "确定" refuses: the dialog stays open with the message and the focus on the
  // culprit, and hands back nothing.
  void wrongSettingsAreRefused_data() {
    QTest::addColumn<QString>("otp");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("message");
    QTest::addColumn<bool>("focusOnCode");
    const QStringList pin{QStringLiteral("PIN")};
    QTest::newRow("not base32") << QStringLiteral("not base32 at all!") << pin << int(string_id::kOtpRefused) << true;
    QTest::newRow("counter-based") << QStringLiteral("otpauth://hotp/x?secret=") + kSecret +
                                          QStringLiteral("&counter=1")
                                   << pin << int(string_id::kOtpRefused) << true;
    QTest::newRow("nine digits") << kUri + QStringLiteral("&digits=9") << pin << int(string_id::kOtpRefused) << true;
    QTest::newRow("unknown algorithm") << kUri + QStringLiteral("&algorithm=MD5") << pin << int(string_id::kOtpRefused)
                                       << true;
    QTest::newRow("field without a name") << kSecret << QStringList{QStringLiteral("PIN"), QStringLiteral(" ")}
                                          << int(string_id::kExtraFieldNameEmpty) << false;
    QTest::newRow("two fields of one name") << QString() << QStringList{QStringLiteral("PIN"), QStringLiteral("PIN")}
                                            << int(string_id::kExtraFieldNameTwice) << false;
  }
  void wrongSettingsAreRefused() {
    QFETCH(QString, otp);
    QFETCH(QStringList, names);
    QFETCH(int, message);
    QFETCH(bool, focusOnCode);
    ScriptedUiServices ui;
    std::vector<ExtraFieldText> fields;
    for (const QString& name : names) fields.push_back({name, QStringLiteral("v"), false});
    AccountTexts in = Texts("mail");
    in.fields = FieldList(fields);
    CDlgAccount dialog(res, ui, {}, {}, in, nullptr, kFormat2Limits);
    QCOMPARE(Exec(dialog,
                  [&](QDialog* d) {
                    TypeText(d->findChild<CEditPw*>(QString::number(CDlgAccount::kOtp)), otp);
                    ClickButton(d, 1);
                    QVERIFY(d->isVisible());
                    if (focusOnCode)
                      QVERIFY(d->findChild<CEditPw*>(QString::number(CDlgAccount::kOtp))->hasFocus());
                    else
                      QVERIFY(dialog.FieldsEditor()->NameEdit(1)->hasFocus());
                  }),
             int(QDialog::Rejected));
    QCOMPARE(ui.MessageIds(), QList<int>{message});
    // The reason is the window's own text, not the core's English.
    if (message == string_id::kOtpRefused) QVERIFY(!ui.messages.front().text.contains(QStringLiteral("%1")));
    // Nothing was handed back: the texts are those the dialog came with.
    QVERIFY(SameAccountTexts(dialog.Texts(), in));
  }

  // The panel shows the code of the moment with its seconds left and follows the
  // clock; the fields show masked as marked; every copy is a secret; "复制验证码"
  // is on 编辑 and Ctrl+T only while a code shows, and the timer runs only then.
  void panelShowsTheCodeAndCopiesIt() {
    Fixture f;
    QCOMPARE(f.Code()->Text(), QStringLiteral("94287082"));
    QCOMPARE(f.SecondsLeft()->text(), QStringLiteral("还剩 1 秒"));
    QVERIFY(f.Extras().RefreshTimer().isActive());
    f.now = 60;  // the next period: a new code, a full count
    QTRY_COMPARE(f.SecondsLeft()->text(), QStringLiteral("还剩 30 秒"));
    QVERIFY(f.Code()->Text() != QStringLiteral("94287082"));
    const QString next = f.Code()->Text();
    QCOMPARE(next.size(), 8);

    QVERIFY(f.FieldValue(0)->IsMasked());
    QVERIFY(!f.FieldValue(1)->IsMasked());
    QCOMPARE(f.W().findChild<QLabel*>(QStringLiteral("extraField:1:name"))->text(), QStringLiteral("Note"));
    f.W().findChild<QPushButton*>(QStringLiteral("extraField:0:copy"))->click();
    QCOMPARE(Clipboard(), std::make_pair(QStringLiteral("4071"), true));

    QMenu* edit = f.W().findChild<QMenuBar*>()->actions()[2]->menu();
    QVERIFY(ItemStates(edit).at(command::kCopyOtp));
    f.W().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.W()));
    f.tree->setFocus();
    QTRY_VERIFY(f.tree->hasFocus());
    QTest::keyClick(f.tree, Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(Clipboard(), std::make_pair(next, true));

    // A category: no code, no timer, no fields left behind.
    f.Select(f.Category());
    QVERIFY(!f.Extras().RefreshTimer().isActive());
    QVERIFY(!f.Code()->isVisible());
    QVERIFY(f.FieldValue(0) == nullptr || !f.FieldValue(0)->isVisible());
    QVERIFY(!ItemStates(edit).at(command::kCopyOtp));
    QVERIFY(!f.W().Commands().Enabled(command::kCopyOtp).value_or(true));
  }

  // What the dialog set is in the file, read back from the disk; then a second edit
  // removes a field, adds one and sets the code from a bare secret in spaced lower
  // case, and the file follows again.
  void dialogEditsAreSaved() {
    Fixture f;
    const auto onDisk = [&f](const std::vector<ExtraFieldText>& fields, const char* secret, int digits) {
      PswDatabase db;
      QCOMPARE(db.Open(f.path.toStdString(), SecureString("pw")), 0);
      const AccountRecord& mail = db.Categories().front().accounts.front();
      QCOMPARE(FieldTexts(mail.fields), fields);
      const otp::TotpParse code = otp::ParseTotp(mail.oneTimeCode);
      QVERIFY(code);
      QCOMPARE(otp::EncodeBase32(code.parameters->secret.data(), code.parameters->secret.size()), SecureString(secret));
      QCOMPARE(code.parameters->digits, digits);
    };
    onDisk({{QStringLiteral("PIN"), QStringLiteral("4071"), true},
            {QStringLiteral("Note"), QStringLiteral("blue door"), false}},
           "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ", 8);
    QCOMPARE(Cli({QStringLiteral("totp"), f.path, QStringLiteral("Work"), QStringLiteral("mail"),
                  QStringLiteral("--at"), QStringLiteral("59")}),
             QStringLiteral("94287082"));

    OnNextModal([](QDialog* d) {
      auto* editor = d->findChild<ExtraFieldsEditor*>();
      Named<QPushButton>(d, QStringLiteral("field:1:remove"))->click();  // the note
      editor->AddButton()->click();
      TypeText(editor->NameEdit(1), QStringLiteral("恢复邮箱"));
      TypeText(editor->ValueEdit(1), QStringLiteral("ann@example.org"));
      Retype(d->findChild<CEditPw*>(QString::number(CDlgAccount::kOtp)), QStringLiteral("jbsw y3dp ehpk 3pxp"));
      ClickButton(d, 1);
    });
    f.W().OnCommand(command::kModify);
    QVERIFY(f.s.Ui().MessageIds().isEmpty());
    onDisk({{QStringLiteral("PIN"), QStringLiteral("4071"), true},
            {QStringLiteral("恢复邮箱"), QStringLiteral("ann@example.org"), false}},
           "JBSWY3DPEHPK3PXP", 6);
    QCOMPARE(f.Code()->Text().size(), 6);  // the panel shows what was saved
  }
};

QTEST_MAIN(AccountExtrasTest)
#include "account_extras_test.moc"
