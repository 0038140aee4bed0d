// The smallest desktop program of the framework Quillet is built on: a dialog with one
// label. bench/run.sh starts it the way it starts Quillet, and Quillet's start-up time
// and resident memory are given as ratios to this program's.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("One label"));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(QStringLiteral("A dialog with one label"), &dialog));
  dialog.show();
  return app.exec();
}
