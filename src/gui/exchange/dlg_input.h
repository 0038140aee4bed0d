#pragma once
// The import dialog (dialog 135, "导入"): the merge rule as a notice, the format and
// the file. A browsed or dropped file sets the format it is in.

#include "exchange/exchange_dialog.h"

namespace quillet {

class CDlgInput : public ExchangeDialog {
  Q_OBJECT
 public:
  static constexpr int kId = 135;

  CDlgInput(const ResourceSet& resources, FileChooser chooser, QWidget* parent = nullptr);

 private:
  void OnFileTaken(const QString& path) override;
};

}  // namespace quillet
