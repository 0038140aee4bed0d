#pragma once
// A UiServices for tests: it records every message, file request, opened target,
// wait-cursor change and process request, and answers from queues the test fills.
// A question that the test did not script an answer for fails the test (and is
// answered Cancel); an empty queue of file answers gives "cancelled".

#include <QList>
#include <QQueue>
#include <QString>
#include <QtTest>

#include <functional>

#include "ui_services.h"

namespace quillet::testing {

class ScriptedUiServices final : public UiServices {
 public:
  struct Message {
    int stringId = 0;
    QString text;
    bool withCancel = false;
    bool cancelDefault = false;  // a question whose default button is Cancel
  };

  // Answers, taken in order.
  QQueue<bool> okCancelAnswers;  // true: OK
  QQueue<QString> fileAnswers;   // empty: cancelled
  // Runs while each message is shown, as the user would look at the window then.
  std::function<void(const Message&)> whileShown;

  // What was asked.
  QList<Message> messages;
  QList<FileRequest> fileRequests;
  QStringList opened;
  QStringList startedPrograms;
  QList<int> endedWith;
  int waitCursorDepth = 0;
  int waitCursorShown = 0;  // Begin calls

  void MessageBox(QWidget*, int stringId, const QString& text) override { Show({stringId, text, false}); }
  bool AskOkCancel(QWidget*, int stringId, const QString& text,
                   DefaultButton defaultButton = DefaultButton::kOk) override {
    Show({stringId, text, true, defaultButton == DefaultButton::kCancel});
    if (okCancelAnswers.isEmpty()) {
      QTest::qFail(qPrintable(QStringLiteral("unscripted question %1: %2").arg(stringId).arg(text)), __FILE__,
                   __LINE__);
      return false;
    }
    return okCancelAnswers.dequeue();
  }
  // Questions with named buttons, and the answers (button indexes) to give them; an
  // unscripted one is answered as if closed, so that tests of other things need not
  // script an offer that happens to come up.
  QList<Message> choices;
  QQueue<int> choiceAnswers;
  int AskChoice(QWidget*, int stringId, const QString& text, const QStringList&, int escape) override {
    choices.append({stringId, text, true});
    return choiceAnswers.isEmpty() ? escape : choiceAnswers.dequeue();
  }
  QString SelectFile(QWidget*, const FileRequest& request) override {
    fileRequests.append(request);
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
  }
  void OpenUrlOrFile(const QString& target) override { opened.append(target); }
  void BeginWaitCursor() override {
    ++waitCursorDepth;
    ++waitCursorShown;
  }
  void EndWaitCursor() override { --waitCursorDepth; }
  void StartProgram(const QString& path) override { startedPrograms.append(path); }
  void EndProcess(int code) override { endedWith.append(code); }

  void Show(const Message& message) {
    messages.append(message);
    if (whileShown) whileShown(message);
  }

  // The string IDs of the messages so far, in order.
  QList<int> MessageIds() const {
    QList<int> ids;
    for (const Message& m : messages) ids.append(m.stringId);
    return ids;
  }
};

}  // namespace quillet::testing
