#include "dialogs/dlg_keyboard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTextEdit>

#include "app/string_ids.h"
#include "dialogs/dialog_template.h"
#include "own_access.h"
#include "protected_controls.h"
#include "random/system_random.h"

namespace quillet {
namespace {

using passwords::EditingKey;
using passwords::TextSelection;

// Key size and pitch in dialog units; each row starts further right, as on a keyboard.
constexpr int kKeySize = 16;
constexpr int kKeyPitch = 17;
constexpr std::array<int, passwords::kKeyboardRows> kRowLeft{7, 32, 40, 48};
constexpr std::array<int, passwords::kKeyboardRows> kRowTop{7, 25, 43, 61};

std::vector<int> IdRange(int first, int last) {
  std::vector<int> ids;
  for (int id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

// The target edit as the editing keys see it: a single-line or a multi-line edit.
TextSelection SelectionOf(QWidget* target) {
  if (auto* line = qobject_cast<QLineEdit*>(target)) {
    if (!line->hasSelectedText()) return {line->cursorPosition(), line->cursorPosition()};
    return {line->selectionStart(), line->selectionEnd()};
  }
  if (auto* text = qobject_cast<QTextEdit*>(target)) {
    const QTextCursor cursor = text->textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd()};
  }
  return {};
}

int LengthOf(QWidget* target) {
  if (auto* line = qobject_cast<QLineEdit*>(target)) return static_cast<int>(line->text().size());
  if (auto* text = qobject_cast<QTextEdit*>(target)) return text->document()->characterCount() - 1;
  return 0;
}

// Selects `selection` (a caret when empty) and scrolls it into view.
void Select(QWidget* target, TextSelection selection) {
  if (auto* line = qobject_cast<QLineEdit*>(target)) {
    if (selection.Empty()) {
      line->setCursorPosition(selection.start);
    } else {
      line->setSelection(selection.start, selection.end - selection.start);
    }
  } else if (auto* text = qobject_cast<QTextEdit*>(target)) {
    QTextCursor cursor = text->textCursor();
    cursor.setPosition(selection.start);
    cursor.setPosition(selection.end, QTextCursor::KeepAnchor);
    text->setTextCursor(cursor);
    text->ensureCursorVisible();
  }
}

// Text goes in the way the edit takes typed text, so that its own limits hold: a
// line edit checks it with its validator and length limit, and a text edit gets it
// as committed input-method text, which a limited edit cuts to what fits.
void ReplaceSelection(QWidget* target, const QString& replacement) {
  if (auto* line = qobject_cast<QLineEdit*>(target)) {
    line->insert(replacement);
  } else if (auto* text = qobject_cast<QTextEdit*>(target)) {
    if (replacement.isEmpty()) {
      QTextCursor cursor = text->textCursor();
      cursor.removeSelectedText();
      text->setTextCursor(cursor);
    } else {
      QInputMethodEvent commit;
      commit.setCommitString(replacement);
      QCoreApplication::sendEvent(text, &commit);
    }
    text->ensureCursorVisible();
  }
}

}  // namespace

const std::array<std::vector<int>, passwords::kKeyboardRows>& CDlgKeyboard::KeyIds() {
  static const std::array<std::vector<int>, passwords::kKeyboardRows> ids{
      std::vector<int>{1090, 1077, 1078, 1079, 1080, 1081, 1082, 1083, 1084, 1085, 1086, 1087, 1088},
      IdRange(1091, 1102), IdRange(1106, 1116), IdRange(1118, 1128)};
  return ids;
}

CDlgKeyboard::CDlgKeyboard(const ResourceSet& resources, QWidget* home) : QDialog(home), home_(home) {
  const DialogTemplate tpl(resources, kId);
  tpl.ApplyTo(this);
  setFixedSize(tpl.ClientSize());

  // Keys take no focus: the keyboard answers Esc and Enter itself, and a click leaves
  // no focus frame on a face.
  // Every key has a name for screen readers: the face of the keys whose face is no
  // secret, the place in its row of a character key (whose face would give away the
  // shuffled order).
  auto key = [&](int id, const QString& face, int x, int y, int w, int h) {
    auto* button = tpl.Place(new CButtonPw(this), id, x, y, w, h);
    button->SetText(face);
    button->setAccessibleName(face);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    return button;
  };

  for (int row = 0; row < passwords::kKeyboardRows; ++row) {
    const std::vector<int>& ids = KeyIds()[static_cast<std::size_t>(row)];
    for (std::size_t i = 0; i < ids.size(); ++i) {
      CButtonPw* button = key(ids[i], {}, kRowLeft[static_cast<std::size_t>(row)] + kKeyPitch * static_cast<int>(i),
                              kRowTop[static_cast<std::size_t>(row)], kKeySize, kKeySize);
      button->setAccessibleName(resources.String(string_id::kKeyboardKeyName).arg(row + 1).arg(i + 1));
      rows_[static_cast<std::size_t>(row)].push_back(button);
      connect(button, &QPushButton::clicked, this, [this, button] { OnCharacterKey(button); });
    }
  }

  connect(key(kTab, tpl.Text(kTab), 7, 25, 24, kKeySize), &QPushButton::clicked, this, &CDlgKeyboard::OnTab);
  CButtonPw* space = key(kSpace, tpl.Text(kSpace), 57, 79, 170, kKeySize);
  space->setAccessibleName(resources.String(string_id::kKeyboardSpaceName));
  connect(space, &QPushButton::clicked, this, [this, space] { OnCharacterKey(space); });
  connect(key(kCaps, tpl.Text(kCaps), 7, 79, 48, kKeySize), &QPushButton::clicked, this, &CDlgKeyboard::OnCaps);

  const struct {
    int id;
    EditingKey key;
    int x, y, w;
  } editing[] = {
      {kBackspace, EditingKey::kBackspace, 240, 7, 54}, {kDelete, EditingKey::kDelete, 240, 25, 54},
      {kHome, EditingKey::kHome, 240, 43, 26},          {kEnd, EditingKey::kEnd, 268, 43, 26},
      {kLeft, EditingKey::kLeft, 240, 61, 26},          {kRight, EditingKey::kRight, 268, 61, 26},
  };
  for (const auto& e : editing) {
    const EditingKey editingKey = e.key;
    connect(key(e.id, tpl.Text(e.id), e.x, e.y, e.w, kKeySize), &QPushButton::clicked, this,
            [this, editingKey] { OnEditingKey(editingKey); });
  }

  CButtonPw* newOrder = key(kNewOrder, tpl.Text(kNewOrder), 300, 7, 24, 88);
  newOrder->setAccessibleName(resources.String(string_id::kKeyboardNewOrderName));  // not its face, one word a line
  newOrder->setDefault(true);
  connect(newOrder, &QPushButton::clicked, this, &CDlgKeyboard::OnNewOrder);

  LayoutKeys(true);
}

void CDlgKeyboard::SetTarget(QWidget* edit) { target_ = edit; }

void CDlgKeyboard::LayoutKeys(bool newRotations) {
  if (newRotations) rotations_ = passwords::DrawRotations([] { return system_random::Next(); });
  for (int row = 0; row < passwords::kKeyboardRows; ++row) {
    const std::vector<CButtonPw*>& keys = rows_[static_cast<std::size_t>(row)];
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const char face = passwords::KeyFace(row, static_cast<int>(i), rotations_[static_cast<std::size_t>(row)], caps_);
      keys[i]->SetText(QString(QLatin1Char(face)));
    }
  }
}

void CDlgKeyboard::PlaceAt(QWidget* owner) {
  QWidget* dialog = owner->window();
  if (dialog != home_ && parentWidget() != dialog) {
    setParent(dialog, windowFlags());
    if (owner_ != nullptr) owner_->removeEventFilter(this);
    owner_ = dialog;
    dialog->installEventFilter(this);
  }
  if (dialog == home_) return;
  const QRect below = dialog->frameGeometry();
  const QSize size = frameGeometry().size();
  const int left = (below.left() + below.left() + below.width()) / 2 - size.width() / 2;
  int top = below.top() + below.height();
  const QScreen* screen = dialog->screen();
  const int screenBottom = screen != nullptr ? screen->geometry().bottom() + 1 : top + size.height();
  if (top + size.height() > screenBottom) top = below.top() - size.height();
  move(left, top);
}

void CDlgKeyboard::GoHome() {
  hide();
  if (owner_ != nullptr) owner_->removeEventFilter(this);
  owner_ = nullptr;
  if (parentWidget() != home_) setParent(home_, windowFlags());
}

// The dialog the keyboard serves is closing: the keyboard goes with it, and comes
// back to the main window rather than die with the dialog.
bool CDlgKeyboard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == owner_ && event->type() == QEvent::Hide && !event->spontaneous()) GoHome();
  return QDialog::eventFilter(watched, event);
}

void CDlgKeyboard::TypeIntoTarget(const QString& text) {
  OwnAccessScope own;
  ReplaceSelection(target_, text);
}

void CDlgKeyboard::OnCharacterKey(CButtonPw* key) {
  if (target_ == nullptr) return;
  const QString face = key->Text();
  TypeIntoTarget(face);
}

void CDlgKeyboard::OnTab() {
  if (target_ == nullptr) return;
  TypeIntoTarget(QStringLiteral("\t"));
}

void CDlgKeyboard::OnEditingKey(EditingKey key) {
  if (target_ == nullptr) return;
  OwnAccessScope own;
  const passwords::EditingStep step = passwords::StepFor(key, SelectionOf(target_), LengthOf(target_));
  Select(target_, step.select);
  if (step.removeSelection) ReplaceSelection(target_, QString());
}

void CDlgKeyboard::OnCaps() {
  if (target_ == nullptr) return;
  caps_ = !caps_;
  LayoutKeys(false);
}

void CDlgKeyboard::OnNewOrder() {
  if (target_ == nullptr) return;
  LayoutKeys(true);
}

}  // namespace quillet
