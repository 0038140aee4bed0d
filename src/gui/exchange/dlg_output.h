#pragma once
// The export dialog (dialog 134, "导出"): what to export (all, the category of the
// selection, the selected account), the format and the file.

#include "exchange/exchange_dialog.h"

namespace quillet {

class CDlgOutput : public ExchangeDialog {
  Q_OBJECT
 public:
  static constexpr int kId = 134;
  enum ScopeId : int { kAll = 1057, kCurrentCategory = 1058, kCurrentAccount = 1059 };
  enum Scope : int { kScopeAll = 0, kScopeCategory = 1, kScopeAccount = 2 };

  CDlgOutput(const ResourceSet& resources, FileChooser chooser, QWidget* parent = nullptr);

  // After OK.
  Scope ChosenScope() const { return scope_; }

 private:
  void TakeValues() override;

  Scope scope_ = kScopeAll;
};

}  // namespace quillet
