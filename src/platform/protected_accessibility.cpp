// What accessibility clients see of the protected controls.
//
// Each protected control gets an interface of its own in place of Qt's: its role,
// state, name and geometry are those of the widget, but every call that reads or sets
// the text (text and value of the interface, the text, editable-text and value
// interfaces) is refused while the own-access flag is down. Change events that would
// carry the text along (text inserted, removed or updated, value and name changes)
// are not passed on for these controls.

#include <QAccessible>
#include <QAccessibleWidget>

#include "own_access.h"
#include "protected_controls.h"
#include "protection_internal.h"

namespace quillet::protection {
namespace {

// The parts that differ between the single-line and the multi-line edit.
class EditAccess {
 public:
  virtual ~EditAccess() = default;
  virtual QString Content() const = 0;
  virtual void SetContent(const QString& text) = 0;
  virtual int Cursor() const = 0;
  virtual void SetCursor(int position) = 0;
  virtual bool Selected(int* start, int* end) const = 0;
  virtual void Select(int start, int end) = 0;
  virtual bool ReadOnly() const = 0;
  virtual bool Masked() const = 0;
  virtual bool MultiLine() const = 0;
};

// Qt's line edit takes a start and a length, so Select and Selected convert to and from an end
// offset. For example, Select(2, 5) becomes setSelection(2, 3), and that selection reads back as
// start 2, end 5.
class LineEditAccess final : public EditAccess {
 public:
  explicit LineEditAccess(CEditPw* edit) : edit_(edit) {}
  QString Content() const override { return edit_->text(); }
  void SetContent(const QString& text) override { edit_->setText(text); }
  int Cursor() const override { return edit_->cursorPosition(); }
  void SetCursor(int position) override { edit_->setCursorPosition(position); }
  bool Selected(int* start, int* end) const override {
    // With no selection the out-parameters are left as the caller set them.
    if (!edit_->hasSelectedText()) return false;
    *start = edit_->selectionStart();
    *end = *start + edit_->selectionLength();
    return true;
  }
  void Select(int start, int end) override { edit_->setSelection(start, end - start); }
  bool ReadOnly() const override { return edit_->isReadOnly(); }
  bool Masked() const override { return edit_->IsMasked(); }
  bool MultiLine() const override { return false; }

 private:
  CEditPw* edit_;
};

// Works through a copy of the edit's QTextCursor, which must be set back with setTextCursor for a
// change to take effect.
class TextEditAccess final : public EditAccess {
 public:
  explicit TextEditAccess(CREditPw* edit) : edit_(edit) {}
  QString Content() const override { return edit_->toPlainText(); }
  void SetContent(const QString& text) override { edit_->setPlainText(text); }
  int Cursor() const override { return edit_->textCursor().position(); }
  void SetCursor(int position) override {
    QTextCursor cursor = edit_->textCursor();
    cursor.setPosition(position);
    edit_->setTextCursor(cursor);
  }
  bool Selected(int* start, int* end) const override {
    const QTextCursor cursor = edit_->textCursor();
    if (!cursor.hasSelection()) return false;
    *start = cursor.selectionStart();
    *end = cursor.selectionEnd();
    return true;
  }
  void Select(int start, int end) override {
    QTextCursor cursor = edit_->textCursor();
    cursor.setPosition(start);
    // The anchor stays at start while the position moves to end, so the selection covers start to
    // end and the caret ends at end.
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    edit_->setTextCursor(cursor);
  }
  bool ReadOnly() const override { return edit_->isReadOnly(); }
  // The multi-line edit has no echo mode, so it is never reported as a password field.
  bool Masked() const override { return false; }
  bool MultiLine() const override { return true; }

