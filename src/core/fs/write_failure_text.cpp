/*
 * Turns a WriteReport into one sentence saying what happened to the file and what the user can do
 * next.
 */
#include "fs/write_failure_text.h"

#include <cstring>

namespace quillet::fs {

std::string DescribeWriteFailure(const std::string& path, const WriteReport& report) {
  // With no errno recorded, the sentence carries no reason in parentheses.
  const std::string reason = report.cause == 0 ? std::string() : std::string(" (") + std::strerror(report.cause) + ")";
  switch (report.outcome) {
    case WriteOutcome::kMayBeDamaged:
      return "writing " + path + " in place failed" + reason + "; the file may be damaged: the last good copy is " +
             report.copy;
    case WriteOutcome::kFolderRefused:
      return "cannot create a file in " + report.folder + reason + "; choose another folder (" +
             (report.existed ? path + " is as it was)" : "nothing was written)");
    // Every other outcome is told by whether the file existed before the write: it is either
    // unchanged or was never made.
    default:
      if (!report.existed) return "cannot create " + path + reason + "; no file was made";
      return "cannot write " + path + reason + "; the file on disk is unchanged";
  }
}

}  // namespace quillet::fs
