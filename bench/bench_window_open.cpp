// Opens databases in the main window on the offscreen platform, as a person opens
// them after confirming the password, and prints one line per database:
//   <accounts> <milliseconds to open and fill the tree> <of which CPU milliseconds>
//   <resident KiB before opening> <resident KiB while open> <resident KiB after closing>
// Usage: bench_window_open DATABASE... < key-text (the files' password, one line)

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string>

#include "app/main_app.h"
#include "mainwnd/commands.h"
#include "mainwnd/file_commands.h"
#include "mainwnd/main_dlg.h"
#include "mainwnd/tree_items.h"
#include "settings/settings.h"

namespace {

double CpuMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The accounts of the categories the tree shows, counted from their records: the
// tree makes a category's account items only once it opens.
std::size_t AccountsInTree(const QTreeWidget& tree) {
  std::size_t accounts = 0;
  for (int i = 0; i < tree.topLevelItemCount(); ++i)
    accounts += quillet::CategoryRecordOf(tree.topLevelItem(i))->accounts.size();
  return accounts;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir settings;
  qputenv("QUILLET_SETTINGS_DIR", settings.path().toLocal8Bit());
  QApplication application(argc, argv);

  std::string key;
  std::getline(std::cin, key);

  quillet::CMainApp app(QStringLiteral("en_US"), QCoreApplication::applicationDirPath());
  app.LoadLanguageLibrary();
  app.PrepareServices();
  // The databases are of the first format, whose owner has declined the offer to
  // upgrade them: the offer would otherwise wait for an answer after the first open.
  std::string declined;
  for (int i = 1; i < argc; ++i) declined += std::string(argv[i]) + '\n';
  quillet::CSettings().WriteEncrypted(quillet::CSettings::kNormal, "NeverUpgrade", declined);
  std::unique_ptr<quillet::CMainDlg> window = app.CreateMainWindow();
  window->show();
  QCoreApplication::processEvents();
  auto* tree = window->findChild<QTreeWidget*>(QString::number(quillet::CMainDlg::kTree));

  for (int i = 1; i < argc; ++i) {
    malloc_trim(0);
    const long before = ResidentKiB();
    QElapsedTimer timer;
    const double cpuStart = CpuMilliseconds();
    timer.start();
    if (!window->Files().LoadDatabase(argv[i], quillet::SecureString(key))) {
      std::cerr << "bench_window_open: cannot open " << argv[i] << "\n";
      return 1;
    }
    QCoreApplication::processEvents();  // the tree shows what it holds
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    const double cpu = CpuMilliseconds() - cpuStart;
    const long open = ResidentKiB();
    const std::size_t accounts = AccountsInTree(*tree);
    window->OnCommand(quillet::command::kFileClose);
    QCoreApplication::processEvents();
    std::printf("%zu %.1f %.1f %ld %ld %ld\n", accounts, ms, cpu, before, open, ResidentKiB());
    std::fflush(stdout);
  }
  window.reset();
  app.ExitInstance();
  return 0;
}
