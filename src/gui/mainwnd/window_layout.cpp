#include "mainwnd/window_layout.h"

#include <QEvent>
#include <QResizeEvent>
#include <QWidget>

namespace quillet {
namespace {

// A rectangle's right and bottom edges as the layout rule counts them: just past it.
int Right(const QRect& r) { return r.x() + r.width(); }
int Bottom(const QRect& r) { return r.y() + r.height(); }

}  // namespace

// The window as created: its client area has the template's size, which is also the
// smallest it may take (the layout gives it that size only once the window shows).
WindowLayout::WindowLayout(QWidget* client, QWidget* tree, QWidget* helpPanel, QWidget* detailPanel, QWidget* topPanel)
    : QObject(client),
      client_(client),
      tree_(tree),
      helpPanel_(helpPanel),
      detailPanel_(detailPanel),
      topPanel_(topPanel) {
  const QRect treeRect = tree_->geometry();
  const QSize size = client_->minimumSize();
  widthRatio_ = static_cast<float>(treeRect.width()) / static_cast<float>(size.width());
  bottomMargin_ = size.height() - Bottom(treeRect);
  client_->installEventFilter(this);
}

void WindowLayout::Start() {
  ready_ = true;
  helpPanel_->setGeometry(tree_->geometry());
}

void WindowLayout::SetTopPanelCover(QWidget* cover) {
  cover_ = cover;
  PlaceCover();
}

void WindowLayout::PlaceCover() {
  if (cover_ != nullptr) cover_->setGeometry(topPanel_->geometry());
}

bool WindowLayout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == client_ && event->type() == QEvent::Resize) {
    const QSize size = static_cast<QResizeEvent*>(event)->size();
    OnSize(size.width(), size.height());
  }
  return QObject::eventFilter(watched, event);
}

void WindowLayout::OnSize(int cx, int cy) {
  if (!ready_) return;

  const QRect tree = tree_->geometry();
  const int oldRight = Right(tree);
  const int newBottom = cy - bottomMargin_;
  const int newRight = tree.x() + static_cast<int>(static_cast<float>(cx) * widthRatio_);
  const QRect treeRect(tree.topLeft(), QPoint(newRight - 1, newBottom - 1));
  tree_->setGeometry(treeRect);
  helpPanel_->setGeometry(treeRect);

  const int dx = newRight - oldRight;
  const int dy = pendingShift_.y();
  detailPanel_->move(detailPanel_->pos() + QPoint(dx, dy));
  pendingShift_ = QPoint();

  QRect top = topPanel_->geometry();
  if (topPanelHeight_ < 0) topPanelHeight_ = top.height();
  const int topLeft = top.x() + dx;
  topPanel_->setGeometry(topLeft, top.y(), cx - tree.x() - topLeft, topPanelHeight_);
  PlaceCover();
}

}  // namespace quillet
