#pragma once
// Where a window was: its position, its size and whether it filled the screen, kept in
// the settings under a name of its own when it hides, and given back, within the
// visible part of the screen, the first time it shows in a later run.

#include <QObject>
#include <QRect>

#include <string>

class QWidget;

namespace quillet {

class WindowPlace : public QObject {
  Q_OBJECT
 public:
  // `keepSize` is false for a window of a fixed size: only its position comes back.
  // The place follows the window's lifetime.
  WindowPlace(QWidget* window, std::string name, bool keepSize);

  // Writes the window's place now (a run that ends without hiding its window).
  void Save() const;

  // `wanted` moved (and, when larger, shrunk) to lie inside `available`.
  static QRect FitInto(const QRect& wanted, const QRect& available);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Restore();

  QWidget* window_;
  std::string name_;
  bool keepSize_;
  bool restored_ = false;
};

}  // namespace quillet
