#pragma once
// The password generator (dialog 133, "构造密码"): random passwords of 1 to 32
// characters from the ticked character classes, with "每类至少一个" each ticked class
// at least once. The password leaves through the clipboard ("复制", "复制及关闭"), and,
// when the generator was opened from a dialog's field, with "使用" into that field
// (and its verification), closing the generator. The options are kept in the
// "PwCreate" section of the settings, written only when the dialog is closed with
// "关闭", "复制及关闭" or "使用"; Esc and the close box keep nothing.

#include <QDialog>
#include <QList>

#include "resource_set.h"

class QCheckBox;
class QLineEdit;
class QToolButton;

namespace quillet {

class CEditPw;
class UiServices;

class CDlgPwCreate : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kId = 133;

  enum ControlId : int {
    kLength = 1051,
    kUpDown = 1114,  // its two arrows are named "up" and "down"
    kDigits = 1018,
    kLowercase = 1020,
    kUppercase = 1021,
    kOther = 1022,
    kPassword = 1019,
    kHide = 1047,
    kGenerate = 1049,
    kCopy = 1048,
    kClose = 1,
    kCopyAndClose = 1050,
    kEachClass = 1140,
    kUse = 1141,  // only with fields to fill, in a row of its own
  };

  // Reads the options from the settings and, when a class is ticked, shows a first
  // password. With `useTargets`, "使用" puts the password into each of them.
  CDlgPwCreate(const ResourceSet& resources, UiServices& ui, QWidget* parent = nullptr,
               const QList<CEditPw*>& useTargets = {});

  // The arrows' change, as the up-down control reports it: -1 for the up arrow
  // (longer), +1 for the down arrow (shorter).
  void OnDeltaPos(int reportedChange);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnGenerate();
  void OnCopy();
  void OnClose(bool copyFirst);
  void OnUse();
  void OnToggleHide();
  // Takes the options from the controls and writes them to the settings; false,
  // after the framework's message, when the length is no integer in 1 ... 32.
  bool SaveOptions();
  // The length edit's text read as a decimal integer (0 when it starts with none).
  int LengthInEdit() const;
  void ShowLength(int length);

  const ResourceSet& res_;
  UiServices& ui_;

  int hide_ = 0;
  int digits_ = 1;
  int lowercase_ = 1;
  int uppercase_ = 1;
  int other_ = 0;
  int length_ = 16;
  int eachClass_ = 1;
  QList<CEditPw*> useTargets_;  // in the dialog the generator stacks on, which outlives it

  CEditPw* passwordEdit_ = nullptr;
  QLineEdit* lengthEdit_ = nullptr;
  QCheckBox* hideBox_ = nullptr;
  QCheckBox* digitsBox_ = nullptr;
  QCheckBox* lowercaseBox_ = nullptr;
  QCheckBox* uppercaseBox_ = nullptr;
  QCheckBox* otherBox_ = nullptr;
  QCheckBox* eachClassBox_ = nullptr;
};

}  // namespace quillet
