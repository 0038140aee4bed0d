#pragma once
// Length limits of edits, counted as the database counts them: in bytes of the text
// in the code page (GB18030), a Chinese character counting two. An edit with such a
// limit takes no more: typing beyond it is refused, and text pasted or committed by
// an input method is cut to what fits, between characters.

#include <QString>
#include <QStringView>
#include <QValidator>

#include <cstddef>

namespace quillet {

// Bytes that one character (a code point) takes in the code page: 1, 2 or 4.
std::size_t CodePageCharLength(char32_t codePoint);

// Bytes of `text` in the code page. With `lineBreaksAsCrLf`, a line break counts two
// (the carriage return and line feed it is stored as).
std::size_t CodePageLength(QStringView text, bool lineBreaksAsCrLf = false);

// The number of UTF-16 units of the longest leading part of `text` that takes at most
// `limit` bytes; never cuts a character (a surrogate pair stays whole).
qsizetype FittingPrefix(QStringView text, std::size_t limit, bool lineBreaksAsCrLf = false);

// Validator of a single-line edit with a byte limit. When an edit would grow beyond
// the limit, the characters just before the cursor (where typed, pasted or committed
// text ends) are taken off until the text fits again, so a paste keeps what fits and
// a typed character that does not fit is refused.
class CodePageLimitValidator : public QValidator {
  Q_OBJECT
 public:
  CodePageLimitValidator(std::size_t limit, QObject* parent) : QValidator(parent), limit_(limit) {}
  std::size_t Limit() const { return limit_; }
  State validate(QString& input, int& pos) const override;

 private:
  std::size_t limit_;
};

}  // namespace quillet
