// The main window with a database of 100 000 accounts open (offscreen): the time of
// adding an account, deleting one, moving one and renaming a category, each from the
// command until the file is written and the tree shows the change, beside the
// model's own save of the same database. The dialogs are answered at once; their
// opening is part of the figure. Prints milliseconds (median of the rounds) and the
// ratio to the save.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench_lists.h"
#include "database/psw_nodes.h"
#include "database/psw_serializer.h"
#include "mainwnd/commands.h"
#include "mainwnd/database_document.h"
#include "mainwnd/file_commands.h"
#include "mainwnd/tree_controller.h"
#include "mainwnd/main_dlg.h"
#include "protected_controls.h"
#include "resource_set.h"
#include "ui_services.h"

namespace {

using namespace quillet;

constexpr int kAccounts = 100000;
constexpr int kRounds = 5;

// Answers every question with OK (a choice as closed) and reports any message it is shown.
class BenchUi final : public UiServices {
 public:
  void MessageBox(QWidget*, int id, const QString&) override { std::fprintf(stderr, "message %d\n", id); }
  bool AskOkCancel(QWidget*, int, const QString&, DefaultButton) override { return true; }
  int AskChoice(QWidget*, int, const QString&, const QStringList&, int escape) override { return escape; }
  QString SelectFile(QWidget*, const FileRequest&) override { return {}; }
  void OpenUrlOrFile(const QString&) override {}
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  void StartProgram(const QString&) override {}
  void EndProcess(int) override {}
};

// Answers the next dialog: a name in its first edit, then "确定".
void AnswerNextDialog(const QString& name) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, name] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) return;
    timer->stop();
    timer->deleteLater();
    if (auto* edit = dialog->findChild<CEditPw*>()) edit->SetText(name);
    dialog->findChild<QPushButton*>(QStringLiteral("1"))->click();
  });
  timer->start(0);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Milliseconds(const std::function<void()>& work) {
  QElapsedTimer clock;
  clock.start();
  work();
  return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir settings;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QUILLET_SETTINGS_DIR", settings.path().toLocal8Bit());
  QApplication app(argc, argv);
  InstallControlProtection();

  QTemporaryDir folder;
  const std::string path = folder.filePath(QStringLiteral("bench.psw")).toStdString();
  CPswSerializer::Save(bench::kKey, path, MakeNodeChain(bench::MakeLists(kAccounts)).get());

  const ResourceSet resources = ResourceSet::BuiltIn();
  BenchUi ui;
  CMainDlg window(resources, ui);
  window.show();
  if (!window.Files().LoadDatabase(path, SecureString(bench::kKey))) return 1;
  auto* tree = window.findChild<QTreeWidget*>(QString::number(CMainDlg::kTree));
  QCoreApplication::processEvents();

  std::vector<double> save, add, remove, move, rename;
  for (int round = 0; round < kRounds; ++round) {
    save.push_back(Milliseconds([&] { window.Document().Database().SaveDatabase(); }));

    QTreeWidgetItem* category = window.Tree().WithAccountItems(tree->topLevelItem(1000 + round));
    window.Tree().Select(category->child(10));
    AnswerNextDialog(QStringLiteral("added %1").arg(round));
    add.push_back(Milliseconds([&] { window.OnCommand(command::kNewAccount); }));

    window.Tree().Select(category->child(20));
    remove.push_back(Milliseconds([&] { window.OnCommand(command::kDelete); }));

    window.Tree().Select(category->child(30));
    move.push_back(Milliseconds([&] { window.OnCommand(command::kMoveUp); }));

    window.Tree().Select(category);
    AnswerNextDialog(QStringLiteral("renamed %1").arg(round));
    rename.push_back(Milliseconds([&] { window.OnCommand(command::kModify); }));
  }

  const double base = Median(save);
  std::printf("Editing in the window, %d accounts open, median of %d rounds\n", kAccounts, kRounds);
  std::printf("  %-36s %10s %8s\n", "", "ms", "ratio");
  std::printf("  %-36s %10.1f %8s\n", "model save (the file write)", base, "1.00");
  const std::pair<const char*, std::vector<double>*> rows[] = {{"add an account", &add},
                                                               {"delete an account", &remove},
                                                               {"move an account", &move},
                                                               {"rename a category", &rename}};
  for (const auto& [label, times] : rows) {
    const double ms = Median(*times);
    std::printf("  %-36s %10.1f %8.2f\n", label, ms, ms / base);
  }
  std::printf("  goal: each ratio at most 1.50\n");
  return 0;
}
