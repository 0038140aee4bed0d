// quillet: the desktop application.

#include <QApplication>

#include "app/main_app.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quillet"));
  QApplication::setDesktopFileName(QStringLiteral("quillet"));

  quillet::CMainApp app;
  app.InitInstance();
  return app.ExitInstance();
}
