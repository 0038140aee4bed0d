#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "tools/crypt_progress.h"

namespace quillet::tools {
namespace {

const char* const kStartPattern = "开始时间：%s";
const char* const kProgressPattern = "进度：%d%%  剩余：%s  结束：%s";
const char* const kEndPattern = "处理结束。 耗时：%s  数据：%s";

LocalDateTime At(int hour, int minute, int second, int millisecond, int day = 5) {
  LocalDateTime t;
  t.year = 2024;
  t.month = 3;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  t.millisecond = millisecond;
  return t;
}

// Clock texts are local times; the tests read them in UTC.
class CryptProgressTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    savedTz_ = tz != nullptr ? std::optional<std::string>(tz) : std::nullopt;
    setenv("TZ", "UTC0", 1);
    tzset();
  }
  void TearDown() override {
    if (savedTz_)
      setenv("TZ", savedTz_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> savedTz_;
};

// Records what the block hook shows.
class RecordingTool : public CryptProgressTarget {
 public:
  void ShowCryptProgress(Kind kind, double fraction, std::int64_t sourceSize) override {
    EXPECT_EQ(kind, Kind::kProgress);
    EXPECT_EQ(sourceSize, counters.sourceSize);
    fractions.push_back(fraction);
  }
  std::vector<double> fractions;
};

// Installs a tool as the current one for the length of a test.
struct CurrentTool {
  explicit CurrentTool(CryptProgressTarget& tool) { SetCurrentCryptTool(&tool); }
  ~CurrentTool() { SetCurrentCryptTool(nullptr); }
};

TEST(CryptProgress, FormatsSizesAndDurations) {
  struct SizeCase {
    std::int64_t bytes;
    const char* text;
  };
  const SizeCase sizes[] = {
      {0, "0B"},
      {1023, "1023B"},
      {-5, "-5B"},
      {1024, "1.0KB"},
      {1536, "1.5KB"},
      {10239, "10.0KB"},
      {10240, "10KB"},
      {2097152, "2.0MB"},
      {1073741824, "1.0GB"},
      {5368709120, "5.0GB"},
      {1099511627776, "1.0TB"},
      {std::int64_t{1} << 60, "1.0EB"},
  };
  for (const SizeCase& c : sizes) EXPECT_EQ(FormatByteSize(c.bytes), c.text) << c.bytes;

  struct DurationCase {
    std::int64_t seconds;
    const char* text;
  };
  const DurationCase durations[] = {
      {0, "0s"},        {59, "59s"},   {60, "1m"},          {3600, "1h"},
      {3725, "1h2m5s"}, {86400, "1d"}, {90061, "1d1h1m1s"}, {86460, "1d1m"},
  };
  for (const DurationCase& c : durations) EXPECT_EQ(FormatDuration(c.seconds), c.text) << c.seconds;
}

TEST(CryptProgress, ReportStepIsOnePercentButAtLeastOneMebibyte) {
  EXPECT_EQ(CryptReportStep(10 * 1048576), 1048576);
  EXPECT_EQ(CryptReportStep(1073741824), 10737418);
  EXPECT_EQ(CryptReportStep(1), 1048576);
}

TEST(CryptProgress, BlockHookReportsOncePerStep) {
  RecordingTool tool;
  tool.counters.sourceSize = 10 * 1048576;
  CurrentTool current(tool);
  for (int i = 0; i < 10 * 65536; ++i) OnCipherBlock(16);
  EXPECT_EQ(tool.counters.totalWork, 10 * 1048576);
  EXPECT_EQ(tool.counters.reportStep, 1048576);
  ASSERT_EQ(tool.fractions.size(), 10u);
  for (std::size_t i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(tool.fractions[i], (i + 1) / 10.0);

  // Without a current tool the hook does nothing.
  SetCurrentCryptTool(nullptr);
  EXPECT_EQ(OnCipherBlock(16), 0);
}

TEST(CryptProgress, BulkAdvanceMatchesOneCallPerBlock) {
  // A step that is not a multiple of 16: every report then takes the bytes of the
  // block that crossed it.
  const std::int64_t source = 150000100;
  const std::int64_t blocks = source / 16 + 1;
  RecordingTool perBlock;
  perBlock.counters.sourceSize = source;
  {
    CurrentTool current(perBlock);
    for (std::int64_t i = 0; i < blocks; ++i) OnCipherBlock(16);
  }
  EXPECT_EQ(perBlock.counters.reportStep, 1500001);

  RecordingTool bulk;
  bulk.counters.sourceSize = source;
  {
    CurrentTool current(bulk);
    // Uneven pieces, some smaller than a step, some spanning several.
    const std::int64_t pieces[] = {1, 93750, 93751, 1, 500000, 3, 2000000};
    std::int64_t left = blocks;
    for (std::size_t i = 0; left > 0; ++i) {
      const std::int64_t n = std::min(left, pieces[i % std::size(pieces)]);
      AdvanceCryptProgress(n * 16);
      left -= n;
    }
  }
  EXPECT_EQ(bulk.fractions, perBlock.fractions);
  EXPECT_EQ(bulk.counters.reportedBytes, perBlock.counters.reportedBytes);
  EXPECT_EQ(bulk.counters.sinceLastReport, perBlock.counters.sinceLastReport);
  EXPECT_EQ(perBlock.fractions.size(), 99u);
}

TEST_F(CryptProgressTexts, RefreshNeedsANewSecondOrHalfASecond) {
  struct Case {
    LocalDateTime last;
    LocalDateTime now;
    bool due;
  };
  const Case cases[] = {
      {At(10, 0, 0, 100), At(10, 0, 0, 599), false},
      {At(10, 0, 0, 100), At(10, 0, 0, 600), true},
      {At(10, 0, 0, 900), At(10, 0, 1, 0), true},     // a new clock second
      {At(10, 0, 59, 900), At(10, 1, 0, 100), true},  // and a new minute
      {At(10, 0, 0, 0), At(10, 0, 0, 0), false},
      // A clock set back within the minute counts as most of a minute.
      {At(10, 0, 5, 0), At(10, 0, 3, 0), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProgressRefreshDue(c.now, c.last), c.due)
        << c.last.second << "." << c.last.millisecond << " -> " << c.now.second << "." << c.now.millisecond;
}

TEST_F(CryptProgressTexts, TextsFromTheClockReadings) {
  EXPECT_EQ(CryptStartText(kStartPattern, At(14, 7, 9, 0)), "开始时间：14:07:09 2024-03-05");
  // 30 s for a quarter: 120 s in all, 90 s to go, ending at 10:02:00.
  EXPECT_EQ(CryptProgressText(kProgressPattern, At(10, 0, 0, 0), At(10, 0, 30, 0), 0.25),
            "进度：25%  剩余：1m30s  结束：10:02:00");
  // Percent and estimate are truncated.
  EXPECT_EQ(CryptProgressText(kProgressPattern, At(23, 59, 0, 0), At(23, 59, 10, 0), 0.119),
            "进度：11%  剩余：1m14s  结束：00:00:24");
  EXPECT_EQ(CryptEndText(kEndPattern, At(10, 0, 0, 0), At(11, 2, 5, 0), 1536), "处理结束。 耗时：1h2m5s  数据：1.5KB");
  EXPECT_EQ(CryptEndText(kEndPattern, At(10, 0, 0, 0), At(10, 0, 0, 400), 0), "处理结束。 耗时：0s  数据：0B");
  EXPECT_EQ(WholeSeconds(LocalDateTime{}), 0);

  // A pattern with conversions beyond the texts keeps them as they are.
  EXPECT_EQ(CryptStartText("%s %s %n %%", At(1, 2, 3, 0)), "01:02:03 2024-03-05 %s %n %");
}

TEST_F(CryptProgressTexts, CaptionRefreshesOnlyWhenDue) {
  CryptCaption caption;
  EXPECT_EQ(caption.Start(kStartPattern, At(10, 0, 0, 0)), "开始时间：10:00:00 2024-03-05");
  EXPECT_EQ(caption.Progress(kProgressPattern, At(10, 0, 0, 200), 0.5), std::nullopt);
  // Nothing done yet: no text, and the refresh time stays.
  EXPECT_EQ(caption.Progress(kProgressPattern, At(10, 0, 0, 600), 0.0), std::nullopt);
  EXPECT_EQ(caption.Progress(kProgressPattern, At(10, 0, 0, 700), 0.5), "进度：50%  剩余：0s  结束：10:00:00");
  EXPECT_EQ(caption.Progress(kProgressPattern, At(10, 0, 0, 900), 0.6), std::nullopt);
  EXPECT_EQ(caption.Progress(kProgressPattern, At(10, 0, 4, 0), 0.8), "进度：80%  剩余：1s  结束：10:00:05");
  EXPECT_EQ(caption.End(kEndPattern, At(10, 0, 6, 0), 10485760), "处理结束。 耗时：6s  数据：10MB");
}

}  // namespace
}  // namespace quillet::tools
