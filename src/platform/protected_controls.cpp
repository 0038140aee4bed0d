/*
 * Implements the three protected widgets and the helpers shared with the accessibility, selection
 * and clipboard guards. The system reads and writes through Text and SetText, which hold an
 * OwnAccessScope while they run. Input-method queries go through one filter, whether Qt sends them
 * as events or QInputMethod calls inputMethodQuery by name. Each event the widgets handle runs
 * inside a HandlingEventScope, which the guards check to tell the widgets' own selection changes
 * and copies from others. The multi-line edit also keeps its text within a byte limit on every
 * input path: keys, input-method commits and pastes.
 */
#include "protected_controls.h"

#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

#include "code_page_limit.h"
#include "own_access.h"
#include "protection_internal.h"

namespace quillet {

namespace protection {

bool Allowed() {
  // Unlike HidesText, a refusal here is reported.
  if (g_bOwnAccess != 0) return true;
  ReportIntrusion();
  return false;
}

bool IsTextQuery(Qt::InputMethodQuery query) {
  switch (query) {
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection:
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor:
      return true;
    default:
      return false;
  }
}

bool HidesText(Qt::InputMethodQuery query) { return IsTextQuery(query) && g_bOwnAccess == 0; }

void AnswerQueryEvent(QInputMethodQueryEvent* event, const std::function<QVariant(Qt::InputMethodQuery)>& answer) {
  const Qt::InputMethodQueries queries = event->queries();
  // Takes each set bit as a query of its own. For example, ImCursorPosition|ImSurroundingText is
  // answered as two separate values, and only the surrounding text is emptied while the flag is
  // down.
  for (int bit = 0; bit < 32; ++bit) {
    const auto query = static_cast<Qt::InputMethodQuery>(queries.toInt() & (1u << bit));
    if (query == 0) continue;
    event->setValue(query, HidesText(query) ? QVariant(QString()) : answer(query));
  }
  // The event is accepted, so the caller takes the filled values as the widget's answer.
  event->accept();
}

}  // namespace protection

bool IsProtectedControl(const QObject* object) {
  return qobject_cast<const CEditPw*>(object) != nullptr || qobject_cast<const CButtonPw*>(object) != nullptr ||
         qobject_cast<const CREditPw*>(object) != nullptr;
}

void InstallControlProtection() {
  // A second call returns at once, so the factory, handler and signal connections are installed
  // only once.
  static bool installed = false;
  if (installed) return;
  installed = true;
  protection::InstallAccessibility();
  protection::InstallSelectionGuard();
  protection::InstallClipboardGuard();
}

// --- CEditPw ---

CEditPw::CEditPw(QWidget* parent) : QLineEdit(parent) {}

QString CEditPw::Text() const {
  OwnAccessScope own;
  return text();
}

void CEditPw::SetText(const QString& text) {
  OwnAccessScope own;
  setText(text);
}

void CEditPw::SetByteLimit(std::size_t limit) {
  byteLimit_ = limit;
  // The previous validator is deleted before the new one is set. A limit of 0 leaves the edit with
  // no validator.
  delete validator();
  setValidator(limit == 0 ? nullptr : new CodePageLimitValidator(limit, this));
}

// The one-argument form forwards to the two-argument form, so both answer with the same filter.
QVariant CEditPw::inputMethodQuery(Qt::InputMethodQuery query) const { return inputMethodQuery(query, {}); }

QVariant CEditPw::inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const {
  if (protection::HidesText(query)) return QString();
  return QLineEdit::inputMethodQuery(query, argument);
}

bool CEditPw::event(QEvent* event) {
  if (event->type() == QEvent::InputMethodQuery) {
    protection::AnswerQueryEvent(static_cast<QInputMethodQueryEvent*>(event),
                                 [this](Qt::InputMethodQuery q) { return QLineEdit::inputMethodQuery(q); });
    return true;
  }
  // The scope covers all of the base class's handling, so selection changes and copies it makes
  // are seen by the guards.
  protection::HandlingEventScope handling;
  return QLineEdit::event(event);
}

// --- CButtonPw ---

CButtonPw::CButtonPw(QWidget* parent) : QPushButton(parent) {}

// A face is shown as it stands: "&" is doubled, or the button would take it as the
// mark of a shortcut letter and show nothing.
QString CButtonPw::Text() const {
  OwnAccessScope own;
  // Undoes the doubling done in SetText. For example, the caption "A&&B" is returned as "A&B".
  return text().replace(QStringLiteral("&&"), QStringLiteral("&"));
}

void CButtonPw::SetText(const QString& text) {
  OwnAccessScope own;
  setText(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

// --- CREditPw ---

CREditPw::CREditPw(QWidget* parent) : QTextEdit(parent) { setAcceptRichText(false); }

QString CREditPw::Text() const {
  OwnAccessScope own;
  return toPlainText();
}

void CREditPw::SetText(const QString& text) {
  OwnAccessScope own;
  setPlainText(text);
}

QVariant CREditPw::inputMethodQuery(Qt::InputMethodQuery query) const { return inputMethodQuery(query, {}); }

QVariant CREditPw::inputMethodQuery(Qt::InputMethodQuery query, QVariant argument) const {
  if (protection::HidesText(query)) return QString();
  return QTextEdit::inputMethodQuery(query, argument);
}

bool CREditPw::event(QEvent* event) {
  if (event->type() == QEvent::InputMethodQuery) {
    protection::AnswerQueryEvent(static_cast<QInputMethodQueryEvent*>(event),
                                 [this](Qt::InputMethodQuery q) { return QTextEdit::inputMethodQuery(q); });
    return true;
  }
  protection::HandlingEventScope handling;
  return QTextEdit::event(event);
}

std::size_t CREditPw::RoomFor() const {
  // Typed text replaces the selection, so the selection's bytes are counted as free. For example,
  // with a limit of 10, a text of 8 bytes and 3 of them selected, 5 bytes are used and 5 remain.
  const QString all = toPlainText();
  const QString selected = textCursor().selectedText();  // line breaks as U+2029
  const std::size_t used = CodePageLength(all, true) - CodePageLength(selected, true);
  return used < byteLimit_ ? byteLimit_ - used : 0;
}

// A key that types text types all of it or nothing.
void CREditPw::keyPressEvent(QKeyEvent* event) {
  if (byteLimit_ != 0 && !isReadOnly()) {
    const QString typed = event->text();
    // Counts as typing only if it is printable text or Enter's "\r", with no Ctrl, Alt or Meta, so
    // shortcuts still pass.
    const bool types = !typed.isEmpty() && (typed.front().isPrint() || typed == QStringLiteral("\r")) &&
                       !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // Enter is measured as a line break, which counts as carriage return plus line feed. A key
    // that does not fit is accepted and dropped whole.
    if (types && CodePageLength(typed == QStringLiteral("\r") ? QStringLiteral("\n") : typed, true) > RoomFor()) {
      event->accept();
      return;
    }
  }
  QTextEdit::keyPressEvent(event);
}

void CREditPw::inputMethodEvent(QInputMethodEvent* event) {
  if (byteLimit_ != 0 && !event->commitString().isEmpty()) {
    const QString commit = event->commitString();
    const qsizetype fits = FittingPrefix(commit, RoomFor(), true);
    if (fits < commit.size()) {
      // The cut event keeps the preedit, the attributes and the replacement range; only the commit
      // string is shortened to what fits.
      QInputMethodEvent cut(event->preeditString(), event->attributes());
      cut.setCommitString(commit.left(fits), event->replacementStart(), event->replacementLength());
      QTextEdit::inputMethodEvent(&cut);
      return;
    }
  }
  QTextEdit::inputMethodEvent(event);
}

void CREditPw::insertFromMimeData(const QMimeData* source) {
  if (byteLimit_ == 0 || source == nullptr || !source->hasText()) {
    QTextEdit::insertFromMimeData(source);
    return;
  }
  QString text = source->text();
  // Normalising CRLF first stops a Windows line break from being counted as two breaks.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.truncate(FittingPrefix(text, RoomFor(), true));
  // Inserting through the text cursor replaces any selection, which matches the room RoomFor
  // allows.
  if (!text.isEmpty()) textCursor().insertText(text);
  ensureCursorVisible();
}

// Mouse selection happens in the viewport.
bool CREditPw::viewportEvent(QEvent* event) {
  // This scope lets the guards treat selections made with the mouse as made by the control.
  protection::HandlingEventScope handling;
  return QTextEdit::viewportEvent(event);
}

}  // namespace quillet
