#pragma once
// Texts of the merge, its report, the conflict-copy offer and the trash.

namespace quillet::merge_text {

inline constexpr int kUpgradeThisFirst = 62952;        // the open database is of format 1
inline constexpr int kUpgradeOtherFirst = 62953;       // %s is of format 1
inline constexpr int kOtherDatabase = 62954;           // %s is another database
inline constexpr int kOtherDidNotOpen = 62955;         // %s did not open, the reason
inline constexpr int kNotWritten = 62956;              // the reason; this file as it was; %s unchanged
inline constexpr int kNotWrittenMayBeDamaged = 62957;  // the reason (it says so); %s unchanged
inline constexpr int kNothingToTake = 62958;           // %s holds nothing new
inline constexpr int kReportCaption = 62959;           // "合并结果"
inline constexpr int kReportSummary = 62960;           // %s merged; the counts
inline constexpr int kThisSide = 62961;
inline constexpr int kOtherSide = 62962;
inline constexpr int kFirstKind = 62963;     // 62963 ... 62968: one per MergeEvent::Kind
inline constexpr int kEventLine = 62969;     // "%s：%s": the record, what became of it
inline constexpr int kCategoryName = 62970;  // "类别 %s"
inline constexpr int kAccountName = 62971;   // "帐户 %s / %s"
inline constexpr int kOlderName = 62972;     // "（较早版本名为 %s）"
inline constexpr int kCopyOffer = 62975;     // the conflict copy %s: merge it?
inline constexpr int kMergeButton = 62976;
inline constexpr int kDontMergeButton = 62977;
inline constexpr int kTrashOffer = 62978;  // the copy %s is merged: to the trash?
inline constexpr int kTrashButton = 62979;
inline constexpr int kKeepButton = 62980;
inline constexpr int kTrashed = 62981;      // %s moved to the trash as %s
inline constexpr int kNotTrashed = 62982;   // %s not moved: the reason; nothing deleted
inline constexpr int kTrashReason = 62983;  // "回收站 %s：%s"

}  // namespace quillet::merge_text
