/*
 * Runs the remark dialog in edit or view mode. Line breaks are converted between the records' CR
 * LF and the edit's plain line feeds in both directions. The constructor builds a protected
 * multi-line edit and a column of five buttons; the second button is wired as paste in edit mode
 * or as the mask toggle in view mode. In view mode the mask state lives only in that button's
 * caption, which IsMasked reads back, while text_ keeps the real remark for copying and unmasking.
 * OnCommand and IsCommandEnabled serve both the paste button and the context menu.
 */
#include "dialogs/dlg_remark.h"

#include <algorithm>

#include <QMenu>
#include <QPushButton>

#include "app/string_ids.h"
#include "clipboard.h"
#include "code_page_limit.h"
#include "database/records.h"
#include "dialogs/dialog_template.h"
#include "dialogs/text_checks.h"
#include "own_access.h"
#include "protected_controls.h"
#include "ui_services.h"
#include "dialogs/tool_buttons.h"

namespace quillet {
namespace {

// The edit holds one line feed per line break; the records hold CR LF.
QString ToEditor(QString text) { return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
// Each line feed becomes CR LF, so "a\nb" (3 characters) comes back as "a\r\nb" (4).
QString FromEditor(QString text) { return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n")); }

}  // namespace

CDlgRemark::CDlgRemark(const ResourceSet& resources, UiServices& ui, const QString& text, Mode mode, QWidget* parent,
                       std::size_t limit)
    : QDialog(parent), res_(resources), ui_(ui), mode_(mode), text_(text), limit_(limit) {
  const DialogTemplate tpl(resources, kId);
  tpl.ApplyTo(this);
  setFixedSize(tpl.ClientSize());

  edit_ = tpl.Place(new CREditPw(this), kText, 4, 4, 251, 90);
  edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit_->setAccessibleName(tpl.Caption());
  // OK still measures the converted text on its own, because there each line break counts as two
  // bytes.
  edit_->SetByteLimit(limit_);
  edit_->SetText(ToEditor(text));
  edit_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(edit_, &QWidget::customContextMenuRequested, this, &CDlgRemark::OnContextMenu);

  // All five buttons share x 260 and a 28 by 14 size, stepping 19 units down: y 4, 23, 42, 61, 80.
  auto button = [&](int id, int y) { return tpl.PlaceButton(this, id, 260, y, 28, 14); };
  QPushButton* copy = button(kCopy, 4);
  pasteOrMask_ = button(kPasteOrMask, 23);
  // The on-screen keyboard opens from this one.
  QPushButton* keyboard = button(kKeyboard, 42);
  QPushButton* ok = button(1, 61);
  ok->setDefault(true);
  QPushButton* cancel = button(2, 80);

  connect(copy, &QPushButton::clicked, this, &CDlgRemark::OnCopy);
  connect(ok, &QPushButton::clicked, this, &CDlgRemark::OnOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // In view mode the keyboard button is left unwired and is hidden below.
  if (mode != kView) WireKeyboard(this, keyboard, {edit_});

  if (mode == kView) {
    QPalette palette = edit_->palette();
    // The base colour takes the button colour, so the read-only view looks unlike an editable
    // field.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    edit_->setPalette(palette);
    // The caption starts as the "hide" string, which IsMasked reads as unmasked.
    pasteOrMask_->setText(resources.String(string_id::kHideRemark));
    edit_->setReadOnly(true);
    keyboard->hide();
    cancel->hide();
    connect(pasteOrMask_, &QPushButton::clicked, this, &CDlgRemark::OnToggleMask);
    setWindowTitle(resources.String(string_id::kViewRemarkTitle));
  } else {
    connect(pasteOrMask_, &QPushButton::clicked, this, [this] { OnCommand(kPaste); });
    setWindowTitle(resources.String(string_id::kEditRemarkTitle));
  }
  // A caption wider than the column ("Keyboard") widens the column and the dialog
  // with it, rather than being cut.
  const QList<QPushButton*> column = {copy, pasteOrMask_, keyboard, ok, cancel};
  // The copy button's width stands for the column's width. If it is 28 and the widest size hint is
  // 40, extra is 12: every button grows to 40 and the dialog widens by 12, while x stays, so the
  // column grows rightwards.
  int widest = copy->width();
  for (const QPushButton* b : column) widest = std::max(widest, b->sizeHint().width());
  if (const int extra = widest - copy->width(); extra > 0) {
    for (QPushButton* b : column) b->resize(widest, b->height());
    setFixedSize(width() + extra, height());
  }
  edit_->setFocus();
}

bool CDlgRemark::IsMasked() const {
  // Masked once the caption is anything other than the "hide" string; edit mode is never masked.
  return mode_ == kView && pasteOrMask_->text() != res_.String(string_id::kHideRemark);
}

// Masked, the view shows one "*" per byte of the remark as the records hold it (a
// line break gives two, a Chinese character two).
void CDlgRemark::OnToggleMask() {
  const bool mask = !IsMasked();
  // CodePageLength counts text_ with its CR LF, so "ab\r\n中" gives six stars.
  const QString shown =
      mask ? QString(static_cast<qsizetype>(CodePageLength(text_)), QLatin1Char('*')) : ToEditor(text_);
  edit_->setReadOnly(false);
  edit_->SetText(shown);
  edit_->setReadOnly(true);
  // The caption change is what records the new mask state for IsMasked.
  pasteOrMask_->setText(res_.String(mask ? string_id::kShowRemark : string_id::kHideRemark));
}

// Masked, the whole remark goes to the clipboard; otherwise the selection does (an
// empty one leaves the clipboard as it was). Either copy is marked secret.
void CDlgRemark::OnCopy() {
  if (IsMasked()) {
    // Copies the stored text with its CR LF breaks, not the stars on screen.
    CopyToClipboard(text_, ClipboardText::kSecret);
    return;
  }
  OnCommand(kCopyCommand);
}

void CDlgRemark::OnOk() {
  // Zero characters are dropped and breaks become CR LF before measuring. With a limit of 768, two
  // lines of 383 letters make 383+2+383 = 768 and pass; one letter more is refused.
  const QString typed = FromEditor(WithoutZeros(edit_->Text()));
  if (CodePageLength(typed) > limit_) {
    // The dialog stays open with the focus back in the edit, and text_ keeps its previous value.
    ui_.MessageBox(this, kTooManyCharactersString, TooManyCharactersMessage(res_, limit_));
    edit_->setFocus();
    return;
  }
  text_ = typed;
  accept();
}

bool CDlgRemark::IsCommandEnabled(int command) const {
  const bool selection = edit_->textCursor().hasSelection();
  switch (command) {
    case kUndo:
      return edit_->document()->isUndoAvailable();
    case kRedo:
      return edit_->document()->isRedoAvailable();
    case kCopyCommand:
      return selection;
    case kCut:
    case kDelete:
      // Cut and delete also need edit mode; copy needs only a selection, so it works in view mode.
      return selection && mode_ == kEdit;
    case kPaste:
      return edit_->canPaste();
    case kSelectAll:
      return !edit_->document()->isEmpty();
    default:
      return false;
  }
}

void CDlgRemark::OnCommand(int command) {
  // Checked again here, so a command from the paste button or a stale menu does nothing when its
  // condition fails.
  if (!IsCommandEnabled(command)) return;
  // The scope lives until the switch ends, so each edit operation below runs inside it.
  OwnAccessScope own;
  switch (command) {
    case kUndo:
      edit_->undo();
      break;
    case kRedo:
      edit_->redo();
      break;
    case kCopyCommand:
      edit_->copy();
      // Copy and cut mark the clipboard secret right after filling it; paste does not touch the
      // marking.
      MarkClipboardSecret();
      break;
    case kCut:
      edit_->cut();
      MarkClipboardSecret();
      break;
    case kPaste:
      edit_->paste();
      break;
    case kDelete:
      edit_->textCursor().removeSelectedText();
      break;
    case kSelectAll:
      edit_->selectAll();
      break;
    default:
      break;
  }
}

void CDlgRemark::OnContextMenu(const QPoint& position) {
  const std::vector<MenuItem> popups = res_.Menu(ResourceSet::kContextMenus);
  // If the menu resource has too few popups, no menu shows at all.
  if (popups.size() <= kContextPopup) return;
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("135:%1").arg(kContextPopup));
  for (const MenuItem& item : popups[kContextPopup].children) {
    if (item.separator) {
      menu.addSeparator();
      continue;
    }
    QAction* action = menu.addAction(item.text);
    // Each action carries its command id both as object name and as data; its enabled state is
    // taken once, when the menu opens.
    action->setObjectName(QString::number(item.id));
    action->setData(item.id);
    action->setEnabled(IsCommandEnabled(item.id));
    connect(action, &QAction::triggered, this, [this, id = item.id] { OnCommand(id); });
  }
  // The position arrives in viewport coordinates, hence mapping from the viewport.
  menu.exec(edit_->viewport()->mapToGlobal(position));
}

}  // namespace quillet
