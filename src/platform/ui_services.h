#pragma once
// The desktop services the windows ask for: message boxes, the file-selection dialog,
// opening a URL or file with the desktop's handler, the wait cursor, and starting a
// new instance of the program. The application uses the Qt implementation
// (qt_ui_services.h); tests install a scripted stand-in that records what was asked
// and answers from a queue.

#include <QString>
#include <QStringList>

class QWidget;

namespace quillet {

// What the file-selection dialog is asked for. `filter` has the form
// "Name|patterns|Name|patterns|...|" (for instance "All Files (*.*)|*.*|").
struct FileRequest {
  QString title;
  QString folder;    // where the dialog starts
  QString fileName;  // the name it proposes first
  QString filter;
  bool save = false;  // a file to be written: the dialog's save form
};

class UiServices {
 public:
  virtual ~UiServices() = default;

  // A message box with an OK button. `stringId` is the string-table entry the text
  // comes from (0 for a text of another origin); the text is shown as it stands.
  virtual void MessageBox(QWidget* parent, int stringId, const QString& text) = 0;
  // Which button of a question Enter presses.
  enum class DefaultButton { kOk, kCancel };
  // A message box with OK and Cancel; true when the user chose OK.
  virtual bool AskOkCancel(QWidget* parent, int stringId, const QString& text,
                           DefaultButton defaultButton = DefaultButton::kOk) = 0;
  // A question with the buttons named in `buttons`, the first of them the default:
  // the index of the one chosen; `escape` when the box was closed otherwise.
  virtual int AskChoice(QWidget* parent, int stringId, const QString& text, const QStringList& buttons, int escape) = 0;

  // The file dialog, in its save form when `request.save` is set (an existing file is
  // not questioned there: the caller asks before replacing it). A name that does not
  // exist yet may be typed, but its folder must exist. The chosen full path, or empty
  // when cancelled.
  virtual QString SelectFile(QWidget* parent, const FileRequest& request) = 0;

  // Hands a URL or a file path to the desktop's handler; failures are not reported.
  virtual void OpenUrlOrFile(const QString& target) = 0;

  // The wait cursor, shown between Begin and End (see WaitCursor).
  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;

  // Starts the program at `path` as a new, independent process without arguments;
  // failures are not reported.
  virtual void StartProgram(const QString& path) = 0;
  // Ends the current process at once with `code`, without closing any window.
  virtual void EndProcess(int code) = 0;
};

// Shows the wait cursor for its lifetime.
class WaitCursor {
 public:
  explicit WaitCursor(UiServices& ui) : ui_(ui) { ui_.BeginWaitCursor(); }
  ~WaitCursor() { ui_.EndWaitCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  UiServices& ui_;
};

}  // namespace quillet
