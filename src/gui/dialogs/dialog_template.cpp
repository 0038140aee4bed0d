/*
 * Converts dialog-template units into pixels for a given font and builds a dialog's window and
 * controls from a resource set's template. The constructor fixes the font and, from it, the unit
 * scale. ClientSize, PlaceWidget and PlaceButton all place their geometry through the same
 * DialogUnits.
 */
#include "dialog_template.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QWidget>

#include <cmath>

namespace quillet {
namespace {

// a × b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c) { return static_cast<int>(std::lround(static_cast<double>(a) * b / c)); }

// Any character above 0xFF counts as non-Latin.
bool IsLatin(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() > 0xFF) return false;
  }
  return true;
}

}  // namespace

DialogUnits DialogUnits::ForFont(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Example: if the 52 letters measure 364 px, 364/26 = 14, and (14+1)/2 gives baseX = 7. The
  // font's height becomes baseY.
  return DialogUnits{(letters / 26 + 1) / 2, metrics.height()};
}

// One base width spans 4 horizontal units: with baseX 7, X(100) = round(700/4) = 175.
int DialogUnits::X(int dialogUnits) const { return MulDiv(dialogUnits, baseX, 4); }

// One base height spans 8 vertical units: with baseY 16, Y(8) = 16.
int DialogUnits::Y(int dialogUnits) const { return MulDiv(dialogUnits, baseY, 8); }

QRect DialogUnits::ToPixels(int x, int y, int w, int h) const {
  const int left = X(x);
  const int top = Y(y);
  // Width and height come from the rounded far edge minus the rounded near edge, so neighbouring
  // controls meet without a gap. With baseX 7, X(1)=2, X(2)=4 and X(3)=5, so rects at 1 and at 2,
  // each 1 unit wide, touch at pixel 4.
  return QRect(left, top, X(x + w) - left, Y(y + h) - top);
}

QFont DialogFont(const TemplateFont& named) {
  QFont font;
  if (!named.face.isEmpty()) {
    QStringList families{named.face};
    // A face with non-Latin characters gets three fallback families after it, in case the named
    // face is not installed.
    if (!IsLatin(named.face)) {
      families << QStringLiteral("WenQuanYi Micro Hei") << QStringLiteral("Noto Sans CJK SC")
               << QStringLiteral("Noto Sans CJK TC");
    }
    font.setFamilies(families);
  }
  if (named.pointSize > 0) font.setPointSize(named.pointSize);
  return font;
}

void ShrinkFontToFit(QWidget* control) {
  QFont font = control->font();
  // Shrinks one point at a time until the text fits, but not below 7 points. A font sized in
  // pixels reports -1 and is left alone.
  while (control->sizeHint().width() > control->width() && font.pointSize() > 7) {
    font.setPointSize(font.pointSize() - 1);
    control->setFont(font);
  }
}

DialogTemplate::DialogTemplate(const ResourceSet& resources, int dialogId)
    : resources_(resources),
      id_(dialogId),
      font_(DialogFont(resources.DialogFont(dialogId))),
      units_(DialogUnits::ForFont(font_)) {}

QSize DialogTemplate::ClientSize() const {
  const QSize size = resources_.DialogSize(id_);
  return units_.ToPixels(0, 0, size.width(), size.height()).size();
}

void DialogTemplate::ApplyTo(QWidget* window) const {
  window->setObjectName(QString::number(id_));
  window->setWindowTitle(Caption());
  window->setFont(font_);
}

void DialogTemplate::PlaceWidget(QWidget* control, int controlId, int x, int y, int w, int h) const {
  control->setObjectName(QString::number(controlId));
  control->setGeometry(units_.ToPixels(x, y, w, h));
}

QPushButton* DialogTemplate::PlaceButton(QWidget* parent, int controlId, int x, int y, int w, int h) const {
  auto* button = Place(new QPushButton(Text(controlId), parent), controlId, x, y, w, h);
  // Not auto-default, so a button that takes focus does not become the one Enter presses.
  button->setAutoDefault(false);
  return button;
}

}  // namespace quillet
