#pragma once
// The texts the window shows after a write failed, as the writer's report tells it:
// for a database operation's message, the message of the string table and, after an
// in-place save that failed part way, that the file may be damaged and where the last
// good copy is; for an export, the folder that refused it.

#include <QString>

#include "resource_set.h"

namespace quillet {

// String 61861: the file may be damaged; the last good copy is %s.
inline constexpr int kMayBeDamagedText = 61861;

QString DatabaseMessageText(const ResourceSet& res, int message);

// The text after an import whose save failed (61835 around the save's text), or,
// when that save may have damaged the file, the save's text alone, which says so.
QString ImportTakenBackText(const ResourceSet& res, int saveMessage);

// String 61862: the folder takes no new file; nothing was written.
inline constexpr int kFolderRefusedText = 61862;

// The text after an export to `path` failed: 61862 naming the folder when the folder
// refused the file, else 10046 with the path.
QString ExportFailureText(const ResourceSet& res, const QString& path);

}  // namespace quillet
