#pragma once
// The choice of an external cipher library (dialog 141): whether to use one, and
// its path. "确定" stores both settings and has the library loaded by its loader;
// the dialog closes only when that succeeds (its message has been shown otherwise,
// and the settings stay written).

#include <functional>

#include "dialogs/file_option_dialog.h"

namespace quillet {

class CDlgSetDll : public FileOptionDialog {
  Q_OBJECT
 public:
  static constexpr int kId = 141;
  enum ControlId : int { kUseLibrary = 1104, kPath = 1105, kDatabaseWarning = 1096 };

  // Loads the library the settings name; false after its message.
  using Loader = std::function<bool()>;

  // `databaseOpen` shows the warning line 1096.
  CDlgSetDll(const ResourceSet& resources, FileChooser& chooser, Loader loader, bool databaseOpen, QWidget* parent);

 protected:
  QString BrowseForFile() override;
  void OnOk() override;

 private:
  Loader loader_;
};

}  // namespace quillet
