#pragma once
// The report after an import that did not take every entry as the file holds it:
// the counts, then one line per entry not taken, renamed, moved or left out (its
// category or group path, title and reason, never a secret), which "保存…" writes
// to a file readable by its owner only.

#include <QDialog>
#include <QString>
#include <functional>

#include "exchange/import_session.h"
#include "resource_set.h"

class QPlainTextEdit;

namespace quillet {

class CDlgImportReport : public QDialog {
  Q_OBJECT
 public:
  // Control numbers of the report's widgets.
  static constexpr int kList = 62490;
  static constexpr int kSave = 62491;

  // Asks for the file to save to: a path, or empty when cancelled.
  using SaveChooser = std::function<QString()>;
  // Tells the outcome of a save (a string ID and its text) over `parent`.
  using Tell = std::function<void(QWidget* parent, int stringId, const QString& text)>;

  CDlgImportReport(const ResourceSet& res, const exchange::ImportReport& report, const QString& summary,
                   SaveChooser chooser, Tell tell, QWidget* parent = nullptr);

  QString ListText() const;

 private:
  void OnSave();

  const ResourceSet& res_;
  SaveChooser chooser_;
  Tell tell_;
  QPlainTextEdit* list_ = nullptr;
};

// One line of the report about `note`, in the interface language.
QString ImportNoteText(const ResourceSet& res, const exchange::ImportNote& note);

}  // namespace quillet
