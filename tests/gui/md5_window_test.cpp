// The MD5 tool: command 32821, digests of strings and files, the case box, the
// comparison, paste and copy, and dropped files.

#include <QCheckBox>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "clipboard.h"
#include "main_window_session.h"
#include "mainwnd/commands.h"
#include "modal.h"
#include "tools/dlg_md5.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

// Controls are found by their object name, which is their numeric control ID written as decimal
// text; the status label is the one named "1110".
QLineEdit* Edit(QWidget* dialog, int id) { return dialog->findChild<QLineEdit*>(QString::number(id)); }
void Click(QWidget* dialog, int id) { dialog->findChild<QAbstractButton*>(QString::number(id))->click(); }
QString Status(QWidget* dialog) { return dialog->findChild<QLabel*>(QStringLiteral("1110"))->text(); }

// This reference digest is computed independently of the dialog: the 16-byte MD5 is hex-encoded
// and upper-cased, giving 32 characters to compare against the dialog's output.
QString Md5Upper(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper());
}

}  // namespace

class Md5WindowTest : public QObject {
  Q_OBJECT

 private slots:
  void commandRunsTheDialogModally() {
    MainWindowSession s;
    s.Show();
    QString title;
    bool ticked = false;
    QString status;
    // The handler is installed before the command runs, so it reads the dialog's title, case box
    // and status while the dialog is up, then closes it so that OnCommand can return.
    OnNextModal([&](QDialog* d) {
      title = d->windowTitle();
      ticked = d->findChild<QCheckBox*>(QStringLiteral("1018"))->isChecked();
      status = Status(d);
      Click(d, CDlgMd5::kClose);
    });
    s.Window().OnCommand(command::kMd5);
    // The freshly opened dialog must show its resource caption, a ticked case box and the status
    // label's initial resource text.
    QCOMPARE(title, s.Resources().DialogCaption(CDlgMd5::kId));
    QVERIFY(ticked);
    QCOMPARE(status, s.Resources().ControlText(CDlgMd5::kId, CDlgMd5::kStatus));
  }

