/*
 * Builds the search bar as a framed child panel from its template. Each search button press, or
 * Enter in the field, becomes one call of the owner's Search callback with the typed text and a
 * mode. Empty text never reaches the owner: a message shows and the focus returns to the field.
 * Clear and hide act without OnSearch, and ShowNote lets the owner report a result under the
 * field.
 */
#include "app/show_string.h"
#include "dialogs/dlg_search.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>

#include "dialogs/dialog_template.h"
#include "ui_services.h"

namespace quillet {

CDlgSearch::CDlgSearch(const ResourceSet& resources, UiServices& ui, Search search, std::function<void()> hide,
                       QWidget* parent)
    : QFrame(parent), res_(resources), ui_(ui), search_(std::move(search)) {
  const DialogTemplate tpl(resources, kId);
  tpl.ApplyTo(this);
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(1);
  setAutoFillBackground(true);

  // The label has control id 0 and takes its text by the key "static:1"; as the edit's buddy, its
  // mnemonic moves the focus to the text.
  auto* label = tpl.Place(new QLabel(resources.ControlText(kId, QStringLiteral("static:1")), this), 0, 6, 5, 23, 8);
  label->setObjectName(QStringLiteral("static:1"));
  text_ = tpl.Place(new QLineEdit(this), kText, 32, 3, 93, 12);
  text_->setAlignment(Qt::AlignHCenter);
  label->setBuddy(text_);

  auto button = [&](int id, int x, int y) {
    auto* b = tpl.Place(new QPushButton(tpl.Text(id), this), id, x, y, 37, 13);
    b->setAutoDefault(false);
    return b;
  };
  connect(button(kClear, 130, 3), &QPushButton::clicked, text_, &QLineEdit::clear);
  connect(button(kFromStart, 4, 19), &QPushButton::clicked, this, [this] { OnSearch(SearchMode::kFromStart); });
  connect(button(kPrevious, 46, 19), &QPushButton::clicked, this, [this] { OnSearch(SearchMode::kPrevious); });
  connect(button(kNext, 88, 19), &QPushButton::clicked, this, [this] { OnSearch(SearchMode::kNext); });
  // The hide callback is moved into this connection; the bar calls it nowhere else.
  connect(button(kHide, 130, 19), &QPushButton::clicked, this, std::move(hide));
  // "从头查找" is the bar's default button: Enter in the search text presses it.
  connect(text_, &QLineEdit::returnPressed, this, [this] { OnSearch(SearchMode::kFromStart); });
}

// The bar has no room of its own for a line more: the note is a tip under the text.
void CDlgSearch::ShowNote(const QString& note) {
  // The description is set even for an empty note, clearing the previous one, before the early
  // return skips the tip.
  text_->setAccessibleDescription(note);
  if (note.isEmpty()) return;
  constexpr int kNoteMilliseconds = 5000;
  // The tip is anchored at the field's bottom-left corner and lasts 5000 ms.
  QToolTip::showText(text_->mapToGlobal(QPoint(0, text_->height())), note, text_, QRect(), kNoteMilliseconds);
}

void CDlgSearch::OnSearch(SearchMode mode) {
  const QString text = text_->text();
  // Only a wholly empty text is refused; a single space is searched for.
  if (text.isEmpty()) {
    ShowString(ui_, this, res_, kNoSearchText);
    text_->setFocus();
    return;
  }
  search_(text, mode);
}

}  // namespace quillet
