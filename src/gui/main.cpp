// quillet: the desktop application.
//
// quillet [FILE]: FILE, a database, is opened as if it had been dropped on the
// window: the password is asked for, then it opens in place of the start-up database.

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QMessageBox>

#include <csignal>
#include <memory>

#include "app/guard_failure_text.h"
#include "app/main_app.h"
#include "app/string_ids.h"
#include "secure/process_guard.h"
#include "wayland_seat.h"

int main(int argc, char** argv) {
  quillet::GuardProcess();
  // A file size limit (ulimit -f) makes a write fail with EFBIG and the usual
  // message, instead of killing the process in the middle of it.
  std::signal(SIGXFSZ, SIG_IGN);
  // Qt chooses its input method while the application is made.
  auto seatless = std::make_unique<quillet::SeatlessWaylandInputMethod>();
  QApplication application(argc, argv);
  seatless.reset();
  QApplication::setApplicationName(QStringLiteral("Quillet"));
  QApplication::setApplicationVersion(QStringLiteral("2.0"));
  QApplication::setDesktopFileName(QStringLiteral("quillet"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Quillet, a password keeper"));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("A database file (*.psw) to open"),
                               QStringLiteral("[file]"));
  parser.process(application);
  // Only now, past --help and --version: a program another one can read or trace opens
  // no database. The language is chosen for the message; nothing else starts.
  quillet::CMainApp app;
  if (const quillet::GuardCheck check = quillet::CheckGuard(); check.problem != quillet::GuardCheck::Problem::kNone) {
    app.LoadLanguageLibrary();
    QMessageBox::critical(nullptr, app.Resources().String(quillet::string_id::kMessageTitle),
                          quillet::GuardFailureText(app.Resources(), check));
    return 1;
  }

  if (!parser.positionalArguments().isEmpty()) {
    app.SetCommandLineFile(QFileInfo(parser.positionalArguments().front()).absoluteFilePath());
  }
  app.InitInstance();
  return app.ExitInstance();
}
