#include "tools/tool_job.h"

#include <system_error>

#include "app/string_ids.h"
#include "resource_set.h"

namespace quillet {

ToolJob::ToolJob(const ResourceSet& resources, QObject* parent)
    : QObject(parent),
      startPattern_(resources.String(string_id::kJobStarted).toStdString()),
      progressPattern_(resources.String(string_id::kJobProgress).toStdString()),
      endPattern_(resources.String(string_id::kJobFinished).toStdString()) {}

ToolJob::~ToolJob() {
  Stop();
  Join();
}

void ToolJob::Join() {
  if (worker_.joinable()) worker_.join();
}

void ToolJob::Stop() {
  {
    std::lock_guard lock(holdMutex_);
    stop_.store(true);
  }
  holdChanged_.notify_all();
}

void ToolJob::Hold() {
  std::lock_guard lock(holdMutex_);
  held_ = true;
}

void ToolJob::Release() {
  {
    std::lock_guard lock(holdMutex_);
    held_ = false;
  }
  holdChanged_.notify_all();
}

void ToolJob::HoldPoint() {
  std::unique_lock lock(holdMutex_);
  if (!held_ || stop_.load()) return;
  waiting_.store(true);
  holdChanged_.wait(lock, [this] { return !held_ || stop_.load(); });
  waiting_.store(false);
}

bool ToolJob::Start(std::function<int(ToolJob&)> work) {
  if (running_) return false;
  Join();
  stop_.store(false);
  Release();
  running_ = true;
  // The result is handed over on this object's thread, after the worker has ended,
  // so whatever the work wrote is there to read; a job whose window is gone by
  // then delivers nothing.
  auto run = [this, work = std::move(work)] {
    const int result = work(*this);
    QMetaObject::invokeMethod(
        this,
        [this, result] {
          Join();
          running_ = false;
          emit Finished(result);
        },
        Qt::QueuedConnection);
  };
  try {
    worker_ = std::thread(run);
  } catch (const std::system_error&) {
    // No thread to be had: the job runs here, the window waiting for it.
    run();
  }
  return true;
}

void ToolJob::ShowCryptProgress(Kind kind, double fraction, std::int64_t sourceSize) {
  const tools::LocalDateTime now = tools::LocalNow();
  switch (kind) {
    case Kind::kStart:
      emit CaptionChanged(QString::fromStdString(caption_.Start(startPattern_, now)));
      break;
    case Kind::kProgress:
      if (const auto text = caption_.Progress(progressPattern_, now, fraction))
        emit CaptionChanged(QString::fromStdString(*text));
      break;
    case Kind::kEnd:
      emit CaptionChanged(QString::fromStdString(caption_.End(endPattern_, now, sourceSize)));
      break;
  }
}

}  // namespace quillet
