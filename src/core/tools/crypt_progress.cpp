/*
 * Formats the sizes, durations and clock times shown while a file is turned, and counts the bytes
 * the cipher reports so that progress is shown once per report step. OnCipherBlock and its bulk
 * form AdvanceCryptProgress find the target through g_currentTool, size the step on first use
 * through StartCounting, and call Report, which hands a fraction to ShowCryptProgress.
 * CryptCaption keeps the start and last-refresh times, so Progress yields a new text only when
 * ProgressRefreshDue allows. FillPattern puts ready-made strings into a resource pattern instead
 * of passing values to printf.
 */
#include "tools/crypt_progress.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <initializer_list>

namespace quillet::tools {
namespace {

// Atomic because it is set by one thread and read by the hooks on the working thread.
std::atomic<CryptProgressTarget*> g_currentTool{nullptr};

// Fills the conversions of a printf-style pattern, in order, with ready-made texts.
// "%%" gives "%"; a conversion without a text left stays as it is. Only the
// pattern's shape is read, so a pattern from a resource set cannot make the
// formatting read arguments that are not there.
std::string FillPattern(std::string_view pattern, std::initializer_list<std::string> texts) {
  std::string out;
  auto next = texts.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      out += pattern[i];
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // Flags, width, precision and length modifiers, then the conversion letter.
    std::size_t end = i + 1;
    // The conversion letter is the first character outside this set: in "%5.1f" end stops at 'f'.
    while (end < pattern.size() &&
           std::string_view("-+ #0123456789.hlLqjztI").find(pattern[end]) != std::string_view::npos)
      ++end;
    // A pattern ending inside a conversion, or with no text left, is copied as written up to and
    // including the letter.
    if (end >= pattern.size() || next == texts.end()) {
      out.append(pattern.substr(i, end + 1 - i));
      i = end;
      continue;
    }
    // The letter is not checked, so %d and %s alike take the next text.
    out += *next++;
    i = end;
  }
  return out;
}

std::string Printf(const char* format, auto... values) {
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof buffer, format, values...);
  // A negative result (an encoding error) gives an empty text.
  return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
}

}  // namespace

std::string FormatByteSize(std::int64_t bytes) {
  struct Unit {
    int shift;
    const char* name;
  };
  static constexpr Unit kUnits[] = {{60, "EB"}, {50, "PB"}, {40, "TB"}, {30, "GB"}, {20, "MB"}, {10, "KB"}};
  for (const Unit& unit : kUnits) {
    const std::int64_t size = std::int64_t{1} << unit.shift;
    // Units are tried from the largest down, so the first one not above bytes wins: 1536 gives q =
    // 1.5 and "1.5KB", 10240 gives q = 10 and "10KB".
    if (size <= bytes) {
      const double q = static_cast<double>(bytes) / static_cast<double>(size);
      return Printf(static_cast<std::int64_t>(q) >= 10 ? "%.0f%s" : "%.1f%s", q, unit.name);
    }
  }
  return Printf("%lld%s", static_cast<long long>(bytes), "B");
}

std::string FormatDuration(std::int64_t seconds) {
  const std::int64_t days = seconds / 86400;
  // rest is below 86400 in magnitude, so it fits in 32 bits; division truncates toward zero, so
  // -90 gives "-1m-30s", and 3725 gives "1h2m5s".
  const auto rest = static_cast<std::int32_t>(seconds % 86400);
  const std::int32_t hours = rest / 3600;
  const std::int32_t minutes = rest % 3600 / 60;
  const std::int32_t secs = rest % 3600 % 60;
  std::string text;
  if (days != 0) text += Printf("%lldd", static_cast<long long>(days));
  if (hours != 0) text += Printf("%dh", hours);
  if (minutes != 0) text += Printf("%dm", minutes);
  if (secs != 0) text += Printf("%ds", secs);
  return text.empty() ? "0s" : text;
}

LocalDateTime LocalNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  LocalDateTime t;
  t.year = local.tm_year + 1900;
  t.month = local.tm_mon + 1;
  t.day = local.tm_mday;
  t.hour = local.tm_hour;
  t.minute = local.tm_min;
  t.second = local.tm_sec;
  // The milliseconds come from tv_nsec, since localtime_r takes whole seconds only.
  t.millisecond = static_cast<int>(now.tv_nsec / 1000000);
  return t;
}

std::int64_t WholeSeconds(const LocalDateTime& time) {
  // This also covers a default LocalDateTime, whose year is 0.
  if (time.year < 1900) return 0;
  std::tm local{};
  local.tm_year = time.year - 1900;
  local.tm_mon = time.month - 1;
  local.tm_mday = time.day;
  local.tm_hour = time.hour;
  local.tm_min = time.minute;
  local.tm_sec = time.second;
  // -1 lets mktime decide whether daylight saving applies.
  local.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&local));
}

std::string FormatLocalTime(std::int64_t wholeSeconds, const char* pattern) {
  const auto seconds = static_cast<std::time_t>(wholeSeconds);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return {};
  char buffer[129];
  // strftime returns 0 when the text does not fit, which gives an empty text.
  const std::size_t n = std::strftime(buffer, sizeof buffer, pattern, &local);
  return std::string(buffer, n);
}

bool ProgressRefreshDue(const LocalDateTime& now, const LocalDateTime& lastRefresh) {
  if (WholeSeconds(now) - WholeSeconds(lastRefresh) >= 1) return true;
  // Only reached within the same clock second or when the clock went back; a negative difference
  // gains 60000 and so counts as due. At 05.100 last, 05.700 gives 600 (due) and 05.400 gives 300
  // (not due).
  int ms = (now.second - lastRefresh.second) * 1000 + (now.millisecond - lastRefresh.millisecond);
  if (ms < 0) ms += 60000;
  return ms >= 500;
}

