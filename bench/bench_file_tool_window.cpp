// A 1 GiB encryption through the file tool's window (offscreen, the job on its
// worker thread, the caption fed by queued signals) against the engine alone on the
// same file, in alternating rounds. Prints the best time of each and their ratio:
// the window's speed as a part of the engine's (1.00 means the window costs nothing).
//
// Usage: bench_file_tool_window [MIB [ROUNDS]]   (defaults 1024 and 3)
// The files go to a new folder under $TMPDIR (else /tmp) and are removed at the end.

#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "resource_set.h"
#include "tools/dlg_file_crypt.h"
#include "tools/file_crypt.h"
#include "ui_services.h"

namespace {

using Clock = std::chrono::steady_clock;

// Answers nothing and shows nothing: the result message is only counted.
class SilentUi final : public quillet::UiServices {
 public:
  void MessageBox(QWidget*, int, const QString&) override {}
  bool AskOkCancel(QWidget*, int, const QString&, DefaultButton) override { return true; }
  int AskChoice(QWidget*, int, const QString&, const QStringList&, int escape) override { return escape; }
  QString SelectFile(QWidget*, const quillet::FileRequest&) override { return {}; }
  void OpenUrlOrFile(const QString&) override {}
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  void StartProgram(const QString&) override {}
  void EndProcess(int) override {}
};

void WritePlainFile(const std::string& path, std::int64_t bytes) {
  std::vector<char> block(1 << 20);
  std::mt19937_64 rng(7);
  std::ofstream file(path, std::ios::binary);
  for (std::int64_t written = 0; written < bytes; written += static_cast<std::int64_t>(block.size())) {
    for (std::size_t i = 0; i < block.size(); i += 8) {
      const std::uint64_t r = rng();
      std::memcpy(block.data() + i, &r, 8);
    }
    file.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
}

// A fresh start for each run: no old target, the dirty pages of the last one on disk.
void Prepare(const std::string& out) {
  std::filesystem::remove(out);
  ::sync();
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::int64_t mib = argc > 1 ? std::atoll(argv[1]) : 1024;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::int64_t bytes = mib << 20;

  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp != nullptr ? tmp : "/tmp") + "/quillet-window-bench-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) {
    std::perror("mkdtemp");
    return 0;
  }
  const std::string plain = folder + "/plain";
  const std::string out = folder + "/out";
  std::printf("Writing a %lld MiB file ...\n", static_cast<long long>(mib));
  std::fflush(stdout);
  WritePlainFile(plain, bytes);

  const quillet::ResourceSet resources = quillet::ResourceSet::BuiltIn();
  SilentUi ui;
  quillet::CDlgFileCrypt window(resources, ui);
  window.show();
  window.SetPlainPath(QFile::decodeName(QByteArray::fromStdString(plain)));
  window.SetCipherPath(QFile::decodeName(QByteArray::fromStdString(out)));
  int captions = 0;
  QObject::connect(&window, &QWidget::windowTitleChanged, [&captions] { ++captions; });
  const quillet::SecureString password("bench-password");

  double bestEngine = 1e99, bestWindow = 1e99;
  int lastCaptions = 0;
  bool failed = false;
  for (int round = 0; round < rounds && !failed; ++round) {
    Prepare(out);
    Clock::time_point start = Clock::now();
    failed |= quillet::tools::EncryptFileMapped(password, plain, out) != quillet::tools::kCryptOk;
    bestEngine = std::min(bestEngine, Seconds(start));

    Prepare(out);
    QEventLoop loop;
    int code = -1;
    const auto done = QObject::connect(&window, &quillet::CDlgFileCrypt::OperationFinished, [&](int c) {
      code = c;
      loop.quit();
    });
    captions = 0;
    start = Clock::now();
    window.StartOperation(true, password);
    loop.exec();
    bestWindow = std::min(bestWindow, Seconds(start));
    QObject::disconnect(done);
    failed |= code != quillet::tools::kCryptOk;
    lastCaptions = captions;
  }
  std::filesystem::remove_all(folder);
  if (failed) {
    std::printf("an encryption failed; no figures\n");
    return 0;
  }
  const double mb = static_cast<double>(bytes) / 1e6;
  std::printf("Encrypting %lld MiB, best of %d rounds\n", static_cast<long long>(mib), rounds);
  std::printf("  %-40s %8.2f s %8.0f MB/s\n", "engine alone (EncryptFileMapped)", bestEngine, mb / bestEngine);
  std::printf("  %-40s %8.2f s %8.0f MB/s   (%d caption texts)\n", "through the tool window", bestWindow,
              mb / bestWindow, lastCaptions);
  std::printf("  window / engine speed: %.2fx (goal >= 0.95x)\n", bestEngine / bestWindow);
  return 0;
}
