#pragma once
// The table of an account's extra fields in the account dialog: one row per field,
// each with its name, its value, a box that marks the value protected and a button
// that removes the row; a button below adds a row. Names and values live in
// protected edits; a protected value is masked. Renaming a field is editing its
// name. The editor only holds the rows: the dialog checks and takes them on "确定".

#include <QString>
#include <QWidget>

#include <vector>

#include "app/extra_field_text.h"
#include "resource_set.h"

class QCheckBox;
class QGridLayout;
class QPushButton;

namespace quillet {

class CEditPw;

class ExtraFieldsEditor : public QWidget {
  Q_OBJECT
 public:
  // Names and values take as many bytes as `limits` allow; rows stop at its count.
  ExtraFieldsEditor(const ResourceSet& resources, const std::vector<ExtraFieldText>& fields, const RecordLimits& limits,
                    QWidget* parent);

  // The rows from top to bottom, as typed (zero characters and all).
  std::vector<ExtraFieldText> Fields() const;
  int RowCount() const { return static_cast<int>(rows_.size()); }
  // A row's name and value edits, for focus and messages.
  CEditPw* NameEdit(int row) const { return rows_[static_cast<std::size_t>(row)].name; }
  CEditPw* ValueEdit(int row) const { return rows_[static_cast<std::size_t>(row)].value; }
  QPushButton* AddButton() const { return add_; }

  // Adds an empty unprotected row at the end and puts the focus in its name.
  void AddRow();
  void RemoveRow(int row);

 signals:
  // A row's edits were made: the dialog lets them serve the on-screen keyboard.
  void EditsAdded(QWidget* name, QWidget* value);

 private:
  struct Row {
    CEditPw* name = nullptr;
    CEditPw* value = nullptr;
    QCheckBox* protect = nullptr;
    QPushButton* remove = nullptr;
  };
  void AppendRow(const ExtraFieldText& field);
  void Relayout();

  const ResourceSet& res_;
  RecordLimits limits_;
  QWidget* rowsArea_ = nullptr;
  QGridLayout* grid_ = nullptr;
  QPushButton* add_ = nullptr;
  std::vector<Row> rows_;
};

}  // namespace quillet
