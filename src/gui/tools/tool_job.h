#pragma once
// A long job of a tool window (a file encrypted or decrypted, a large file
// digested) on a worker thread, so that no window freezes while it runs. The job
// shows its start, progress and end in the window's caption with the file tool's
// texts and refresh rule: the texts are made on the worker and reach the window
// through queued signals. Its result arrives with Finished, on the window's thread,
// once the worker has ended.

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "tools/crypt_progress.h"

namespace quillet {

class ResourceSet;

class ToolJob : public QObject, public tools::CryptProgressTarget {
  Q_OBJECT
 public:
  // The caption texts 10043, 10044 and 10045 come from `resources`.
  explicit ToolJob(const ResourceSet& resources, QObject* parent = nullptr);
  // Stops a running job and waits for its worker.
  ~ToolJob() override;

  // Runs `work` on a new worker thread; its answer is the result Finished carries.
  // The work reports through ShowCryptProgress and watches StopRequested. False,
  // and nothing runs, while another job is still running.
  bool Start(std::function<int(ToolJob&)> work);
  bool IsRunning() const { return running_; }
  // Asks the running job to stop; it ends at its next step (a held job too).
  void Stop();
  const std::atomic<bool>& StopRequested() const { return stop_; }
  // Holds the running job at its next hold point (the next block it turns, at the
  // latest before its target replaces a file) until Release or Stop, so that
  // nothing it does can be undone while its user decides.
  void Hold();
  void Release();
  // Whether the worker waits at a hold point now.
  bool IsHeld() const { return waiting_.load(); }

  // On the worker: the start text, a progress text when the refresh rule allows
  // one, or the end text, sent to the window as CaptionChanged.
  void ShowCryptProgress(Kind kind, double fraction, std::int64_t sourceSize) override;
  // On the worker: waits while the job is held.
  void HoldPoint() override;

 signals:
  void CaptionChanged(const QString& caption);
  void Finished(int result);

 private:
  void Join();

  const std::string startPattern_;
  const std::string progressPattern_;
  const std::string endPattern_;
  // The start and last-refresh times, kept from one job to the next.
  tools::CryptCaption caption_;
  std::thread worker_;
  std::atomic<bool> stop_{false};
  std::mutex holdMutex_;
  std::condition_variable holdChanged_;
  bool held_ = false;                 // under holdMutex_
  std::atomic<bool> waiting_{false};  // the worker waits at a hold point
  bool running_ = false;
};

}  // namespace quillet
