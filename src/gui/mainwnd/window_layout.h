#pragma once
// The resize rule of the main window's client area: the tree keeps its share of the
// width and its distance from the bottom, the detail panel keeps its size and
// follows the tree's right edge, and the top panel (with the search bar laid over
// it) stretches to the right margin. The measures are taken once, from the client
// as the template makes it.

#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;

namespace quillet {

class WindowLayout : public QObject {
 public:
  // `client` has the template's size as its minimum; the others are its children.
  WindowLayout(QWidget* client, QWidget* tree, QWidget* helpPanel, QWidget* detailPanel, QWidget* topPanel);

  // From now on a resize of the client lays out its children; the help panel takes
  // the tree's place.
  void Start();
  // The widget laid over the top panel, which takes its rectangle.
  void SetTopPanelCover(QWidget* cover);
  // Gives the cover the top panel's rectangle.
  void PlaceCover();
  // The top panel grows by `growth`: the next resize moves the detail panel down by
  // the growth in height.
  void ShiftOnNextResize(QPoint growth) { pendingShift_ = growth; }
  // Resizes keep the top panel `height` high.
  void KeepTopPanelHeight(int height) { topPanelHeight_ = height; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnSize(int cx, int cy);

  QWidget* client_;
  QWidget* tree_;
  QWidget* helpPanel_;
  QWidget* detailPanel_;
  QWidget* topPanel_;
  QPointer<QWidget> cover_;
  bool ready_ = false;
  float widthRatio_ = 0.0F;
  int bottomMargin_ = 0;
  int topPanelHeight_ = -1;  // taken at the first resize pass
  QPoint pendingShift_;      // set when the top panel grows the window
};

}  // namespace quillet
