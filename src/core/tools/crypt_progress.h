#pragma once
// Progress of the file encryption tool: the counters behind the block hook, the
// texts that show start, progress and end, and the formatting of sizes and
// durations. The texts are pure functions of clock readings, so that a window and
// the command line show the same thing and tests need no clock.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillet::tools {

// "1.5KB", "10KB", "2.0MB" ...; below 1 024 (negative values included) "<n>B".
std::string FormatByteSize(std::int64_t bytes);
// "1d1h1m1s", "1h2m5s", "0s": the non-zero parts from days to seconds.
std::string FormatDuration(std::int64_t seconds);

// A local date and time to the millisecond (the fields of a clock reading).
struct LocalDateTime {
  int year = 0;
  int month = 0;  // 1 ... 12
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

LocalDateTime LocalNow();
// Calendar seconds of a local date-time; a date before the year 1900 gives 0.
std::int64_t WholeSeconds(const LocalDateTime& time);
// Calendar seconds written as local time by a strftime pattern, at most 128
// characters; an empty text when that fails.
std::string FormatLocalTime(std::int64_t wholeSeconds, const char* pattern);

// Whether a progress text may replace the shown one: a new clock second has begun
// since the last refresh, or at least 500 ms have passed within the minute.
bool ProgressRefreshDue(const LocalDateTime& now, const LocalDateTime& lastRefresh);

// The three texts. Each pattern holds printf-style conversions that are filled in
// order: the start pattern one %s (start time "%H:%M:%S %Y-%m-%d"); the progress
// pattern %d (percent), %s (remaining time) and %s (end time "%H:%M:%S"); the end
// pattern %s (elapsed time) and %s (size). "%%" stands for "%".
std::string CryptStartText(std::string_view pattern, const LocalDateTime& start);
// `fraction` is the part of the work done, above 0.
std::string CryptProgressText(std::string_view pattern, const LocalDateTime& start, const LocalDateTime& now,
                              double fraction);
std::string CryptEndText(std::string_view pattern, const LocalDateTime& start, const LocalDateTime& now,
                         std::int64_t sourceSize);

// The start and last-refresh times that the texts are computed from; they keep
// their values from one operation to the next.
class CryptCaption {
 public:
  std::string Start(std::string_view pattern, const LocalDateTime& now);
  // nullopt when the shown text stays: no refresh due yet, or nothing done yet.
  std::optional<std::string> Progress(std::string_view pattern, const LocalDateTime& now, double fraction);
  std::string End(std::string_view pattern, const LocalDateTime& now, std::int64_t sourceSize) const;

 private:
  LocalDateTime start_;
  LocalDateTime lastRefresh_;
};

// What shows the progress of the file tool (its window, or the command line), with
// the counters of the running operation.
class CryptProgressTarget {
 public:
  enum class Kind { kStart, kProgress, kEnd };

  struct Counters {
    std::int64_t reportedBytes = 0;
    std::int64_t sourceSize = 0;
    std::int64_t totalWork = 0;
    std::int64_t reportStep = 0;
    std::int64_t sinceLastReport = 0;
    std::int32_t passCount = 1;
  };

  virtual ~CryptProgressTarget() = default;
  virtual void ShowCryptProgress(Kind kind, double fraction, std::int64_t sourceSize) = 0;
  // Called on the working thread whenever the block hook hears turned blocks, and
  // once more before a finished target replaces an existing file: a target may hold
  // the work here (while its user is asked whether to stop it). Returns at once by
  // default.
  virtual void HoldPoint() {}

  // Every operation starts from a pass count of 1 and zero counters.
  void ResetCounters() { counters = Counters{}; }

  Counters counters;
};

// The target that the block hook reports to; null when there is none.
void SetCurrentCryptTool(CryptProgressTarget* tool) noexcept;
CryptProgressTarget* CurrentCryptTool() noexcept;

// Bytes of progress between two reports for a total amount of work: 1 % of it,
// but at least 1 MiB.
std::int64_t CryptReportStep(std::int64_t totalWork);

// The block hook of the file tool: counts the bytes the cipher has turned and shows
// the progress on the current tool once a report step is complete.
std::int32_t OnCipherBlock(std::int32_t bytes);
// The same as OnCipherBlock(16) called once for each block of `bytes` (a multiple
// of 16), in one step.
void AdvanceCryptProgress(std::int64_t bytes);

}  // namespace quillet::tools
