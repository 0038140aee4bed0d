#pragma once
// The on-screen keyboard (dialog 137, "Quillet键盘"): a modeless window with the 47
// character keys of a US keyboard in four rows, each row rotated by a random amount,
// plus Tab, space, a caps key, editing keys and "重置顺序", which draws new rotations.
// A key types into the target: the edit that last took the focus in a dialog that
// uses the keyboard. Every key is a protected button, so other programs cannot read
// the shuffled faces, and keys go straight into the target, never through the
// system's keyboard.
//
// The main window owns the keyboard (CMainDlg::ShowKeyboard). While it serves a
// dialog it is that dialog's child window, so that the dialog's modality leaves it
// usable; when that dialog closes, the keyboard hides and goes back to the main window.

#include <QDialog>
#include <QPointer>

#include <array>
#include <vector>

#include "passwords/keyboard_editing.h"
#include "passwords/keyboard_layout.h"
#include "resource_set.h"

namespace quillet {

class CButtonPw;

class CDlgKeyboard : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kId = 137;

  enum ControlId : int {
    kTab = 1103,
    kSpace = 1129,
    kNewOrder = 1135,
    kCaps = 1105,
    kBackspace = 1089,
    kDelete = 1131,
    kHome = 1133,
    kEnd = 1134,
    kLeft = 1130,
    kRight = 1132,
  };

  // The IDs of the character keys, row by row, left to right.
  static const std::array<std::vector<int>, passwords::kKeyboardRows>& KeyIds();

  // `home` is the window the keyboard belongs to between uses (the main window).
  CDlgKeyboard(const ResourceSet& resources, QWidget* home);

  // The edit that keys type into (a line edit or a text edit), or none.
  void SetTarget(QWidget* edit);
  QWidget* Target() const { return target_; }

  // Gives every character key its face; with `newRotations` first draws the four
  // rotations from the system's generator.
  void LayoutKeys(bool newRotations);
  const passwords::KeyboardRotations& Rotations() const { return rotations_; }
  bool Caps() const { return caps_; }

  // Makes the keyboard a window of `owner`'s dialog and places it centred under it,
  // or above it when it would reach below the screen. The size stays.
  void PlaceAt(QWidget* owner);
  // Hides the keyboard and gives it back to its home window.
  void GoHome();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnCharacterKey(CButtonPw* key);
  void OnTab();
  void OnEditingKey(passwords::EditingKey key);
  void OnCaps();
  void OnNewOrder();
  // Replaces the target's selection with `text`.
  void TypeIntoTarget(const QString& text);

  QWidget* home_;
  QPointer<QWidget> target_;
  QPointer<QWidget> owner_;
  bool caps_ = false;
  passwords::KeyboardRotations rotations_{};
  std::array<std::vector<CButtonPw*>, passwords::kKeyboardRows> rows_;
};

}  // namespace quillet
