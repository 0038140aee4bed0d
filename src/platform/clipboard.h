#pragma once
// Text on the clipboard in the two forms other programs may ask for: Unicode text
// and the same text as code-page (GB18030) bytes under a private MIME type, which
// programs that work on code-page bytes read.

#include <QString>

namespace quillet {

// The MIME type of the code-page form.
inline constexpr char kCodePageTextMimeType[] = "application/x-quillet-codepage-text";

// Replaces the clipboard's content with `text` in both forms, set together. A text
// that has no code-page form gets the Unicode form only.
void CopyToClipboard(const QString& text);

// The code-page form currently on the clipboard; empty when it has none.
QByteArray ClipboardCodePageText();

}  // namespace quillet
