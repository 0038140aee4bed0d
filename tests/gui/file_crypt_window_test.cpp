// The file encryption tool window: one instance from command 32784, its fields and
// buttons, dropped files, the job on its worker with the caption and the result
// messages, and stopping a job.

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/message_format.h"
#include "main_window_session.h"
#include "mainwnd/commands.h"
#include "modal.h"
#include "password_dialog.h"
#include "protected_controls.h"
#include "tools/crypt_progress.h"
#include "tools/dlg_file_crypt.h"
#include "tools/file_crypt.h"
#include "tools/tool_job.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

constexpr qint64 kMiB = 1048576;

QByteArray Pattern(qint64 size, quint32 seed = 1) {
  QByteArray bytes(size, Qt::Uninitialized);
  quint32 x = seed * 2654435761u + 1;
  for (qint64 i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    bytes[i] = static_cast<char>(x >> 23);
  }
  return bytes;
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList Listing(const QTemporaryDir& dir) {
  return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A resource pattern with its "%s" filled in order.
QString Filled(QString pattern, const QStringList& values) {
  for (const QString& value : values) pattern.replace(pattern.indexOf(QStringLiteral("%s")), 2, value);
  return pattern;
}

// Bytes this process has written so far, all threads together.
qint64 BytesWritten() {
  std::ifstream io("/proc/self/io");
  std::string key;
  qint64 value = 0;
  while (io >> key >> value) {
    if (key == "wchar:") return value;
  }
  return -1;
}

// Waits until `bytes` more than `from` have been written; false after a minute.
bool WaitUntilWritten(qint64 from, qint64 bytes) {
  QElapsedTimer clock;
  clock.start();
  while (BytesWritten() - from < bytes) {
    if (clock.elapsed() > 60000) return false;
    QThread::usleep(200);
  }
  return true;
}

// Holds the tool's next job at its start, on the worker (which sends the start
// caption before it touches a file), until the job is asked to stop. The flag is
// raised once the worker waits there.
std::shared_ptr<std::atomic<bool>> HoldJobUntilStopped(CDlgFileCrypt* tool) {
  auto held = std::make_shared<std::atomic<bool>>(false);
  ToolJob* job = tool->findChild<ToolJob*>();
  QObject::connect(
      job, &ToolJob::CaptionChanged, job,
      [job, held] {
        if (held->exchange(true)) return;
        while (!job->StopRequested().load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      },
      Qt::DirectConnection);
  return held;
}

CDlgFileCrypt* OpenTool(MainWindowSession& s) {
  s.Window().OnCommand(command::kFileTool);
  return s.Window().Tools().FileTool();
}

QPushButton* Button(QWidget* tool, int id) { return tool->findChild<QPushButton*>(QString::number(id)); }
QLineEdit* Edit(QWidget* tool, int id) { return tool->findChild<QLineEdit*>(QString::number(id)); }

// Runs `start` and waits for the job it starts to end; its result code, or -1.
int RunJob(CDlgFileCrypt* tool, const std::function<void()>& start) {
  QSignalSpy finished(tool, &CDlgFileCrypt::OperationFinished);
  start();
  if (!finished.wait(60000)) return -1;
  return finished.first().first().toInt();
}

SecureString Key(const char* text) { return SecureString(text); }

}  // namespace

class FileCryptWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // The command creates the tool once and shows it again with its fields; closing
  // destroys it, and the next command makes a new, empty one.
  void oneToolThatKeepsItsFieldsUntilClosed() {
    MainWindowSession s;
    s.Show();
    QPointer<CDlgFileCrypt> tool = OpenTool(s);
    QVERIFY(tool != nullptr);
    QVERIFY(tool->isVisible());
    QCOMPARE(tool->windowTitle(), s.Resources().DialogCaption(CDlgFileCrypt::kId));
    auto* normal = tool->findChild<QRadioButton*>(QStringLiteral("1055"));
    auto* huge = tool->findChild<QRadioButton*>(QStringLiteral("1056"));
    QVERIFY(normal->isChecked());
    QVERIFY(normal->isHidden() && huge->isHidden());
    QVERIFY(IsProtectedControl(Edit(tool, 1000)) && IsProtectedControl(Edit(tool, 1003)));

    tool->SetPlainPath(QStringLiteral("/tmp/a"));
    Button(tool, 1006)->click();  // ">>B"
    QCOMPARE(tool->CipherPath(), QStringLiteral("/tmp/a.enc"));
    tool->SetCipherPath(QStringLiteral("/tmp/b b"));
    Button(tool, 1007)->click();  // ">>A"
    QCOMPARE(tool->PlainPath(), QStringLiteral("/tmp/b b.dec"));

    // Esc hides it; the command shows the same window with its fields.
    QTest::keyClick(tool, Qt::Key_Escape);
    QVERIFY(!tool->isVisible());
    QCOMPARE(OpenTool(s), tool.data());
    QVERIFY(tool->isVisible());
    QCOMPARE(tool->CipherPath(), QStringLiteral("/tmp/b b"));

    tool->close();
    QTRY_VERIFY(tool.isNull());
    QCOMPARE(s.Window().Tools().FileTool(), nullptr);
    CDlgFileCrypt* fresh = OpenTool(s);
    QVERIFY(fresh != nullptr);
    QVERIFY(fresh->PlainPath().isEmpty() && fresh->CipherPath().isEmpty());
  }

  void dropRules_data() {
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("where");  // above or below the line halfway between the edits
    QTest::addColumn<QString>("plainBefore");
    QTest::addColumn<QString>("cipherBefore");
    QTest::addColumn<QString>("plainAfter");
    QTest::addColumn<QString>("cipherAfter");
    const QString x = QStringLiteral("/x"), y = QStringLiteral("/y");
    const QString f1 = QStringLiteral("/drop/one"), f2 = QStringLiteral("/drop/two");
    QTest::newRow("two files below, fields empty") << 2 << "below"
                                                   << ""
                                                   << "" << f1 << f2;
    QTest::newRow("two files above, fields filled") << 2 << "above" << x << y << f1 << f2;
    QTest::newRow("one above, both empty") << 1 << "above"
                                           << ""
                                           << "" << f1 << f1 + ".enc";
    QTest::newRow("one above, B filled") << 1 << "above"
                                         << "" << y << f1 << y;
    QTest::newRow("one above, both filled") << 1 << "above" << x << y << f1 << y;
    QTest::newRow("one below, A filled") << 1 << "below" << x << "" << x << f1;
    QTest::newRow("one below, both empty") << 1 << "below"
                                           << ""
                                           << "" << f1 + ".dec" << f1;
    QTest::newRow("one just above the line") << 1 << "line-1" << x << y << f1 << y;
    QTest::newRow("one on the line") << 1 << "line" << x << y << x << f1;
  }
  void dropRules() {
    QFETCH(int, files);
    QFETCH(QString, where);
    QFETCH(QString, plainBefore);
    QFETCH(QString, cipherBefore);
    QFETCH(QString, plainAfter);
    QFETCH(QString, cipherAfter);
    MainWindowSession s;
    CDlgFileCrypt* tool = OpenTool(s);
    tool->SetPlainPath(plainBefore);
    tool->SetCipherPath(cipherBefore);

    const QRect a = Edit(tool, 1000)->geometry();
    const QRect b = Edit(tool, 1003)->geometry();
    const int line = (a.y() + a.height() + b.y()) / 2;
    const QPoint position = where == QLatin1String("above")   ? a.center()
                            : where == QLatin1String("below") ? b.center()
                            : where == QLatin1String("line")  ? QPoint(a.center().x(), line)
                                                              : QPoint(a.center().x(), line - 1);
    QList<QUrl> urls{QUrl::fromLocalFile(QStringLiteral("/drop/one")), QUrl::fromLocalFile(QStringLiteral("/drop/two")),
                     QUrl::fromLocalFile(QStringLiteral("/drop/three"))};
    QMimeData data;
    data.setUrls(urls.mid(0, files == 1 ? 1 : 3));
    QDragEnterEvent enter(position, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tool, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(position), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tool, &drop);
    QCOMPARE(tool->PlainPath(), plainAfter);
    QCOMPARE(tool->CipherPath(), cipherAfter);
  }

  // A path longer than the old 260-character limit is taken whole.
  void longDroppedPathsStayWhole() {
    MainWindowSession s;
    CDlgFileCrypt* tool = OpenTool(s);
    const QString path = QStringLiteral("/") + QString(300, QLatin1Char('d')) + QStringLiteral("/file");
    tool->OnDropFiles({path}, Edit(tool, 1000)->geometry().center());
    QCOMPARE(tool->PlainPath(), path);
    QCOMPARE(tool->CipherPath(), path + ".enc");
  }

  // ">>B" proposes the source with ".enc" added, ">>A" the cipher file without its
  // ".enc" (else with ".dec"): never the source itself.
  void copyButtonsProposeTargets() {
    MainWindowSession s;
    CDlgFileCrypt* tool = OpenTool(s);
    tool->SetPlainPath(QStringLiteral("/d/报告.pdf"));
    Button(tool, CDlgFileCrypt::kCopyToCipher)->click();
    QCOMPARE(tool->CipherPath(), QStringLiteral("/d/报告.pdf.enc"));
    tool->SetPlainPath(QString());
    Button(tool, CDlgFileCrypt::kCopyToPlain)->click();
    QCOMPARE(tool->PlainPath(), QStringLiteral("/d/报告.pdf"));
    tool->SetCipherPath(QStringLiteral("/d/data"));
    Button(tool, CDlgFileCrypt::kCopyToPlain)->click();
    QCOMPARE(tool->PlainPath(), QStringLiteral("/d/data.dec"));
  }

  // Paths that cannot make a job are refused with their cause and the path, before
  // the password is asked for.
  void refusedPathsNameTheirCause() {
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain"));
    const QString empty = dir.filePath(QStringLiteral("empty"));
    const QString missing = dir.filePath(QStringLiteral("missing"));
    const QString out = dir.filePath(QStringLiteral("out"));
    WriteBytes(plain, "data");
    WriteBytes(empty, {});
    struct Case {
      const char* what;
      bool encrypt;
      QString plain, cipher;
      int message;
      QString named;
    };
    const Case cases[] = {
        {"empty field", true, QString(), out, 61851, QString()},
        {"missing source", true, missing, out, 61852, missing},
        {"missing cipher source", false, out, missing, 61852, missing},
        {"source is a folder", true, dir.path(), out, 61853, dir.path()},
        {"empty source", true, empty, out, 61854, empty},
        {"missing folder", true, plain, dir.filePath(QStringLiteral("no/out")), 61855,
         dir.filePath(QStringLiteral("no/out"))},
        {"target is a folder", true, plain, dir.path(), 61856, dir.path()},
        {"target is the source", true, plain, plain, 61857, plain},
    };
    MainWindowSession s;
    s.Show();
    CDlgFileCrypt* tool = OpenTool(s);
    for (const Case& c : cases) {
      s.Ui().messages.clear();
      tool->SetPlainPath(c.plain);
      tool->SetCipherPath(c.cipher);
      // A password dialog would wait for an answer: it is cancelled after a while.
      bool asked = false;
      QObject guard;
      QTimer::singleShot(1000, &guard, [&] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
          asked = true;
          d->reject();
        }
      });
      Button(tool, c.encrypt ? 1002 : 1005)->click();
      QVERIFY2(!asked, c.what);
      QCOMPARE(s.Ui().MessageIds(), QList<int>{c.message});
      QVERIFY2(c.named.isEmpty() || s.Ui().messages[0].text.endsWith("\n" + c.named), c.what);
      QVERIFY(!tool->IsBusy());
    }
    QCOMPARE(Listing(dir), (QStringList{QStringLiteral("empty"), QStringLiteral("plain")}));
  }

  // Browse, encrypt, decrypt into an existing file after the question, with the
  // password dialog each time; the job runs on its worker with the tool disabled.
  void roundTripThroughTheButtons() {
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.bin"));
    const QString cipher = dir.filePath(QStringLiteral("cipher.bin"));
    const QString back = dir.filePath(QStringLiteral("back.bin"));
    const QByteArray content = Pattern(3 * kMiB + 7);
    WriteBytes(plain, content);
    WriteBytes(back, "something else");
    MainWindowSession s;
    s.Show();
    CDlgFileCrypt* tool = OpenTool(s);
    ScriptedUiServices& ui = s.Ui();

    ui.fileAnswers << plain << cipher;
    Button(tool, 1001)->click();
    Button(tool, 1004)->click();
    QCOMPARE(tool->PlainPath(), plain);
    QCOMPARE(tool->CipherPath(), cipher);
    QCOMPARE(ui.fileRequests.size(), 2);
    QCOMPARE(ui.fileRequests[0].title, s.Resources().String(10035));
    QCOMPARE(ui.fileRequests[0].filter, QStringLiteral("所有文件 (*)|*|"));

    // Encrypting asks for the password twice; a verification that differs is refused.
    QString title;
    bool verifyShown = false;
    OnNextModal([&](QDialog* d) {
      title = d->windowTitle();
      verifyShown = PasswordField(d, 1030) != nullptr;
      TypeInto(d, 1027, QStringLiteral("中文 pw"));
      TypeInto(d, 1030, QStringLiteral("中文 pq"));
      ClickButton(d, 1);
      QVERIFY(d->isVisible());
      AnswerPassword(QStringLiteral("中文 pw"))(d);
    });
    QSignalSpy finished(tool, &CDlgFileCrypt::OperationFinished);
    Button(tool, 1002)->click();
    QCOMPARE(title, s.Resources().String(10001));
    QVERIFY(verifyShown);
    QCOMPARE(ui.MessageIds(), QList<int>{10009});
    ui.messages.clear();
    // The job runs: the tool waits, disabled, under the wait cursor; the main
    // window does not.
    QVERIFY(tool->IsBusy());
    for (int id : {1000, 1003}) QVERIFY(!Edit(tool, id)->isEnabled());
    for (int id : {1001, 1002, 1004, 1005, 1006, 1007}) QVERIFY(!Button(tool, id)->isEnabled());
    QCOMPARE(tool->cursor().shape(), Qt::WaitCursor);
    QVERIFY(s.Window().isEnabled());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().first().toInt(), int(tools::kCryptOk));
    QCOMPARE(ui.MessageIds(), QList<int>{10068});
    for (int id : {1001, 1002, 1004, 1005, 1006, 1007}) QVERIFY(Button(tool, id)->isEnabled());
    QVERIFY(Edit(tool, 1000)->isEnabled());
    QCOMPARE(tool->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(QFileInfo(cipher).size(), tools::CipherFileSize(content.size()));

    // Decrypting into an existing file asks first: Cancel leaves everything.
    tool->SetPlainPath(back);
    ui.messages.clear();
    ui.okCancelAnswers << false;
    Button(tool, 1005)->click();
    QCOMPARE(ui.MessageIds(), QList<int>{CDlgFileCrypt::kReplaceTargetString});
    QVERIFY(ui.messages[0].withCancel);
    QVERIFY(!tool->IsBusy());
    // OK, then cancelling the password dialog: still nothing, and no message.
    ui.okCancelAnswers << true;
    OnNextModal(CancelDialog(&title));
    Button(tool, 1005)->click();
    QCOMPARE(title, s.Resources().String(10002));
    QVERIFY(!tool->IsBusy());
    QCOMPARE(ReadBytes(back), QByteArray("something else"));
    // OK and the password, asked once: the file is replaced by the decryption.
    ui.messages.clear();
    ui.okCancelAnswers << true;
    OnNextModal([&](QDialog* d) {
      verifyShown = PasswordField(d, 1030) != nullptr;
      AnswerPassword(QStringLiteral("中文 pw"))(d);
    });
    QCOMPARE(RunJob(tool, [&] { Button(tool, 1005)->click(); }), int(tools::kCryptOk));
    QCOMPARE(ui.MessageIds(), (QList<int>{CDlgFileCrypt::kReplaceTargetString, 10068}));
    QVERIFY(!verifyShown);
    QVERIFY(ReadBytes(back) == content);
  }

  // Each result code shows its message; the caption ends with the size of the
  // source after success and is the window's own again after a failure.
  void resultMessages() {
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain"));
    const QString empty = dir.filePath(QStringLiteral("empty"));
    const QString damaged = dir.filePath(QStringLiteral("damaged"));
    WriteBytes(plain, Pattern(5000));
    WriteBytes(empty, {});
    WriteBytes(damaged, Pattern(40));
    const QString missing = dir.filePath(QStringLiteral("missing"));
    const QString out = dir.filePath(QStringLiteral("out"));
    struct Case {
      const char* what;
      bool encrypt;
      QString plain, cipher;
      int code, message;
      const char* size;
    };
    const Case cases[] = {
        {"success", true, plain, out, tools::kCryptOk, 10068, "4.9KB"},
        {"damaged cipher file", false, out + QStringLiteral(".back"), damaged, tools::kCryptCipherFailed, 10069, "40B"},
        {"missing source", true, missing, out, tools::kCryptFileFailed, 10070, "0B"},
        {"target is the source", true, plain, plain, tools::kCryptFileFailed, 10070, "4.9KB"},
        {"empty source", true, empty, dir.filePath(QStringLiteral("never")), tools::kCryptBadData, 10072, "0B"},
        // A folder that takes no new file (sysfs refuses even root): named, nothing written.
        {"encrypting into a closed folder", true, plain, "/sys/quillet-out", tools::kCryptFileFailed, 61862, ""},
        {"decrypting into a closed folder", false, "/sys/quillet-back", out, tools::kCryptFileFailed, 61862, ""},
    };
    MainWindowSession s;
    CDlgFileCrypt* tool = OpenTool(s);
    const QString caption = tool->windowTitle();
    for (const Case& c : cases) {
      s.Ui().messages.clear();
      tool->SetPlainPath(c.plain);
      tool->SetCipherPath(c.cipher);
      QCOMPARE(RunJob(tool, [&] { tool->StartOperation(c.encrypt, Key("pw")); }), c.code);
      QCOMPARE(s.Ui().MessageIds(), QList<int>{c.message});
      QCOMPARE(s.Ui().messages[0].text, c.message == 61862
                                            ? FormatMessage(s.Resources().String(c.message), {QStringLiteral("/sys")})
                                            : s.Resources().String(c.message));
      // The end text only after success; after a failure the window's own caption.
      if (c.code == tools::kCryptOk)
        QVERIFY2(tool->windowTitle().endsWith(QLatin1String(c.size)), qPrintable(tool->windowTitle()));
      else
        QCOMPARE(tool->windowTitle(), caption);
    }
    QCOMPARE(ReadBytes(plain), Pattern(5000));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("never"))));
  }

  // The caption shows the start text, then after a quick job the end text with
  // 0 seconds and the size.
  void captionAfterAQuickJob() {
    QTemporaryDir dir;
    WriteBytes(dir.filePath(QStringLiteral("a")), Pattern(1536));
    MainWindowSession s;
    CDlgFileCrypt* tool = OpenTool(s);
    tool->SetPlainPath(dir.filePath(QStringLiteral("a")));
    tool->SetCipherPath(dir.filePath(QStringLiteral("b")));
    QSignalSpy titles(tool, &QWidget::windowTitleChanged);
    // Start early in a second, so that the job cannot reach the next one.
    QTRY_VERIFY_WITH_TIMEOUT(QTime::currentTime().msec() < 300, 2000);
    QCOMPARE(RunJob(tool, [&] { tool->StartOperation(true, Key("pw")); }), int(tools::kCryptOk));
    QVERIFY(titles.size() >= 2);
    const QString startPattern = s.Resources().String(10043);
    QVERIFY(titles.first().first().toString().startsWith(startPattern.left(startPattern.indexOf(QLatin1String("%s")))));
    QCOMPARE(tool->windowTitle(), Filled(s.Resources().String(10045), {QStringLiteral("0s"), QStringLiteral("1.5KB")}));
  }

  // While the stop question is shown the job is held: it cannot end and replace the
  // target behind the question. OK then stops it, and the target is as it was;
  // Cancel lets it go on to its end.
  void theStopQuestionHoldsTheJob() {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source"));
    const QString target = dir.filePath(QStringLiteral("target"));
    {
      QFile big(source);
      QVERIFY(big.open(QIODevice::WriteOnly));
      QVERIFY(big.resize(48 * kMiB));
    }
    MainWindowSession s;
    s.Show();
    CDlgFileCrypt* tool = OpenTool(s);
    tool->SetPlainPath(source);
    tool->SetCipherPath(target);
    // As the question is shown, the test looks away for as long as the job would
    // need to end: until the target is replaced, or until nothing has been written
    // for a second (the job is held).
    s.Ui().whileShown = [&](const ScriptedUiServices::Message& m) {
      if (m.stringId != CDlgFileCrypt::kStopJobString) return;
      QElapsedTimer clock, quiet;
      clock.start();
      quiet.start();
      qint64 written = BytesWritten();
      while (clock.elapsed() < 60000 && quiet.elapsed() < 1000 && ReadBytes(target) == "previous content") {
        QThread::msleep(20);
        if (const qint64 now = BytesWritten(); now != written) {
          written = now;
          quiet.restart();
        }
      }
    };
    for (const bool stop : {true, false}) {
      WriteBytes(target, "previous content");
      s.Ui().messages.clear();
      s.Ui().okCancelAnswers << stop;
      QSignalSpy finished(tool, &CDlgFileCrypt::OperationFinished);
      const qint64 written = BytesWritten();
      QVERIFY(tool->StartOperation(true, Key("pw")));
      QVERIFY(WaitUntilWritten(written, 2 * kMiB));
      QVERIFY(tool->IsBusy());
      QCOMPARE(tool->MayEnd(), stop);
      QVERIFY(finished.wait(60000));
      if (stop) {
        QCOMPARE(finished.first().first().toInt(), int(tools::kCryptStopped));
        QCOMPARE(s.Ui().MessageIds(), QList<int>{CDlgFileCrypt::kStopJobString});
        QCOMPARE(ReadBytes(target), QByteArray("previous content"));
        QCOMPARE(Listing(dir), (QStringList{QStringLiteral("source"), QStringLiteral("target")}));
      } else {
        QCOMPARE(finished.first().first().toInt(), int(tools::kCryptOk));
        QCOMPARE(s.Ui().MessageIds(), (QList<int>{CDlgFileCrypt::kStopJobString, 10068}));
        QCOMPARE(QFileInfo(target).size(), tools::CipherFileSize(48 * kMiB));
      }
    }
  }

  // Ending the program (Exit, the close box) while a job runs asks whether to stop
  // it, saying that the program then ends: Cancel keeps the window and the job, OK
  // stops the job and leaves.
  void quittingDuringAJobAsksFirst() {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source"));
    const QString target = dir.filePath(QStringLiteral("target"));
    {
      QFile big(source);
      QVERIFY(big.open(QIODevice::WriteOnly));
      QVERIFY(big.resize(64 * kMiB));
    }
    WriteBytes(target, "previous content");
    MainWindowSession s;
    s.Show();
    QPointer<CDlgFileCrypt> tool = OpenTool(s);
    tool->SetPlainPath(source);
    tool->SetCipherPath(target);
    QSignalSpy finished(tool.data(), &CDlgFileCrypt::OperationFinished);
    const qint64 written = BytesWritten();
    QVERIFY(tool->StartOperation(true, Key("pw")));
    QVERIFY(WaitUntilWritten(written, 2 * kMiB));
    s.Ui().okCancelAnswers << false << false << true;
    s.Window().OnCommand(command::kExit);
    s.Window().close();
    QCOMPARE(s.Ui().MessageIds(),
             (QList<int>{CDlgFileCrypt::kStopJobAndQuitString, CDlgFileCrypt::kStopJobAndQuitString}));
    QVERIFY(s.Ui().messages[0].withCancel);
    QCOMPARE(s.Ui().messages[0].text, s.Resources().String(CDlgFileCrypt::kStopJobAndQuitString));
    QVERIFY(s.Window().isVisible());
    QVERIFY(tool->IsBusy());
    s.Window().OnCommand(command::kExit);
    QCOMPARE(s.Ui().messages.size(), 3);
    QVERIFY(!s.Window().isVisible());
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().first().toInt(), int(tools::kCryptStopped));
    QCOMPARE(ReadBytes(target), QByteArray("previous content"));
  }

  // Esc or closing while a job runs asks whether to stop it. Cancel lets it run;
  // OK stops it at once, the window goes once it has stopped, and an existing
  // target is exactly as it was, with nothing left beside it. Ending the
  // application in the middle of a job does the same.
  void stoppingInTheMiddleLeavesTheTargetAsItWas() {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source"));
    const QString target = dir.filePath(QStringLiteral("target"));
    {
      QFile big(source);
      QVERIFY(big.open(QIODevice::WriteOnly));
      QVERIFY(big.resize(64 * kMiB));
    }
    WriteBytes(target, "previous content");
    const QStringList before = Listing(dir);

    std::optional<MainWindowSession> s(std::in_place);
    s->Show();
    QPointer<CDlgFileCrypt> tool = OpenTool(*s);
    tool->SetPlainPath(source);
    tool->SetCipherPath(target);
    QSignalSpy finished(tool.data(), &CDlgFileCrypt::OperationFinished);
    auto held = HoldJobUntilStopped(tool);
    QVERIFY(tool->StartOperation(true, Key("pw")));
    QTRY_VERIFY(held->load());

    s->Ui().okCancelAnswers << false << true;
    QTest::keyClick(tool, Qt::Key_Escape);
    QCOMPARE(s->Ui().MessageIds(), QList<int>{CDlgFileCrypt::kStopJobString});
    QVERIFY(s->Ui().messages[0].withCancel);
    QVERIFY(tool->isVisible());
    QVERIFY(tool->IsBusy());
    tool->close();
    QCOMPARE(s->Ui().MessageIds(), (QList<int>{CDlgFileCrypt::kStopJobString, CDlgFileCrypt::kStopJobString}));
    QVERIFY(!tool.isNull());  // until the job has stopped
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.first().first().toInt(), int(tools::kCryptStopped));
    QTRY_VERIFY(tool.isNull());
    QCOMPARE(s->Ui().messages.size(), 2);  // no result message
    QCOMPARE(ReadBytes(target), QByteArray("previous content"));
    QCOMPARE(Listing(dir), before);

    // The application ends while a job runs.
    tool = OpenTool(*s);
    tool->SetPlainPath(source);
    tool->SetCipherPath(target);
    held = HoldJobUntilStopped(tool);
    QVERIFY(tool->StartOperation(true, Key("pw")));
    QTRY_VERIFY(held->load());
    s.reset();
    QCOMPARE(ReadBytes(target), QByteArray("previous content"));
    QCOMPARE(Listing(dir), before);
  }
};

QTEST_MAIN(FileCryptWindowTest)
#include "file_crypt_window_test.moc"
