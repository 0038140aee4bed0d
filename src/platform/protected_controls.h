#pragma once
// Controls that show secrets and keep them from other programs.
//
// Other programs read and set a widget's text on a Linux desktop through the
// accessibility bus (the QAccessible text, value and editable-text interfaces that
// AT-SPI exports), through input-method queries (surrounding text, selection) and
// through the X11 primary selection. A protected control answers these only while
// the own-access flag is raised (own_access.h); every other request is refused:
// nothing is handed out, nothing is changed, and the attempt is reported. The input
// method is the exception to the report: it is the person's own typing tool, so its
// text queries get an empty answer silently, and what it commits goes in.
//
// The system's own transfers use Text() and SetText(), which raise the flag for the
// moment of the access. InstallControlProtection() must run once after the
// QApplication exists and before protected controls are shown.

#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#include <cstddef>

namespace quillet {

// Single-line edit for secrets and paths.
class CEditPw : public QLineEdit {
  Q_OBJECT
 public:
  explicit CEditPw(QWidget* parent = nullptr);

  QString Text() const;
  void SetText(const QString& text);

  // Masked: the text shows as password characters.
  bool IsMasked() const { return echoMode() != QLineEdit::Normal; }
  void SetMasked(bool masked) { setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal); }

  // The most bytes the text may take in the code page (code_page_limit.h); 0: none.
  void SetByteLimit(std::size_t limit);
  std::size_t ByteLimit() const { return byteLimit_; }

  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  // The form that QInputMethod calls by name; it hides the base class's.
  Q_INVOKABLE QVariant inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const;

 protected:
  bool event(QEvent* event) override;

 private:
  std::size_t byteLimit_ = 0;
};

// Push button whose caption is a secret (the keys of the on-screen keyboard).
class CButtonPw : public QPushButton {
  Q_OBJECT
 public:
  explicit CButtonPw(QWidget* parent = nullptr);

  QString Text() const;
  void SetText(const QString& text);
};

// Multi-line plain-text edit (remarks, the edit history).
class CREditPw : public QTextEdit {
  Q_OBJECT
 public:
  explicit CREditPw(QWidget* parent = nullptr);

  QString Text() const;
  void SetText(const QString& text);

  // The most bytes the text may take in the code page, each line break counting as
  // the carriage return and line feed it is stored as; 0: none. Typing beyond it is
  // refused; pasted, dropped and committed text is cut to what fits.
  void SetByteLimit(std::size_t limit) { byteLimit_ = limit; }
  std::size_t ByteLimit() const { return byteLimit_; }

  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  Q_INVOKABLE QVariant inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const;

 protected:
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  // The bytes that text put in place of the selection may still take.
  std::size_t RoomFor() const;
  std::size_t byteLimit_ = 0;
};

// True for an instance of one of the three protected classes.
bool IsProtectedControl(const QObject* object);

// Installs the accessibility factory and event filter, the primary-selection guard
// and the clipboard guard for the protected controls. Idempotent.
void InstallControlProtection();

}  // namespace quillet
