#pragma once
// Text on the clipboard in the two forms other programs may ask for: Unicode text
// and the same text as code-page (GB18030) bytes under a private MIME type, which
// programs that work on code-page bytes read. A secret also carries the hint that
// desktop clipboard managers honour by leaving it out of their history.

#include <QString>

#include <functional>

class QMimeData;

namespace quillet {

// The MIME type of the code-page form.
inline constexpr char kCodePageTextMimeType[] = "application/x-quillet-codepage-text";

// The type, and its value "secret", that tell clipboard managers to keep a text out
// of their history.
inline constexpr char kPasswordManagerHintMimeType[] = "x-kde-passwordManagerHint";
inline constexpr char kPasswordManagerHintSecret[] = "secret";

enum class ClipboardText {
  kOrdinary,  // a search text, a digest
  kSecret,    // a field of an account, a generated password
  kWipeText,  // random text over the clipboard: marked like a secret, but no one takes it back
};

// Replaces the clipboard's content with `text` in both forms, set together. A text
// that has no code-page form gets the Unicode form only. A secret is marked with the
// clipboard managers' hint.
void CopyToClipboard(const QString& text, ClipboardText kind = ClipboardText::kOrdinary);

// Adds the clipboard managers' hint to `data`.
void MarkSecret(QMimeData& data);
// Adds the hint to what is on the clipboard now (a copy an edit made itself).
void MarkClipboardSecret();

// Told after every secret this program puts on the clipboard (CopyToClipboard with
// kSecret, MarkClipboardSecret), once the clipboard holds it: the window's clipboard
// clearer takes charge of it. Returns the observer it replaces.
using SecretCopyObserver = std::function<void()>;
SecretCopyObserver SetSecretCopyObserver(SecretCopyObserver observer);
// True when `data` carries the hint with the value "secret".
bool IsMarkedSecret(const QMimeData* data);

// The code-page form currently on the clipboard; empty when it has none.
QByteArray ClipboardCodePageText();

}  // namespace quillet
