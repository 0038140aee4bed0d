// The editing dialogs on their own: the account dialog, the category-name dialog, the
// remark editor in both modes and the edit-history dialog. Limits in code-page bytes
// (typed, committed by an input method, pasted), masking, the checks on "确定", the
// context menu of the remark editor, and what each dialog hands back.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <memory>

#include "app/ansi_text.h"
#include "app/language.h"
#include "clipboard.h"
#include "dialogs/dlg_account.h"
#include "dialogs/dlg_class_name.h"
#include "dialogs/dlg_history.h"
#include "dialogs/dlg_remark.h"
#include "main_window_session.h"
#include "menus.h"
#include "modal.h"
#include "password_dialog.h"
#include "protected_controls.h"
#include "record_text.h"
#include "resource_set.h"
#include "scripted_ui_services.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

// Runs `dialog` modally; `test` drives it once it shows. A dialog left open is
// cancelled, so that a failed check never hangs the run.
int Exec(QDialog& dialog, std::function<void(QDialog*)> test) {
  OnNextModal([test = std::move(test)](QDialog* d) {
    test(d);
    if (d->isVisible()) d->reject();
  });
  return dialog.exec();
}

template <class W>
W* Child(QWidget* dialog, int id) {
  return dialog->findChild<W*>(QString::number(id));
}

QString Text(CEditPw* edit) { return edit->Text(); }

// Commits `text` through the input method, as a CJK input method types it.
void Commit(QWidget* widget, const QString& text) {
  QInputMethodEvent commit;
  commit.setCommitString(text);
  QCoreApplication::sendEvent(widget, &commit);
}

const QString k16Chinese = QStringLiteral("一二三四五六七八九十百千万亿兆京");

}  // namespace

class EditingDialogsTest : public QObject {
  Q_OBJECT

  ResourceSet res = ResourceSet::BuiltIn();