 private:
  CREditPw* edit_;
};

// One interface class serves both edit kinds: the EditAccess it owns supplies the widget calls,
// and this class applies the own-access flag on top of them.
class ProtectedEditAccessible final : public QAccessibleWidget,
                                      public QAccessibleTextInterface,
                                      public QAccessibleEditableTextInterface,
                                      public QAccessibleValueInterface {
 public:
  ProtectedEditAccessible(QWidget* widget, std::unique_ptr<EditAccess> access)
      : QAccessibleWidget(widget, QAccessible::EditableText), access_(std::move(access)) {}

  // Each branch casts this object to the interface base that Qt asked for, which adjusts the
  // pointer for the multiple bases. Every other type goes to QAccessibleWidget.
  void* interface_cast(QAccessible::InterfaceType type) override {
    switch (type) {
      case QAccessible::TextInterface:
        return static_cast<QAccessibleTextInterface*>(this);
      case QAccessible::EditableTextInterface:
        return static_cast<QAccessibleEditableTextInterface*>(this);
      case QAccessible::ValueInterface:
        return static_cast<QAccessibleValueInterface*>(this);
      default:
        return QAccessibleWidget::interface_cast(type);
    }
  }

  QAccessible::State state() const override {
    // Starts from the widget's own state, so focus, visibility and enabled come from the widget.
    // Only the editing flags are set from the control.
    QAccessible::State s = QAccessibleWidget::state();
    s.editable = !access_->ReadOnly();
    s.readOnly = access_->ReadOnly();
    s.passwordEdit = access_->Masked();
    s.multiLine = access_->MultiLine();
    s.selectableText = true;
    return s;
  }

  // The name is the widget's accessible name (its label), never its text.
  QString text(QAccessible::Text t) const override {
    // Only Value is guarded; Name, Description and the rest come from the widget.
    if (t != QAccessible::Value) return QAccessibleWidget::text(t);
    return Allowed() ? access_->Content() : QString();
  }
  void setText(QAccessible::Text t, const QString& text) override {
    if (t != QAccessible::Value) return QAccessibleWidget::setText(t, text);
    // When the call is refused, the text is left as it was and Allowed has already reported it.
    if (Allowed()) access_->SetContent(text);
  }

  // QAccessibleTextInterface
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    // Only selection 0 exists. Any other index, or no selection at all, yields the range 0 to 0.
    if (index == 0) access_->Selected(start, end);
  }
  // Offsets of the selection and the caret are read and set here without consulting the flag.
  int selectionCount() const override {
    int start = 0, end = 0;
    return access_->Selected(&start, &end) ? 1 : 0;
  }
  void addSelection(int start, int end) override { access_->Select(start, end); }
  // Removing a selection collapses it to an empty range at the caret.
  void removeSelection(int) override { access_->Select(access_->Cursor(), access_->Cursor()); }
  void setSelection(int, int start, int end) override { access_->Select(start, end); }
  int cursorPosition() const override { return access_->Cursor(); }
  void setCursorPosition(int position) override { access_->SetCursor(position); }
  QString text(int start, int end) const override {
    if (!Allowed()) return {};
    // Converts the end to a length. For example, start 2 and end 5 on "abcdefg" give "cde".
    return access_->Content().mid(start, end - start);
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override {
    *start = *end = -1;
    if (!Allowed()) return {};
    return QAccessibleTextInterface::textBeforeOffset(offset, boundary, start, end);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override {
    *start = *end = -1;
    if (!Allowed()) return {};
    return QAccessibleTextInterface::textAfterOffset(offset, boundary, start, end);
  }
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override {
    *start = *end = -1;
    if (!Allowed()) return {};
    return QAccessibleTextInterface::textAtOffset(offset, boundary, start, end);
  }
  // Even the length of a secret stays inside while the flag is down.
  int characterCount() const override { return g_bOwnAccess != 0 ? static_cast<int>(access_->Content().size()) : 0; }
  // No geometry, hit testing, scrolling or attributes are offered for the text.
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* start, int* end) const override {
    *start = *end = 0;
    return {};
  }

  // QAccessibleEditableTextInterface
  void deleteText(int start, int end) override {
    // Edits rebuild the whole text from a copy and set it back in one call. For example, "abcdef"
    // with deleteText(1, 3) removes 2 characters from index 1 and sets "adef".
    if (Allowed()) access_->SetContent(access_->Content().remove(start, end - start));
  }
  void insertText(int offset, const QString& text) override {
    if (Allowed()) access_->SetContent(access_->Content().insert(offset, text));
  }
  void replaceText(int start, int end, const QString& text) override {
    if (Allowed()) access_->SetContent(access_->Content().replace(start, end - start, text));
  }

  // QAccessibleValueInterface: the text is the value.
  QVariant currentValue() const override { return Allowed() ? QVariant(access_->Content()) : QVariant(); }
  void setCurrentValue(const QVariant& value) override {
    if (Allowed()) access_->SetContent(value.toString());
  }
  // The text has no range or step.
  QVariant maximumValue() const override { return {}; }
  QVariant minimumValue() const override { return {}; }
  QVariant minimumStepSize() const override { return {}; }

 private:
  // Owned by the interface and destroyed with it.
  std::unique_ptr<EditAccess> access_;
};

class ProtectedButtonAccessible final : public QAccessibleWidget {
 public:
  // Registering clicked(bool) as the controlling signal links the button's accessible relations to
  // that signal.
  explicit ProtectedButtonAccessible(CButtonPw* button) : QAccessibleWidget(button, QAccessible::Button) {
    addControllingSignal(QLatin1String("clicked(bool)"));
  }

