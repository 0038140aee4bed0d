#pragma once
// Asking for the password of a database file that is to be opened: a file that is
// not there is said so before anything is asked; the prompt names the file; a
// wrong password asks again, up to three times in all.

#include <QString>

#include <functional>

#include "resource_set.h"
#include "secure/wipe.h"

class QWidget;

namespace quillet {

class UiServices;

// Strings of the prompt.
inline constexpr int kPasswordOfFileString = 61858;  // "请输入文件“%s”的密码"
inline constexpr int kFileNotFoundString = 61859;    // with the path

// The most passwords asked for one file.
inline constexpr int kPasswordAttempts = 3;

// Asks for the password of the file at `path` and hands it to `open`, which opens
// the file (showing its own message after a failure) and gives the database message
// of the attempt. Only a wrong password (or damaged or altered data, which looks the
// same) asks again. Cancelling the prompt leaves everything as it is.
void AskPasswordAndOpen(const ResourceSet& resources, UiServices& ui, QWidget* parent, const QString& path,
                        const std::function<int(const SecureString& keyText)>& open);

}  // namespace quillet
