#pragma once
// The intrusion warning (dialog 138): tells the user that another program tried to
// read or set a protected control, and offers to stop these warnings.

#include <QDialog>

#include <functional>

#include "resource_set.h"

namespace quillet {

class CDlgWarn : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kId = 138;
  static constexpr int kMessage = 1092;
  static constexpr int kDontWarnAgain = 1018;

  // Each change of "下次不再提示" runs `dontWarnAgain` (the window's warnings toggle).
  CDlgWarn(const ResourceSet& resources, const QString& message = {}, QWidget* parent = nullptr,
           std::function<void()> dontWarnAgain = {});
};

}  // namespace quillet
