// The controls of dialog 102 and the resize rule: the tree keeps its share of the
// width and its distance from the bottom, the detail panel keeps its size and follows
// the tree's right edge, and the top panel stretches to the right margin.

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "dialogs/dialog_template.h"
#include "html_view.h"
#include "mainwnd/main_dlg.h"
#include "protected_controls.h"

namespace quillet {
namespace {

// A rectangle's right and bottom edges as the layout rule counts them: just past it.
int Right(const QRect& r) { return r.x() + r.width(); }
int Bottom(const QRect& r) { return r.y() + r.height(); }

}  // namespace

void CMainDlg::CreateControls() {
  const DialogTemplate tpl(res_, kId);
  tpl.ApplyTo(this);
  // A window with minimize and maximize boxes. It may grow beyond its template size
  // (maximize, or the user's border), never shrink below it.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  setAcceptDrops(true);

  CreateMenuBar();
  client_ = new QWidget(this);
  client_->setObjectName(QStringLiteral("client"));
  // Wide enough for every item of the menu bar: Qt does not wrap a bar that is too
  // narrow onto a second line, it hides the items that do not fit.
  client_->setMinimumSize(tpl.ClientSize().expandedTo(QSize(menuBar_->sizeHint().width(), 0)));
  client_->installEventFilter(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(menuBar_);
  layout->addWidget(client_);

  tree_ = tpl.Place(new QTreeWidget(client_), kTree, 6, 0, 121, 109);
  tree_->hide();

  auto label = [&](int id, int x, int y, int w, int h) {
    auto* l = tpl.Place(new QLabel(tpl.Text(id), client_), id, x, y, w, h);
    l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return l;
  };
  auto edit = [&](int id, int x, int y, int w, int h, const QString& name) {
    auto* e = tpl.Place(new CEditPw(client_), id, x, y, w, h);
    e->setReadOnly(true);
    e->SetMasked(true);
    e->setAccessibleName(QString(name).remove(QLatin1Char('&')));
    return e;
  };
  auto button = [&](int id, int x, int y, int w, int h) {
    auto* b = tpl.Place(new QPushButton(tpl.Text(id), client_), id, x, y, w, h);
    b->setAutoDefault(false);  // Enter must not copy a field
    return b;
  };
  auto hideBox = [&](int id, int x, int y, int w, int h) {
    auto* c = tpl.Place(new QCheckBox(tpl.Text(id), client_), id, x, y, w, h);
    c->setChecked(true);
    return c;
  };

  QLabel* accountLabel = label(kAccountLabel, 133, 45, 21, 11);
  accountEdit_ = edit(kAccountEdit, 158, 45, 93, 12, tpl.Text(kAccountLabel));
  QPushButton* accountCopy = button(kAccountCopy, 255, 45, 20, 13);
  QCheckBox* accountHide = hideBox(kAccountHide, 278, 45, 26, 13);

  QLabel* passwordLabel = label(kPasswordLabel, 133, 62, 21, 11);
  passwordEdit_ = edit(kPasswordEdit, 158, 62, 93, 12, tpl.Text(kPasswordLabel));
  QPushButton* passwordCopy = button(kPasswordCopy, 255, 62, 20, 13);
  QCheckBox* passwordHide = hideBox(kPasswordHide, 278, 62, 26, 13);

  QPushButton* urlButton = button(kUrlButton, 133, 79, 21, 13);
  urlEdit_ = edit(kUrlEdit, 158, 79, 93, 12, tpl.Text(kUrlButton));
  QPushButton* urlCopy = button(kUrlCopy, 255, 79, 20, 13);
  QCheckBox* urlHide = hideBox(kUrlHide, 278, 79, 26, 13);

  QPushButton* remarkButton = button(kRemarkButton, 133, 95, 21, 13);
  remarkEdit_ = edit(kRemarkEdit, 158, 96, 93, 12, tpl.Text(kRemarkButton));
  QPushButton* remarkCopy = button(kRemarkCopy, 255, 96, 20, 13);
  QCheckBox* remarkHide = hideBox(kRemarkHide, 278, 96, 26, 13);

  // In the order in which the resize rule moves them.
  panelControls_ = {accountLabel, passwordLabel, urlButton,    remarkButton, accountEdit_, passwordEdit_,
                    urlEdit_,     remarkEdit_,   accountCopy,  passwordCopy, urlCopy,      remarkCopy,
                    accountHide,  passwordHide,  urlHide,      remarkHide};

  topPanel_ = tpl.Place(new HtmlView(client_), kTopPanel, 134, 0, 174, 38);
  helpPanel_ = tpl.Place(new HtmlView(client_), kHelpPanel, 31, 100, 50, 12);
  ConnectWebPanels();

  ConnectPanel();
  ConnectMainContextMenu();
}

// The window as created: its client area has the template's size, which is also the
// smallest it may take (the layout gives it that size only once the window shows).
void CMainDlg::MeasureLayout() {
  const QRect tree = tree_->geometry();
  const QSize client = client_->minimumSize();
  widthRatio_ = static_cast<float>(tree.width()) / static_cast<float>(client.width());
  bottomMargin_ = client.height() - Bottom(tree);
}

bool CMainDlg::eventFilter(QObject* watched, QEvent* event) {
  if (tree_ != nullptr && watched == tree_->viewport() && IsRightButtonEvent(event)) return true;
  if (watched == client_ && event->type() == QEvent::Resize) {
    const QSize size = static_cast<QResizeEvent*>(event)->size();
    OnSize(size.width(), size.height());
  }
  return QDialog::eventFilter(watched, event);
}

void CMainDlg::OnSize(int cx, int cy) {
  if (!layoutReady_) return;

  const QRect tree = tree_->geometry();
  const int oldRight = Right(tree);
  const int newBottom = cy - bottomMargin_;
  const int newRight = tree.x() + static_cast<int>(static_cast<float>(cx) * widthRatio_);
  const QRect treeRect(tree.topLeft(), QPoint(newRight - 1, newBottom - 1));
  tree_->setGeometry(treeRect);
  helpPanel_->setGeometry(treeRect);

  const int dx = newRight - oldRight;
  const int dy = pendingShift_.y();
  for (QWidget* control : panelControls_) control->move(control->pos() + QPoint(dx, dy));
  pendingShift_ = QPoint();

  QRect top = topPanel_->geometry();
  if (topPanelHeight_ < 0) topPanelHeight_ = top.height();
  const int topLeft = top.x() + dx;
  topPanel_->setGeometry(topLeft, top.y(), cx - tree.x() - topLeft, topPanelHeight_);
  PlaceSearchBar();
}

}  // namespace quillet
