#pragma once
// The body of a report dialog: its summary (plain text, wrapped) above a read-only list
// of its lines, one per line, unwrapped. The list grows with the dialog.

#include <QString>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace quillet {

struct ReportView {
  QLabel* summary = nullptr;
  QPlainTextEdit* list = nullptr;
};

// Adds both to `layout` (their parent is the layout's widget); the list is named
// `listId` for tests and `accessibleName` for screen readers.
ReportView AddReportView(QVBoxLayout& layout, const QString& summary, const QStringList& lines, int listId,
                         const QString& accessibleName);

}  // namespace quillet
