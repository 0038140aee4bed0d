// The clipboard clearer: a secret goes after its delay, on demand and at the end,
// while anything copied after it stays.

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

#include "clipboard.h"
#include "clipboard_clearer.h"

namespace quillet {

class ClipboardClearerTest : public QObject {
  Q_OBJECT

 private:
  static QString Clipboard() { return QGuiApplication::clipboard()->text(); }

 private slots:
  void init() { QGuiApplication::clipboard()->clear(); }

  // The secret is there, marked, with the seconds counting down; then it is gone.
  void aSecretIsGoneAfterTheDelay() {
    ClipboardClearer clearer;
    clearer.SetDelay(2);
    QSignalSpy seconds(&clearer, &ClipboardClearer::RemainingSecondsChanged);
    clearer.CopySecret(QStringLiteral("s3cret 密码"));
    QCOMPARE(Clipboard(), QStringLiteral("s3cret 密码"));
    QVERIFY(IsMarkedSecret(QGuiApplication::clipboard()->mimeData()));
    QCOMPARE(clearer.RemainingSeconds(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(Clipboard(), QString(), 5000);
    QVERIFY(ClipboardCodePageText().isEmpty());
    QCOMPARE(clearer.RemainingSeconds(), 0);
    QList<int> counted;
    for (const QList<QVariant>& signal : seconds) counted << signal.at(0).toInt();
    QCOMPARE(counted, (QList<int>{2, 1, 0}));
  }

  // Whatever comes after the secret is the person's: neither the countdown nor a
  // clearing on demand touches it, and the countdown stops at once.
  void aLaterCopyIsLeftAlone() {
    ClipboardClearer clearer;
    clearer.SetDelay(1);
    clearer.CopySecret(QStringLiteral("secret"));
    QGuiApplication::clipboard()->setText(QStringLiteral("the user's own text"));
    QCOMPARE(clearer.RemainingSeconds(), 0);
    clearer.ClearNow();
    QCOMPARE(Clipboard(), QStringLiteral("the user's own text"));

    // A second secret replaces the first in charge; the countdown starts again.
    clearer.CopySecret(QStringLiteral("first"));
    clearer.CopySecret(QStringLiteral("second"));
    QCOMPARE(clearer.RemainingSeconds(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(Clipboard(), QString(), 4000);
  }

  // Closing the database and ending the program clear at once.
  void closeAndExitClear() {
    auto clearer = std::make_unique<ClipboardClearer>();
    clearer->CopySecret(QStringLiteral("on close"));
    clearer->ClearNow();
    QCOMPARE(Clipboard(), QString());
    QCOMPARE(clearer->RemainingSeconds(), 0);

    clearer->CopySecret(QStringLiteral("at exit"));
    clearer.reset();
    QCOMPARE(Clipboard(), QString());

    // A copy of this program's own that happened elsewhere is taken in charge too.
    ClipboardClearer other;
    CopyToClipboard(QStringLiteral("out of a protected field"), ClipboardText::kSecret);
    other.TakeCharge();
    QCOMPARE(other.RemainingSeconds(), ClipboardClearer::kDefaultDelaySeconds);
    other.ClearNow();
    QCOMPARE(Clipboard(), QString());
  }

  // A delay of 0 keeps every copy: nothing is taken in charge, nothing cleared.
  void zeroKeepsTheCopy() {
    auto clearer = std::make_unique<ClipboardClearer>();
    clearer->SetDelay(0);
    QSignalSpy seconds(clearer.get(), &ClipboardClearer::RemainingSecondsChanged);
    clearer->CopySecret(QStringLiteral("kept"));
    QCOMPARE(clearer->RemainingSeconds(), 0);
    clearer->ClearNow();
    clearer.reset();
    QCOMPARE(Clipboard(), QStringLiteral("kept"));
    QCOMPARE(seconds.count(), 0);

    // Turning clearing off lets go of a secret in charge.
    ClipboardClearer later;
    later.CopySecret(QStringLiteral("let go"));
    later.SetDelay(0);
    QCOMPARE(later.RemainingSeconds(), 0);
    later.ClearNow();
    QCOMPARE(Clipboard(), QStringLiteral("let go"));
  }
};

}  // namespace quillet

QTEST_MAIN(quillet::ClipboardClearerTest)
#include "clipboard_clearer_test.moc"
