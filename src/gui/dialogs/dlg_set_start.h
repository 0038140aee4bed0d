#pragma once
// The start-up options (dialog 140, "设置启动选项"): start the program when the user
// logs in, and open a given database as soon as it has started. The dialog shows
// what the settings hold; "确定" stores the three settings and writes or removes the
// autostart entry, "取消" changes nothing.

#include "dialogs/file_option_dialog.h"

class QCheckBox;

namespace quillet {

class CDlgSetStart : public FileOptionDialog {
  Q_OBJECT
 public:
  static constexpr int kId = 140;
  enum ControlId : int { kAutostart = 1100, kOpenAtStart = 1101, kPath = 1102 };

  CDlgSetStart(const ResourceSet& resources, FileChooser& chooser, QWidget* parent);

 protected:
  QString BrowseForFile() override;
  void OnOk() override;

 private:
  QCheckBox* autostart_ = nullptr;
};

}  // namespace quillet
