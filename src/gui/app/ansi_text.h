#pragma once
// Record texts are code-page bytes (GB18030); widgets hold Unicode. The windows
// convert at their edges with these.

#include <QString>
#include <QValidator>

#include <string_view>

#include "secure/wipe.h"

namespace quillet {

// Code-page bytes for display: a byte that starts no valid character shows as U+FFFD.
QString FromAnsi(std::string_view bytes);
// The same on one line, for a list: control characters show as spaces.
QString OneLineFromAnsi(std::string_view bytes);

// Widget text as code-page bytes for the records; no unwiped copy is left behind.
// Every character has a code-page form; a lone surrogate becomes U+FFFD on the way.
SecureString ToAnsi(const QString& text);

// Length of a text in code-page bytes (a Chinese character counts two, a character
// outside GBK four). The text may be a secret: no copy is left behind.
std::size_t AnsiLength(const QString& text);

// Refuses any edit that would make the text longer than `maxBytes` code-page bytes,
// as the limits of the stored texts and of the key text count them: a typed or pasted
// text that does not fit is not taken.
class AnsiLengthValidator : public QValidator {
 public:
  AnsiLengthValidator(std::size_t maxBytes, QObject* parent) : QValidator(parent), maxBytes_(maxBytes) {}
  State validate(QString& input, int& position) const override;

 private:
  std::size_t maxBytes_;
};

}  // namespace quillet
