#include "database/database_merge.h"

namespace quillet {

std::size_t MergeReport::TakenFrom(MergeSide side) const noexcept {
  std::size_t n = 0;
  for (const MergeEvent& e : events) n += e.from == side && !e.Decided() ? 1 : 0;
  return n;
}

std::size_t MergeReport::Decisions() const noexcept {
  std::size_t n = 0;
  for (const MergeEvent& e : events) n += e.Decided() ? 1 : 0;
  return n;
}

MergeOutcome MergeDatabases(PswDatabase& db, const PswDatabase& other, const MergeOptions&) {
  MergeOutcome outcome;
  if (!db.IsOpen()) {
    outcome.status = MergeStatus::kNotOpen;
    outcome.message = database_message::kNoDatabaseOpen;
    return outcome;
  }
  if (db.Format() != DatabaseFormat::kFormat2 || other.Format() != DatabaseFormat::kFormat2) {
    outcome.status = MergeStatus::kUpgradeFirst;
    outcome.upgradeOther = db.Format() == DatabaseFormat::kFormat2;
    return outcome;
  }
  if (db.Info().id != other.Info().id) {
    outcome.status = MergeStatus::kOtherDatabase;
    return outcome;
  }
  outcome.status = MergeStatus::kNothingToTake;  // placeholder until the merge itself lands
  return outcome;
}

MergeOutcome MergeDatabaseFile(PswDatabase& db, const std::string& otherPath, const SecureString& otherKeyText,
                               const MergeOptions& options) {
  PswDatabase other;
  if (const int message = other.Open(otherPath, otherKeyText); message != database_message::kNone) {
    MergeOutcome outcome;
    outcome.status = MergeStatus::kOpenFailed;
    outcome.message = message;
    return outcome;
  }
  return MergeDatabases(db, other, options);
}

}  // namespace quillet
