#pragma once
// The About box (dialog 100): the program's icon, version and vendor, the notice to
// check the MD5 value of a download, the vendor's web address when one is set, and a
// button that opens the vendor's main page in the user's browser.

#include <QDialog>

#include "resource_set.h"

namespace quillet {

class UiServices;

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kId = 100;
  enum ControlId : int { kSiteButton = 1053, kIcon = 1103 };

  CAboutDlg(const ResourceSet& resources, UiServices& ui, QWidget* parent = nullptr);

 private:
  void OnSite();

  const ResourceSet& res_;
  UiServices& ui_;
};

}  // namespace quillet