  // Strings are digested as their code-page bytes; the case box turns the shown
  // digest at once and the comparison ignores letter case only.
  void stringDigestCaseAndComparison() {
    MainWindowSession s;
    CDlgMd5 dialog(s.Resources(), s.Ui());
    const QString equal = s.Resources().String(10063);
    const QString differ = s.Resources().String(10064);

    // The label's initial resource text means "no verdict": for an empty or blank check value the
    // status goes back to this text instead of showing equal or differ.
    const QString noVerdict = s.Resources().ControlText(CDlgMd5::kId, CDlgMd5::kStatus);
    Click(&dialog, CDlgMd5::kTextDigest);  // the empty string, no check value: no verdict
    QCOMPARE(Edit(&dialog, 1108)->text(), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    QCOMPARE(Status(&dialog), noVerdict);

    Edit(&dialog, 1107)->setText(QStringLiteral("中文密码"));
    Click(&dialog, CDlgMd5::kTextDigest);
    const QString upper = Md5Upper(QByteArray("\xD6\xD0\xCE\xC4\xC3\xDC\xC2\xEB"));
    QCOMPARE(Edit(&dialog, 1108)->text(), upper);

    struct Case {
      QString check;
      QString verdict;
    };
    // Whitespace around the check value is ignored, and letter case is ignored even when mixed
    // halfway through. A space inside the value, or a value of only 31 characters, gives differ.
    const Case cases[] = {
        {upper, equal},
        {upper.toLower(), equal},
        {upper.left(16) + upper.mid(16).toLower(), equal},
        {upper + QLatin1Char(' '), equal},
        {QStringLiteral(" \t") + upper + QStringLiteral("  "), equal},
        {upper.left(16) + QLatin1Char(' ') + upper.mid(16), differ},
        {upper.left(31), differ},
        {QString(), noVerdict},
        {QStringLiteral("   "), noVerdict},
    };
    for (const Case& c : cases) {
      Edit(&dialog, 1109)->setText(c.check);
      // The box starts ticked, so the first click unticks it and the digest turns lower case, and
      // the second click ticks it again. Each case therefore starts ticked, and the verdict must
      // survive both flips.
      for (bool ticked : {false, true}) {
        dialog.findChild<QCheckBox*>(QStringLiteral("1018"))->click();
        QCOMPARE(Edit(&dialog, 1108)->text(), ticked ? upper : upper.toLower());
        QCOMPARE(Status(&dialog), c.verdict);
      }
      // Pressing compare explicitly must agree with the verdict that was shown while the box was
      // toggled.
      Click(&dialog, CDlgMd5::kCompare);
      QCOMPARE(Status(&dialog), c.verdict);
    }

    // Without a digest there is no verdict either.
    Edit(&dialog, 1108)->clear();
    // The digest field is now empty while the check value is a valid digest, so the verdict
    // depends on there being a digest at all.
    Edit(&dialog, 1109)->setText(upper);
    Click(&dialog, CDlgMd5::kCompare);
    QCOMPARE(Status(&dialog), noVerdict);
  }

  // A file is digested on the worker; an empty path gives its message and changes
  // nothing; a file that cannot be opened gives its message and clears the digest
  // shown before, which is not this file's.
  void fileDigests() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data"));
    // The file is 3×1048576+5 = 3145733 bytes. The (i >> 11) term shifts the byte pattern every
    // 2048 bytes. 3145733 / 1048576 ≈ 3.000005, which is why the title is expected to end in
    // "3.0MB".
    QByteArray content(3 * 1048576 + 5, Qt::Uninitialized);
    for (qsizetype i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + (i >> 11));
    {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(content);
    }
    MainWindowSession s;
    CDlgMd5 dialog(s.Resources(), s.Ui());
    // The spy is attached before any click, so no finish signal can be missed.
    QSignalSpy done(&dialog, &CDlgMd5::FileDigestFinished);

    Click(&dialog, CDlgMd5::kFileDigest);
    // An empty path produces message 10006 without starting the worker, which is why there is no
    // wait here.
    QCOMPARE(s.Ui().MessageIds(), QList<int>{10006});
    Edit(&dialog, 1106)->setText(dir.filePath(QStringLiteral("missing")));
    Edit(&dialog, 1108)->setText(QStringLiteral("an earlier digest"));
    Click(&dialog, CDlgMd5::kFileDigest);
    // A path that cannot be opened still goes through the worker and still emits the finish
    // signal.
    QVERIFY(done.wait(30000));
    QCOMPARE(s.Ui().MessageIds(), (QList<int>{10006, 10005}));
    QCOMPARE(Edit(&dialog, 1108)->text(), QString());

    Edit(&dialog, 1106)->setText(path);
    Edit(&dialog, 1109)->setText(Md5Upper(content).toLower());
    Click(&dialog, CDlgMd5::kFileDigest);
    // These checks run right after the click, while the worker is still digesting the 3 MiB: the
    // path field is disabled and the control named "2" stays enabled.
    QVERIFY(dialog.IsBusy());
    QVERIFY(!Edit(&dialog, 1106)->isEnabled());
    QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("2"))->isEnabled());
    QVERIFY(done.wait(30000));
    QCOMPARE(Edit(&dialog, 1108)->text(), Md5Upper(content));
    QCOMPARE(Status(&dialog), s.Resources().String(10063));
    QVERIFY(Edit(&dialog, 1106)->isEnabled());
    QVERIFY(dialog.windowTitle().endsWith(QLatin1String("3.0MB")));
  }

  // Paste takes the clipboard's text up to a zero; copy puts the digest there.
  // A dropped file's path goes into the file field; nothing is digested yet.
  void clipboardAndDrop() {
    MainWindowSession s;
    CDlgMd5 dialog(s.Resources(), s.Ui());
    // The text has an embedded zero character, so paste must keep only "abc".
    QGuiApplication::clipboard()->setText(QStringLiteral("abc") + QChar(u'\0') + QStringLiteral("def"));
    Click(&dialog, CDlgMd5::kPasteCheckValue);
    QCOMPARE(Edit(&dialog, 1109)->text(), QStringLiteral("abc"));
    CopyToClipboard(QStringLiteral("中文"));
    Click(&dialog, CDlgMd5::kPasteText);
    QCOMPARE(Edit(&dialog, 1107)->text(), QStringLiteral("中文"));

    // With the clipboard cleared, paste leaves the text field as it was.
    QGuiApplication::clipboard()->clear();
    Click(&dialog, CDlgMd5::kPasteText);
    QCOMPARE(Edit(&dialog, 1107)->text(), QStringLiteral("中文"));

    Edit(&dialog, 1108)->setText(QStringLiteral("0123abcd"));
    Click(&dialog, CDlgMd5::kCopyDigest);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("0123abcd"));

    QMimeData data;
    // Two files are dropped, but only the first path is expected to reach the file field.
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/first")), QUrl::fromLocalFile(QStringLiteral("/second"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &enter);
    // The drag-enter event must be accepted; otherwise a real drop would never be delivered to the
    // dialog.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &drop);
    QCOMPARE(Edit(&dialog, 1106)->text(), QStringLiteral("/first"));
    QCOMPARE(Edit(&dialog, 1108)->text(), QStringLiteral("0123abcd"));
  }
};

// QTEST_MAIN supplies main() and the application object. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(Md5WindowTest)
#include "md5_window_test.moc"
