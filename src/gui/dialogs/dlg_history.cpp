/*
 * Builds the history dialog from its template and runs its three buttons. The history text goes
 * into a read-only edit once, in the constructor. Copy acts only on a selection, and Clear asks
 * first, then empties the edit and calls the caller's function. The recording box is read into
 * recording_ only by the close button and by the close event.
 */
#include "dialogs/dlg_history.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

#include "app/string_ids.h"
#include "clipboard.h"
#include "dialogs/dialog_template.h"
#include "own_access.h"
#include "protected_controls.h"
#include "ui_services.h"

namespace quillet {

CDlgHistory::CDlgHistory(const ResourceSet& resources, UiServices& ui, const QString& text, bool recording,
                         std::function<void()> clearHistory, QWidget* parent)
    : QDialog(parent), res_(resources), ui_(ui), recording_(recording), clearHistory_(std::move(clearHistory)) {
  const DialogTemplate tpl(resources, kId);
  tpl.ApplyTo(this);
  setFixedSize(tpl.ClientSize());
  setWindowFlag(Qt::WindowMinimizeButtonHint, true);

  edit_ = tpl.Place(new CREditPw(this), kText, 4, 4, 391, 274);
  edit_->setReadOnly(true);
  edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edit_->setLineWrapMode(QTextEdit::NoWrap);
  edit_->setAccessibleName(tpl.Caption());
  QPalette palette = edit_->palette();
  // The edit takes the button colour as its background, so it matches the dialog's buttons.
  palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  edit_->setPalette(palette);

  const QString labelKey = QStringLiteral("static:1");
  // The line may take two lines in the room below the edit in a wordier language.
  auto* label = tpl.Place(new QLabel(resources.ControlText(kId, labelKey), this), 0, 6, 279, 255, 18);
  label->setObjectName(labelKey);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  recordBox_ = tpl.Place(new QCheckBox(tpl.Text(kRecord), this), kRecord, 263, 283, 34, 12);
  recordBox_->setChecked(recording);
  ShrinkFontToFit(recordBox_);

  auto button = [&](int id, int x) { return tpl.PlaceButton(this, id, x, 282, 28, 14); };
  QPushButton* copy = button(kCopy, 299);
  QPushButton* clear = button(kClear, 332);
  QPushButton* close = button(1, 364);
  close->setDefault(true);
  connect(copy, &QPushButton::clicked, this, &CDlgHistory::OnCopy);
  connect(clear, &QPushButton::clicked, this, &CDlgHistory::OnClear);
  connect(close, &QPushButton::clicked, this, &CDlgHistory::OnClose);

  QString shown = text;
  // Each CR LF becomes a single LF, so the edit shows one line break for each.
  edit_->SetText(shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void CDlgHistory::OnCopy() {
  if (!edit_->textCursor().hasSelection()) return;
  OwnAccessScope own;
  edit_->copy();
  MarkClipboardSecret();  // the history holds passwords
}

void CDlgHistory::OnClear() {
  if (!ui_.AskOkCancel(this, string_id::kClearHistoryQuestion, res_.String(string_id::kClearHistoryQuestion))) return;
  // The edit is emptied before the callback runs; without a callback, only the shown text is
  // cleared.
  edit_->SetText(QString());
  if (clearHistory_) clearHistory_();
}

void CDlgHistory::OnClose() {
  recording_ = recordBox_->isChecked();
  accept();
}

void CDlgHistory::closeEvent(QCloseEvent* event) {
  // The window's close box reaches this point, while Esc rejects without a close event, so
  // recording_ keeps its opening value in that case.
  recording_ = recordBox_->isChecked();
  QDialog::closeEvent(event);
}

}  // namespace quillet
