#pragma once
// Dialogs are laid out in code from their template in the active resource set: the
// caption and control texts come from the set by dialog and control ID, positions
// and sizes are given in dialog units as the templates have them, and the units are
// turned into pixels with the metrics of the template's font. Every control is named
// by its ID (QObject::objectName), so that code and tests find it the way the
// templates name it.

#include <QFont>
#include <QRect>
#include <QString>

#include "resource_set.h"

class QPushButton;
class QWidget;

namespace quillet {

// The base units of a dialog font: the average width of its letters and its height.
// A dialog unit is a quarter of the first horizontally and an eighth of the second
// vertically.
struct DialogUnits {
  int baseX = 0;
  int baseY = 0;

  static DialogUnits ForFont(const QFont& font);
  // The rectangle from (x, y) to (x + w, y + h) in dialog units, each corner converted
  // and rounded on its own.
  QRect ToPixels(int x, int y, int w, int h) const;
  int X(int dialogUnits) const;
  int Y(int dialogUnits) const;
};

// The font a template names. A face with a Chinese name (宋体, 新細明體) is rarely
// installed on Linux; the CJK fonts of the distribution stand in for it.
QFont DialogFont(const TemplateFont& named);

// Makes a control's font smaller, a point at a time down to 7 points, until its text
// fits its width: a language's text may be longer than the template's room for it.
void ShrinkFontToFit(QWidget* control);

class DialogTemplate {
 public:
  DialogTemplate(const ResourceSet& resources, int dialogId);

  QString Caption() const { return resources_.DialogCaption(id_); }
  QString Text(int controlId) const { return resources_.ControlText(id_, controlId); }
  // The client area in pixels.
  QSize ClientSize() const;
  // The template font's units, for a layout that grows beyond the template.
  const DialogUnits& Units() const { return units_; }

  // Gives `window` the template's caption and font.
  void ApplyTo(QWidget* window) const;
  // Names `control` by its ID and places it on its rectangle in dialog units.
  template <class Control>
  Control* Place(Control* control, int controlId, int x, int y, int w, int h) const {
    PlaceWidget(control, controlId, x, y, w, h);
    return control;
  }

  // A push button with its template text, named and placed. It is not pressed by
  // Enter unless the caller makes it the default button.
  QPushButton* PlaceButton(QWidget* parent, int controlId, int x, int y, int w, int h) const;

 private:
  void PlaceWidget(QWidget* control, int controlId, int x, int y, int w, int h) const;

  const ResourceSet& resources_;
  int id_;
  QFont font_;
  DialogUnits units_;
};

}  // namespace quillet
