/*
 * Offers to move a database that opened in the first format to the second one, and performs the
 * move. AfterOpen asks at most once per path in each run, and never for a path remembered under
 * the "never" key. Upgrade first copies the file to a kept-copy path and then has the document
 * save the format change. If that save fails, the copy is deleted. Every message names the kept
 * copy's path.
 */
#include "mainwnd/format_upgrade_offer.h"

#include <QFile>

#include <cstdio>

#include "app/write_failure_texts.h"
#include "database/kept_copy.h"
#include "mainwnd/remembered_files.h"

namespace quillet {
namespace {

constexpr int kOfferText = 62503;
constexpr int kUpgradeButton = 62504;
constexpr int kNotNowButton = 62505;
constexpr int kNeverButton = 62506;
constexpr int kUpgradedText = 62507;
constexpr int kCopyFailedText = 62508;
constexpr const char* kNeverKey = "NeverUpgrade";

QString Shown(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

}  // namespace

void FormatUpgradeOffer::AfterOpen() {
  const PswDatabase& db = document_.Database();
  if (!db.IsOpen() || db.Format() != DatabaseFormat::kFormat1) return;
  const std::string path = db.Path();
  // insert gives false for a path already in offered_, so reopening the same file in this run is
  // not asked again; the path is recorded even when "never" is set for it.
  if (!offered_.insert(path).second || NeverFor(path)) return;
  const QString text =
      context_.res.String(kOfferText).replace(QStringLiteral("%s"), Shown(KeptCopyPath(path, "format1")));
  const int choice = context_.ui.AskChoice(
      &context_.window, kOfferText, text,
      {context_.res.String(kUpgradeButton), context_.res.String(kNotNowButton), context_.res.String(kNeverButton)}, 1);
  // Choice 0 is the upgrade button and 2 is the never button; 1 or any other answer leaves the
  // file and the settings as they are.
  if (choice == 0) Upgrade();
  if (choice == 2) SetNeverFor(path);
}

void FormatUpgradeOffer::Upgrade() {
  PswDatabase& db = document_.Database();
  // Checked again because Upgrade is public and can be reached without AfterOpen.
  if (!db.IsOpen() || db.Format() != DatabaseFormat::kFormat1) return;
  const std::string path = db.Path();
  const std::string kept = KeptCopyPath(path, "format1");
  bool readFailed = false;
  // The copy is made before anything is written, so a failed copy stops here with the database
  // file untouched.
  if (KeepCopy(path, kept, readFailed) != 0) {
    context_.Tell(kCopyFailedText, context_.res.String(kCopyFailedText).replace(QStringLiteral("%s"), Shown(kept)));
    return;
  }
  // Saving runs the format change as a write of the open database; any result other than kNone
  // means it did not take.
  const int message = document_.Saving([](PswDatabase& d) { return d.ChangeFormat(DatabaseFormat::kFormat2); });
  if (message != database_message::kNone) {
    // The file is as it was: the copy is no use.
    std::remove(kept.c_str());
    context_.Tell(message, DatabaseMessageText(context_.res, message));
    return;
  }
  context_.Tell(kUpgradedText, context_.res.String(kUpgradedText).replace(QStringLiteral("%s"), Shown(kept)));
}

bool FormatUpgradeOffer::NeverFor(const std::string& path) const { return IsRemembered(kNeverKey, path); }

void FormatUpgradeOffer::SetNeverFor(const std::string& path) { Remember(kNeverKey, path); }

}  // namespace quillet