std::string CryptStartText(std::string_view pattern, const LocalDateTime& start) {
  return FillPattern(pattern, {FormatLocalTime(WholeSeconds(start), "%H:%M:%S %Y-%m-%d")});
}

std::string CryptProgressText(std::string_view pattern, const LocalDateTime& start, const LocalDateTime& now,
                              double fraction) {
  const std::int64_t startSeconds = WholeSeconds(start);
  const std::int64_t elapsed = WholeSeconds(now) - startSeconds;
  // Keep the estimate within what the clock can show; a fraction near zero would
  // otherwise give a number that no integer holds.
  constexpr double kLongest = 1e15;
  // Elapsed time over the fraction done estimates the total: 30 s at 0.25 gives 120 s total, 90 s
  // remaining and an end 120 s after the start.
  double estimate = static_cast<double>(elapsed) / fraction;
  // The negated test also catches NaN and infinity.
  if (!(estimate < kLongest)) estimate = kLongest;
  if (estimate < -kLongest) estimate = -kLongest;
  const auto estimatedTotal = static_cast<std::int64_t>(estimate);
  const std::int64_t end = startSeconds + estimatedTotal;
  const std::int64_t remaining = estimatedTotal - elapsed;
  double percent = fraction * 100;
  // Caps the percent so the int conversion stays in range, NaN included.
  if (!(percent < 1e9)) percent = 1e9;
  return FillPattern(pattern, {std::to_string(static_cast<int>(percent)), FormatDuration(remaining),
                               FormatLocalTime(end, "%H:%M:%S")});
}

std::string CryptEndText(std::string_view pattern, const LocalDateTime& start, const LocalDateTime& now,
                         std::int64_t sourceSize) {
  const std::int64_t elapsed = WholeSeconds(now) - WholeSeconds(start);
  return FillPattern(pattern, {FormatDuration(elapsed), FormatByteSize(sourceSize)});
}

std::string CryptCaption::Start(std::string_view pattern, const LocalDateTime& now) {
  start_ = now;
  lastRefresh_ = now;
  return CryptStartText(pattern, now);
}

std::optional<std::string> CryptCaption::Progress(std::string_view pattern, const LocalDateTime& now, double fraction) {
  // The negated test refuses NaN as well; lastRefresh_ only advances when a text is made.
  if (!ProgressRefreshDue(now, lastRefresh_) || !(fraction > 0)) return std::nullopt;
  lastRefresh_ = now;
  return CryptProgressText(pattern, start_, now, fraction);
}

std::string CryptCaption::End(std::string_view pattern, const LocalDateTime& now, std::int64_t sourceSize) const {
  return CryptEndText(pattern, start_, now, sourceSize);
}

void SetCurrentCryptTool(CryptProgressTarget* tool) noexcept { g_currentTool.store(tool); }

CryptProgressTarget* CurrentCryptTool() noexcept { return g_currentTool.load(); }

std::int64_t CryptReportStep(std::int64_t totalWork) {
  constexpr std::int64_t kLeast = 1048576;
  // 500 MiB of work gives 5 MiB steps; anything below 100 MiB uses 1 MiB.
  const std::int64_t step = totalWork / 100;
  return step < kLeast ? kLeast : step;
}

namespace {

CryptProgressTarget::Counters& StartCounting(CryptProgressTarget& tool) {
  CryptProgressTarget::Counters& c = tool.counters;
  // A zero step marks counters not yet sized, so sourceSize and passCount must be set before the
  // first block arrives; ResetCounters restores the zero.
  if (c.reportStep == 0) {
    c.totalWork = c.passCount * c.sourceSize;
    c.reportStep = CryptReportStep(c.totalWork);
  }
  return c;
}

void Report(CryptProgressTarget& tool) {
  CryptProgressTarget::Counters& c = tool.counters;
  c.reportedBytes += c.sinceLastReport;
  c.sinceLastReport = 0;
  // The fraction spans all passes: with passCount 2, finishing the first pass shows 0.5.
  const double fraction = static_cast<double>(c.reportedBytes) / static_cast<double>(c.totalWork);
  tool.ShowCryptProgress(CryptProgressTarget::Kind::kProgress, fraction, c.sourceSize);
}

}  // namespace

std::int32_t OnCipherBlock(std::int32_t bytes) {
  CryptProgressTarget* tool = CurrentCryptTool();
  if (tool == nullptr) return 0;
  CryptProgressTarget::Counters& c = StartCounting(*tool);
  c.sinceLastReport += bytes;
  // Report moves all of sinceLastReport at once, so nothing is carried into the next step.
  if (c.sinceLastReport >= c.reportStep) Report(*tool);
  tool->HoldPoint();
  return 0;
}

void AdvanceCryptProgress(std::int64_t bytes) {
  CryptProgressTarget* tool = CurrentCryptTool();
  if (tool == nullptr) return;
  CryptProgressTarget::Counters& c = StartCounting(*tool);
  for (std::int64_t blocks = bytes / 16; blocks > 0;) {
    // Blocks of 16 bytes until the count reaches the step (at least one).
    std::int64_t untilReport = (c.reportStep - c.sinceLastReport + 15) / 16;
    // When the count already reaches the step, one block is still taken so that a report follows,
    // as OnCipherBlock would give.
    if (untilReport < 1) untilReport = 1;
    if (blocks < untilReport) {
      c.sinceLastReport += blocks * 16;
      break;
    }
    blocks -= untilReport;
    c.sinceLastReport += untilReport * 16;
    Report(*tool);
  }
  tool->HoldPoint();
}

}  // namespace quillet::tools