  // widget() is the CButtonPw given to the constructor.
  CButtonPw* button() const { return static_cast<CButtonPw*>(widget()); }

  // The caption is the secret. The accessible name, when the button has one, says
  // which key it is without its face (a key's place on the keyboard) and is always
  // given; the caption itself is refused, as the name of a button without one and as
  // the value.
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name && t != QAccessible::Value) return QAccessibleWidget::text(t);
    // An accessible name, when set, is returned without the flag. Only the caption is guarded.
    if (t == QAccessible::Name && !button()->accessibleName().isEmpty()) return button()->accessibleName();
    if (!Allowed()) return {};
    return button()->text();
  }
  void setText(QAccessible::Text t, const QString& text) override {
    if (t != QAccessible::Name && t != QAccessible::Value) return QAccessibleWidget::setText(t, text);
    // Setting either Name or Value changes the caption itself.
    if (Allowed()) button()->setText(text);
  }

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    // Press is listed first, and only while the button is enabled.
    if (button()->isEnabled()) names.prepend(pressAction());
    return names;
  }
  void doAction(const QString& action) override {
    if (action == pressAction()) {
      // A press on a disabled button is consumed and does nothing.
      if (button()->isEnabled()) button()->animateClick();
      return;
    }
    QAccessibleWidget::doAction(action);
  }
};

// Called by Qt for each object that needs an interface. Returning nullptr leaves the object to
// Qt's other factories and built-in interfaces.
QAccessibleInterface* Factory(const QString&, QObject* object) {
  if (auto* edit = qobject_cast<CEditPw*>(object))
    return new ProtectedEditAccessible(edit, std::make_unique<LineEditAccess>(edit));
  if (auto* edit = qobject_cast<CREditPw*>(object))
    return new ProtectedEditAccessible(edit, std::make_unique<TextEditAccess>(edit));
  if (auto* button = qobject_cast<CButtonPw*>(object)) return new ProtectedButtonAccessible(button);
  return nullptr;
}

// The kinds of change event that may carry a protected control's text or caption.
bool CarriesText(QAccessible::Event type) {
  switch (type) {
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
    case QAccessible::ValueChanged:
    case QAccessible::NameChanged:
      return true;
    default:
      return false;
  }
}

// The update handler that was installed before FilterUpdate; null when there was none.
QAccessible::UpdateHandler g_previousHandler = nullptr;

void FilterUpdate(QAccessibleEvent* event) {
  QObject* object = event->object();
  // Some events name only an interface, so the object is taken from that interface.
  if (object == nullptr && event->accessibleInterface() != nullptr) object = event->accessibleInterface()->object();
  // Other kinds of event, such as focus or state changes, still pass for protected controls.
  if (CarriesText(event->type()) && IsProtectedControl(object)) return;

  if (g_previousHandler != nullptr) {
    g_previousHandler(event);
    return;
  }
  // Without a handler of its own, updateAccessibility hands the event to the
  // platform's accessibility bridge.
  QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(&FilterUpdate);
}

}  // namespace

void InstallAccessibility() {
  QAccessible::installFactory(&Factory);
  // Keeps the handler it replaced, so that events not dropped can be passed on in FilterUpdate.
  g_previousHandler = QAccessible::installUpdateHandler(&FilterUpdate);
}

}  // namespace quillet::protection
