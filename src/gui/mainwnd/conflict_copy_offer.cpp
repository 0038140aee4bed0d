/*
 * Asks, for each conflict copy found beside the open second-format database, whether to merge it
 * into the open one; first-format databases get no offer. Each copy is remembered before the
 * question is asked, so a copy that is declined, closed or merged is not asked about again while
 * its file is unchanged.
 */
#include "mainwnd/conflict_copy_offer.h"

#include <sys/stat.h>

#include <QFile>

#include "app/message_format.h"
#include "fs/conflict_copies.h"
#include "mainwnd/database_document.h"
#include "mainwnd/merge_command.h"
#include "mainwnd/merge_strings.h"
#include "mainwnd/remembered_files.h"

namespace quillet {
namespace {

constexpr const char* kOfferedKey = "OfferedConflictCopies";

}  // namespace

void ConflictCopyOffer::Offer() {
  if (!document_.IsOpen() || document_.Database().Format() == DatabaseFormat::kFormat1) return;
  const std::string path = document_.Database().Path();
  for (const std::string& copy : fs::FindConflictCopies(path)) {
    struct stat st {};
    if (stat(copy.c_str(), &st) != 0) continue;
    // The entry is the path, a tab, then the last modification as seconds.nanoseconds, so a copy
    // rewritten under the same path gives a new entry.
    const std::string entry =
        copy + '\t' + std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec);
    if (IsRemembered(kOfferedKey, entry)) continue;
    Remember(kOfferedKey, entry);
    const QString shown = QFile::decodeName(QByteArray::fromStdString(copy));
    const int choice = context_.ui.AskChoice(
        &context_.window, merge_text::kCopyOffer, FormatMessage(context_.res.String(merge_text::kCopyOffer), {shown}),
        {context_.res.String(merge_text::kMergeButton), context_.res.String(merge_text::kDontMergeButton)}, 1);
    if (choice == 0) merge_.MergeFile(shown);
    // The database may have closed, or another opened, meanwhile.
    if (!document_.IsOpen() || document_.Database().Path() != path) return;
  }
}

}  // namespace quillet