 private slots:
  // Each edit takes as many code-page bytes as its field holds and no more: typed
  // ASCII stops at the limit, committed Chinese text is cut between characters, and a
  // paste keeps what fits.
  void accountEditsStopAtTheirByteLimits_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("limit");
    QTest::newRow("name") << int(CDlgAccount::kName) << 32;
    QTest::newRow("account") << int(CDlgAccount::kAccount) << 32;
    QTest::newRow("password") << int(CDlgAccount::kPassword) << 32;
    QTest::newRow("url") << int(CDlgAccount::kUrl) << 128;
    QTest::newRow("remark") << int(CDlgAccount::kRemark) << 768;
  }
  void accountEditsStopAtTheirByteLimits() {
    QFETCH(int, id);
    QFETCH(int, limit);
    ScriptedUiServices ui;
    CDlgAccount dialog(res, ui, {}, {}, {}, nullptr);
    auto* edit = Child<CEditPw>(&dialog, id);
    dialog.show();
    edit->setFocus();

    // Typing: one more than fits is refused.
    edit->insert(QString(limit - 1, QLatin1Char('a')));
    QTest::keyClicks(edit, QStringLiteral("bc"));
    QCOMPARE(Text(edit), QString(limit - 1, QLatin1Char('a')) + QLatin1Char('b'));

    // An input-method commit: a two-byte character does not fit in one byte.
    edit->clear();
    edit->insert(QString(limit - 1, QLatin1Char('a')));
    Commit(edit, QStringLiteral("中"));
    QCOMPARE(Text(edit), QString(limit - 1, QLatin1Char('a')));

    // Chinese fills the field two bytes a character; the rest of a commit is cut.
    edit->clear();
    Commit(edit, k16Chinese.repeated(limit / 32) + QStringLiteral("多"));
    QCOMPARE(Text(edit), k16Chinese.repeated(limit / 32));

    // A paste in the middle keeps what fits, cut between characters, and the text
    // after the cursor stays.
    edit->clear();
    edit->insert(QString(limit - 4, QLatin1Char('a')) + QStringLiteral("z"));
    edit->setCursorPosition(1);
    CopyToClipboard(QStringLiteral("x中文y"));
    edit->paste();
    QCOMPARE(Text(edit), QStringLiteral("ax中") + QString(limit - 5, QLatin1Char('a')) + QStringLiteral("z"));
  }

  // A character outside the two-byte range takes four bytes and is never split
  // (a surrogate pair in the widget).
  void fourByteCharactersStayWhole() {
    ScriptedUiServices ui;
    CDlgClassName dialog(res, ui, {}, {}, nullptr);
    auto* edit = Child<CEditPw>(&dialog, CDlgClassName::kName);
    dialog.show();
    TypeText(edit, QString(29, QLatin1Char('a')));
    Commit(edit, QStringLiteral("😀"));  // 4 bytes: does not fit in 3
    QCOMPARE(Text(edit), QString(29, QLatin1Char('a')));
    TypeText(edit, QStringLiteral("\b"));
    Commit(edit, QStringLiteral("😀b"));
    QCOMPARE(Text(edit), QString(28, QLatin1Char('a')) + QStringLiteral("😀"));
  }

  // The boxes start as handed in; each masks only its own edit; what "确定" returns
  // is the same masked or not, with the boxes' states.
  void accountDialogMasksAndHandsBack() {
    ScriptedUiServices ui;
    AccountHideFlags in;  // name shown, the rest hidden
    CDlgAccount dialog(res, ui, QStringLiteral("新增帐户"), in,
                       Texts("邮箱", "user", "秘密pw", "https://mail.example", "第一行\r\n第二行"), nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("新增帐户"));
    const int ids[] = {CDlgAccount::kName, CDlgAccount::kAccount, CDlgAccount::kPassword, CDlgAccount::kUrl,
                       CDlgAccount::kRemark};
    const bool masked[] = {false, true, true, true, true};
    for (int i = 0; i < 5; ++i) QCOMPARE(Child<CEditPw>(&dialog, ids[i])->IsMasked(), masked[i]);
    const int result = Exec(dialog, [&](QDialog* d) {
      QVERIFY(Child<CEditPw>(d, CDlgAccount::kName)->hasFocus());
      Child<QCheckBox>(d, CDlgAccount::kPasswordHide)->click();
      QVERIFY(!Child<CEditPw>(d, CDlgAccount::kPassword)->IsMasked());
      QCOMPARE(Child<CEditPw>(d, CDlgAccount::kPassword)->Text(), QStringLiteral("秘密pw"));
      QVERIFY(Child<CEditPw>(d, CDlgAccount::kAccount)->IsMasked());
      Child<QCheckBox>(d, CDlgAccount::kNameHide)->click();
      QVERIFY(Child<CEditPw>(d, CDlgAccount::kName)->IsMasked());
      ClickButton(d, 1);
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(dialog.Texts().password, Ansi("秘密pw"));
    QCOMPARE(dialog.Texts().remark, Ansi("第一行\r\n第二行"));
    AccountHideFlags out = in;
    out.name = true;
    out.password = false;
    QVERIFY(dialog.HideFlags() == out);
  }

  // "确定" with an empty name stays open with 10017 and the focus on the name; a
  // name of spaces is a name. The category-name dialog does the same with 10016.
  void emptyNamesAreRefused() {
    ScriptedUiServices ui;
    CDlgAccount account(res, ui, {}, {}, Texts("", "user", "", "", ""), nullptr);
    QCOMPARE(Exec(account,
                  [&](QDialog* d) {
                    ClickButton(d, 1);
                    QVERIFY(d->isVisible());
                    QVERIFY(Child<CEditPw>(d, CDlgAccount::kName)->hasFocus());
                    TypeText(Child<CEditPw>(d, CDlgAccount::kName), QStringLiteral("  "));
                    ClickButton(d, 1);
                  }),
             int(QDialog::Accepted));
    QCOMPARE(ui.MessageIds(), QList<int>{10017});
    QCOMPARE(account.Texts().name, SecureString("  "));

    ScriptedUiServices ui2;
    CDlgClassName name(res, ui2, {}, {}, nullptr);
    QCOMPARE(name.windowTitle(), res.String(10015));
    QCOMPARE(Exec(name,
                  [&](QDialog* d) {
                    ClickButton(d, 1);
                    QVERIFY(d->isVisible());
                    Commit(Child<CEditPw>(d, CDlgClassName::kName), k16Chinese + QStringLiteral("外"));
                    ClickButton(d, 1);
                  }),
             int(QDialog::Accepted));
    QCOMPARE(ui2.MessageIds(), QList<int>{10016});
    QCOMPARE(name.Name(), ToAnsi(k16Chinese));
  }

  // A zero character that a paste brought in is dropped on "确定": the records end
  // their texts at a zero byte, so it could never be stored.
  void zeroCharactersAreDropped() {
    ScriptedUiServices ui;
    CDlgAccount dialog(res, ui, {}, {}, {}, nullptr);
    auto* name = Child<CEditPw>(&dialog, CDlgAccount::kName);
    name->insert(QStringLiteral("ab") + QChar(0) + QStringLiteral("c"));
    auto* password = Child<CEditPw>(&dialog, CDlgAccount::kPassword);
    password->insert(QString(QChar(0)) + QStringLiteral("pw"));
    ClickButton(&dialog, 1);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.Texts().name, SecureString("abc"));
    QCOMPARE(dialog.Texts().password, SecureString("pw"));
  }

  // The account dialog's "备注" edits the remark: cancelling leaves it, "确定" with an
  // empty text empties it.
  void remarkButtonOpensTheEditor() {
    ScriptedUiServices ui;
    CDlgAccount dialog(res, ui, {}, {}, Texts("n", "", "", "", "old"), nullptr);
    auto* remark = Child<CEditPw>(&dialog, CDlgAccount::kRemark);
    auto* button = Child<QPushButton>(&dialog, CDlgAccount::kRemarkButton);
    QString title;
    OnNextModal([&](QDialog* editor) {
      title = editor->windowTitle();
      QCOMPARE(Child<CREditPw>(editor, CDlgRemark::kText)->Text(), QStringLiteral("old"));
      Child<CREditPw>(editor, CDlgRemark::kText)->SetText(QStringLiteral("changed"));
      ClickButton(editor, 2);
    });
    button->click();
    QCOMPARE(title, res.String(10050));
    QCOMPARE(remark->Text(), QStringLiteral("old"));
    OnNextModal([&](QDialog* editor) {
      Child<CREditPw>(editor, CDlgRemark::kText)->SetText(QString());
      ClickButton(editor, 1);
    });
    button->click();
    QCOMPARE(remark->Text(), QString());
  }

  // In every language each of the remark editor's buttons is as wide as its caption
  // needs ("Keyboard" in English is longer than the template's column), in both modes.
  void remarkButtonsShowTheirWholeCaption_data() {
    QTest::addColumn<int>("language");
    QTest::newRow("English") << kEnglish;
    QTest::newRow("Simplified Chinese") << kSimplifiedChinese;
    QTest::newRow("Traditional Chinese") << kTraditionalChinese;
  }
  void remarkButtonsShowTheirWholeCaption() {
    QFETCH(int, language);
    MainWindowSession::Options options;
    options.languageSetting = language;
    MainWindowSession s(options);
    for (const CDlgRemark::Mode mode : {CDlgRemark::kEdit, CDlgRemark::kView}) {
      CDlgRemark editor(s.Resources(), s.Ui(), QStringLiteral("text"), mode, nullptr);
      editor.show();
      const QRect editArea = Child<CREditPw>(&editor, CDlgRemark::kText)->geometry();
      for (const QPushButton* button : editor.findChildren<QPushButton*>()) {
        if (!button->isVisible()) continue;
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
        QVERIFY2(editor.rect().contains(button->geometry()), qPrintable(button->text()));
        QVERIFY(!button->geometry().intersects(editArea));
      }
    }
  }

  // View mode: read-only, masked as one "*" per byte (five letters and two Chinese
  // characters give nine), copying the whole remark while masked and the selection
  // (nothing, when empty) while shown.
  void remarkViewerMasksAndCopies() {
    ScriptedUiServices ui;
    CDlgRemark viewer(res, ui, QStringLiteral("abcde中文"), CDlgRemark::kView, nullptr);
    viewer.show();
    auto* edit = Child<CREditPw>(&viewer, CDlgRemark::kText);
    auto* toggle = Child<QPushButton>(&viewer, CDlgRemark::kPasteOrMask);
    QCOMPARE(viewer.windowTitle(), res.String(10051));
    QVERIFY(edit->isReadOnly());
    QVERIFY(!Child<QPushButton>(&viewer, CDlgRemark::kKeyboard)->isVisible());
    QVERIFY(!Child<QPushButton>(&viewer, 2)->isVisible());
    QCOMPARE(toggle->text(), res.String(10053));
    QCOMPARE(edit->Text(), QStringLiteral("abcde中文"));

    toggle->click();
    QCOMPARE(edit->Text(), QStringLiteral("*********"));
    QCOMPARE(toggle->text(), res.String(10052));
    QVERIFY(edit->isReadOnly());
    Child<QPushButton>(&viewer, CDlgRemark::kCopy)->click();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("abcde中文"));
    QVERIFY(IsMarkedSecret(QApplication::clipboard()->mimeData()));

    toggle->click();
    QCOMPARE(edit->Text(), QStringLiteral("abcde中文"));
    CopyToClipboard(QStringLiteral("before"));
    Child<QPushButton>(&viewer, CDlgRemark::kCopy)->click();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(5);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
    Child<QPushButton>(&viewer, CDlgRemark::kCopy)->click();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("中文"));
    QVERIFY(IsMarkedSecret(QApplication::clipboard()->mimeData()));
  }

  // Line breaks count as the CR LF they are stored as.
  void remarkMaskCountsLineBreaksAsTwoBytes() {
    ScriptedUiServices ui;
    CDlgRemark viewer(res, ui, QStringLiteral("a\r\nb"), CDlgRemark::kView, nullptr);
    Child<QPushButton>(&viewer, CDlgRemark::kPasteOrMask)->click();
    QCOMPARE(Child<CREditPw>(&viewer, CDlgRemark::kText)->Text(), QStringLiteral("****"));
  }

  // The "RICHEDIT" menu's enabling table in both modes.
  void remarkContextMenuEnabling_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("select");
    QTest::addColumn<QList<int>>("enabled");
    using D = CDlgRemark;
    // A read-only view cannot paste, whatever the clipboard holds.
    QTest::newRow("view, selection") << int(D::kView) << true << QList<int>{D::kCopyCommand, D::kSelectAll};
    QTest::newRow("edit, selection") << int(D::kEdit) << true
                                     << QList<int>{D::kCopyCommand, D::kCut, D::kPaste, D::kDelete, D::kSelectAll};
    QTest::newRow("edit, no selection") << int(D::kEdit) << false << QList<int>{D::kPaste, D::kSelectAll};
  }
  void remarkContextMenuEnabling() {
    QFETCH(int, mode);
    QFETCH(bool, select);
    QFETCH(QList<int>, enabled);
    ScriptedUiServices ui;
    CopyToClipboard(QStringLiteral("clip"));
    CDlgRemark dialog(res, ui, QStringLiteral("remark"), CDlgRemark::Mode(mode), nullptr);
    dialog.show();
    auto* edit = Child<CREditPw>(&dialog, CDlgRemark::kText);
    if (select) dialog.OnCommand(CDlgRemark::kSelectAll);
    std::map<int, bool> states;
    QString name;
    OnNextPopup([&](QMenu* menu) {
      name = menu->objectName();
      for (QAction* a : menu->actions()) {
        if (!a->isSeparator()) states[a->data().toInt()] = a->isEnabled();
      }
    });
    const QPoint at(10, 10);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, edit->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(edit->viewport(), &request);
    QCOMPARE(name, QStringLiteral("135:3"));
    QCOMPARE(states.size(), 7u);
    for (const auto& [command, on] : states)
      QVERIFY2(on == enabled.contains(command), qPrintable(QString::number(command)));
  }

  // Edit mode: "粘贴" inserts at the caret and replaces a selection, cut between
  // characters to the 768-byte limit (a line break counting two); undo and redo
  // follow; typing in a full editor does nothing; "确定" hands the text back with
  // CR LF.
  void remarkEditorPastesWithinItsLimit() {
    ScriptedUiServices ui;
    const QString lines = QString(760, QLatin1Char('r')) + QStringLiteral("\r\n");
    CDlgRemark editor(res, ui, lines + QStringLiteral("xyz"), CDlgRemark::kEdit, nullptr);
    editor.show();
    auto* edit = Child<CREditPw>(&editor, CDlgRemark::kText);
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(761);                           // after the line break
    cursor.setPosition(762, QTextCursor::KeepAnchor);  // "x": 4 bytes of room then
    edit->setTextCursor(cursor);
    CopyToClipboard(QStringLiteral("1中文"));
    Child<QPushButton>(&editor, CDlgRemark::kPasteOrMask)->click();
    QCOMPARE(edit->Text().mid(761), QStringLiteral("1中yz"));
    QVERIFY(editor.IsCommandEnabled(CDlgRemark::kUndo));
    editor.OnCommand(CDlgRemark::kUndo);
    QCOMPARE(edit->Text().mid(761), QStringLiteral("xyz"));
    editor.OnCommand(CDlgRemark::kRedo);
    QCOMPARE(edit->Text().mid(761), QStringLiteral("1中yz"));
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, QStringLiteral("wv"));
    QCOMPARE(edit->Text().mid(761), QStringLiteral("1中yzw"));
    Commit(edit, QStringLiteral("u"));
    QCOMPARE(edit->Text().mid(761), QStringLiteral("1中yzw"));
    ClickButton(&editor, 1);
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    QCOMPARE(editor.Text(), lines + QStringLiteral("1中yzw"));
  }

  // The history shows its text; "清空" asks, and only OK empties the view and the
  // history; the switch is taken on "关闭" and the close box, not on the cancel key.
  void historyDialog() {
    ScriptedUiServices ui;
    int cleared = 0;
    const QString text = QStringLiteral("(1)[工作][mail][u][p][][]\r\n(2)[工作][bank][][][][]");
    CDlgHistory dialog(
        res, ui, text, false, [&] { ++cleared; }, nullptr);
    auto* edit = Child<CREditPw>(&dialog, CDlgHistory::kText);
    QCOMPARE(edit->Text(), QStringLiteral("(1)[工作][mail][u][p][][]\n(2)[工作][bank][][][][]"));
    QVERIFY(edit->isReadOnly());
    // A copy of the history carries the secret hint: it holds passwords.
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(3);
    cursor.setPosition(23, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
    Child<QPushButton>(&dialog, CDlgHistory::kCopy)->click();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("[工作][mail][u][p][][]"));
    QVERIFY(IsMarkedSecret(QApplication::clipboard()->mimeData()));
    ui.okCancelAnswers << false << true;
    Child<QPushButton>(&dialog, CDlgHistory::kClear)->click();
    QCOMPARE(cleared, 0);
    QVERIFY(!edit->Text().isEmpty());
    Child<QPushButton>(&dialog, CDlgHistory::kClear)->click();
    QCOMPARE(cleared, 1);
    QVERIFY(edit->Text().isEmpty());
    QCOMPARE(ui.MessageIds(), (QList<int>{10067, 10067}));

    Exec(dialog, [](QDialog* d) {
      Child<QCheckBox>(d, CDlgHistory::kRecord)->click();
      QTest::keyClick(d, Qt::Key_Escape);
    });
    QVERIFY(!dialog.Recording());
    Exec(dialog, [](QDialog* d) {
      Child<QCheckBox>(d, CDlgHistory::kRecord)->setChecked(true);
      d->close();
    });
    QVERIFY(dialog.Recording());
    Exec(dialog, [](QDialog* d) {
      Child<QCheckBox>(d, CDlgHistory::kRecord)->setChecked(false);
      ClickButton(d, 1);
    });
    QVERIFY(!dialog.Recording());
  }
};

QTEST_MAIN(EditingDialogsTest)
#include "editing_dialogs_test.moc"
