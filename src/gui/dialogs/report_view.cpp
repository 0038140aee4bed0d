/*
 * Adds a report's wrapped plain-text summary and a read-only, unwrapped list of its lines to a
 * caller's layout, and returns both widgets.
 */
#include "dialogs/report_view.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace quillet {

ReportView AddReportView(QVBoxLayout& layout, const QString& summary, const QStringList& lines, int listId,
                         const QString& accessibleName) {
  ReportView view;
  view.summary = new QLabel(summary, layout.parentWidget());
  view.summary->setTextFormat(Qt::PlainText);
  view.summary->setWordWrap(true);
  layout.addWidget(view.summary);
  view.list = new QPlainTextEdit(layout.parentWidget());
  view.list->setObjectName(QString::number(listId));
  view.list->setReadOnly(true);
  view.list->setLineWrapMode(QPlainTextEdit::NoWrap);
  view.list->setPlainText(lines.join(QLatin1Char('\n')));
  view.list->setAccessibleName(accessibleName);
  // Stretch factor 1 lets the list, not the summary, take the height the dialog gains.
  layout.addWidget(view.list, 1);
  return view;
}

}  // namespace quillet
