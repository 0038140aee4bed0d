#pragma once
// Paths as the windows hand them on: the first local file of a drop, and a path in
// the file system's own bytes for the core (never converted to the code page).

#include <QString>

#include <string>

class QMimeData;

namespace quillet {

// The first local file among dropped URLs; empty when there is none.
QString FirstLocalFile(const QMimeData* data);

std::string ToFileSystem(const QString& path);

}  // namespace quillet
