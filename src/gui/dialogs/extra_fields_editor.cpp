/*
 * Keeps a vector of Row structs as the model of the extra fields and rebuilds the grid from it
 * after each change. AppendRow creates a row's four widgets, wires its box and remove button, and
 * emits EditsAdded. RemoveRow clears and deletes a row's widgets and erases it. Both end in
 * Relayout, which re-adds widgets in vector order, renames them by index, chains the tab order and
 * enables Add only below the field count. Fields reads the widgets back in that same order.
 */
#include "dialogs/extra_fields_editor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/string_ids.h"
#include "dialogs/dlg_account.h"
#include "protected_controls.h"

namespace quillet {

ExtraFieldsEditor::ExtraFieldsEditor(const ResourceSet& resources, const std::vector<ExtraFieldText>& fields,
                                     const RecordLimits& limits, QWidget* parent)
    : QWidget(parent), res_(resources), limits_(limits) {
  setObjectName(QStringLiteral("extraFields"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(2);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll area resizes the rows area to its width and never scrolls sideways, so rows fit the
  // dialog's width.
  rowsArea_ = new QWidget(scroll);
  grid_ = new QGridLayout(rowsArea_);
  grid_->setContentsMargins(2, 2, 2, 2);
  grid_->setVerticalSpacing(2);
  // Names get two parts of the spare width and values three.
  grid_->setColumnStretch(0, 2);
  grid_->setColumnStretch(1, 3);
  scroll->setWidget(rowsArea_);
  outer->addWidget(scroll, 1);

  add_ = new QPushButton(res_.ControlText(CDlgAccount::kId, CDlgAccount::kAddField), this);
  add_->setObjectName(QString::number(CDlgAccount::kAddField));
  add_->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(add_);
  buttons->addStretch(1);
  outer->addLayout(buttons);
  connect(add_, &QPushButton::clicked, this, &ExtraFieldsEditor::AddRow);

  // These rows emit EditsAdded inside the constructor, before any caller can have connected to the
  // signal.
  for (const ExtraFieldText& field : fields) AppendRow(field);
}

std::vector<ExtraFieldText> ExtraFieldsEditor::Fields() const {
  std::vector<ExtraFieldText> fields;
  fields.reserve(rows_.size());
  for (const Row& row : rows_) fields.push_back({row.name->Text(), row.value->Text(), row.protect->isChecked()});
  return fields;
}

void ExtraFieldsEditor::AddRow() {
  AppendRow({});
  rows_.back().name->setFocus();
}

void ExtraFieldsEditor::RemoveRow(int index) {
  // An index out of range does nothing.
  if (index < 0 || index >= RowCount()) return;
  Row& row = rows_[static_cast<std::size_t>(index)];
  row.value->SetText(QString());  // the value leaves no copy behind in the widget
  for (QWidget* w : std::initializer_list<QWidget*>{row.name, row.value, row.protect, row.remove}) {
    grid_->removeWidget(w);
    w->hide();
    // deleteLater rather than delete, since this may run inside the clicked handler of the very
    // remove button being destroyed.
    w->deleteLater();
  }
  // Later rows shift down by one index; Relayout renames them to match.
  rows_.erase(rows_.begin() + index);
  Relayout();
}

// The value edit is masked while its row is protected. The remove button finds its
// row by itself, since rows before it may go first.
void ExtraFieldsEditor::AppendRow(const ExtraFieldText& field) {
  Row row;
  row.name = new CEditPw(rowsArea_);
  row.name->SetByteLimit(limits_.fieldName);
  row.name->SetText(field.name);
  row.name->setCursorPosition(0);
  row.value = new CEditPw(rowsArea_);
  row.value->SetByteLimit(limits_.fieldValue);
  // The mask is set before the text, so a protected value never shows unmasked.
  row.value->SetMasked(field.isProtected);
  row.value->SetText(field.value);
  row.value->setCursorPosition(0);
  row.protect = new QCheckBox(res_.ControlText(CDlgAccount::kId, CDlgAccount::kProtectField), rowsArea_);
  row.protect->setChecked(field.isProtected);
  row.remove = new QPushButton(res_.ControlText(CDlgAccount::kId, CDlgAccount::kRemoveField), rowsArea_);
  row.remove->setAutoDefault(false);
  CEditPw* value = row.value;
  // The edit is the connection's context, so the connection ends when the edit is deleted.
  connect(row.protect, &QCheckBox::toggled, value, [value](bool masked) {
    const QString text = value->Text();
    value->SetMasked(masked);
    value->SetText(text);
  });
  QPushButton* remove = row.remove;
  // With rows 0, 1 and 2, removing row 0 makes old row 2 index 1, so an index captured here would
  // later point past the end.
  connect(remove, &QPushButton::clicked, this, [this, remove] {
    for (int i = 0; i < RowCount(); ++i) {
      if (rows_[static_cast<std::size_t>(i)].remove == remove) return RemoveRow(i);
    }
  });
  rows_.push_back(row);
  // Relayout runs before show, so the widgets appear already in their grid cells.
  Relayout();
  // A row added while the dialog shows must show at once, to take the focus.
  for (QWidget* w : std::initializer_list<QWidget*>{row.name, row.value, row.protect, row.remove}) w->show();
  emit EditsAdded(row.name, row.value);
}

// Rows keep their order in the grid, names and tab order follow their positions.
void ExtraFieldsEditor::Relayout() {
  for (const Row& row : rows_) {
    for (QWidget* w : std::initializer_list<QWidget*>{row.name, row.value, row.protect, row.remove})
      grid_->removeWidget(w);
  }
  // Clears every stretch, including the trailing one a previous pass set below the old last row.
  for (int r = 0; r < grid_->rowCount(); ++r) grid_->setRowStretch(r, 0);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = rows_[i];
    const int r = static_cast<int>(i);
    grid_->addWidget(row.name, r, 0);
    grid_->addWidget(row.value, r, 1);
    grid_->addWidget(row.protect, r, 2);
    grid_->addWidget(row.remove, r, 3);
    // Names run "field:0:name" and so on; the accessible names count from 1.
    const QString prefix = QStringLiteral("field:%1:").arg(i);
    row.name->setObjectName(prefix + QStringLiteral("name"));
    row.value->setObjectName(prefix + QStringLiteral("value"));
    row.protect->setObjectName(prefix + QStringLiteral("protected"));
    row.remove->setObjectName(prefix + QStringLiteral("remove"));
    row.name->setAccessibleName(res_.String(string_id::kExtraFieldNameName).arg(i + 1));
    row.value->setAccessibleName(res_.String(string_id::kExtraFieldValueName).arg(i + 1));
    // The tab order chains each row's remove button to the next row's name.
    if (i > 0) setTabOrder(rows_[i - 1].remove, row.name);
    setTabOrder(row.name, row.value);
    setTabOrder(row.value, row.protect);
    setTabOrder(row.protect, row.remove);
  }
  // A stretching empty row below the last keeps the rows packed at the top.
  grid_->setRowStretch(static_cast<int>(rows_.size()), 1);
  // With a count limit of 10, Add turns off at 10 rows and on again after a removal.
  add_->setEnabled(rows_.size() < limits_.fieldCount);
}

}  // namespace quillet
