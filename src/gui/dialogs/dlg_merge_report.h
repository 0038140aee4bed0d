#pragma once
// What a merge did, shown after it was saved: the counts (taken from this database,
// from the other file, decided), then one line per record that came from a side or
// needed a decision, naming the record and its category, never a secret.

#include <QDialog>
#include <QString>

#include "database/database_merge.h"
#include "resource_set.h"

class QPlainTextEdit;

namespace quillet {

class CDlgMergeReport : public QDialog {
  Q_OBJECT
 public:
  // Control numbers of the report's widgets.
  static constexpr int kSummary = 62990;
  static constexpr int kList = 62991;

  // `otherName` names the file merged in.
  CDlgMergeReport(const ResourceSet& res, const MergeReport& report, const QString& otherName,
                  QWidget* parent = nullptr);

  QString SummaryText() const;
  QString ListText() const;

 private:
  QPlainTextEdit* list_ = nullptr;
  QString summary_;
};

// One line of the report about `event`, in the interface language.
QString MergeEventText(const ResourceSet& res, const MergeEvent& event);

}  // namespace quillet
